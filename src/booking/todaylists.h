#pragma once
// Today's room lists for one date, without widgets: the free rooms, the stays in the house and
// the booked lines whose guests have not arrived, each with its counts.

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>

namespace vm::booking {

struct TodayFree {
    int rooms = 0;      // rooms in service
    int booked = 0;     // occupying booking lines on the date (a room booked twice counts twice)
    int free = 0;
    QList<QVariantHash> rows;   // the free rooms by number (todayavai_tv's fields; viewrem cut to 100)
    QString failure;            // the warning of the first read that failed, empty when all ran
};
struct TodayIn {
    int rooms = 0;
    int booked = 0;
    int inHouse = 0;    // stays covering the date
    // rooms in service less the distinct rooms in service that hold a stay on the date
    int free = 0;
    QList<QVariantHash> rows;   // the stays by number, with the room's hsname and nowunpay
    QString failure;
};
struct TodayUnarrived {
    int lines = 0;      // occupying booking lines on the date
    int arrived = 0;    // of them, lines a stay was made from (inmark 1)
    int notArrived = 0;
    QList<QVariantHash> rows;   // the lines not arrived, by booking number
    QString failure;
};

TodayFree todayFree(const QSqlDatabase &db, const QDate &day);
TodayIn todayIn(const QSqlDatabase &db, const QDate &day);
TodayUnarrived todayUnarrived(const QSqlDatabase &db, const QDate &day);

} // namespace vm::booking
