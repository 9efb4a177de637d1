#include "booking/stayrules.h"

#include "common/numbering.h"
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
Decimal num(const QSqlQuery &q, int column, int places)
{
    return Decimal::fromScaled(q.value(column).toLongLong(), places);
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

QDate dateOf(const QVariant &v)
{
    return QDate::fromString(v.toString(), Qt::ISODate);
}

Decimal decOf(const db::BufferedView *v, const char *field)
{
    return v->value(L(field)).value<Decimal>();
}

} // namespace

StayNumbering stayNumbering()
{
    const QString s = settings::stayNumbering.text().trimmed();
    if (s == QLatin1String("1"))
        return StayNumbering::Running;
    if (s == QLatin1String("2"))
        return StayNumbering::Date;
    if (s == QLatin1String("3"))
        return StayNumbering::YearMonth;
    return StayNumbering::Typed;
}

bool stayDateBased(StayNumbering s)
{
    return s == StayNumbering::Date || s == StayNumbering::YearMonth;
}

QString stayNumber(const QSqlDatabase &db, StayNumbering s, const QDate &date, bool take)
{
    const QString kind = take ? L("1") : L("0");
    const QString prefix = settings::stayNumberPrefix.text().left(1);
    TableSet set(db);
    switch (s) {
    case StayNumbering::Typed: return QString();
    case StayNumbering::Running: return getbotno(set, L("seqno"), L("stayseqno"), prefix, kind);
    case StayNumbering::Date: {
        const QString period = datePeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, L("sseqno"), L("seqno"), QString(), kind, QString(), period, 2, L("0"));
    }
    case StayNumbering::YearMonth: {
        const QString period = monthPeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, L("sseqno"), L("seqno"), prefix, kind, QString(), period, 4, L("1"));
    }
    }
    return QString();
}

StayAmounts stayAmounts(Decimal hprice, Decimal addqty, Decimal addprice, Decimal dayqty, Decimal mdis,
                        int taxmark, Decimal samount)
{
    StayAmounts a;
    const Decimal night = addprice * addqty + hprice;
    const Decimal hundred(100);
    a.hamount = night * dayqty * mdis / hundred;
    a.samount = samount;
    a.thprice = night * mdis / hundred;
    a.amount = a.samount + a.hamount;
    a.tax = taxmark == 1 ? a.amount * Decimal::fromString(L("0.05")) : Decimal();
    a.tamount = a.amount + a.tax;
    return a;
}

Decimal goodsTotal(const db::BufferedView *goods)
{
    Decimal sum;
    if (!goods)
        return sum;
    for (int r = 0; r < goods->rowCount(); ++r)
        sum += goods->value(r, L("tradeqty")).value<Decimal>() * goods->value(r, L("saleprice")).value<Decimal>();
    return sum;
}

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
    for (const auto &[field, value] : values)
        if (decOf(header, field) != value)
            header->setValue(L(field), dec(value));
}

