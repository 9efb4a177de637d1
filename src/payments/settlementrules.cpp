/*
 * Works out what stays still owe, spreads a payment over them and keeps the paid amounts of
 * bookings and stays in step with the settlements. Filling the lines and allocating work on the
 * form's buffered views, reading the stays from the store each time. Moving balances writes to the
 * store: the amounts of the stored settlement are taken off first, then those of the form are
 * added. That order needs the stored settlement rows to be still unchanged when the move begins.
 * Errors come back as values, and nothing here shows a message.
 */
#include "payments/settlementrules.h"

#include "common/shorthand.h"
#include "payments/balances.h"
#include "platform/db/bufferedview.h"
#include "platform/text/big5.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::payments {

namespace {

// Amounts from the store are whole numbers with four decimal places, so 10500000 is 1050.
Decimal num(const QVariant &stored)
{
    return Decimal::fromScaled(stored.toLongLong(), 4);
}

Decimal num(const QSqlQuery &q, int column)
{
    return num(q.value(column));
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

// The views hold ready Decimal values, so these are not scaled again as the stored ones are in
// num.
Decimal decOf(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, L(field)).value<Decimal>();
}

Decimal decOf(const db::BufferedView *v, const char *field)
{
    return v->value(L(field)).value<Decimal>();
}

// The order is fixed by dueFrom, which reads the columns by position; a field put in the middle
// shifts all those after it.
const char *const kStayFields = "salcno, amount, tax, tamount, orpay, moneypay, discount, hamount, samount, stdate";

// The argument first is the column where salcno stands: 0 in stayDue, 1 in fillLines, where the
// stay number comes before it.
StayDue dueFrom(const QSqlQuery &q, int first)
{
    StayDue s;
    s.exists = true;
    s.salcno = q.value(first).toString().trimmed();
    s.amount = num(q, first + 1);
    s.tax = num(q, first + 2);
    s.tamount = num(q, first + 3);
    s.orpay = num(q, first + 4);
    s.moneypay = num(q, first + 5);
    s.discount = num(q, first + 6);
    s.hamount = num(q, first + 7);
    s.samount = num(q, first + 8);
    s.stdate = QDate::fromString(q.value(first + 9).toString(), Qt::ISODate);
    return s;
}

// Adds (sign 1) or takes off (sign -1) a settlement's amounts on its booking and stays.
db::QueryResult changeBalances(const QSqlDatabase &db, const QString &salcno, Decimal bookingPaid,
                               Decimal bookingAllowed, const QList<std::tuple<QString, Decimal, Decimal>> &lines, int sign)
{
    const Decimal s(sign);
    // The first change that fails ends the work, and changes already made are not taken back here.
    // Callers need a transaction around it.
    if (db::QueryResult r = addBookingSettled(db, salcno, s * bookingPaid, s * bookingAllowed); !r.ok)
        return r;
    // A line's tpay includes its tdis, so the two are parted here. A tpay of 1000 with a tdis of
    // 100 adds 900 paid and 100 discount, or takes off the same with sign -1.
    for (const auto &[stayno, tpay, tdis] : lines)
        if (db::QueryResult r = addStaySettled(db, stayno, s * (tpay - tdis), s * tdis); !r.ok)
            return r;
    return db::QueryResult::done();
}

// Takes off what the stored rows say, not what the form shows, so it must run before they are
// overwritten or deleted. A blank number, as for a new settlement, has nothing to take off and
// succeeds.
db::QueryResult takeOffStored(const QSqlDatabase &db, const QString &cashino)
{
    if (cashino.trimmed().isEmpty())
        return db::QueryResult::done();
    const db::QueryResult h = db::runQuery(
        db, L("SELECT salcno, totpay, dispay FROM orcashin WHERE rtrim(cashino) = ? ORDER BY \"_id\" LIMIT 1"),
        {cashino.trimmed()});
    // Covers both a failed read and a settlement that is not there. In the second case the result
    // is still ok, and the caller goes on.
    if (!h.found())
        return h;
    const Decimal totpay = num(h.value(L("totpay"))), dispay = num(h.value(L("dispay")));
    const db::QueryResult l = db::runQuery(
        db, L("SELECT stayno, tpay, tdis FROM orcashtra WHERE rtrim(cashino) = ? ORDER BY \"_id\""), {cashino.trimmed()});
    if (!l.ok)
        return l;
    QList<std::tuple<QString, Decimal, Decimal>> lines;
    for (const QVariantMap &row : l.rows)
        lines.append({row.value(L("stayno")).toString(), num(row.value(L("tpay"))), num(row.value(L("tdis")))});
    return changeBalances(db, h.value(L("salcno")).toString(), totpay - dispay, dispay, lines, -1);
}

} // namespace

