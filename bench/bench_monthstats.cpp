// The monthly room statistics on a large store: 40 rooms, 100,000 bookings of one to three room
// lines over ten years (one to five nights each) and a stay for every line that began before
// the last year's July. porsalcm, pctmm and phousem over one calendar year, from the inputs to
// the result rows, each beside its floor: the plain SQLite aggregate giving the same table (a
// recursive series of nights, grouped by room and month) on the same connection. The run ends
// with one line per case giving its time, its floor's and the ratio. With VMERP_BENCH_SMOKE=1
// (the CI run) the store is small and each case runs a few times only.

#include "framework/reporttable.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "reports/monthstats.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Times three month-by-month room selections against hand-written SQLite aggregates over one
// shared, seeded store. The first case to call fixture() builds that store before its timed loop
// starts, and later cases read the same connection. runSelection() passes the inputs from
// yearInputs() to a selection, while runFloor() has floorRows() expand candidate lines or stays
// into nights and group them. Both sides must find 40 rooms, so losing a room is reported as an
// error and not as a fast time. main() destroys the store while the application object still
// exists.
bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int bookingCount()
{
    // Even the small store has to reach all 40 rooms: 2,000 bookings average two lines each, so
    // about 4,000 lines over ten years, 400 in the measured year and ten per room. A much smaller
    // number could leave a room without nights and trip the check for 40 rows.
    return smoke() ? 2000 : 100000;
}

const QDate kFirstDay(2015, 1, 1);
const QDate kYearFrom(2023, 1, 1), kYearTo(2023, 12, 31);
// Stays stop here, half a year before the bookings do. The measured year 2023 lies wholly before
// this day, so the stay cases still have twelve full months.
const QDate kStaysBefore(2024, 7, 1);

