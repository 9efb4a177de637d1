#include "booking/occupancy.h"

#include "common/settings.h"
#include "common/shorthand.h"
#include "platform/db/directread.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <map>

namespace vm::booking {

namespace {

const char *const kTypeFields[] = {"hstname", "listprice", "eprice", "hoprice", "addprice"};

// A header that lets its lines occupy: on file, neither held nor cancelled, not wait-listed.
const char *const kHeaderOccupies = "EXISTS (SELECT 1 FROM orsalc s WHERE s.salcno = i.salcno"
                                    " AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2)";

QString stored(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

// The longest spans (end minus start, in days) of the lines and of the stays on file, and whether
// either holds one whose span is unknown (a first or last night empty): four index lookups in one
// statement.
const char *const kSpansSql = "SELECT (SELECT max(julianday(enddate) - julianday(stdate)) FROM orsitem),"
                              " (SELECT max(julianday(enddate) - julianday(stdate)) FROM stay),"
                              " EXISTS (SELECT 1 FROM orsitem WHERE julianday(enddate) - julianday(stdate) IS NULL),"
                              " EXISTS (SELECT 1 FROM stay WHERE julianday(enddate) - julianday(stdate) IS NULL)";

QString rangeError()
{
    return tr2("S 日期輸入錯誤", "S The date was entered wrongly");
}

} // namespace

// The statements of one Occupancy by their text, each prepared once.
struct Occupancy::Kept {
    std::map<QString, std::unique_ptr<QSqlQuery>> queries;
    // The free-room statement of each search shape (room type named, persons named, by number).
    std::map<int, QString> freeRoomsSql;
};

Occupancy::Occupancy(const QSqlDatabase &db) : m_db(db), m_kept(std::make_unique<Kept>())
{
}

Occupancy::~Occupancy() = default;

QSqlQuery *Occupancy::prepared(const QString &sql, QString *error) const
{
    std::unique_ptr<QSqlQuery> &q = m_kept->queries[sql];
    if (q) {
        q->finish();   // the statement stays prepared, its last answer is let go
        return q.get();
    }
    auto fresh = std::make_unique<QSqlQuery>(m_db);
    fresh->setForwardOnly(true);
    if (!fresh->prepare(sql)) {
        if (error)
            *error = fresh->lastError().text();
        m_kept->queries.erase(sql);
        return nullptr;
    }
    q = std::move(fresh);
    return q.get();
}

bool Occupancy::lineOccupies(const QDate &stdate, const QDate &enddate, bool headerExists, int clsmark,
                             int tkmark, const QDate &day)
{
    if (!headerExists || clsmark == 2 || clsmark == 3 || tkmark == 2)
        return false;
    return stayOccupies(stdate, enddate, day);
}

bool Occupancy::stayOccupies(const QDate &stdate, const QDate &enddate, const QDate &day)
{
    // The empty date comes before every date.
    if (!enddate.isValid() || !day.isValid())
        return false;
    const bool afterStart = !stdate.isValid() || stdate <= day;
    return afterStart && day <= enddate;
}

bool Occupancy::ensureIndexes(const QSqlDatabase &db)
{
    // A room's lines and stays by first night, with their last night (and the line's booking)
    // in the index itself, so that a span is read from the index pages alone however the rows lie
    // in the table; the spans; the lines of a day by first night.
    static const char *const names[] = {"orsitem__by_hsno_nights", "orsitem__by_span", "stay__by_hsno_nights",
                                        "stay__by_span", "orsitem__by_stdate"};
    static const char *const statements[] = {
        "CREATE INDEX IF NOT EXISTS orsitem__by_hsno_nights ON orsitem (hsno, stdate, enddate, salcno)",
        "CREATE INDEX IF NOT EXISTS orsitem__by_span ON orsitem (julianday(enddate) - julianday(stdate))",
        "CREATE INDEX IF NOT EXISTS stay__by_hsno_nights ON stay (hsno, stdate, enddate)",
        "CREATE INDEX IF NOT EXISTS stay__by_span ON stay (julianday(enddate) - julianday(stdate))",
        "CREATE INDEX IF NOT EXISTS orsitem__by_stdate ON orsitem (stdate)",
        // The narrower ones they replace.
        "DROP INDEX IF EXISTS orsitem__by_hsno_stdate",
        "DROP INDEX IF EXISTS stay__by_hsno_stdate",
    };
    QStringList quoted;
    for (const char *n : names)
        quoted << QStringLiteral("'%1'").arg(L(n));
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN (%1)")
                       .arg(quoted.join(QLatin1Char(','))))
        && probe.next() && probe.value(0).toInt() == 5)
        return true;
    probe.finish();
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    for (const char *s : statements)
        if (!q.exec(L(s)))
            return false;
    return tx.commit();
}

