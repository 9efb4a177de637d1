#include "booking/bookingrules.h"

#include "common/numbering.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "platform/db/bufferedview.h"
#include "platform/text/big5.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace vm::booking {

namespace {

const QString kCounterField = QStringLiteral("orsalcseqno");

Decimal dec(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, QString::fromLatin1(field)).value<Decimal>();
}

} // namespace

NumberScheme numberScheme()
{
    const QString s = setting(QStringLiteral("booking_numbering")).trimmed();
    if (s == QLatin1String("1"))
        return NumberScheme::Running;
    if (s == QLatin1String("2"))
        return NumberScheme::Date;
    if (s == QLatin1String("3"))
        return NumberScheme::YearMonth;
    return NumberScheme::Typed;
}

bool dateBased(NumberScheme s)
{
    return s == NumberScheme::Date || s == NumberScheme::YearMonth;
}

QString bookingNumber(const QSqlDatabase &db, NumberScheme s, const QDate &date, bool take)
{
    const QString kind = take ? QStringLiteral("1") : QStringLiteral("0");
    const QString prefix = setting(QStringLiteral("booking_number_prefix")).left(1);
    TableSet set(db);
    switch (s) {
    case NumberScheme::Typed: return QString();
    case NumberScheme::Running: return getbotno(set, QStringLiteral("seqno"), kCounterField, prefix, kind);
    case NumberScheme::Date: {
        const QString period = datePeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, QStringLiteral("iseqno"), kCounterField, QString(), kind, QString(), period, 2,
                       QStringLiteral("0"));
    }
    case NumberScheme::YearMonth: {
        const QString period = monthPeriod(date, numberingTaiwanYears());
        if (period.isEmpty())
            return QString();
        return getbotn(set, QStringLiteral("iseqno"), kCounterField, prefix, kind, QString(), period, 4,
                       QStringLiteral("1"));
    }
    }
    return QString();
}

Decimal pricePerNight(Decimal hprice, Decimal addqty, Decimal addprice)
{
    return hprice + addqty * addprice;
}

Totals bookingTotals(const db::BufferedView *rooms, const db::BufferedView *goods, int taxmark,
                     int amountPlaces)
{
    Totals t;
    if (rooms)
        for (int r = 0; r < rooms->rowCount(); ++r)
            t.hamount += dec(rooms, r, "saleprice") * dec(rooms, r, "tradeqty");
    if (goods)
        for (int r = 0; r < goods->rowCount(); ++r)
            t.samount += dec(goods, r, "tradeqty") * dec(goods, r, "saleprice");
    t.amount = (t.hamount + t.samount).round(amountPlaces);
    if (taxmark == 1)
        t.tax = (t.amount * Decimal::fromString(QStringLiteral("0.05"))).round(amountPlaces);
    t.tamount = t.amount + t.tax;
    return t;
}

void applyTotals(db::BufferedView *header, const Totals &t)
{
    header->setValue(QStringLiteral("hamount"), QVariant::fromValue(t.hamount));
    header->setValue(QStringLiteral("samount"), QVariant::fromValue(t.samount));
    header->setValue(QStringLiteral("amount"), QVariant::fromValue(t.amount));
    header->setValue(QStringLiteral("tax"), QVariant::fromValue(t.tax));
    header->setValue(QStringLiteral("tamount"), QVariant::fromValue(t.tamount));
}

