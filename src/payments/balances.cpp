/*
 * Writes changes in the money columns of bookings and stays, and reads a booking back by its
 * number. Deposits and settlements go through addTo, which lets the database do the addition, so
 * no balance is read beforehand. Refunds instead set their columns outright, on a row found by id.
 * Amounts are bound as integers with four implied decimals. Nothing here opens or commits a
 * transaction; that is left to the caller.
 */
#include "payments/balances.h"

#include "platform/text/trim.h"

namespace vm::payments {

namespace {

// For example, 12.5 is bound as 125000.
QVariant stored(Decimal d)
{
    return qlonglong(d.toScaled(4));
}

// column = column + delta for each named column of the rows whose key matches.
db::QueryResult addTo(const QSqlDatabase &db, const QString &table, const QString &match, const QString &key,
                      const QList<std::pair<const char *, Decimal>> &deltas)
{
    // Table and column names go into the statement text, since placeholders can bind values only;
    // they must be fixed names. Deltas of 100 and 5 give moneypay = moneypay + ?, discount =
    // discount + ? with 1000000 and 50000 bound.
    QStringList sets;
    QVariantList values;
    for (const auto &[column, delta] : deltas) {
        const QString c = QString::fromLatin1(column);
        sets << c + QStringLiteral(" = ") + c + QStringLiteral(" + ?");
        values << stored(delta);
    }
    // The key goes last because its placeholder follows those of the SET list.
    values << key;
    return db::runQuery(db, QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(table, sets.join(QStringLiteral(", ")), match),
                        values);
}

db::QueryResult addSettled(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &key,
                           Decimal paid, Decimal allowed)
{
    // One non-zero amount is enough to write; the other column then has 0 added.
    if (key.trimmed().isEmpty() || (paid.isZero() && allowed.isZero()))
        return db::QueryResult::done();
    return addTo(db, table, QStringLiteral("rtrim(%1)").arg(keyField), key.trimmed(),
                 {{"moneypay", paid}, {"discount", allowed}});
}

} // namespace

db::QueryResult addBookingDeposit(const QSqlDatabase &db, const QString &salcno, Decimal delta)
{
    const QString no = text::trimRight(salcno);
    if (no.isEmpty() || delta.isZero())
        return db::QueryResult::done();
    // The column is compared as stored, without the rtrim that settlements apply.
    return addTo(db, QStringLiteral("orsalc"), QStringLiteral("salcno"), no, {{"orpay", delta}});
}

db::QueryResult addBookingSettled(const QSqlDatabase &db, const QString &salcno, Decimal paid, Decimal allowed)
{
    return addSettled(db, QStringLiteral("orsalc"), QStringLiteral("salcno"), salcno, paid, allowed);
}

db::QueryResult addStaySettled(const QSqlDatabase &db, const QString &stayno, Decimal paid, Decimal allowed)
{
    return addSettled(db, QStringLiteral("stay"), QStringLiteral("stayno"), stayno, paid, allowed);
}

// Every branch appends a column and its value together, which keeps placeholders and values in
// step. A hold (clsmark 2, not paid back) binds backpay, clsmark, holddate and then the id;
// clsmark 3 leaves holddate alone.
db::QueryResult markRefund(const QSqlDatabase &db, qint64 bookingId, const RefundMark &mark)
{
    QString sets = QStringLiteral("backpay = ?");
    QVariantList values{stored(mark.backpay)};
    if (mark.clsmark > 0) {
        sets += QStringLiteral(", clsmark = ?");
        values << mark.clsmark;
    }
    if (mark.clsmark == 2) {
        sets += QStringLiteral(", holddate = ?");
        values << (mark.holdDate.isValid() ? mark.holdDate.toString(Qt::ISODate) : QString(QLatin1String("")));
    }
    if (mark.paidBack) {
        sets += QStringLiteral(", btradeno = ?");
        values << mark.refundNo;
    }
    values << bookingId;
    return db::runQuery(db, QStringLiteral("UPDATE orsalc SET ") + sets + QStringLiteral(" WHERE _id = ?"), values);
}

db::QueryResult readBooking(const QSqlDatabase &db, const QString &salcno, const QString &columns)
{
    const QString no = text::trimRight(salcno);
    if (no.isEmpty())
        return db::QueryResult::done();
    // The column list becomes part of the statement, so it must be fixed text and not input.
    return db::runQuery(db, QStringLiteral("SELECT %1 FROM orsalc WHERE salcno = ? ORDER BY _id LIMIT 1").arg(columns), {no});
}

QString withReason(const QString &refusal, const db::QueryResult &failed)
{
    return failed.error.isEmpty() ? refusal : refusal + QLatin1Char('\n') + failed.error;
}

} // namespace vm::payments
