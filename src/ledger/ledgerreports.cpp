/*
 * Turns report criteria into filled result tables from the voucher lines in cashi. lineConditions
 * builds the WHERE text together with its bound values, run executes the statement, and the select
 * functions fold the rows into table rows. Both balance lists go through balanceList, which sorts
 * in memory and carries a running balance; the per-item reports leave ordering to SQL and rely on
 * it to notice where an item ends. A failed read is recorded on the returned table, so a caller
 * tells it from an empty period by failed(), not by the row count.
 */
#include "ledger/ledgerreports.h"

#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/db/collation.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>

#include <QHash>

#include <algorithm>

namespace vm::ledger {

using text::Decimal;

namespace {

QString iso(const QDate &d)
{
    // The empty date is '' in the store (bound as text, never as NULL).
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("");
}

// Text that is not an ISO date, such as '', gives an invalid QDate instead of an error.
QDate fromIso(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

// Amounts are stored as whole hundredths, so 12345 becomes 123.45 without passing through floating
// point. NULL reads as 0.
Decimal money(const QVariant &v)
{
    return Decimal::fromScaled(v.toLongLong(), 2);
}

// The item name of a line, looked up by its code (the first item row of that code).
const char *kItemName = "coalesce((SELECT k.\"itemname\" FROM \"costi\" k WHERE k.\"itemno\" = i.\"itemno\" "
                        "ORDER BY k.\"_id\" LIMIT 1), '')";

// The lines' conditions of the period, the item range and the customer.
struct Where
{
    // Each ? in sql belongs to the entry of values at the same position, so a condition and its
    // value must be added together.
    QString sql;
    QVariantList values;
};

Where lineConditions(const ReportInputs &in, bool items, bool customer)
{
    Where w;
    QStringList parts;
    // ISO dates sort as text in calendar order, so plain string comparison bounds the period. An
    // empty start binds '', which no text sorts below, and leaves the period open downwards.
    parts << QStringLiteral("i.\"datadate\" >= ?") << QStringLiteral("i.\"datadate\" <= ?");
    w.values << iso(in.dateFrom(QStringLiteral("dates"))) << iso(in.dateTo(QStringLiteral("dates")));
    if (items) {
        if (!in.from(QStringLiteral("items")).isEmpty()) {
            parts << QStringLiteral("i.\"itemno\" >= ?");
            w.values << in.from(QStringLiteral("items"));
        }
        // Applied even when blank: a blank end then admits only lines with a blank item code.
        parts << QStringLiteral("i.\"itemno\" <= ?");
        w.values << in.to(QStringLiteral("items"));
    }
    if (customer && !in.text(QStringLiteral("ctmno")).isEmpty()) {
        parts << QStringLiteral("i.\"ctmno\" = ?");
        w.values << in.text(QStringLiteral("ctmno"));
    }
    w.sql = parts.join(QStringLiteral(" AND "));
    return w;
}

// Runs a bound statement. A failure is put on the report table with the store's reason (the first
// one only), so the report says why instead of printing nothing.
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values, ReportTable &t,
         const QString &table = QStringLiteral("cashi"))
{
    // Has to be set before the statement executes. Results can then only be stepped through with
    // next(), which is how the callers here read them.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok) {
        qWarning("ledger report: %s", qPrintable(q.lastError().text()));
        if (!t.failed())
            t.setFailure(readFailureText(table, db::QueryResult::failed(q.lastError().text())));
    }
    return ok;
}

// The sum of income minus expense of every line of the vouchers dated before the start. Every
// line carries its voucher's date (the voucher form writes it into each line, a posting writes
// both), so the lines are summed by their own date, from the index cashid alone.
Decimal openingBalance(const QSqlDatabase &db, const QDate &start, ReportTable &t)
{
    QSqlQuery q(db);
    // The strict < leaves the start day's own lines to the period, so no line counts twice. With
    // an empty start nothing sorts before '' and the sum is 0. A failed read also returns 0, so
    // the caller must check t.failed() before using the result.
    if (!run(q, QStringLiteral("SELECT coalesce(sum(i.\"tpricea\" - i.\"tpriceb\"), 0) FROM \"cashi\" i "
                               "WHERE i.\"datadate\" < ?"),
             {iso(start)}, t))
        return Decimal();
    return q.next() ? money(q.value(0)) : Decimal();
}

const QStringList kBalanceColumns{QStringLiteral("datadate D"),     QStringLiteral("itemno C(10)"),
                                  QStringLiteral("ctmno C(10)"),    QStringLiteral("itemname C(30)"),
                                  QStringLiteral("tpricea N(14,2)"), QStringLiteral("tpriceb N(14,2)"),
                                  QStringLiteral("presum N(15,0)"), QStringLiteral("rem C(50)")};

// One cashi row held in memory, so that lines can be sorted by rules the query does not apply.
// Amounts stay scaled integers until balanceList converts them.
struct PeriodLine
{
    QString date;    // ISO
    QString tradeno;
    qint64 lineNo = 0;
    qint64 id = 0;
    QString itemno;
    qint64 income = 0, expense = 0;   // scaled by 100
    QString rem;
};

// Voucher numbers in Big5 order (plain ASCII numbers, the usual case, compare as they are).
bool voucherBefore(const QString &a, const QString &b)
{
    // A single character outside ASCII in either number sends the pair to compareBig5. Both
    // branches serve the same sort, so the shortcut has to agree with Big5 order for ASCII text;
    // otherwise the sort would get contradictory answers.
    const auto ascii = [](const QString &t) {
        for (const QChar c : t)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    };
    if (ascii(a) && ascii(b))
        return a < b;
    return db::compareBig5(a, b) < 0;
}

// The period's lines in date order, one date's lines in voucher (Big5 order) and line order.
QList<PeriodLine> periodLines(const QSqlDatabase &db, const ReportInputs &in, ReportTable &t)
{
    QList<PeriodLine> lines;
    // Neither item nor customer narrows the lines, which matches openingBalance; a filter on one
    // side only would make the running balance meaningless.
    const Where w = lineConditions(in, false, false);
    QSqlQuery q(db);
    if (!run(q,
             QStringLiteral("SELECT i.\"datadate\", i.\"tradeno\", i.\"line_no\", i.\"_id\", i.\"itemno\", "
                            "i.\"tpricea\", i.\"tpriceb\", i.\"rem\" FROM \"cashi\" i WHERE %1 ORDER BY i.\"datadate\"")
                 .arg(w.sql),
             w.values, t))
        return lines;
    while (q.next())
        lines.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong(),
                      q.value(4).toString(), q.value(5).toLongLong(), q.value(6).toLongLong(), q.value(7).toString()});
    // The query orders by date alone; voucher order within a date is settled here. The row id
    // decides between lines with the same voucher and line number, so the running balance comes
    // out the same on each run.
    std::stable_sort(lines.begin(), lines.end(), [](const PeriodLine &a, const PeriodLine &b) {
        if (a.date != b.date)
            return a.date < b.date;
        if (a.tradeno != b.tradeno)
            return voucherBefore(a.tradeno, b.tradeno);
        if (a.lineNo != b.lineNo)
            return a.lineNo < b.lineNo;
        return a.id < b.id;
    });
    return lines;
}

