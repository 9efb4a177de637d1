/*
 * Works out what a stay costs, reads the room, customer, goods and booking data a stay is filled
 * from, and keeps the booking line's inmark in step with the stays naming it. Stored numbers come
 * in as scaled integers and become Decimals before any arithmetic. The amounts are pure arithmetic
 * over the header and goods buffers, while the other rules run SQL on the connection the caller
 * passes. Codes are trimmed on both sides of a comparison, and where several rows match, the
 * lowest _id is taken. Read failures go back to the caller as a result or a failure text, which
 * has to be checked before the values are used.
 */
#include "booking/stayrules.h"

#include "common/docnumbering.h"
#include "common/numbering.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "masterdata/pricekind.h"
#include "platform/db/bufferedview.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace vm::booking {

namespace {

// A number column read back from the store, which keeps it scaled by 10^places.
Decimal numOf(const QVariant &stored, int places)
{
    // With 4 places a stored 12500000 reads as 1250. A null or missing column converts to 0. The
    // places must match the column: prices here use 4, quantities 3.
    return Decimal::fromScaled(stored.toLongLong(), places);
}

// Wraps the Decimal as its own type, so decOf can take it out of a buffer again without passing
// through text or double.
QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

// Empty or unreadable text gives an invalid QDate, the same value the booking copy uses for a
// missing date.
QDate dateOf(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

Decimal decOf(const db::BufferedView *v, const char *field)
{
    return v->value(L(field)).value<Decimal>();
}

} // namespace

const DocNumbering &stayDocNumbering()
{
    return numberingOf(DocumentKind::Stay);
}

StayNumbering stayNumbering()
{
    return stayDocNumbering().scheme();
}

// These two schemes build the number from the date, so they need one before a number can be given.
bool stayDateBased(StayNumbering s)
{
    return s == StayNumbering::Date || s == StayNumbering::YearMonth;
}

QString stayNumber(const QSqlDatabase &db, StayNumbering s, const QDate &date, bool take)
{
    return stayDocNumbering().numberOf(s, db, date, take);
}

// Example: price 2000, one extra bed at 500, 2 nights, mdis 90, goods 300, taxmark 1. One night is
// 2500, thprice 2250, hamount 4500, amount 4800, tax 240 and tamount 5040. An mdis of 100 means no
// discount, and 0 makes the room cost nothing.
StayAmounts stayAmounts(Decimal hprice, Decimal addqty, Decimal addprice, Decimal dayqty, Decimal mdis,
                        int taxmark, Decimal samount)
{
    StayAmounts a;
    const Decimal night = addprice * addqty + hprice;
    const Decimal hundred(100);
    // Computed from the undiscounted night, not from thprice, and divided last, so no cut-off
    // decimals of a single night are multiplied by the nights.
    a.hamount = night * dayqty * mdis / hundred;
    a.samount = samount;
    a.thprice = night * mdis / hundred;
    a.amount = a.samount + a.hamount;
    // Only taxmark 1 adds the 5 percent on top of the amount; with another value tax is zero and
    // tamount equals amount.
    a.tax = taxmark == 1 ? a.amount * Decimal::fromString(L("0.05")) : Decimal();
    a.tamount = a.amount + a.tax;
    return a;
}

// A missing goods view counts as no goods and gives zero.
Decimal goodsTotal(const db::BufferedView *goods)
{
    Decimal sum;
    if (!goods)
        return sum;
    for (int r = 0; r < goods->rowCount(); ++r)
        sum += goods->value(r, L("tradeqty")).value<Decimal>() * goods->value(r, L("saleprice")).value<Decimal>();
    return sum;
}

// Does nothing without a current header row. The goods total is taken fresh from the lines, so
// samount in the header is an output here and not an input.
void recomputeStay(db::BufferedView *header, const db::BufferedView *goods)
{
    if (!header || header->eof())
        return;
    const StayAmounts a = stayAmounts(decOf(header, "hprice"), decOf(header, "addqty"), decOf(header, "addprice"),
                                      decOf(header, "dayqty"), decOf(header, "mdis"),
                                      header->value(L("taxmark")).toInt(), goodsTotal(goods));
    const QList<QPair<const char *, Decimal>> values{{"thprice", a.thprice}, {"hamount", a.hamount},
                                                     {"samount", a.samount}, {"amount", a.amount},
                                                     {"tax", a.tax},         {"tamount", a.tamount}};
    // Only amounts that differ are set, so recomputing a row that already agrees writes nothing
    // into the buffer.
    for (const auto &[field, value] : values)
        if (decOf(header, field) != value)
            header->setValue(L(field), dec(value));
}

// Goes in two steps, from the room to its type and from the type to its prices. A room or type not
// on file gives zeros with an empty failure, which lets the caller tell it from a read that
// failed.
RoomPrices roomPrices(const QSqlDatabase &db, const QString &hsno, const QString &tkindno)
{
    RoomPrices p;
    const db::QueryResult room =
        db::runQuery(db, L("SELECT hstno FROM house WHERE rtrim(hsno) = ? ORDER BY \"_id\" LIMIT 1"), {hsno.trimmed()});
    if (!room.ok) {
        p.failure = readFailureText(L("house"), room);
        return p;
    }
    const QString type = room.value(L("hstno")).toString().trimmed();
    if (type.isEmpty())
        return p;
    // The price kind chooses which housetype column is read. A column name cannot be bound as a
    // parameter, so it is put into the statement text, while the type code is bound.
    const QString column = masterdata::PriceKinds::columnOf(tkindno);
    const db::QueryResult t = db::runQuery(
        db, QStringLiteral("SELECT \"%1\", addprice FROM housetype WHERE rtrim(hstno) = ? ORDER BY \"_id\" LIMIT 1").arg(column),
        {type});
    if (!t.ok)
        p.failure = readFailureText(L("housetype"), t);
    else if (t.found()) {
        p.hprice = numOf(t.value(column.toLower()), 4);
        p.addprice = numOf(t.value(L("addprice")), 4);
    }
    return p;
}

db::QueryResult stayCustomer(const QSqlDatabase &db, const QString &ctmno, QVariantHash *guest)
{
    // Cleared first, so neither a failed read nor an unknown code leaves an earlier guest's data
    // behind.
    guest->clear();
    const db::QueryResult r = db::runQuery(
        db, L("SELECT ctmname, tel1, motel2, idno, sex FROM ctm WHERE rtrim(ctmno) = ? ORDER BY \"_id\" LIMIT 1"),
        {ctmno.trimmed()});
    // Covers both the failed read and the missing customer; the caller separates them by the ok of
    // the result.
    if (!r.found())
        return r;
    *guest = {{L("ctmname"), r.value(L("ctmname")).toString()},
              {L("tel1"), r.value(L("tel1")).toString()},
              {L("mobtel"), r.value(L("motel2")).toString()},
              {L("ctmidno"), r.value(L("idno")).toString()},
              {L("sex"), r.value(L("sex")).toInt()}};
    return r;
}

db::QueryResult goodsListPrice(const QSqlDatabase &db, const QString &goodno, Decimal *price)
{
    // The price is also set to 0 when the read fails, so the result has to be checked before a 0
    // is taken as the price.
    const db::QueryResult r = db::runQuery(
        db, L("SELECT listprice FROM goods WHERE rtrim(goodno) = ? ORDER BY \"_id\" LIMIT 1"), {goodno.trimmed()});
    *price = numOf(r.value(L("listprice")), 4);
    return r;
}

// Reads the room line, the booking head, the customer and the goods in that order. A failure
// returns at once with the header partly filled, so failure must be looked at before anything is
// copied.
BookingLineCopy bookingLineCopy(const QSqlDatabase &db, const QString &salcno, int pkno)
{
    BookingLineCopy c;
    QVariantHash &h = c.header;
    const Decimal zero;
    // Each field starts with an empty value of its type, so a field without a source still reaches
    // the stay as empty instead of being absent.
    h = {{L("hsno"), QString()},       {L("hprice"), dec(zero)},  {L("addqty"), dec(zero)},
         {L("addprice"), dec(zero)},   {L("stdate"), QDate()},    {L("dayqty"), dec(zero)},
         {L("enddate"), QDate()},      {L("bdate"), QDate()},     {L("orpay"), dec(zero)},
         {L("ctmno"), QString()},      {L("ctmname"), QString()}, {L("sex"), 0},
         {L("tel1"), QString()},       {L("mobtel"), QString()},  {L("taxmark"), 0},
         {L("ctmidno"), QString()}};
    const QString b = salcno.trimmed();
    const db::QueryResult line = db::runQuery(
        db,
        L("SELECT hsno, hprice, addqty, addprice, stdate, tradeqty, enddate, eorpay FROM orsitem "
          "WHERE rtrim(salcno) = ? AND pkno = ? ORDER BY \"_id\" LIMIT 1"),
        {b, pkno});
    if (!line.ok) {
        c.failure = readFailureText(L("orsitem"), line);
        return c;
    }
    if (line.found()) {
        h[L("hsno")] = line.value(L("hsno")).toString();
        h[L("hprice")] = dec(numOf(line.value(L("hprice")), 4));
        h[L("addqty")] = dec(numOf(line.value(L("addqty")), 3));
        h[L("addprice")] = dec(numOf(line.value(L("addprice")), 4));
        h[L("stdate")] = dateOf(line.value(L("stdate")));
        h[L("dayqty")] = dec(numOf(line.value(L("tradeqty")), 3));
        h[L("enddate")] = dateOf(line.value(L("enddate")));
        h[L("bdate")] = dateOf(line.value(L("enddate")));
        h[L("orpay")] = dec(numOf(line.value(L("eorpay")), 4));
    }
    // Read even when the room line was not found, so the customer data can come without a room.
    const db::QueryResult o = db::runQuery(
        db,
        L("SELECT ctmno, ctmname, sex, tel1, mobtel, taxmark FROM orsalc WHERE rtrim(salcno) = ? "
          "ORDER BY \"_id\" LIMIT 1"),
        {b});
    if (!o.ok) {
        c.failure = readFailureText(L("orsalc"), o);
        return c;
    }
    if (o.found()) {
        h[L("ctmno")] = o.value(L("ctmno")).toString();
        h[L("ctmname")] = o.value(L("ctmname")).toString();
        h[L("sex")] = o.value(L("sex")).toInt();
        h[L("tel1")] = o.value(L("tel1")).toString();
        h[L("mobtel")] = o.value(L("mobtel")).toString();
        h[L("taxmark")] = o.value(L("taxmark")).toInt();
        QVariantHash guest;
        // Only the id number comes from the customer file; name, sex and phones stay as the
        // booking recorded them.
        const db::QueryResult customer = stayCustomer(db, o.value(L("ctmno")).toString(), &guest);
        if (!customer.ok) {
            c.failure = readFailureText(L("ctm"), customer);
            return c;
        }
        h[L("ctmidno")] = guest.value(L("ctmidno"), QString());
    }
    // Uses the room read from the line above, so it must follow that read; goods booked for other
    // rooms of the booking are left out.
    const db::QueryResult g = db::runQuery(
        db,
        L("SELECT goodno, tradeqty, saleprice, rem FROM orsitemg WHERE rtrim(salcno) = ? "
          "AND rtrim(hsno) = ? ORDER BY line_no, \"_id\""),
        {b, h.value(L("hsno")).toString().trimmed()});
    if (!g.ok) {
        c.failure = readFailureText(L("orsitemg"), g);
        return c;
    }
    for (const QVariantMap &row : g.rows) {
        // Lines are numbered anew from 1: stored line_no 2 and 5 become 1 and 2.
        const int n = int(c.goods.size()) + 1;
        c.goods.append({{L("goodno"), row.value(L("goodno")).toString()},
                        {L("tradeqty"), dec(numOf(row.value(L("tradeqty")), 3))},
                        {L("saleprice"), dec(numOf(row.value(L("saleprice")), 4))},
                        {L("rem"), row.value(L("rem")).toString()},
                        {L("line_no"), dec(Decimal(n))},
                        {L("pkno"), n}});
    }
    return c;
}

db::QueryResult staysNamingLine(const QSqlDatabase &db, const QString &salcno, int pkno, const QString &except,
                                QStringList *stays)
{
    // A blank booking number returns before the query, since it would otherwise match stays that
    // have no booking at all.
    stays->clear();
    if (salcno.trimmed().isEmpty())
        return db::QueryResult::done();
    const db::QueryResult r = db::runQuery(
        db, L("SELECT stayno FROM stay WHERE rtrim(salcno) = ? AND spkno = ? AND rtrim(stayno) <> ? ORDER BY \"_id\""),
        {salcno.trimmed(), pkno, except.trimmed()});
    for (const QVariantMap &row : r.rows)
        *stays << row.value(L("stayno")).toString().trimmed();
    return r;
}

db::QueryResult settlementsOfStay(const QSqlDatabase &db, const QString &stayno, Decimal moneypay, Decimal discount,
                                  QStringList *paid)
{
    paid->clear();
    const db::QueryResult r = db::runQuery(
        db, L("SELECT DISTINCT cashino FROM orcashtra WHERE rtrim(stayno) = ? ORDER BY cashino"), {stayno.trimmed()});
    if (!r.ok)
        return r;
    for (const QVariantMap &row : r.rows)
        *paid << row.value(L("cashino")).toString().trimmed();
    // Example: moneypay 500 with no allocation line gives the single entry "*", so a caller
    // testing for an empty list still sees the stay as paid.
    if (paid->isEmpty() && !(moneypay + discount).isZero())
        *paid << L("*");
    return r;
}

bool markBookingLine(const QSqlDatabase &db, const QString &salcno, int pkno, int value)
{
    if (salcno.trimmed().isEmpty())
        return true;
    // The subquery picks the same row that bookingLineCopy reads, so if salcno and pkno occur
    // twice only the first line is marked.
    QSqlQuery q(db);
    q.prepare(L("UPDATE orsitem SET inmark = ? WHERE \"_id\" = (SELECT \"_id\" FROM orsitem "
                "WHERE rtrim(salcno) = ? AND pkno = ? ORDER BY \"_id\" LIMIT 1)"));
    q.addBindValue(value);
    q.addBindValue(salcno.trimmed());
    q.addBindValue(pkno);
    return q.exec();
}

bool releaseBookingLine(const QSqlDatabase &db, const QString &salcno, int pkno, const QString &except)
{
    if (salcno.trimmed().isEmpty())
        return true;
    QStringList others;
    // The read comes before the write: if it fails, the mark stays and false is returned, because
    // another stay might still need it.
    const db::QueryResult r = staysNamingLine(db, salcno, pkno, except, &others);
    if (!r.ok)
        return false;
    // Another stay still holds the line, so keeping the mark counts as success.
    if (!others.isEmpty())
        return true;
    return markBookingLine(db, salcno, pkno, 0);
}

} // namespace vm::booking