// Has three results to tell apart: a stay with exists set, an empty value when the number is blank
// or unknown, and a value with error set when the read failed.
StayDue stayDue(const QSqlDatabase &db, const QString &stayno)
{
    if (stayno.trimmed().isEmpty())
        return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM stay WHERE rtrim(stayno) = ? ORDER BY \"_id\" LIMIT 1")
                  .arg(QString::fromLatin1(kStayFields)));
    q.addBindValue(stayno.trimmed());
    if (!q.exec()) {
        StayDue failed;
        failed.error = q.lastError().text();
        return failed;
    }
    if (q.next())
        return dueFrom(q, 0);
    return {};
}

// Example: total 1050, amount 1000, tax 50, deposit 200, paid 300 and discount 50 give totamo
// 1050, tamount 500, open 450 and amount 450. Payments are taken off the total and the amount,
// while the tax stays whole.
Dues duesOf(const QList<StayDue> &stays)
{
    Decimal t, a, x, o, m, d;
    for (const StayDue &s : stays) {
        t += s.tamount;
        a += s.amount;
        x += s.tax;
        o += s.orpay;
        m += s.moneypay;
        d += s.discount;
    }
    Dues out;
    out.totamo = t;
    out.tamount = t - o - m - d;
    out.open = out.tamount - x;
    out.tax = x;
    out.amount = a - o - m - d;
    return out;
}

// Without withTotals the header's totamo keeps its value. The tax is rounded to 2 places on its
// way in; the other amounts are not rounded.
void applyDues(db::BufferedView *header, const Dues &d, bool withTotals)
{
    header->setValue(L("amount"), dec(d.amount));
    header->setValue(L("tax"), dec(d.tax.round(2)));
    header->setValue(L("tamount"), dec(d.tamount));
    if (withTotals)
        header->setValue(L("totamo"), dec(d.totamo));
}

// Replaces the lines by the stays of a booking that still have a balance, or by one stay of it
// when stayno is given, and returns the sums over them.
Dues fillLines(const QSqlDatabase &db, db::BufferedView *lines, const QString &salcno, const QString &stayno)
{
    QList<StayDue> kept;
    QStringList keys;
    QSqlQuery q(db);
    const bool one = !stayno.trimmed().isEmpty();
    q.prepare(QStringLiteral("SELECT stayno, %1 FROM stay WHERE coalesce(rtrim(salcno), '') = ?%2 ORDER BY \"_id\"")
                  .arg(QString::fromLatin1(kStayFields), one ? L(" AND rtrim(stayno) = ?") : QString()));
    q.addBindValue(QString(QLatin1String("")) + salcno.trimmed()); // a blank, never NULL
    if (one)
        q.addBindValue(stayno.trimmed());
    // The stays are read before the old lines are deleted, so a failed read leaves the lines as
    // they were.
    if (!q.exec()) {
        Dues failed;
        failed.error = q.lastError().text();
        return failed;
    }
    while (q.next()) {
        const StayDue s = dueFrom(q, 1);
        // Just a balance of exactly zero is left out.
        if (s.unpaid().isZero())
            continue;
        kept << s;
        keys << q.value(0).toString();
        if (one)
            break;
    }
    lines->deleteAll();
    const Decimal zero;
    // A single stay with nothing open still gives one blank line. Such a line has no stay number,
    // and autoAllocate removes it before sharing out the payment.
    if (one && kept.isEmpty())
        lines->appendValues({{L("salcno"), QString()}, {L("stayno"), QString()}, {L("tdis"), dec(zero)}, {L("tpay"), dec(zero)}});
    for (int i = 0; i < kept.size(); ++i)
        lines->appendValues({{L("salcno"), kept.at(i).salcno},
                             {L("stayno"), keys.at(i)},
                             {L("tdis"), dec(zero)},
                             {L("tpay"), dec(zero)}});
    lines->first();
    return duesOf(kept);
}

