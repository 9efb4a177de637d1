#pragma once
// The occupancy rule of the whole system, without widgets.
//
// A booked room line occupies its room on day d when stdate <= d <= enddate (both inclusive), its
// booking header exists, the header's clsmark is neither 2 (held) nor 3 (cancelled) and its tkmark
// is not 2 (wait-listed); inmark plays no part. A stay occupies its room on every day from its
// stdate to its enddate, whatever its booking. A room whose stopmark is 1 is never free. The empty
// date comes before every date: an empty end occupies nothing, an empty start occupies every day
// up to the end, an end before its start occupies nothing.
//
// The rule reads the tables as saved (a document being edited counts as saved). One bound query
// over the span probes each room for a line or stay that meets it: the room's lines are walked
// from the first night minus the longest span on file, so the cost follows the span and not the
// history (ensureIndexes() gives the store the indexes it walks). An Occupancy prepares each of
// its statements once and keeps it for its own life: a window that asks again and again keeps
// one Occupancy over its session's connection.

#include "platform/db/queryresult.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantHash>
#include <QVector>

#include <memory>

class QSqlQuery;

namespace vm::booking {

struct RoomSearch {
    QDate first;                // first night
    QDate last;                 // last night, inclusive
    QString roomType = {};      // blank: every room type
    int persons = 0;            // 0: any size; else only rooms whose hsqty equals it
    bool byNumber = false;      // rooms by number instead of stored order
};

class Occupancy
{
public:
    explicit Occupancy(const QSqlDatabase &db);
    ~Occupancy();
    Occupancy(const Occupancy &) = delete;
    Occupancy &operator=(const Occupancy &) = delete;

    // The rule for one day, for a booked line and for a stay (invalid dates are empty dates).
    static bool lineOccupies(const QDate &stdate, const QDate &enddate, bool headerExists, int clsmark,
                             int tkmark, const QDate &day);
    static bool stayOccupies(const QDate &stdate, const QDate &enddate, const QDate &day);

    // The indexes the span query walks (night starts and spans of lines and stays); made when
    // missing. False (nothing made) on a store that cannot be written; the query still answers.
    static bool ensureIndexes(const QSqlDatabase &db);

    // The rooms on file occupied on some day from first to last by a line or a stay.
    QSet<QString> occupiedRooms(const QDate &first, const QDate &last, QString *error = nullptr) const;

    // The rooms free on every night of the search, in the order the room table stores them:
    // every field of the room, and the room type's hstname, listprice, eprice, hoprice and
    // addprice (blank and 0 when the type is missing); bedqty (the list's tick) 0.
    // An empty or reversed range gives no room and sets *error.
    QList<QVariantHash> freeRooms(const RoomSearch &search, QString *error = nullptr) const;
    // The same rooms as rows of values in the order of *fields. False, with *error, when the
    // range is refused or the read failed.
    bool freeRoomValues(const RoomSearch &search, QStringList *fields, QList<QVariantList> *rows,
                        QString *error = nullptr) const;

    // For each night from first to last, the number of rooms of the search (type, size) that are
    // free that night: one query over the span, the nights marked per room.
    QVector<int> freeCounts(const RoomSearch &search, QString *error = nullptr) const;

    // The booked lines that meet the day search.first by the rule's dates, of bookings on file
    // neither held nor cancelled, wait-listed lines included (the front desk shows them marked);
    // room type and size of the search through the line's room (a line of a missing room only
    // while neither is asked). Stored order; columns hsno, stdate, enddate, salcno (stored), and
    // the booking's ctmname, tel1, mobtel, tkmark. Failed with the engine's reason when the lines
    // cannot be read.
    db::QueryResult dayLines(const RoomSearch &search) const;

    // The longest span (end minus start, in days) of the booked lines on file: an index lookup.
    int longestLine(QString *error = nullptr) const;

    // The condition "room h is occupied" (parameters :first, :last, and :ifrom / :sfrom, the
    // first night less the longest line / stay span; stored dates), for the plan.
    static QString occupiedSql();
    // The same, without the probes of lines or stays with no first night when the store holds no
    // line or stay whose span is unknown (one with no first night has no span).
    static QString occupiedSql(bool undatedLines, bool undatedStays);
    // The statement of freeCounts (parameters as above, and :type and :persons as the search asks).
    static QString freeCountsSql(const RoomSearch &search);

private:
    struct Kept;
    // The statement of this text, prepared on first use; null when it cannot be prepared.
    QSqlQuery *prepared(const QString &sql, QString *error) const;
    // The longest spans of the lines and stays on file, and whether any has an unknown span
    // (no first or last night): index lookups.
    struct Spans {
        int lines = 0, stays = 0;
        bool undatedLines = true, undatedStays = true;
    };
    bool readSpans(Spans *out, QString *error) const;
    bool bindSpan(QSqlQuery &q, const QDate &first, const QDate &last, QString *error) const;
    static void bindSpan(QSqlQuery &q, const QDate &first, const QDate &last, const Spans &spans);
    // The span's values by their placeholders (:first, :last, :ifrom, :sfrom).
    static QVariantHash spanValues(const QDate &first, const QDate &last, const Spans &spans);

    QSqlDatabase m_db;
    std::unique_ptr<Kept> m_kept;
};

} // namespace vm::booking