// pcashlist (byDay false) and pcashd (byDay true).
ReportTable balanceList(const QSqlDatabase &db, const ReportInputs &in, bool byDay)
{
    // With an opening balance of 100.00 and two lines on one day, income 50.00 and expense 30.00,
    // the line list shows balances 100, 150 and 120. The day list shows 100, then a single row
    // with 50.00, 30.00 and 120.
    ReportTable t(ReportTable::columnsOf(kBalanceColumns));
    const QList<PeriodLine> lines = periodLines(db, in, t);
    // Covers a failed read too, since periodLines then returns no lines and the failure is already
    // on t. A period without lines gets no opening row either.
    if (lines.isEmpty())
        return t;
    // Item names are read once into a hash, so the loop below needs no query per line. Reading in
    // _id order and skipping known codes keeps the name of the first row.
    QHash<QString, QString> names;
    {
        // The first row of a code wins.
        QSqlQuery q(db);
        if (!run(q, QStringLiteral("SELECT \"itemno\", \"itemname\" FROM \"costi\" ORDER BY \"_id\""), {}, t,
                 QStringLiteral("costi")))
            return t;
        while (q.next())
            if (!names.contains(q.value(0).toString()))
                names.insert(q.value(0).toString(), q.value(1).toString());
    }
    const QDate start = in.dateFrom(QStringLiteral("dates"));
    Decimal balance;
    bool first = true;
    int dayRow = -1;
    QDate day;
    Decimal dayIn, dayOut;
    // Writes the collected totals into the day's row, which was appended with zeros, and moves the
    // balance on. While no day is open it does nothing, so the final call is harmless for the line
    // list, where dayRow stays -1.
    const auto closeDay = [&] {
        if (dayRow < 0)
            return;
        balance = balance + dayIn - dayOut;
        t.set(dayRow, QStringLiteral("tpricea"), QVariant::fromValue(dayIn));
        t.set(dayRow, QStringLiteral("tpriceb"), QVariant::fromValue(dayOut));
        // Only the shown figure is rounded; balance keeps its cents. Two days of 0.40 income each,
        // starting from 0, show 0 and then 1, where carrying the rounded figure forward would show
        // 0 twice.
        t.set(dayRow, QStringLiteral("presum"), QVariant::fromValue(balance.round(0)));
    };
    for (const PeriodLine &l : lines) {
        // The opening balance is read at the first line, so that query runs only when there is
        // something to print.
        if (first) {
            first = false;
            balance = openingBalance(db, start, t);
            if (t.failed())
                return t;
            // The opening row carries the day before the period: a start of 2024-03-01 gives
            // 2024-02-29. An empty start leaves the date empty.
            t.append({start.isValid() ? start.addDays(-1) : QDate(), QString(), QString(), QString(),
                      QVariant::fromValue(Decimal()), QVariant::fromValue(Decimal()),
                      QVariant::fromValue(balance.round(0)), QStringLiteral("上期結餘")});
        }
        const QDate date = QDate::fromString(l.date, Qt::ISODate);
        const Decimal income = Decimal::fromScaled(l.income, 2), expense = Decimal::fromScaled(l.expense, 2);
        const QString name = names.value(l.itemno);
        if (byDay) {
            // The dayRow test is needed beside the date test: day starts out invalid and would
            // equal the date of a first line that has none, leaving that line without a row.
            if (dayRow < 0 || date != day) {
                closeDay();
                day = date;
                dayIn = dayOut = Decimal();
                // The item name and remark of a day's row come from its first line; later lines of
                // that day add only their amounts.
                t.append({date, QString(), QString(), name, QVariant::fromValue(Decimal()),
                          QVariant::fromValue(Decimal()), QVariant::fromValue(Decimal()), l.rem});
                dayRow = t.rowCount() - 1;
            }
            dayIn = dayIn + income;
            dayOut = dayOut + expense;
            continue;
        }
        balance = balance + income - expense;
        t.append({date, QString(), QString(), name, QVariant::fromValue(income), QVariant::fromValue(expense),
                  QVariant::fromValue(balance.round(0)), l.rem});
    }
    // The loop closes a day only when the next one begins, so the last day is closed here. Without
    // this its row would keep the zeros.
    closeDay();
    return t;
}

} // namespace