// Members are destroyed in reverse order: the session and the connection handle go first, then the
// store, and last the temporary folder that holds its file. Keep that order when adding a member.
struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    std::unique_ptr<vm::db::DataSession> session;

    Fixture()
    {
        vm::schema::registerAll();
        site = std::make_unique<vm::test::TempSite>();
        store =
            std::make_unique<vm::db::Store>(vm::db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        db = store->connection();
        session = std::make_unique<vm::db::DataSession>(db);
        // One transaction covers the whole seeding. Otherwise SQLite would commit each insert by
        // itself, nearly half a million times on the large store.
        vm::db::WriteTransaction tx(db);
        QSqlQuery room(db), booking(db), line(db), stay(db);
        room.prepare(QStringLiteral("INSERT INTO house (hsno, hsname, hsqty) VALUES (?, ?, ?)"));
        for (int r = 1; r <= 40; ++r) {
            // Zero padding makes text order agree with number order (R009 before R010), which a
            // text range ending at R040 needs.
            room.addBindValue(QStringLiteral("R%1").arg(r, 3, 10, QLatin1Char('0')));
            room.addBindValue(QStringLiteral("客房%1").arg(r));
            room.addBindValue(1 + r % 4);
            if (!room.exec())
                qFatal("seed: %s", qPrintable(room.lastError().text()));
        }
        booking.prepare(
            QStringLiteral("INSERT INTO orsalc (salcno, clsmark, salesno, tkmark) VALUES (?, ?, ?, ?)"));
        line.prepare(
            QStringLiteral("INSERT INTO orsitem (salcno, hsno, stdate, tradeqty, enddate, saleprice, ctmno)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?)"));
        stay.prepare(
            QStringLiteral("INSERT INTO stay (stayno, salcno, hsno, stdate, dayqty, enddate, thprice, ctmno)"
                           " VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // The fixed seed gives the same store on every run, so times can be compared. The order of
        // the draws is part of that: an added or moved call on rnd changes all the data after it.
        QRandomGenerator rnd(31);
        // This is 3652, and bounded() excludes its limit, so the latest start is 2024-12-30.
        const int days = int(kFirstDay.daysTo(QDate(2024, 12, 31)));
        int stays = 0;
        for (int b = 0; b < bookingCount(); ++b) {
            const QString salcno = QStringLiteral("B%1").arg(b, 9, 10, QLatin1Char('0'));
            booking.addBindValue(salcno);
            booking.addBindValue(int(rnd.bounded(4)));
            booking.addBindValue(QStringLiteral("S%1").arg(rnd.bounded(5)));
            booking.addBindValue(1 + int(rnd.bounded(2)));
            if (!booking.exec())
                qFatal("seed: %s", qPrintable(booking.lastError().text()));
            const QDate from = kFirstDay.addDays(rnd.bounded(days));
            const int lines = 1 + int(rnd.bounded(3));
            for (int l = 0; l < lines; ++l) {
                const int nights = 1 + int(rnd.bounded(5));
                const QString hsno = QStringLiteral("R%1").arg(1 + rnd.bounded(40), 3, 10, QLatin1Char('0'));
                const QString start = from.toString(Qt::ISODate);
                // The end date is the last night, not the day of departure: three nights from
                // 2023-03-30 end on 2023-04-01, two of them in March and one in April.
                const QString end = from.addDays(nights - 1).toString(Qt::ISODate);
                const qint64 price = 10000LL * (1500 + rnd.bounded(2000));
                line.addBindValue(salcno);
                line.addBindValue(hsno);
                line.addBindValue(start);
                // Quantities are stored in thousandths, so three nights are 3000; the candidate
                // queries divide by 1000 to get nights back.
                line.addBindValue(nights * 1000);
                line.addBindValue(end);
                line.addBindValue(price);
                line.addBindValue(QStringLiteral("C%1").arg(b % 5000));
                if (!line.exec())
                    qFatal("seed: %s", qPrintable(line.lastError().text()));
                // All lines of a booking share one start date, so either each of them gets a stay
                // or none does.
                if (from < kStaysBefore) {
                    stay.addBindValue(QStringLiteral("T%1").arg(++stays, 9, 10, QLatin1Char('0')));
                    stay.addBindValue(salcno);
                    stay.addBindValue(hsno);
                    stay.addBindValue(start);
                    stay.addBindValue(nights * 1000);
                    stay.addBindValue(end);
                    stay.addBindValue(price);
                    stay.addBindValue(QStringLiteral("C%1").arg(b % 5000));
                    if (!stay.exec())
                        qFatal("seed: %s", qPrintable(stay.lastError().text()));
                }
            }
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        // Gathers the statistics SQLite's planner uses to choose indexes and join order. It has to
        // follow the inserts, as it describes the rows present at that moment.
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The upper ends are the highest room and staff keys the fixture gives out, so keep them in step
// with the seeding.
vm::ReportInputs yearInputs(int source)
{
    vm::ReportInputs in;
    in.setRange(QStringLiteral("dates"), kYearFrom, kYearTo);
    in.setRange(QStringLiteral("rooms"), QString(), QStringLiteral("R040"));
    in.setRange(QStringLiteral("staff"), QString(), QStringLiteral("S4"));
    in.set(QStringLiteral("state"), 4);
    in.set(QStringLiteral("source"), source);
    return in;
}

// The floor: the same nights as a recursive series in SQLite, grouped by room and month.
int floorRows(const QSqlDatabase &db, const QString &candidates, const QString &contribution)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Each candidate carries its first day and a night count, and the recursion emits one row per
    // night until the count reaches 1. Four nights from 2022-12-30 give 12-30, 12-31, 01-01 and
    // 01-02, and the outer filter keeps the last two. Grouping by month number alone is enough
    // because the period lies within one year.
    q.prepare(
        QStringLiteral("WITH RECURSIVE c(hsno, d, n, price) AS (%1),"
                       " nights(hsno, d, n, price) AS (SELECT hsno, d, n, price FROM c WHERE n >= 1"
                       " UNION ALL SELECT hsno, date(d, '+1 day'), n - 1, price FROM nights WHERE n > 1)"
                       " SELECT hsno, CAST(strftime('%m', d) AS INTEGER) AS m, %2 FROM nights"
                       " WHERE d BETWEEN :from AND :to GROUP BY hsno, m ORDER BY hsno, m")
            .arg(candidates, contribution));
    // The candidate queries use the same two names, so each binding serves both the overlap test
    // and the filter on nights. ISO dates compare correctly as text.
    q.bindValue(QStringLiteral(":from"), kYearFrom.toString(Qt::ISODate));
    q.bindValue(QStringLiteral(":to"), kYearTo.toString(Qt::ISODate));
    if (!q.exec())
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    // The query gives up to twelve rows per room; the set reduces them to a room count that can be
    // held against the selection's row count.
    QSet<QString> rooms;
    while (q.next()) {
        rooms.insert(q.value(0).toString());
        benchmark::DoNotOptimize(q.value(2).toLongLong());
    }
    return int(rooms.size());
}

// A line qualifies when it overlaps the period at all, so one running from December into January
// is kept and trimmed later by night. The text ends inside its WHERE clause and exposes the alias
// s, which lets the phousem floor append a condition.
const QString kLineCandidates =
    QStringLiteral("SELECT i.hsno, i.stdate, i.tradeqty / 1000, i.saleprice FROM orsitem i JOIN orsalc s ON "
                   "s.salcno = i.salcno"
                   " LEFT JOIN house h ON h.hsno = i.hsno WHERE i.stdate <= :to AND i.enddate >= :from");
const QString kStayCandidates = QStringLiteral(
    "SELECT t.hsno, t.stdate, t.dayqty / 1000, t.thprice FROM stay t LEFT JOIN house h ON h.hsno = t.hsno"
    " WHERE t.stdate <= :to AND t.enddate >= :from");

template <typename Select>
void runSelection(benchmark::State &state, Select select, int source)
{
    Fixture &f = fixture();
    const vm::ReportInputs in = yearInputs(source);
    int rows = 0;
    for (auto _ : state) {
        const vm::ReportTable t = select(*f.session, in);
        rows = t.rowCount();
        benchmark::DoNotOptimize(t.rows().data());
    }
    if (rows != 40)
        state.SkipWithError("not every room had a row");
    state.counters["rows"] = rows;
}

void runFloor(benchmark::State &state, const QString &candidates, const QString &contribution)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state)
        rows = floorRows(f.db, candidates, contribution);
    if (rows != 40)
        state.SkipWithError("the floor did not find every room");
    state.counters["rows"] = rows;
}

void BM_Porsalcm(benchmark::State &state)
{
    runSelection(state, &vm::reports::selectPorsalcm, 0);
}
BENCHMARK(BM_Porsalcm)->Unit(benchmark::kMillisecond);

void BM_Porsalcm_Floor(benchmark::State &state)
{
    runFloor(state, kLineCandidates, QStringLiteral("count(*)"));
}
BENCHMARK(BM_Porsalcm_Floor)->Unit(benchmark::kMillisecond);

void BM_Pctmm(benchmark::State &state)
{
    runSelection(state, &vm::reports::selectPctmm, 0);
}
BENCHMARK(BM_Pctmm)->Unit(benchmark::kMillisecond);

void BM_Pctmm_Floor(benchmark::State &state)
{
    runFloor(state, kStayCandidates, QStringLiteral("count(*)"));
}
BENCHMARK(BM_Pctmm_Floor)->Unit(benchmark::kMillisecond);

void BM_Phousem(benchmark::State &state)
{
    runSelection(state, &vm::reports::selectPhousem, 1);
}
BENCHMARK(BM_Phousem)->Unit(benchmark::kMillisecond);

void BM_Phousem_Floor(benchmark::State &state)
{
    // Leaves out two of the four clsmark values the seeding draws evenly, so about half the
    // bookings. The price counts once per night: three nights in May at 20,000,000 add 60,000,000
    // to that month.
    runFloor(state, kLineCandidates + QStringLiteral(" AND s.clsmark NOT IN (2, 3)"),
             QStringLiteral("sum(price)"));
}
BENCHMARK(BM_Phousem_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("bookings in the store: %d\n", bookingCount());
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Left to static destruction, the database objects would outlive the application object, which
    // Qt's SQL classes should not do.
    g_fixture.reset();
    return 0;
}
