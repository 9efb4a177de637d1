#pragma once
// The booking (orsalc) and stay balance columns have one writer: this unit. Deposits, settlements
// and refunds change them only through these calls, each as column = column + delta in the store
// (so two stations paying one booking lose nothing), on the caller's connection inside its write
// transaction. Each answers with the engine's outcome: not ok carries the store's own reason
// (a refusing trigger's message, a locked file), for the caller to show.

#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace vm::payments {

using text::Decimal;

// The booking's deposit total orpay moves by delta (salcno as stored; blank or zero: nothing).
[[nodiscard]] db::QueryResult addBookingDeposit(const QSqlDatabase &db, const QString &salcno, Decimal delta);

// A settlement's paid amount and allowance added to (negative: taken off) the booking's
// moneypay and discount, or a stay's. A blank key or two zeros change nothing.
[[nodiscard]] db::QueryResult addBookingSettled(const QSqlDatabase &db, const QString &salcno, Decimal paid, Decimal allowed);
[[nodiscard]] db::QueryResult addStaySettled(const QSqlDatabase &db, const QString &stayno, Decimal paid, Decimal allowed);

// What a refund leaves on its booking (by row id): the amount paid back, and with a close
// mark (2 or 3; 0 leaves it) the hold date of a hold or the refund number of a pay-back.
struct RefundMark {
    Decimal backpay;
    int clsmark = 0;
    QDate holdDate;         // with clsmark 2
    bool paidBack = false;  // btradeno = refundNo
    QString refundNo;
};
[[nodiscard]] db::QueryResult markRefund(const QSqlDatabase &db, qint64 bookingId, const RefundMark &mark);

// The booking's row by its number (the first when two share it): the columns named (a select
// list); no row for a blank number.
[[nodiscard]] db::QueryResult readBooking(const QSqlDatabase &db, const QString &salcno, const QString &columns);

// A save's or delete's refusal after a failed write: the form's own words, then the store's
// reason on a line of its own.
QString withReason(const QString &refusal, const db::QueryResult &failed);

} // namespace vm::payments
