#pragma once
// The rules of a booking without widgets: its numbering, the price per night and the totals, the
// customer data copied into the header and the preparation of the lines before a save.

#include "platform/text/decimal.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantHash>

class QSqlDatabase;

namespace vm::db {
class BufferedView;
}

namespace vm::booking {

using text::Decimal;

// booking_numbering: '0' typed, '1' prefix and running number, '2' date and 2 digits, '3' prefix,
// year-month and 4 digits.
enum class NumberScheme { Typed, Running, Date, YearMonth };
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

// The six header fields copied from a customer (ctm) row by its number: phone, name, e-mail,
// mobile, address (cut to the header's width) and sex. A number no customer has gives blanks and 0.
QVariantHash customerCopy(const QSqlDatabase &db, const QString &ctmno);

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
};
DocumentsNaming documentsNaming(const QSqlDatabase &db, const QString &salcno);

} // namespace vm::booking
