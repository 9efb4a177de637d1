#pragma once
// The customer prints: the data print pctm with its tick list ctmcho, the roster pctmlist and
// the birthday list pbirth. Each run selects the customers into rows of every column of ctm
// (pctm adds telmsg) and hands them to xReport2 with the window's layout.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vm::customers {

// The rows a list window (ctmcho) works on while it is open: the print table of the run that
// opened it. cOkmark is '1' when the list opens and '2' when it was cancelled.
struct PrintTable {
    QStringList fields;
    QList<QVariantMap> rows;
    int current = 0;
    QString cOkmark = QStringLiteral("1");
};

// The table the list opened next works on (set by the run that opens it).
PrintTable *currentPrintTable();
void setCurrentPrintTable(PrintTable *table);

void registerCustomerPrints();

} // namespace vm::customers