RoomPrices roomPrices(const QSqlDatabase &db, const QString &hsno, const QString &tkindno)
{
    RoomPrices p;
    QSqlQuery q(db);
    q.prepare(L("SELECT hstno FROM house WHERE rtrim(hsno) = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(hsno.trimmed());
    if (!q.exec() || !q.next())
        return p;
    const QString type = q.value(0).toString().trimmed();
    if (type.isEmpty())
        return p;
    const QString column = masterdata::PriceKinds::columnOf(tkindno);
    QSqlQuery t(db);
    t.prepare(QStringLiteral("SELECT \"%1\", addprice FROM housetype WHERE rtrim(hstno) = ? ORDER BY \"_id\" LIMIT 1")
                  .arg(column));
    t.addBindValue(type);
    if (t.exec() && t.next()) {
        p.hprice = num(t, 0, 4);
        p.addprice = num(t, 1, 4);
    }
    return p;
}

QVariantHash stayCustomer(const QSqlDatabase &db, const QString &ctmno)
{
    QSqlQuery q(db);
    q.prepare(L("SELECT ctmname, tel1, motel2, idno, sex FROM ctm WHERE rtrim(ctmno) = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(ctmno.trimmed());
    if (!q.exec() || !q.next())
        return {};
    return {{L("ctmname"), q.value(0).toString()},
            {L("tel1"), q.value(1).toString()},
            {L("mobtel"), q.value(2).toString()},
            {L("ctmidno"), q.value(3).toString()},
            {L("sex"), q.value(4).toInt()}};
}

Decimal goodsListPrice(const QSqlDatabase &db, const QString &goodno)
{
    QSqlQuery q(db);
    q.prepare(L("SELECT listprice FROM goods WHERE rtrim(goodno) = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(goodno.trimmed());
    if (q.exec() && q.next())
        return num(q, 0, 4);
    return {};
}

BookingLineCopy bookingLineCopy(const QSqlDatabase &db, const QString &salcno, int pkno)
{
    BookingLineCopy c;
    QVariantHash &h = c.header;
    const Decimal zero;
    h = {{L("hsno"), QString()},       {L("hprice"), dec(zero)},  {L("addqty"), dec(zero)},
         {L("addprice"), dec(zero)},   {L("stdate"), QDate()},    {L("dayqty"), dec(zero)},
         {L("enddate"), QDate()},      {L("bdate"), QDate()},     {L("orpay"), dec(zero)},
         {L("ctmno"), QString()},      {L("ctmname"), QString()}, {L("sex"), 0},
         {L("tel1"), QString()},       {L("mobtel"), QString()},  {L("taxmark"), 0},
         {L("ctmidno"), QString()}};
    const QString b = salcno.trimmed();
    QSqlQuery q(db);
    q.prepare(L("SELECT hsno, hprice, addqty, addprice, stdate, tradeqty, enddate, eorpay FROM orsitem "
                "WHERE rtrim(salcno) = ? AND pkno = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(b);
    q.addBindValue(pkno);
    if (q.exec() && q.next()) {
        h[L("hsno")] = q.value(0).toString();
        h[L("hprice")] = dec(num(q, 1, 4));
        h[L("addqty")] = dec(num(q, 2, 3));
        h[L("addprice")] = dec(num(q, 3, 4));
        h[L("stdate")] = dateOf(q.value(4));
        h[L("dayqty")] = dec(num(q, 5, 3));
        h[L("enddate")] = dateOf(q.value(6));
        h[L("bdate")] = dateOf(q.value(6));
        h[L("orpay")] = dec(num(q, 7, 4));
    }
    QSqlQuery o(db);
    o.prepare(L("SELECT ctmno, ctmname, sex, tel1, mobtel, taxmark FROM orsalc WHERE rtrim(salcno) = ? "
                "ORDER BY \"_id\" LIMIT 1"));
    o.addBindValue(b);
    if (o.exec() && o.next()) {
        h[L("ctmno")] = o.value(0).toString();
        h[L("ctmname")] = o.value(1).toString();
        h[L("sex")] = o.value(2).toInt();
        h[L("tel1")] = o.value(3).toString();
        h[L("mobtel")] = o.value(4).toString();
        h[L("taxmark")] = o.value(5).toInt();
        h[L("ctmidno")] = stayCustomer(db, o.value(0).toString()).value(L("ctmidno"), QString());
    }
    QSqlQuery g(db);
    g.prepare(L("SELECT goodno, tradeqty, saleprice, rem FROM orsitemg WHERE rtrim(salcno) = ? "
                "AND rtrim(hsno) = ? ORDER BY line_no, \"_id\""));
    g.addBindValue(b);
    g.addBindValue(h.value(L("hsno")).toString().trimmed());
    if (g.exec())
        while (g.next()) {
            const int n = int(c.goods.size()) + 1;
            c.goods.append({{L("goodno"), g.value(0).toString()},
                            {L("tradeqty"), dec(num(g, 1, 3))},
                            {L("saleprice"), dec(num(g, 2, 4))},
                            {L("rem"), g.value(3).toString()},
                            {L("line_no"), dec(Decimal(n))},
                            {L("pkno"), n}});
        }
    return c;
}

QStringList staysNamingLine(const QSqlDatabase &db, const QString &salcno, int pkno, const QString &except)
{
    QStringList out;
    if (salcno.trimmed().isEmpty())
        return out;
    QSqlQuery q(db);
    q.prepare(L("SELECT stayno FROM stay WHERE rtrim(salcno) = ? AND spkno = ? AND rtrim(stayno) <> ? "
                "ORDER BY \"_id\""));
    q.addBindValue(salcno.trimmed());
    q.addBindValue(pkno);
    q.addBindValue(except.trimmed());
    if (q.exec())
        while (q.next())
            out << q.value(0).toString().trimmed();
    return out;
}

QStringList settlementsOfStay(const QSqlDatabase &db, const QString &stayno, Decimal moneypay, Decimal discount)
{
    QStringList out;
    QSqlQuery q(db);
    q.prepare(L("SELECT DISTINCT cashino FROM orcashtra WHERE rtrim(stayno) = ? ORDER BY cashino"));
    q.addBindValue(stayno.trimmed());
    if (q.exec())
        while (q.next())
            out << q.value(0).toString().trimmed();
    if (out.isEmpty() && !(moneypay + discount).isZero())
        out << L("*");
    return out;
}

bool markBookingLine(const QSqlDatabase &db, const QString &salcno, int pkno, int value)
{
    if (salcno.trimmed().isEmpty())
        return true;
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
    if (salcno.trimmed().isEmpty() || !staysNamingLine(db, salcno, pkno, except).isEmpty())
        return true;
    return markBookingLine(db, salcno, pkno, 0);
}

} // namespace vm::booking
