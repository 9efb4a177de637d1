#pragma once
// The rules of a booking without widgets: its numbering, the price per night and the totals, the
// customer data copied into the header and the preparation of the lines before a save.

#include "common/docnumbering.h"
#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include <optional>

class QSqlDatabase;

namespace vm::db {
class BufferedView;
}

namespace vm::booking {

using text::Decimal;

// The booking's numbering (common/docnumbering.h): booking_numbering '0' typed, '1' prefix and
// running number (seqno.orsalcseqno), '2' date and 2 digits, '3' prefix, year-month and 4 digits
// (iseqno.orsalcseqno); booking_number_prefix; the form's refusals of an empty date and a blank
// number.
using vm::NumberScheme;
const DocNumbering &bookingNumbering();
NumberScheme numberScheme();
bool dateBased(NumberScheme s);

// The booking number of the scheme: proposed (take false: nothing stored) or taken (the counter
// advanced on db's connection, inside its write transaction when one is open). Empty when the
// numbering refused (its message shown), for the typed scheme and, for the date-based schemes,
// for an empty date.
QString bookingNumber(const QSqlDatabase &db, NumberScheme s, const QDate &date, bool take);

// The price per night of a room line: the room price plus the extra beds at their price.
Decimal pricePerNight(Decimal hprice, Decimal addqty, Decimal addprice);

struct Totals {
    Decimal hamount, samount, amount, tax, tamount;
};
// hamount and samount summed unrounded, amount rounded to amountPlaces, 5 % tax for tax kind 1.
Totals bookingTotals(const db::BufferedView *rooms, const db::BufferedView *goods, int taxmark,
                     int amountPlaces);
// Writes the totals into the header's current row.
void applyTotals(db::BufferedView *header, const Totals &t);

// ---- pricing ----

// The price kinds of the booking form in its order: the eight fixed names, then the two own
// kinds room_price_caption_1 and _2 as stored.
QStringList priceKinds();
// The room-type price column of a price kind (trailing blanks ignored; the fixed names first,
// then the two own kinds); listprice for a name that is none of them.
QString priceColumn(const QString &kind);

// The first row of table whose keyField equals key (trailing blanks ignored), its field as
// `shown`; no row for a blank key or one not on file, not ok with the store's reason when the
// table cannot be read.
[[nodiscard]] db::QueryResult lookupRow(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &key,
                          const QString &field);
// The text lookupRow gives; blank when there is none or the read failed (for a shown cell, which
// shows no message).
QString lookupText(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &key,
                   const QString &field);
// The room type's name (hstname) of a room, as lookupText gives it.
QString roomTypeName(const QSqlDatabase &db, const QString &hsno);

// What a room gives a line: its type, meal flags and the type's list and extra-bed prices (blank
// and 0 when the room or its type is not on file).
struct RoomFacts {
    QString hstno;
    int eat[3] = {0, 0, 0};
    Decimal listprice, addprice;
    // The warning of a read that failed (then nothing else is filled), empty when the reads ran.
    QString failure;
};
RoomFacts roomFacts(const QSqlDatabase &db, const QString &hsno);
// A price column of a room type into *price (0 when the type is not there); not ok, with the
// store's reason, when the read fails (a column that is not there among them).
[[nodiscard]] db::QueryResult typePrice(const QSqlDatabase &db, const QString &hstno, const QString &column, Decimal *price);

// The room defaults of a room line whose room was entered: the room's meal flags always, the
// type's prices only where the line's are 0, then the price per night. The warning of a read
// that failed (then the line is left as it was), else empty.
QString applyRoomDefaults(const QSqlDatabase &db, db::BufferedView *rooms, int row);
// The price-cell rule: saleprice = hprice + addqty x addprice (not rounded).
void applyPriceCell(db::BufferedView *rooms, int row);
// Re-pricing of every room line by the price kind's column at the discount: hprice = price x
// mdis x 0.01 rounded to pricePlaces, then the price per night (beds undiscounted). The warning
// of a read that failed (then no line changes), else empty.
QString repriceRooms(const QSqlDatabase &db, db::BufferedView *rooms, const QString &kind, Decimal mdis,
                     int pricePlaces);

// The totals of one side: the room side sums the room lines and takes samount as stored, the
// goods side sums the goods lines and takes hamount as stored.
Totals roomSideTotals(const db::BufferedView *header, const db::BufferedView *rooms, int amountPlaces);
Totals goodsSideTotals(const db::BufferedView *header, const db::BufferedView *goods, int amountPlaces);
// The tax and receivable of a stored amount for a tax kind (5 % for 1, else none).
Totals taxOf(const db::BufferedView *header, int taxmark, int amountPlaces);
// Whether totals fit the header's fields (tax N(10,4), the others N(14,4)); the caption of the
// first that does not, else "".
QString totalsTooWide(const Totals &t);

// The guest of the header's current booking made a customer: a running customer number taken
// (customer_number_prefix, seqno.ctmseqno; a number already on file is passed over), the
// customer row (name, phone, mobile, e-mail, address, sex, each cut to the customer field's
// width) and the booking's ctmno written in one transaction. The new number, or "" when nothing
// was written.
QString addGuestAsCustomer(const QSqlDatabase &db, const db::BufferedView *header);

// The six header fields copied from a customer (ctm) row by its number: phone, name, e-mail,
// mobile, address (cut to the header's width) and sex, into *copy. A number no customer has gives
// blanks and 0, and so does a read that failed (then not ok, with the store's reason).
[[nodiscard]] db::QueryResult customerCopy(const QSqlDatabase &db, const QString &ctmno, QVariantHash *copy);

// The lines before a save: the header's number, customer and date into every line, line numbers
// 1, 2, 3 ... per kind in view order, a key number for every line still without one (the header's
// imaxno / smaxno grown), the first room line's room for goods without a room, then the room lines
// without a room and the goods lines without goods dropped.
void prepareLines(db::BufferedView *header, db::BufferedView *rooms, db::BufferedView *goods);

// Gives a line its key number from the header's counter (imaxno for rooms, smaxno for goods) when
// it has none yet.
void giveKeyNumber(db::BufferedView *header, db::BufferedView *lines, int row, const QString &counter);

} // namespace vm::booking

