/*
 * Computes the three room lists and their counts for one date from the database, with no widget
 * involved. todayFree(), todayIn() and todayUnarrived() each fill a plain result struct through
 * count() and rowsOf(), with the date condition written by covers(); the free rooms themselves
 * come from Occupancy. A failed read does not stop the others: it yields 0 or no rows, and the
 * first warning stays in the struct's failure text for the caller to show.
 */
#include "booking/todaylists.h"

#include "booking/occupancy.h"
#include "common/readfailure.h"
#include "common/shorthand.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::booking {

namespace {

// A row covers the day: start empty or on or before it, end on or after it.
const char *const kCovers = "(%1.stdate = '' OR %1.stdate <= :day) AND %1.enddate <> '' AND %1.enddate >= :day";
// Expects the booking line under the alias i. EXISTS counts a line once however many headers share
// its number, and a line without a header does not occupy.
const char *const kHeaderOccupies = "EXISTS (SELECT 1 FROM orsalc s WHERE s.salcno = i.salcno"
                                    " AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2)";

// Fills in the alias at each %1 and leaves :day for the caller to bind. The day is bound as ISO
// text such as 2026-12-21, so the comparison follows the calendar for dates stored in the same
// form. Both ends are inclusive: a line ending on the 21st still covers the 21st.
QString covers(const char *alias)
{
    return L(kCovers).arg(L(alias));
}

// Keeps the first failure of a list's reads: the warning for table with the engine's reason.
void noteFailure(QString *failure, const char *table, const QString &reason)
{
    if (failure->isEmpty())
        *failure = readFailureText(L(table), db::QueryResult::failed(reason));
}

// The count a statement gives; 0, and the warning in *failure, when it cannot be read.
int count(const QSqlDatabase &db, const QString &sql, const QDate &day, const char *table, QString *failure)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        noteFailure(failure, table, q.lastError().text());
        return 0;
    }
    // roomsInService() passes a statement without :day and a null date, so the value is bound just
    // where the placeholder occurs.
    if (sql.contains(L(":day")))
        q.bindValue(L(":day"), day.toString(Qt::ISODate));
    // A count always gives its row: none is a failure too.
    if (!q.exec() || !q.next()) {
        noteFailure(failure, table, q.lastError().text());
        return 0;
    }
    return q.value(0).toInt();
}

int roomsInService(const QSqlDatabase &db, QString *failure)
{
    return count(db, L("SELECT count(*) FROM house WHERE stopmark <> 1"), QDate(), "house", failure);
}

// Counts lines, not rooms, and does not look at the house table: two lines on one room give 2, and
// a line on a stopped room counts too.
int bookedLines(const QSqlDatabase &db, const QDate &day, QString *failure)
{
    return count(db, QStringLiteral("SELECT count(*) FROM orsitem i WHERE %1 AND %2").arg(covers("i"), L(kHeaderOccupies)),
                 day, "orsitem", failure);
}

// The rows of a statement with the fields of the tables named per column (table.field).
// None, and the warning in *failure, when they cannot be read.
QList<QVariantHash> rowsOf(const QSqlDatabase &db, const QString &sql, const QDate &day,
                           const QList<const db::FieldDef *> &defs, const char *table, QString *failure)
{
    QList<QVariantHash> out;
    QSqlQuery q(db);
    // The rows are read once from first to last, so the driver need not keep earlier ones.
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        noteFailure(failure, table, q.lastError().text());
        return out;
    }
    q.bindValue(L(":day"), day.toString(Qt::ISODate));
    if (!q.exec()) {
        noteFailure(failure, table, q.lastError().text());
        return out;
    }
    while (q.next()) {
        QVariantHash row;
        // Columns are matched to defs by position, so the select list and defs must have the same
        // order and length. The row is keyed by bare field name, so two columns of the same name
        // would overwrite each other.
        for (int c = 0; c < defs.size(); ++c) {
            const QVariant v = q.value(c);
            // A NULL, such as the room name when no house row matches, becomes the field's empty
            // value, so readers find a value of the expected kind.
            row.insert(defs.at(c)->name, v.isNull() ? db::emptyValue(*defs.at(c)) : db::fromStorage(*defs.at(c), v));
        }
        out << row;
    }
    // A statement that fails part-way has not given its rows.
    if (q.lastError().isValid()) {
        noteFailure(failure, table, q.lastError().text());
        out.clear();
    }
    return out;
}

} // namespace

TodayFree todayFree(const QSqlDatabase &db, const QDate &day)
{
    TodayFree t;
    t.rooms = roomsInService(db, &t.failure);
    t.booked = bookedLines(db, day, &t.failure);
    // A search from the day to the same day asks for rooms free on that one date.
    RoomSearch s{day, day};
    s.byNumber = true;
    QString error;
    t.rows = Occupancy(db).freeRooms(s, &error);
    if (!error.isEmpty())
        noteFailure(&t.failure, "house", error);
    for (QVariantHash &r : t.rows)
        r.insert(L("viewrem"), r.value(L("viewrem")).toString().left(100));
    // Taken from the list and not as rooms less booked, because lines may share a room or lie on a
    // stopped one: 3 rooms and 3 booked lines can still leave 1 room free.
    t.free = int(t.rows.size());
    return t;
}

