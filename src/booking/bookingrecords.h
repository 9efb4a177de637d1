#pragma once
// The booked room lines whose booking date or first night falls in a range, without widgets.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace vm::booking {

struct BookingRecordQuery {
    QDate first;
    QDate last;                 // inclusive
    bool byFirstNight = false;  // false: the line's booking date datadate; true: its stdate
    QString roomType = {};      // blank: every room type (the room's hstno)
    int persons = 0;            // 0: any size (the room's hsqty)
    // false: only lines of bookings on file that are neither held nor cancelled, a wait-listed
    // booking's customer name marked "*"; true: lines of every state, names as they stand.
    bool everyState = false;
};

// Every field of each line, with the booking's ctmname, tkmark, tel1, mobtel and the room's
// hsname (blank when the booking or room is missing) and bedqty 0 (the list's tick), in the order
// the line table stores them. An empty or reversed range gives no line and sets *error.
QList<QVariantHash> bookingRecords(const QSqlDatabase &db, const BookingRecordQuery &query,
                                   QString *error = nullptr);

// The customer name of a wait-listed booking in the line list: "*" and the name, cut to the
// field's 100 Big5 bytes.
QString waitListedName(const QString &name);

} // namespace vm::booking
