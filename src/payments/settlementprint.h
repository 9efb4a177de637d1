#pragma once
// The settlement print pcashi: one settlement's header values and its allocation lines, each with
// its stay's values and balance as they stand now, through the layout rpcashi.

#include "framework/reportwindow.h"

namespace vm::payments {

// The print rows of a settlement: every column of the line, the stay's values and balance
// (empty values and 0 for a stay that is gone), then the header values under their names. A
// read that fails gives no rows and says why in the table's failure.
ReportTable settlementPrintRows(const QSqlDatabase &db, const QString &cashino);

ReportDecl settlementPrintDecl();

class SettlementPrint : public reportwindow
{
    Q_OBJECT
public:
    SettlementPrint();

protected:
    // args: the settlement number.
    void onOpened(const QVariantList &args) override;
};

} // namespace vm::payments