TodayIn todayIn(const QSqlDatabase &db, const QDate &day)
{
    TodayIn t;
    t.rooms = roomsInService(db, &t.failure);
    t.booked = bookedLines(db, day, &t.failure);
    const auto &reg = db::SchemaRegistry::instance();
    const db::TableDef *stay = reg.table(L("stay"));
    QStringList cols;
    QList<const db::FieldDef *> defs;
    for (const db::FieldDef &f : stay->fields) {
        cols << QStringLiteral("y.") + db::quoteName(f.name);
        // f is a reference into the registry's table, so its address outlasts the loop; a loop
        // variable by value would leave dangling pointers in defs.
        defs << &f;
    }
    // A subselect limited to the first matching house row keeps one row per stay even if a room
    // number occurs twice. Its field is appended to defs in the same last place.
    cols << L("(SELECT h.hsname FROM house h WHERE h.hsno = y.hsno ORDER BY h._id LIMIT 1)");
    defs << reg.table(L("house"))->field(L("hsname"));
    t.rows = rowsOf(db,
                    QStringLiteral("SELECT %1 FROM stay y WHERE %2 ORDER BY y.stayno, y._id")
                        .arg(cols.join(QStringLiteral(", ")), covers("y")),
                    day, defs, "stay", &t.failure);
    for (QVariantHash &r : t.rows) {
        const auto d = [&r](const char *f) { return r.value(L(f)).value<text::Decimal>(); };
        // What is still open on the stay: a total of 1000 with 300 in orpay and nothing in
        // moneypay or discount gives 700.
        r.insert(L("nowunpay"), QVariant::fromValue(d("tamount") - d("orpay") - d("moneypay") - d("discount")));
    }
    t.inHouse = int(t.rows.size());
    // The count runs over rooms, so two stays in one room take away 1, and a stay in a stopped
    // room takes away nothing because that room is not in the total either.
    t.free = t.rooms
             - count(db,
                     QStringLiteral("SELECT count(*) FROM house h WHERE h.stopmark <> 1"
                                    " AND EXISTS (SELECT 1 FROM stay y WHERE y.hsno = h.hsno AND %1)")
                         .arg(covers("y")),
                     day, "stay", &t.failure);
    return t;
}

TodayUnarrived todayUnarrived(const QSqlDatabase &db, const QDate &day)
{
    TodayUnarrived t;
    t.lines = bookedLines(db, day, &t.failure);
    const auto &reg = db::SchemaRegistry::instance();
    const db::TableDef *item = reg.table(L("orsitem"));
    const db::TableDef *head = reg.table(L("orsalc"));
    const db::TableDef *house = reg.table(L("house"));
    // Must stay in the order of the select list below, since rowsOf() pairs them by position.
    const QList<const db::FieldDef *> defs{
        item->field(L("stdate")), item->field(L("enddate")), item->field(L("datadate")), item->field(L("hsno")),
        house->field(L("hsname")), house->field(L("hsqty")),  head->field(L("ctmname")),  head->field(L("tel1")),
        head->field(L("mobtel")),  item->field(L("rem")),     item->field(L("salcno"))};
    // Joining header and room on the lowest _id for their number prevents duplicates from
    // multiplying a line. The LEFT JOIN keeps lines whose room number has no house row; they show
    // an empty room name.
    t.rows = rowsOf(db,
                    QStringLiteral("SELECT i.stdate, i.enddate, i.datadate, i.hsno, h.hsname, h.hsqty, s.ctmname,"
                                   " s.tel1, s.mobtel, i.rem, i.salcno FROM orsitem i"
                                   " JOIN orsalc s ON s._id = (SELECT s2._id FROM orsalc s2 WHERE s2.salcno = i.salcno"
                                   " ORDER BY s2._id LIMIT 1)"
                                   " LEFT JOIN house h ON h._id = (SELECT h2._id FROM house h2 WHERE h2.hsno = i.hsno"
                                   " ORDER BY h2._id LIMIT 1)"
                                   " WHERE %1 AND s.clsmark NOT IN (2, 3) AND s.tkmark <> 2 AND i.inmark <> 1"
                                   " ORDER BY i.salcno, i._id")
                        .arg(covers("i")),
                    day, defs, "orsitem", &t.failure);
    for (QVariantHash &r : t.rows)
        r.insert(L("addqty"), QVariant::fromValue(text::Decimal(0)));
    t.notArrived = int(t.rows.size());
    // Derived by subtraction: 3 occupying lines of which 2 are listed as not arrived leave 1
    // arrived.
    t.arrived = t.lines - t.notArrived;
    return t;
}

} // namespace vm::booking
