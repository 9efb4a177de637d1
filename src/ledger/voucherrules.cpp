/*
 * Sums the lines of one voucher for its header and readies them for saving, all in the buffered
 * view. prepareVoucherLines refuses lines that hold something but lack an item code, then drops
 * empty lines, then numbers and stamps the rest, with nextLineNumber for lines that have no
 * number. Writing the view to the database is left to the caller.
 */
#include "ledger/voucherrules.h"

#include "platform/db/bufferedview.h"

namespace vm::ledger {

using text::Decimal;

namespace {

Decimal dec(const db::BufferedView &v, int row, const char *field)
{
    return v.value(row, QString::fromLatin1(field)).value<Decimal>();
}

bool blank(const db::BufferedView &v, int row, const char *field)
{
    return v.value(row, QString::fromLatin1(field)).toString().trimmed().isEmpty();
}

bool emptyLine(const db::BufferedView &v, int row)
{
    for (const char *f : {"itemno", "rem", "checkno", "paybank", "ctmno", "goodno"})
        if (!blank(v, row, f))
            return false;
    for (const char *f : {"tpricea", "tpriceb", "amount"})
        if (!dec(v, row, f).isZero())
            return false;
    return !v.value(row, QStringLiteral("cashdate")).toDate().isValid();
}

} // namespace

// The fraction is cut before 1 is added, so a highest number of 2.5 gives 3.
Decimal nextLineNumber(const db::BufferedView &lines)
{
    Decimal top;
    for (int r = 0; r < lines.rowCount(); ++r)
        top = qMax(top, dec(lines, r, "line_no"));
    return (top.trunc() + Decimal(1));
}

VoucherTotals voucherTotals(const db::BufferedView &lines)
{
    VoucherTotals t;
    for (int r = 0; r < lines.rowCount(); ++r) {
        t.income = t.income + dec(lines, r, "tpricea");
        t.expense = t.expense + dec(lines, r, "tpriceb");
    }
    return t;
}

QString prepareVoucherLines(db::BufferedView &lines, const QString &voucherNo, const QDate &date)
{
    for (int r = 0; r < lines.rowCount(); ++r)
        if (!emptyLine(lines, r) && blank(lines, r, "itemno")) {
            const Decimal no = dec(lines, r, "line_no");
            return QStringLiteral("S 第 %1 項次的科目代號尚未輸入,故不可存檔")
                .arg(no.isZero() ? QString::number(r + 1) : no.toString(0));
        }
    // Runs from the last row up, so that a deletion does not shift rows still to be looked at.
    for (int r = lines.rowCount() - 1; r >= 0; --r)
        if (emptyLine(lines, r))
            lines.deleteRowAt(r);
    for (int r = 0; r < lines.rowCount(); ++r) {
        // The number is set at once and so counts for the next unnumbered line: after a highest of
        // 4 come 5 and 6.
        if (dec(lines, r, "line_no").isZero())
            lines.setValue(r, QStringLiteral("line_no"), QVariant::fromValue(nextLineNumber(lines)));
        lines.setValue(r, QStringLiteral("tradeno"), voucherNo);
        lines.setValue(r, QStringLiteral("datadate"), date);
    }
    return QString();
}

} // namespace vm::ledger