ReportTable selectPcash(db::DataSession &s, const ReportInputs &in)
{
    ReportTable t(ReportTable::columnsOf({QStringLiteral("itemno C(10)"), QStringLiteral("itemname C(30)"),
                                          QStringLiteral("tpricea N(14,2)"), QStringLiteral("tpriceb N(14,2)")}));
    const Where w = lineConditions(in, true, false);
    QSqlQuery q(s.database());
    // Sums are taken over the stored integers and converted afterwards, so no cents are lost. The
    // name comes from a subselect and leaves the grouped lines untouched.
    if (!run(q,
             QStringLiteral("SELECT i.\"itemno\", %1, sum(i.\"tpricea\"), sum(i.\"tpriceb\") FROM \"cashi\" i "
                            "WHERE %2 GROUP BY i.\"itemno\" ORDER BY i.\"itemno\"")
                 .arg(QLatin1String(kItemName), w.sql),
             w.values, t))
        return t;
    while (q.next())
        t.append({q.value(0).toString(), q.value(1).toString(), QVariant::fromValue(money(q.value(2))),
                  QVariant::fromValue(money(q.value(3)))});
    return t;
}

ReportTable selectPcashlist(const QSqlDatabase &db, const ReportInputs &in)
{
    return balanceList(db, in, false);
}