QString Occupancy::occupiedSql()
{
    return occupiedSql(true, true);
}

QString Occupancy::occupiedSql(bool undatedLines, bool undatedStays)
{
    // For each room: a line or stay starting from the first night less the longest span on file
    // up to the last night and ending on or after the first night, or one with an empty start
    // ending on or after the first night. Each probe walks the room's index from its bound and
    // stops at the first occupying row.
    QString sql = QStringLiteral("EXISTS (SELECT 1 FROM orsitem i WHERE i.hsno = h.hsno AND i.stdate >= :ifrom"
                                 " AND i.stdate <= :last AND i.enddate >= :first AND i.stdate <= i.enddate AND %1)")
                      .arg(L(kHeaderOccupies));
    if (undatedLines)
        sql += QStringLiteral(" OR EXISTS (SELECT 1 FROM orsitem i WHERE i.hsno = h.hsno AND i.stdate = ''"
                              " AND i.enddate >= :first AND %1)")
                   .arg(L(kHeaderOccupies));
    sql += QStringLiteral(" OR EXISTS (SELECT 1 FROM stay y WHERE y.hsno = h.hsno AND y.stdate >= :sfrom"
                          " AND y.stdate <= :last AND y.enddate >= :first AND y.stdate <= y.enddate)");
    if (undatedStays)
        sql += QStringLiteral(" OR EXISTS (SELECT 1 FROM stay y WHERE y.hsno = h.hsno AND y.stdate = ''"
                              " AND y.enddate >= :first)");
    return sql;
}

bool Occupancy::readSpans(Spans *out, QString *error) const
{
    int rows = 0;
    if (db::readNamed(m_db, L(kSpansSql), {}, [&](sqlite3_stmt *st) {
            out->lines = qMax(0, int(sqlite3_column_double(st, 0)));
            out->stays = qMax(0, int(sqlite3_column_double(st, 1)));
            out->undatedLines = sqlite3_column_int(st, 2) != 0;
            out->undatedStays = sqlite3_column_int(st, 3) != 0;
            ++rows;
        })
        && rows == 1)
        return true;
    QSqlQuery *spans = prepared(L(kSpansSql), error);
    if (!spans || !spans->exec() || !spans->next()) {
        if (error && spans)
            *error = spans->lastError().text();
        return false;
    }
    out->lines = qMax(0, int(spans->value(0).toDouble()));
    out->stays = qMax(0, int(spans->value(1).toDouble()));
    out->undatedLines = spans->value(2).toInt() != 0;
    out->undatedStays = spans->value(3).toInt() != 0;
    spans->finish();
    return true;
}

QVariantHash Occupancy::spanValues(const QDate &first, const QDate &last, const Spans &spans)
{
    return {{L(":first"), stored(first)},
            {L(":last"), stored(last)},
            {L(":ifrom"), stored(first.addDays(-spans.lines))},
            {L(":sfrom"), stored(first.addDays(-spans.stays))}};
}

void Occupancy::bindSpan(QSqlQuery &q, const QDate &first, const QDate &last, const Spans &spans)
{
    const QVariantHash values = spanValues(first, last, spans);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
}

bool Occupancy::bindSpan(QSqlQuery &q, const QDate &first, const QDate &last, QString *error) const
{
    Spans spans;
    if (!readSpans(&spans, error))
        return false;
    bindSpan(q, first, last, spans);
    return true;
}

QSet<QString> Occupancy::occupiedRooms(const QDate &first, const QDate &last, QString *error) const
{
    QSet<QString> rooms;
    if (!first.isValid() || !last.isValid() || first > last) {
        if (error)
            *error = rangeError();
        return rooms;
    }
    QSqlQuery *q = prepared(QStringLiteral("SELECT h.hsno FROM house h WHERE ") + occupiedSql(), error);
    if (!q || !bindSpan(*q, first, last, error))
        return rooms;
    if (!q->exec()) {
        if (error)
            *error = q->lastError().text();
        return rooms;
    }
    while (q->next())
        rooms.insert(q->value(0).toString().trimmed());
    q->finish();
    return rooms;
}

int Occupancy::longestLine(QString *error) const
{
    QSqlQuery *spans = prepared(L(kSpansSql), error);
    if (!spans || !spans->exec() || !spans->next()) {
        if (error && spans)
            *error = spans->lastError().text();
        return -1;
    }
    const int longest = qMax(0, int(spans->value(0).toDouble()));
    spans->finish();
    return longest;
}

