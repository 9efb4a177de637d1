#pragma once
// The voucher print pcashfmt and the receipt print pchksign: their rows and named values without
// widgets, and the two report windows.

#include "framework/reportwindow.h"

#include <QSqlDatabase>
#include <QVariantMap>

namespace vm::db {
class BufferedView;
}

namespace vm::ledger {

inline constexpr int kLinesPerPage = 10;
// The filler row after the lines of a voucher whose line count is no multiple of 10.
QString fillerText();

// The voucher print's rows: the lines in the view's order (every field of the line, the item's
// name and the page `pageno`), then the filler and empty rows up to a multiple of 10.
ReportTable voucherPrintRows(const db::BufferedView &lines);
// lcTradeno, nTpricea, nTpriceb, nTotrecno, nTotalpage, cAmodec.
QVariantMap voucherPrintValues(const QString &voucherNo, const db::BufferedView &lines);

// The receipt lines of a voucher (of one customer when the code is not blank), in stored order.
ReportTable receiptLines(const QSqlDatabase &db, const QString &voucherNo, const QString &customer);
// The named values of receipt line row of the lines.
QVariantMap receiptValues(const QSqlDatabase &db, const ReportTable &lines, int row);

// The receipt window: one run of the layout per line, each over its own line.
class ReceiptWindow : public reportwindow
{
    Q_OBJECT
public:
    ReceiptWindow();
    void runReport(int mode, int first, int last, const QString &exportScript) override;
};

void registerVoucherPrints();

} // namespace vm::ledger