ReportTable selectPcashlist(db::DataSession &s, const ReportInputs &in)
{
    return balanceList(s.database(), in, false);
}

ReportTable selectPcashd(db::DataSession &s, const ReportInputs &in)
{
    return balanceList(s.database(), in, true);
}

ReportTable selectPcashio(db::DataSession &s, const ReportInputs &in)
{
    ReportTable t(ReportTable::columnsOf(
        {QStringLiteral("tradeno C(10)"), QStringLiteral("line_no N(5,1)"), QStringLiteral("itemno C(10)"),
         QStringLiteral("rem C(50)"), QStringLiteral("tpricea N(14,2)"), QStringLiteral("tpriceb N(14,2)"),
         QStringLiteral("checkno C(10)"), QStringLiteral("cashdate D"), QStringLiteral("paybank C(20)"),
         QStringLiteral("amount N(10,4)"), QStringLiteral("datadate D"), QStringLiteral("ctmno C(10)"),
         QStringLiteral("goodno C(20)"), QStringLiteral("itemname C(30)"), QStringLiteral("presum N(14,2)")}));
    const Where w = lineConditions(in, true, true);
    QSqlQuery q(s.database());
    // Ordering by item first keeps an item's lines adjacent, which the grouping below depends on.
    // Within an item the earliest line comes first and supplies the voucher number, remark, cheque
    // and customer fields of the item's row.
    if (!run(q,
             QStringLiteral("SELECT i.\"tradeno\", i.\"line_no\", i.\"itemno\", i.\"rem\", i.\"tpricea\", i.\"tpriceb\", "
                            "i.\"checkno\", i.\"cashdate\", i.\"paybank\", i.\"amount\", i.\"datadate\", i.\"ctmno\", "
                            "i.\"goodno\", %1 FROM \"cashi\" i WHERE %2 "
                            "ORDER BY i.\"itemno\", i.\"datadate\", i.\"tradeno\", i.\"line_no\", i.\"_id\"")
                 .arg(QLatin1String(kItemName), w.sql),
             w.values, t))
        return t;
    Decimal net;
    QString item;
    int row = -1;
    Decimal in1, out1;
    // Completes an item's row. net is not reset between items, so presum accumulates down the
    // report: an item with income 100.00 and expense 40.00 shows 60.00, and a following one with
    // expense 25.00 only shows 35.00.
    const auto close = [&] {
        if (row < 0)
            return;
        net = net + in1 - out1;
        t.set(row, QStringLiteral("tpricea"), QVariant::fromValue(in1));
        t.set(row, QStringLiteral("tpriceb"), QVariant::fromValue(out1));
        t.set(row, QStringLiteral("presum"), QVariant::fromValue(net));
    };
    while (q.next()) {
        const QString code = q.value(2).toString();
        // row < 0 opens a row for the first line even if its item code is blank and therefore
        // equals the still empty item.
        if (row < 0 || code != item) {
            close();
            item = code;
            in1 = out1 = Decimal();
            // Scales differ by column: line_no is stored in tenths (10 is 1.0) and amount in
            // ten-thousandths. The amounts and presum start at zero until close() fills them.
            t.append({q.value(0).toString(), QVariant::fromValue(Decimal::fromScaled(q.value(1).toLongLong(), 1)), code,
                      q.value(3).toString(), QVariant::fromValue(Decimal()), QVariant::fromValue(Decimal()),
                      q.value(6).toString(), fromIso(q.value(7)), q.value(8).toString(),
                      QVariant::fromValue(Decimal::fromScaled(q.value(9).toLongLong(), 4)), fromIso(q.value(10)),
                      q.value(11).toString(), q.value(12).toString(), q.value(13).toString(),
                      QVariant::fromValue(Decimal())});
            row = t.rowCount() - 1;
        }
        in1 = in1 + money(q.value(4));
        out1 = out1 + money(q.value(5));
    }
    // The last item has no successor to trigger its closing.
    close();
    return t;
}