db::QueryResult Occupancy::dayLines(const RoomSearch &s) const
{
    if (!s.first.isValid())
        return db::QueryResult::failed(rangeError());
    QString error;
    const int longest = longestLine(&error);
    if (longest < 0)
        return db::QueryResult::failed(error);
    // Lines start no earlier than the day less the longest line on file.
    QVariantList values{stored(s.first.addDays(-longest)), stored(s.first), stored(s.first)};
    QString sql = QStringLiteral(
        "SELECT i.hsno, i.stdate, i.enddate, i.salcno, s.ctmname, s.tel1, s.mobtel, s.tkmark FROM orsitem i"
        " JOIN orsalc s ON s._id = (SELECT s2._id FROM orsalc s2 WHERE s2.salcno = i.salcno ORDER BY s2._id LIMIT 1)"
        " LEFT JOIN house h ON h._id = (SELECT h2._id FROM house h2 WHERE h2.hsno = i.hsno ORDER BY h2._id LIMIT 1)"
        " WHERE (i.stdate = '' OR (i.stdate >= ? AND i.stdate <= ?)) AND i.enddate <> '' AND i.enddate >= ?"
        " AND s.clsmark NOT IN (2, 3)");
    if (!s.roomType.trimmed().isEmpty()) {
        sql += QStringLiteral(" AND h.hstno = ?");
        values << s.roomType.trimmed();
    }
    if (s.persons > 0) {
        sql += QStringLiteral(" AND h.hsqty = ?");
        values << s.persons;
    }
    sql += QStringLiteral(" ORDER BY i._id");
    return db::runQuery(m_db, sql, values);
}

QString Occupancy::freeCountsSql(const RoomSearch &s)
{
    QString rooms = QStringLiteral("h.stopmark <> 1");
    if (!s.roomType.trimmed().isEmpty())
        rooms += QStringLiteral(" AND h.hstno = :type");
    if (s.persons > 0)
        rooms += QStringLiteral(" AND h.hsqty = :persons");
    // Every candidate room once (NULL dates), then each line or stay meeting the span: those that
    // start in the span less the longest span on file, and those with an empty start, apart. Room
    // by room (the rooms drive the join), each walks its room's (hsno, stdate, enddate) index
    // over a bounded range and reads no table row but the line's booking.
    return QStringLiteral(
               "SELECT h.hsno, NULL, NULL FROM house h WHERE %1"
               " UNION ALL SELECT i.hsno, i.stdate, i.enddate FROM house h CROSS JOIN orsitem i ON i.hsno = h.hsno"
               " WHERE %1 AND i.stdate >= :ifrom AND i.stdate <= :last AND i.stdate <= i.enddate"
               " AND i.enddate >= :first AND %2"
               " UNION ALL SELECT i.hsno, i.stdate, i.enddate FROM house h CROSS JOIN orsitem i ON i.hsno = h.hsno"
               " WHERE %1 AND i.stdate = '' AND i.enddate >= :first AND %2"
               " UNION ALL SELECT y.hsno, y.stdate, y.enddate FROM house h CROSS JOIN stay y ON y.hsno = h.hsno"
               " WHERE %1 AND y.stdate >= :sfrom AND y.stdate <= :last AND y.stdate <= y.enddate"
               " AND y.enddate >= :first"
               " UNION ALL SELECT y.hsno, y.stdate, y.enddate FROM house h CROSS JOIN stay y ON y.hsno = h.hsno"
               " WHERE %1 AND y.stdate = '' AND y.enddate >= :first")
        .arg(rooms, L(kHeaderOccupies));
}

QVector<int> Occupancy::freeCounts(const RoomSearch &s, QString *error) const
{
    if (!s.first.isValid() || !s.last.isValid() || s.first > s.last) {
        if (error)
            *error = rangeError();
        return {};
    }
    const int nights = int(s.first.daysTo(s.last)) + 1;
    QSqlQuery *q = prepared(freeCountsSql(s), error);
    if (!q || !bindSpan(*q, s.first, s.last, error))
        return {};
    if (!s.roomType.trimmed().isEmpty())
        q->bindValue(L(":type"), s.roomType.trimmed());
    if (s.persons > 0)
        q->bindValue(L(":persons"), s.persons);
    if (!q->exec()) {
        if (error)
            *error = q->lastError().text();
        return {};
    }
    QHash<QString, QVector<bool>> busy;   // per candidate room, the nights it is occupied
    while (q->next()) {
        QVector<bool> &b = busy[q->value(0).toString()];
        if (b.isEmpty())
            b.resize(nights);
        if (q->value(1).isNull())
            continue;
        const QDate st = text::fromIso(q->value(1).toString());
        const QDate end = text::fromIso(q->value(2).toString());
        const int from = st.isValid() ? qMax(0, int(s.first.daysTo(st))) : 0;
        const int to = qMin(nights - 1, int(s.first.daysTo(end)));
        for (int d = from; d <= to; ++d)
            b[d] = true;
    }
    q->finish();
    QVector<int> counts(nights, 0);
    for (const QVector<bool> &b : std::as_const(busy))
        for (int d = 0; d < nights; ++d)
            counts[d] += b.value(d) ? 0 : 1;
    return counts;
}

