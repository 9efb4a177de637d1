#pragma once
// The check-in of a booking without widgets: the deposit spread over the room lines and every
// room line not yet turned made a stay, with its room's goods lines, in one transaction.

#include "platform/text/decimal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::db {
class BufferedView;
}

namespace vm::booking {

using text::Decimal;

// The deposit shares of the room lines whose amounts (price per night times nights) are given,
// in their order: each but the last orpay x amount / hamount rounded to whole units (halves away
// from zero), the last what is left. A stored room amount of 0 gives every line but the last 0.
QList<Decimal> depositShares(const QList<Decimal> &lineAmounts, Decimal orpay, Decimal hamount);

// Whether stay numbers are typed by hand (stay_numbering '0'): no check-in then.
bool stayNumbersTyped();

struct CheckinResult {
    bool ok = false;
    QStringList stays;          // the stay numbers made, in line order
    QStringList goodsLeft;      // goods lines ("code (room)") whose room had no line to turn
};

// Turns the shown booking (header's current row, its room and goods lines as the views hold
// them) into stays on db's connection. One write transaction re-reads the lines' check-in marks
// (a line another station turned meanwhile fails the run), takes a stay number for every line
// still unmarked, writes the stays, their goods and the room lines' shares and marks. The views'
// buffers are never changed: the caller re-reads them. On failure nothing is written.
CheckinResult checkIn(const QSqlDatabase &db, const db::BufferedView *header, const db::BufferedView *rooms,
                      const db::BufferedView *goods, const QDate &today, const QTime &now);

} // namespace vm::booking
