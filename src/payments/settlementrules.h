#pragma once
// The rules of a settlement without widgets: what a stay still owes, the fill of the lines with
// the unpaid stays, the automatic allocation of the payment and the allowance, the amounts due
// and the tax, and what a save or a delete does to the balances of the booking and the stays
// and to the ledger voucher. They work on the settlement's buffered header row and lines, and on
// the store inside the caller's write transaction.

#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::db {
class BufferedView;
}

namespace vm::payments {

using text::Decimal;

// A stay's amounts as stored now; all 0 for a number that names no stay.
struct StayDue {
    bool exists = false;
    QString salcno;
    Decimal amount, tax, tamount, orpay, moneypay, discount;
    Decimal hamount, samount;   // room and goods amounts, as the lines grid shows them
    QDate stdate;
    // tamount - orpay - moneypay - discount.
    Decimal unpaid() const { return tamount - orpay - moneypay - discount; }
    // The store's reason when the stay could not be read (then all 0).
    QString error;
};
StayDue stayDue(const QSqlDatabase &db, const QString &stayno);

// The amounts due of a set of stays: 未繳, 應沖總計, 稅金, 小計 and the sum of their totals.
struct Dues {
    Decimal open, tamount, tax, amount, totamo;
    // The store's reason when a stay could not be read (then nothing is filled).
    QString error;
};
// Paid amounts (deposit, settlements, allowances) netted off the total and the subtotal.
Dues duesOf(const QList<StayDue> &stays);
void applyDues(db::BufferedView *header, const Dues &d, bool withTotals);

// The fill: the lines replaced by the unpaid stays of the stay number, else of the booking
// number, in stored order (one blank line for a stay number whose stay owes nothing). A failed
// read leaves the lines as they were and says why in the dues.
Dues fillLines(const QSqlDatabase &db, db::BufferedView *lines, const QString &salcno, const QString &stayno);

// The eight payment and allowance boxes added up.
Decimal paymentTotal(const db::BufferedView *header);
// The line totals, each rounded to `places` before adding.
Decimal allocatedTotal(const db::BufferedView *lines, int places);

// A line's allowance part and its total, allowance included.
struct LineShare {
    Decimal tdis, tpay;
    bool operator==(const LineShare &) const = default;
};
// The allocation over lines whose stays owe `unpaid` (in line order): the allowance first, then
// the payment, each line taking what its stay owes (an overpaid stay takes its negative balance,
// which gives both back), until the total is given. The lines after the one where it ran out
// keep the shares they had.
QList<LineShare> allocateShares(const QList<Decimal> &unpaid, QList<LineShare> lines, Decimal allowance,
                                Decimal total);

// The automatic allocation on the form's buffers: the total recomputed, the lines without a stay
// removed, allocateShares() over the balances read now, the allocated total. The store's reason
// when a balance could not be read (nothing allocated then), else empty.
QString autoAllocate(const QSqlDatabase &db, db::BufferedView *header, db::BufferedView *lines, int places);

// The dues of the lines' stays that owe something or are overpaid, as a line's edit shows them:
// the subtotal and the tax are the stays' own, 應沖總計 what they still owe.
Dues lineDues(const QSqlDatabase &db, const db::BufferedView *lines);

// The tax after a tax kind is chosen: kind 1 computes 5 % of the subtotal while the tax is 0;
// every other kind keeps the tax it is given. Rounded once, to the lesser of `places` and the
// field's two.
Decimal taxFor(int kind, Decimal subtotal, Decimal tax, int places);

// A stay that two lines name (blank when none).
QString repeatedStay(const db::BufferedView *lines);

// A card number with all but its last four digits masked.
QString maskedCard(const QString &card);

// The balances: takes off what the stored settlement `cashino` gave its booking and stays (none
// for a new one), then adds what the header and lines give now, each as a change of the stored
// value. Not ok, with the store's reason, when a read or write fails.
[[nodiscard]] db::QueryResult moveBalances(const QSqlDatabase &db, const QString &storedCashino, const db::BufferedView *header,
                             const db::BufferedView *lines);
// Takes off what the stored settlement gave (its delete).
[[nodiscard]] db::QueryResult takeOffBalances(const QSqlDatabase &db, const QString &cashino);

// The customer name a settlement's voucher line carries: the customer file's name of ctmno.
// *error gets the store's reason when the customer file could not be read.
QString customerName(const QSqlDatabase &db, const QString &ctmno, QString *error = nullptr);

} // namespace vm::payments