QList<QVariantHash> Occupancy::freeRooms(const RoomSearch &s, QString *error) const
{
    QList<QVariantHash> out;
    QStringList fields;
    QList<QVariantList> rows;
    if (!freeRoomValues(s, &fields, &rows, error))
        return out;
    out.reserve(rows.size());
    for (const QVariantList &values : std::as_const(rows)) {
        QVariantHash row;
        for (int c = 0; c < fields.size(); ++c)
            row.insert(fields.at(c), values.at(c));
        out << row;
    }
    return out;
}

bool Occupancy::freeRoomValues(const RoomSearch &s, QStringList *fields, QList<QVariantList> *out,
                               QString *error) const
{
    fields->clear();
    out->clear();
    if (!s.first.isValid() || !s.last.isValid() || s.first > s.last) {
        if (error)
            *error = rangeError();
        return false;
    }
    const db::TableDef *house = db::SchemaRegistry::instance().table(L("house"));
    const db::TableDef *type = db::SchemaRegistry::instance().table(L("housetype"));
    if (!house || !type)
        return true;
    Spans spans;
    if (!readSpans(&spans, error))
        return false;
    const int shape = (s.roomType.trimmed().isEmpty() ? 0 : 1) | (s.persons > 0 ? 2 : 0) | (s.byNumber ? 4 : 0)
                      | (spans.undatedLines ? 8 : 0) | (spans.undatedStays ? 16 : 0);
    QString &sql = m_kept->freeRoomsSql[shape];
    if (sql.isEmpty()) {
        QStringList cols;
        for (const db::FieldDef &f : house->fields)
            cols << QStringLiteral("h.") + db::quoteName(f.name);
        for (const char *f : kTypeFields)
            cols << QStringLiteral("t.") + db::quoteName(L(f));
        sql = QStringLiteral("SELECT %1 FROM house h LEFT JOIN housetype t ON t._id = (SELECT t2._id FROM "
                             "housetype t2 WHERE t2.hstno = h.hstno ORDER BY t2._id LIMIT 1)"
                             " WHERE h.stopmark <> 1")
                  .arg(cols.join(QStringLiteral(", ")));
        if (shape & 1)
            sql += QStringLiteral(" AND h.hstno = :type");
        if (shape & 2)
            sql += QStringLiteral(" AND h.hsqty = :persons");
        sql += QStringLiteral(" AND NOT (%1) ORDER BY %2h._id")
                   .arg(occupiedSql(spans.undatedLines, spans.undatedStays), (shape & 4) ? L("h.hsno, ") : QString());
    }
    QVariantHash values = spanValues(s.first, s.last, spans);
    if (shape & 1)
        values.insert(L(":type"), s.roomType.trimmed());
    if (shape & 2)
        values.insert(L(":persons"), s.persons);
    QList<const db::FieldDef *> defs;
    for (const db::FieldDef &f : house->fields)
        defs << &f;
    for (const char *f : kTypeFields)
        defs << type->field(L(f));
    for (const db::FieldDef *f : std::as_const(defs))
        *fields << f->name;
    *fields << L("bedqty");
    const QVariant noBeds = QVariant::fromValue(text::Decimal(0));
    // A room from its columns; valueOf(f, c) gives column c as field f's value, NULL as empty.
    const auto addRoom = [&](const auto &valueOf) {
        QVariantList row;
        row.reserve(fields->size());
        for (int c = 0; c < defs.size(); ++c)
            row << valueOf(*defs.at(c), c);
        row << noBeds;
        *out << row;
    };
    if (db::readNamed(m_db, sql, values, [&](sqlite3_stmt *st) {
            addRoom([st](const db::FieldDef &f, int c) {
                return sqlite3_column_type(st, c) == SQLITE_NULL ? db::emptyValue(f) : db::fieldValue(f, st, c);
            });
        }))
        return true;
    out->clear();
    QSqlQuery *q = prepared(sql, error);
    if (!q)
        return false;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q->bindValue(it.key(), it.value());
    if (!q->exec()) {
        if (error)
            *error = q->lastError().text();
        return false;
    }
    while (q->next())
        addRoom([q](const db::FieldDef &f, int c) {
            const QVariant v = q->value(c);
            return v.isNull() ? db::emptyValue(f) : db::fromStorage(f, v);
        });
    // A step that fails part-way is a failure, not the end of the rooms.
    const QSqlError failed = q->lastError();
    q->finish();
    if (failed.isValid()) {
        out->clear();
        if (error)
            *error = failed.text();
        return false;
    }
    return true;
}

} // namespace vm::booking
