// Deposit effects on the booking, its room lines and the ledger.

#include "payments/depositrules.h"

#include "booking/checkin.h"
#include "common/shorthand.h"
#include "ledger/posting.h"
#include "payments/balances.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"
#include "platform/text/trim.h"

#include <QSqlQuery>

namespace vm::payments {

namespace {

// The stored integer has four implied decimals: 125000 reads as 12.5. A null reads as zero.
Decimal fromStore(const QVariant &v)
{
    return Decimal::fromScaled(v.toLongLong(), 4);
}

// The schema's field definition decides the storage form. If the table or field is not registered,
// the amount is stored as text with four decimals.
QVariant toStore(const char *table, const char *field, Decimal d)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(L(table));
    const db::FieldDef *f = t ? t->field(L(field)) : nullptr;
    return f ? db::toStorage(*f, QVariant::fromValue(d)) : QVariant(d.toString(4));
}

} // namespace

QList<Decimal> spreadShares(const QList<Decimal> &lineAmounts, Decimal orpay, Decimal h)
{
    // The check-in spreads a booking's deposit over its stays by the same rule.
    return booking::depositShares(lineAmounts, orpay, h);
}

// Works out every line's eorpay afresh from the booking's current orpay, so it must run after
// orpay has been changed and can be repeated without adding up.
db::QueryResult spreadorpay(const QSqlDatabase &db, const QString &salcno)
{
    const QString no = text::trimRight(salcno);
    if (no.isEmpty())
        return db::QueryResult::done();
    const db::QueryResult head =
        db::runQuery(db, L("SELECT orpay, hamount FROM orsalc WHERE salcno = ? ORDER BY _id LIMIT 1"), {no});
    if (!head.found())
        return head.ok ? db::QueryResult::done() : head;   // no such booking: nothing to spread
    const Decimal orpay = fromStore(head.value(L("orpay")));
    const Decimal hamount = fromStore(head.value(L("hamount")));
    const db::QueryResult lines =
        db::runQuery(db, L("SELECT _id, saleprice, tradeqty FROM orsitem WHERE salcno = ? ORDER BY _id"), {no});
    if (!lines.ok)
        return lines;
    QList<Decimal> amounts;
    // The price has four implied decimals and the quantity three: 15000000 and 2000 give 1500
    // times 2, or 3000.
    for (const QVariantMap &line : lines.rows)
        amounts << fromStore(line.value(L("saleprice"))) * Decimal::fromScaled(line.value(L("tradeqty")).toLongLong(), 3);
    const QList<Decimal> shares = spreadShares(amounts, orpay, hamount);
    // Shares and lines are paired by position, so there must be a share for each line. A failed
    // write stops the loop with earlier lines already changed; the caller's transaction has to
    // undo them.
    for (int i = 0; i < lines.rows.size(); ++i)
        if (db::QueryResult w = db::runQuery(db, L("UPDATE orsitem SET eorpay = ? WHERE _id = ?"),
                                             {toStore("orsitem", "eorpay", shares.at(i)), lines.rows.at(i).value(L("_id"))});
            !w.ok)
            return w;
    return db::QueryResult::done();
}

// Both totals move before any spreading, because the spread reads orpay. Raising a deposit from
// 500 to 800 on one booking takes off 500, adds 800 and spreads once. A blank number on either
// side, as for a new or deleted deposit, is skipped by the calls themselves.
db::QueryResult moveDeposit(const QSqlDatabase &db, const DepositState &before, const DepositState &after)
{
    if (db::QueryResult r = addBookingDeposit(db, before.salcno, -before.totpay); !r.ok)
        return r;
    if (db::QueryResult r = addBookingDeposit(db, after.salcno, after.totpay); !r.ok)
        return r;
    if (db::QueryResult r = spreadorpay(db, after.salcno); !r.ok)
        return r;
    // On a move between bookings, the one left behind needs its lines spread again too.
    if (text::trimRight(before.salcno) == text::trimRight(after.salcno))
        return db::QueryResult::done();
    return spreadorpay(db, before.salcno);
}

// The state is reset first, so an unsaved row, a missing row or a failed read leaves a blank
// number, which moveDeposit passes over. Check the result to tell a failure from an absent row.
db::QueryResult storedDeposit(const QSqlDatabase &db, qint64 rowId, DepositState *state)
{
    *state = {};
    if (rowId <= 0)
        return db::QueryResult::done();
    const db::QueryResult r = db::runQuery(db, L("SELECT salcno, totpay FROM orprepay WHERE _id = ?"), {rowId});
    if (r.found())
        *state = {r.value(L("salcno")).toString(), fromStore(r.value(L("totpay")))};
    return r;
}

bool depositsPost()
{
    return ledger::postingInForce(ledger::PostingKind::Deposit);
}

} // namespace vm::payments
