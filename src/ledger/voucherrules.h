#pragma once
// The voucher rules the voucher form applies, without widgets: line numbers of appended lines,
// the header totals from the lines, and the preparation of the lines at save.

#include "platform/text/decimal.h"

#include <QDate>
#include <QString>

namespace vm::db {
class BufferedView;
}

namespace vm::ledger {

// The next free line number of the voucher's lines (the highest plus 1).
text::Decimal nextLineNumber(const db::BufferedView &lines);

// The sums of the lines' income and expense.
struct VoucherTotals
{
    text::Decimal income;
    text::Decimal expense;
};
VoucherTotals voucherTotals(const db::BufferedView &lines);

// Before a save: lines that hold nothing are dropped; a line without a number gets the next one;
// a line with an amount or a text but no item code refuses the save (the message names its line
// number, nothing is changed); every kept line gets the voucher's number and date. Empty when the
// save may go on, else the message box text.
QString prepareVoucherLines(db::BufferedView &lines, const QString &voucherNo, const QDate &date);

} // namespace vm::ledger
