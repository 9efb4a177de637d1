// Deposit effects on the booking, its room lines and the ledger.

#include "payments/depositrules.h"

#include "common/ledgerposting.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"
#include "platform/text/trim.h"

#include <QSqlQuery>

namespace vm::payments {

namespace {

QString L(const char *s)
{
    return QString::fromLatin1(s);
}

Decimal fromStore(const QVariant &v)
{
    return Decimal::fromScaled(v.toLongLong(), 4);
}

QVariant toStore(const char *table, const char *field, Decimal d)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(L(table));
    const db::FieldDef *f = t ? t->field(L(field)) : nullptr;
    return f ? db::toStorage(*f, QVariant::fromValue(d)) : QVariant(d.toString(4));
}

} // namespace

QList<Decimal> spreadShares(const QList<Decimal> &lineAmounts, Decimal orpay, Decimal h)
{
    QList<Decimal> shares;
    Decimal given;
    for (int i = 0; i < lineAmounts.size(); ++i) {
        if (i == lineAmounts.size() - 1) {
            shares << orpay - given;
            break;
        }
        const Decimal share = h.isZero() ? Decimal() : (orpay * lineAmounts.at(i) / h).round(0);
        shares << share;
        given += share;
    }
    return shares;
}

bool spreadorpay(const QSqlDatabase &db, const QString &salcno)
{
    const QString no = text::trimRight(salcno);
    if (no.isEmpty())
        return true;
    QSqlQuery head(db);
    head.prepare(L("SELECT orpay, hamount FROM orsalc WHERE salcno = ? ORDER BY _id LIMIT 1"));
    head.addBindValue(no);
    if (!head.exec())
        return false;
    if (!head.next())
        return true;   // no such booking: nothing to spread
    const Decimal orpay = fromStore(head.value(0));
    const Decimal hamount = fromStore(head.value(1));
    QSqlQuery lines(db);
    lines.prepare(L("SELECT _id, saleprice, tradeqty FROM orsitem WHERE salcno = ? ORDER BY _id"));
    lines.addBindValue(no);
    if (!lines.exec())
        return false;
    QList<qint64> ids;
    QList<Decimal> amounts;
    while (lines.next()) {
        ids << lines.value(0).toLongLong();
        amounts << fromStore(lines.value(1)) * Decimal::fromScaled(lines.value(2).toLongLong(), 3);
    }
    const QList<Decimal> shares = spreadShares(amounts, orpay, hamount);
    QSqlQuery write(db);
    write.prepare(L("UPDATE orsitem SET eorpay = ? WHERE _id = ?"));
    for (int i = 0; i < ids.size(); ++i) {
        write.addBindValue(toStore("orsitem", "eorpay", shares.at(i)));
        write.addBindValue(ids.at(i));
        if (!write.exec())
            return false;
    }
    return true;
}

bool moveDeposit(const QSqlDatabase &db, const DepositState &before, const DepositState &after)
{
    const auto add = [&db](const QString &salcno, Decimal delta) {
        const QString no = text::trimRight(salcno);
        if (no.isEmpty() || delta.isZero())
            return true;
        QSqlQuery q(db);
        q.prepare(L("UPDATE orsalc SET orpay = orpay + ? WHERE salcno = ?"));
        q.addBindValue(toStore("orsalc", "orpay", delta));
        q.addBindValue(no);
        return q.exec();
    };
    if (!add(before.salcno, -before.totpay) || !add(after.salcno, after.totpay))
        return false;
    if (!spreadorpay(db, after.salcno))
        return false;
    return text::trimRight(before.salcno) == text::trimRight(after.salcno) || spreadorpay(db, before.salcno);
}

DepositState storedDeposit(const QSqlDatabase &db, qint64 rowId)
{
    DepositState s;
    if (rowId <= 0)
        return s;
    QSqlQuery q(db);
    q.prepare(L("SELECT salcno, totpay FROM orprepay WHERE _id = ?"));
    q.addBindValue(rowId);
    if (q.exec() && q.next()) {
        s.salcno = q.value(0).toString();
        s.totpay = fromStore(q.value(1));
    }
    return s;
}

bool depositsPost()
{
    return ledger::postingInForce(ledger::PostingKind::Deposit);
}

} // namespace vm::payments