// The allowance dispay counts as a part of the total. That is why moveBalances takes it off again
// to get the money paid.
Decimal paymentTotal(const db::BufferedView *header)
{
    Decimal sum;
    for (const char *f : {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay", "dispay"})
        sum += decOf(header, f);
    return sum;
}

// Each line is rounded before it is added, so the sum agrees with the lines as rounded: 10.4 and
// 10.4 at 0 places give 20, not 21.
Decimal allocatedTotal(const db::BufferedView *lines, int places)
{
    Decimal sum;
    for (int r = 0; r < lines->rowCount(); ++r)
        sum += decOf(lines, r, "tpay").round(places);
    return sum;
}

// Here d is the allowance left and t the total left, allowance included. With 300, 500 and 400
// unpaid, d 350 and t 1000, the lines get allowance and total of 300 and 300, 50 and 500, 0 and
// 200. The allowance is used up first, from the top line down.
QList<LineShare> allocateShares(const QList<Decimal> &unpaid, QList<LineShare> lines, Decimal d, Decimal t)
{
    const Decimal zero;
    for (int r = 0; r < lines.size() && r < unpaid.size(); ++r) {
        const Decimal b = unpaid.at(r);
        Decimal allowance, pay;
        if (d >= b) {
            allowance = b;
            d -= b;
            // The allowance is a part of t, so a line covered by allowance alone lowers both.
            t -= b;
        } else {
            allowance = d;
            d = zero;
            if (t >= b) {
                pay = b - allowance;
                t -= b;
            } else {
                pay = t - allowance;
                t = zero;
            }
        }
        lines[r] = {allowance, allowance + pay};
        // Once the total is used up, the lines below keep the shares they came in with.
        if (t <= zero)
            break;
    }
    return lines;
}

// Shares the header's payment over the lines and returns an error text, or an empty string on
// success. The total is set and blank lines are removed before the stays are read, so those two
// changes remain even when a read fails.
QString autoAllocate(const QSqlDatabase &db, db::BufferedView *header, db::BufferedView *lines, int places)
{
    const Decimal total = paymentTotal(header);
    header->setValue(L("totpay"), dec(total));
    // Runs from the last row up, because deleting a row moves the ones below it.
    for (int r = lines->rowCount() - 1; r >= 0; --r)
        if (lines->value(r, L("stayno")).toString().trimmed().isEmpty())
            lines->deleteRowAt(r);
    QList<Decimal> unpaid;
    QList<LineShare> had;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const StayDue due = stayDue(db, lines->value(r, L("stayno")).toString());
        if (!due.error.isEmpty())
            return due.error;
        // Exactly one entry goes in for each line, so the index in unpaid, had and now is also the
        // row number in the view.
        unpaid << due.unpaid();
        had << LineShare{decOf(lines, r, "tdis"), decOf(lines, r, "tpay")};
    }
    const QList<LineShare> now = allocateShares(unpaid, had, decOf(header, "dispay"), total);
    for (int r = 0; r < now.size(); ++r) {
        // Lines whose share stays the same are not written to.
        if (now.at(r) == had.at(r))
            continue;
        lines->setValue(r, L("tdis"), dec(now.at(r).tdis));
        lines->setValue(r, L("tpay"), dec(now.at(r).tpay));
    }
    header->setValue(L("tottpay"), dec(allocatedTotal(lines, places)));
    return QString();
}

// Sums the stays of the present lines, reading each one anew. Lines without a known stay or
// without a balance do not count. Here amount and tax are the stays' full figures and tamount is
// what is unpaid; totamo is not set.
Dues lineDues(const QSqlDatabase &db, const db::BufferedView *lines)
{
    Dues out;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const StayDue s = stayDue(db, lines->value(r, L("stayno")).toString());
        if (!s.error.isEmpty()) {
            Dues failed;
            failed.error = s.error;
            return failed;
        }
        if (!s.exists || s.unpaid().isZero())
            continue;
        out.tamount += s.unpaid();
        out.tax += s.tax;
        out.amount += s.amount;
    }
    out.open = out.tamount - out.tax;
    return out;
}