namespace vm::booking {

// The documents that name a booking: deposits, refunds and settlement lines (money), and stays.
struct DocumentsNaming {
    QStringList money;
    QStringList stays;
    // The warning of a read that failed: then the lists are not all there, and the booking is to
    // be taken as named.
    QString failure;
};
DocumentsNaming documentsNaming(const QSqlDatabase &db, const QString &salcno);

} // namespace vm::booking

namespace vm::booking {

// ---- the steps of a booking's lines and header ----

// The nights rule of a room line: enddate = stdate + tradeqty - 1 (nothing without a first night).
void applyNights(db::BufferedView *rooms, int row);
// Whether `nights` typed on a room line with first night `start` would end past 31 December 9999.
bool nightsPastCalendar(const QDate &start, const QString &nights);
// The goods default of a goods line whose code was entered: the goods' list price when the line's
// price is 0. The warning of a read that failed (then the line is left as it was), else empty.
QString applyGoodsDefaults(const QSqlDatabase &db, db::BufferedView *goods, int row);
// The first stay made from room line `pkno` of booking `salcno` (its stayno); no row when no stay
// was made from it, not ok with the store's reason when the stays cannot be read.
[[nodiscard]] db::QueryResult stayOfLine(const QSqlDatabase &db, const QString &salcno, int pkno);
// A row when a customer of that number (trimmed) is on file; not ok with the store's reason when
// the customers cannot be read.
[[nodiscard]] db::QueryResult customerOnFile(const QSqlDatabase &db, const QString &ctmno);

// What a booking header shows as paid: settled (moneypay + discount), all paid (orpay and the
// settled) and still open (tamount less all paid).
struct PaidSums {
    Decimal settled, paid, open;
};
PaidSums paidSums(const db::BufferedView &header);

} // namespace vm::booking