QVariantHash customerCopy(const QSqlDatabase &db, const QString &ctmno)
{
    QVariantHash v{{QStringLiteral("tel1"), QString()},     {QStringLiteral("ctmname"), QString()},
                   {QStringLiteral("email"), QString()},    {QStringLiteral("mobtel"), QString()},
                   {QStringLiteral("addressc"), QString()}, {QStringLiteral("sex"), 0}};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tel1, ctmname, email, motel2, addressc, sex FROM ctm WHERE ctmno = ? "
                             "ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(ctmno.trimmed());
    if (!q.exec() || !q.next())
        return v;
    // Each copied text is cut to the width of the booking's own field.
    v[QStringLiteral("tel1")] = text::big5Left(q.value(0).toString(), 20);
    v[QStringLiteral("ctmname")] = text::big5Left(q.value(1).toString(), 100);
    v[QStringLiteral("email")] = text::big5Left(q.value(2).toString(), 60);
    v[QStringLiteral("mobtel")] = text::big5Left(q.value(3).toString(), 20);
    v[QStringLiteral("addressc")] = text::big5Left(q.value(4).toString(), 60);
    v[QStringLiteral("sex")] = q.value(5).toInt();
    return v;
}

void giveKeyNumber(db::BufferedView *header, db::BufferedView *lines, int row, const QString &counter)
{
    if (lines->value(row, QStringLiteral("pkno")).toInt() != 0)
        return;
    const int next = header->value(counter).toInt() + 1;
    header->setValue(counter, next);
    lines->setValue(row, QStringLiteral("pkno"), next);
}

void prepareLines(db::BufferedView *header, db::BufferedView *rooms, db::BufferedView *goods)
{
    const QVariant salcno = header->value(QStringLiteral("salcno"));
    const QVariant ctmno = header->value(QStringLiteral("ctmno"));
    const QVariant datadate = header->value(QStringLiteral("datadate"));
    const auto stamp = [&](db::BufferedView *v, const QString &counter, const QString &code) {
        for (int r = 0; r < v->rowCount(); ++r) {
            v->setValue(r, QStringLiteral("salcno"), salcno);
            v->setValue(r, QStringLiteral("ctmno"), ctmno);
            v->setValue(r, QStringLiteral("datadate"), datadate);
            v->setValue(r, QStringLiteral("line_no"), QVariant::fromValue(Decimal(r + 1)));
            if (!v->value(r, code).toString().trimmed().isEmpty()) // a line to be dropped gets none
                giveKeyNumber(header, v, r, counter);
        }
    };
    stamp(rooms, QStringLiteral("imaxno"), QStringLiteral("hsno"));
    stamp(goods, QStringLiteral("smaxno"), QStringLiteral("goodno"));
    const QString firstRoom =
        rooms->rowCount() > 0 ? rooms->value(0, QStringLiteral("hsno")).toString() : QString();
    for (int r = 0; r < goods->rowCount(); ++r)
        if (goods->value(r, QStringLiteral("hsno")).toString().trimmed().isEmpty())
            goods->setValue(r, QStringLiteral("hsno"), firstRoom);
    for (int r = rooms->rowCount() - 1; r >= 0; --r)
        if (rooms->value(r, QStringLiteral("hsno")).toString().trimmed().isEmpty())
            rooms->deleteRowAt(r);
    for (int r = goods->rowCount() - 1; r >= 0; --r)
        if (goods->value(r, QStringLiteral("goodno")).toString().trimmed().isEmpty())
            goods->deleteRowAt(r);
}

} // namespace vm::booking

namespace vm::booking {

DocumentsNaming documentsNaming(const QSqlDatabase &db, const QString &salcno)
{
    DocumentsNaming n;
    const QString key = salcno.trimmed();
    if (key.isEmpty())
        return n;
    const auto collect = [&](const char *table, const char *number, QStringList *into) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE salcno = ? ORDER BY \"_id\"")
                      .arg(QString::fromLatin1(number), QString::fromLatin1(table)));
        q.addBindValue(key);
        if (!q.exec())
            return;
        while (q.next()) {
            const QString no = q.value(0).toString().trimmed();
            if (!into->contains(no))
                into->append(no);
        }
    };
    collect("orprepay", "orpno", &n.money);
    collect("revoke", "rvkno", &n.money);
    collect("orcashtra", "cashino", &n.money);
    collect("stay", "stayno", &n.stays);
    return n;
}

} // namespace vm::booking