// In the Taiwan count 113 spans 2024-01-01 to 2024-12-31; under date format '1', '2' or '3' the
// year is taken as entered.
QPair<QDate, QDate> yearSpan(int year)
{
    const QString f = settings::dateFormat.text().trimmed();
    const bool calendar = f == QLatin1String("1") || f == QLatin1String("2") || f == QLatin1String("3");
    const int y = calendar ? year : year + 1911;
    return {QDate(y, 1, 1), QDate(y, 12, 31)};
}

// The inverse of yearSpan: 2024 is shown as 113 in the Taiwan count. Both must test the date
// format alike, or a preset year would select a different one.
int shownYear(const QDate &d)
{
    const QString f = settings::dateFormat.text().trimmed();
    const bool calendar = f == QLatin1String("1") || f == QLatin1String("2") || f == QLatin1String("3");
    return calendar ? d.year() : d.year() - 1911;
}

// Pads with zeros on the left, so 113 becomes 0113.
QString fourDigitYear(int year)
{
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

ReportTable selectPycash(const QSqlDatabase &db, const ReportInputs &in, bool income)
{
    static const char *kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                    "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    QStringList cols{QStringLiteral("itemno C(10)")};
    for (const char *m : kMonths)
        cols << QString::fromLatin1(m) + QStringLiteral(" N(14,2)");
    cols << QStringLiteral("itemname C(30)");
    ReportTable t(ReportTable::columnsOf(cols));
    const QPair<QDate, QDate> span = yearSpan(in.number(QStringLiteral("year")));
    ReportInputs period = in;
    // The period is put on a copy of the inputs, replacing whatever "dates" held, so
    // lineConditions can serve this report unchanged.
    period.setRange(QStringLiteral("dates"), span.first, span.second);
    const Where w = lineConditions(period, true, true);
    QSqlQuery q(db);
    // Characters 6 and 7 of an ISO date are the month: 2024-03-15 gives 03. The amount column is
    // one of two fixed names, and ORDER BY 1, 2 keeps an item's months together for the loop
    // below.
    if (!run(q,
             QStringLiteral("SELECT i.\"itemno\", substr(i.\"datadate\", 6, 2), sum(i.\"%1\"), "
                            "(SELECT coalesce((SELECT k.\"itemname\" FROM \"costi\" k WHERE k.\"itemno\" = i.\"itemno\" "
                            "ORDER BY k.\"_id\" LIMIT 1), '')) FROM \"cashi\" i WHERE %2 "
                            "GROUP BY i.\"itemno\", substr(i.\"datadate\", 6, 2) ORDER BY 1, 2")
                 .arg(income ? QStringLiteral("tpricea") : QStringLiteral("tpriceb"), w.sql),
             w.values, t))
        return t;
    QString item;
    int row = -1;
    while (q.next()) {
        const QString code = q.value(0).toString();
        if (row < 0 || code != item) {
            item = code;
            row = t.appendEmpty();
            t.set(row, QStringLiteral("itemno"), code);
            t.set(row, QStringLiteral("itemname"), q.value(3).toString());
            // The query returns no row for a month without lines, so the twelve cells are set to
            // zero first.
            for (const char *m : kMonths)
                t.set(row, QString::fromLatin1(m), QVariant::fromValue(Decimal()));
        }
        const int month = q.value(1).toInt();
        // Protects the index into kMonths; text that is not a number reads as 0 and is skipped.
        if (month >= 1 && month <= 12)
            t.set(row, QString::fromLatin1(kMonths[month - 1]), QVariant::fromValue(money(q.value(2))));
    }
    return t;
}

ReportTable selectPycash(db::DataSession &s, const ReportInputs &in, bool income)
{
    return selectPycash(s.database(), in, income);
}

} // namespace vm::ledger
