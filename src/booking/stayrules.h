#pragma once
// The rules of a stay without widgets: its numbering, the room prices by price kind, the
// amounts, the guest data from the customer file, the copy of a booking room line, the stayed
// mark of the booking line and what names a stay or a booking line.

#include "common/docnumbering.h"
#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>

class QSqlDatabase;

namespace vm::db {
class BufferedView;
}

namespace vm::booking {

using text::Decimal;

// The stay's numbering (common/docnumbering.h): stay_numbering '0' typed, '1' prefix and running
// number (seqno.stayseqno), '2' date and 2 digits (sseqno.seqno, no prefix), '3' prefix,
// year-month and 4 digits (sseqno.seqno); stay_number_prefix; the form's refusals.
using StayNumbering = vm::NumberScheme;
const DocNumbering &stayDocNumbering();
StayNumbering stayNumbering();
bool stayDateBased(StayNumbering s);

// The stay number of the scheme: proposed (take false: nothing stored) or taken (the counter
// advanced on db's connection, inside its write transaction when one is open). Empty for the
// typed scheme, for an empty date under the date-based schemes, and when the numbering refused
// (its message shown: a counter at its limit).
QString stayNumber(const QSqlDatabase &db, StayNumbering s, const QDate &date, bool take);

// The amounts of a stay from its prices, nights, discount and goods total, each computed from
// the values before it and kept to four places: nothing is rounded to the display settings.
struct StayAmounts {
    Decimal thprice, hamount, samount, amount, tax, tamount;
};
StayAmounts stayAmounts(Decimal hprice, Decimal addqty, Decimal addprice, Decimal dayqty, Decimal mdis,
                        int taxmark, Decimal samount);
// The goods total of the lines that are not deleted: quantity times unit price.
Decimal goodsTotal(const db::BufferedView *goods);
// Recomputes the amounts of the header's current row from its values and the goods lines.
void recomputeStay(db::BufferedView *header, const db::BufferedView *goods);

// The prices a room gives under a price kind: the room type's column of that kind and its extra-
// bed price; zeros when the room or its type is not on file.
struct RoomPrices {
    Decimal hprice, addprice;
    // The warning of a read that failed (then zeros), empty when the reads ran.
    QString failure;
};
RoomPrices roomPrices(const QSqlDatabase &db, const QString &hsno, const QString &tkindno);

// The guest data from a customer into *guest: ctmname, tel1, mobtel (the customer's motel2),
// ctmidno (idno) and sex. Empty when no customer has the code; not ok, with the store's reason,
// when the customer file cannot be read.
[[nodiscard]] db::QueryResult stayCustomer(const QSqlDatabase &db, const QString &ctmno, QVariantHash *guest);

// The list price of a good into *price (0 when not on file); not ok, with the store's reason,
// when the goods file cannot be read.
[[nodiscard]] db::QueryResult goodsListPrice(const QSqlDatabase &db, const QString &goodno, Decimal *price);

// What a booking room line gives a stay: the header fields (room, prices, dates, nights, deposit
// share, customer and tax kind; empty values where the line or booking is missing) and the goods
// lines booked for that room (goodno, tradeqty, saleprice, rem), in line order.
struct BookingLineCopy {
    QVariantHash header;
    QList<QVariantHash> goods;
    // The warning of a read that failed (then nothing is to be copied), empty when the reads ran.
    QString failure;
};
BookingLineCopy bookingLineCopy(const QSqlDatabase &db, const QString &salcno, int pkno);

// The stays other than `except` that name booking line (salcno, pkno), into *stays; not ok, with
// the store's reason, when the stays cannot be read.
[[nodiscard]] db::QueryResult staysNamingLine(const QSqlDatabase &db, const QString &salcno, int pkno, const QString &except,
                                QStringList *stays);

// The settlements that paid a stay, into *paid: the numbers of the allocation lines naming it,
// and "*" when the stay's own paid fields are not zero while no line names it. Not ok, with the
// store's reason, when the allocation lines cannot be read.
[[nodiscard]] db::QueryResult settlementsOfStay(const QSqlDatabase &db, const QString &stayno, Decimal moneypay, Decimal discount,
                                  QStringList *paid);

// Sets inmark of the first booking line (salcno, pkno) to value; true when a line was written or
// none matched. Run inside the caller's write transaction.
bool markBookingLine(const QSqlDatabase &db, const QString &salcno, int pkno, int value);
// Clears the stayed mark of booking line (salcno, pkno) unless a stay other than `except` names it;
// false when the stays cannot be read or the write fails.
bool releaseBookingLine(const QSqlDatabase &db, const QString &salcno, int pkno, const QString &except);

} // namespace vm::booking
