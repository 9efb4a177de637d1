#pragma once
// The rules of the company, track and range windows, without widgets: texts of the drop-downs,
// the delivered lookup rows, name lookups, the checks of the range inputs, the end-month
// proposal and the letters a range may choose.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::db {
class BufferedView;
}

namespace vm::invoice {

// The text of check-code method 1-5 and of invoice form 1-10 (empty for other numbers).
QString checkMethodText(int method);
QString invoiceFormText(int form);

// Writes the delivered rows of busitype and tpay into a store whose tables are still empty
// (busitype '1' is the two-month filing). False when the store refused.
bool ensureDeliveredLookups(const QSqlDatabase &db);

// The name of a code in a lookup table (trailing blanks aside); empty for a blank code or one
// the table does not have.
QString lookupName(const QSqlDatabase &db, const QString &table, const QString &codeField,
                   const QString &nameField, const QString &code);

// A track line with neither kind, letters nor remark.
bool trackLineIsEmpty(const db::BufferedView &lines, int row);

// What a range input holds: eight digits (start, end), a counter (blank or digits), a month.
enum class RangeField { EightDigits, Counter, Month };
// Empty when the text may be left; otherwise the refusal naming the input (a W box text).
QString checkRangeField(RangeField kind, const QString &text, const QString &caption);
// An invoice month: the ROC year without leading zeros and the month 01-12 ("9010", "11312").
bool isInvoiceMonth(const QString &text);
// The month after an invoice month ("9012" -> "9101"); empty for a text that is none.
QString nextInvoiceMonth(const QString &month);

// The end-month proposal when the first month is left: nothing (empty) when the last month is
// filled, the first month or the company code is empty, or no company has the code; the next
// month for a company filing per two months (busitypeno '1'), else the first month itself.
QString endMonthProposal(const QSqlDatabase &db, const QString &firstMonth, const QString &lastMonth,
                         const QString &companyCode);

// The refusal of a save whose end number lies below its start in either pair (texts of eight
// characters); empty when both pairs are in order.
QString checkRangeEnds(const QString &init3, const QString &final3, const QString &init2, const QString &final2);

// The letters of the tracks of a kind ('3' or '2') whose period is the last month (trailing
// blanks aside), in stored order. Empty for an empty last month.
QStringList trackLetters(const QSqlDatabase &db, const QString &kind, const QString &lastMonth);

} // namespace vm::invoice
