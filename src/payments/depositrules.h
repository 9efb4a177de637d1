#pragma once
// The effects of a deposit without widgets: the booking's deposit total, its spread over the
// booking's room lines and the deposit's income voucher. Each runs on the save's or delete's
// connection inside its write transaction, so a failed save leaves none of them.

#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace vm::payments {

using text::Decimal;

// The shares of lines whose amounts (price per night x nights) are given, in their order: each
// but the last P x amount / H rounded to whole units (halves away from zero), the last P less the
// shares before it, so they always add up to P. H is the booking's room amount as stored; H = 0
// gives every line but the last 0.
QList<Decimal> spreadShares(const QList<Decimal> &lineAmounts, Decimal orpay, Decimal hamount);

// Spreads the booking's stored orpay over its room lines in stored order, in proportion to the
// booking's stored room amount hamount. A booking without lines changes nothing. Not ok, with
// the store's reason, when a read or write fails.
[[nodiscard]] db::QueryResult spreadorpay(const QSqlDatabase &db, const QString &salcno);

// A deposit as stored before a save (blank number and 0 for a new one) and as saved.
struct DepositState {
    QString salcno;
    Decimal totpay;
};

// The booking update of a save or delete: the previous booking gives the previous total back
// and the deposit's booking takes the new total, each as orpay = orpay + delta in the store (so
// two stations paying one booking lose nothing); every booking named is spread again. For a
// delete pass {} as after. Not ok, with the store's reason, when a write fails.
[[nodiscard]] db::QueryResult moveDeposit(const QSqlDatabase &db, const DepositState &before, const DepositState &after);

// The stored state of a deposit row (by its row id), read inside the transaction; a row that is
// not there leaves *state blank. Not ok, with the store's reason, when the read fails.
[[nodiscard]] db::QueryResult storedDeposit(const QSqlDatabase &db, qint64 rowId, DepositState *state);

// Whether deposits post to the ledger (post_deposits '1', ledger_numbering '0', ledger_enabled '1').
bool depositsPost();

} // namespace vm::payments