// Proposes 5 percent for kind 1 when no tax is there yet; a tax already entered comes back
// unchanged. The places are held between 0 and 2, so 3 counts as 2. A subtotal of 1234 at 0 places
// gives 61.7, rounded to 62.
Decimal taxFor(int kind, Decimal subtotal, Decimal tax, int places)
{
    if (kind == 1 && tax.isZero())
        return (subtotal * Decimal::fromString(L("0.05"))).round(qMin(qBound(0, places, 4), 2));
    return tax;
}

// Returns the first stay number met a second time, or an empty string. Numbers are compared
// trimmed and blank lines are passed over, so several blank lines are no repeat.
QString repeatedStay(const db::BufferedView *lines)
{
    QStringList seen;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QString s = lines->value(r, L("stayno")).toString().trimmed();
        if (s.isEmpty())
            continue;
        if (seen.contains(s))
            return s;
        seen << s;
    }
    return QString();
}

// Counts digits from the right and covers those beyond the fourth, leaving separators in place:
// 1234-5678-9012-3456 becomes ****-****-****-3456. A text with four digits or fewer is only
// trimmed.
QString maskedCard(const QString &card)
{
    const QString t = card.trimmed();
    int digits = 0;
    QString out = t;
    for (int i = int(t.size()) - 1; i >= 0; --i) {
        if (!t.at(i).isDigit())
            continue;
        if (++digits > 4)
            out[i] = QLatin1Char('*');
    }
    return out;
}

// Takes off the old amounts in full and adds the new ones, so a change from 1000 to 1200 ends 200
// higher. This also holds when the booking or the stays were changed: the old ones are relieved
// and the new ones charged.
db::QueryResult moveBalances(const QSqlDatabase &db, const QString &storedCashino, const db::BufferedView *header,
                             const db::BufferedView *lines)
{
    if (db::QueryResult r = takeOffStored(db, storedCashino); !r.ok)
        return r;
    const Decimal totpay = decOf(header, "totpay"), dispay = decOf(header, "dispay");
    QList<std::tuple<QString, Decimal, Decimal>> now;
    for (int r = 0; r < lines->rowCount(); ++r)
        now.append({lines->value(r, L("stayno")).toString(), decOf(lines, r, "tpay"), decOf(lines, r, "tdis")});
    return changeBalances(db, header->value(L("salcno")).toString(), totpay - dispay, dispay, now, 1);
}

// For a settlement that goes away altogether. Call it while its rows are still in the store, since
// the amounts are read from them.
db::QueryResult takeOffBalances(const QSqlDatabase &db, const QString &cashino)
{
    return takeOffStored(db, cashino);
}

// An empty name can mean a blank code, an unknown customer or a failed read. The last is told
// apart through error, which is written just on failure and may be null.
QString customerName(const QSqlDatabase &db, const QString &ctmno, QString *error)
{
    if (ctmno.trimmed().isEmpty())
        return QString();
    const db::QueryResult r =
        db::runQuery(db, L("SELECT ctmname FROM ctm WHERE rtrim(ctmno) = ? ORDER BY \"_id\" LIMIT 1"), {ctmno.trimmed()});
    if (!r.ok && error)
        *error = r.error;
    return r.found() ? text::big5Left(r.value(L("ctmname")).toString(), 50) : QString();
}

} // namespace vm::payments
