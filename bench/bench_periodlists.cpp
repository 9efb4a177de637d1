// The period lists on a large store: 40 rooms, 100,000 bookings of one to three room lines and
// a goods line each over ten years, a stay for every line that began before the last year's
// July. pdayorsitem and pdaystay with their default inputs (the whole history up to the working
// date), from the inputs to the result rows, each beside its floor: the plain SQLite query giving
// the same rows (the same joins, filters and order, every value read) on the same connection.
// The run ends with one line per case giving its time, its floor's and the ratio. With
// VMERP_BENCH_SMOKE=1 (the CI run) the store is small and each case runs a few times only.

#include "framework/reporttable.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "reports/periodlists.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

// Times two list selections that give one row per room line or stay, each against a plain joined
// query. While seeding, the fixture counts the rows the working date should let through, and
// runSelection() and runFloor() compare their results with those counts, so a dropped or doubled
// row turns a case into an error. The store is built on the first fixture() call, ahead of the
// timed loops, and the cases then only read it. A change to the seeded dates or keys has to be
// matched in defaults() and in the two counters.
bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int bookingCount()
{
    return smoke() ? 2000 : 100000;
}

const QDate kFirstDay(2015, 1, 1);
// The working date, used as the upper end of the date ranges and bound into the floor queries.
// Seeded arrivals run past it on purpose of the count: the filter then has rows to reject.
const QDate kToday(2024, 12, 31);
const QDate kStaysBefore(2024, 7, 1);

// Runs one seeding insert and ends the process on failure, since a partly filled store would make
// the expected counts meaningless. After exec() the next addBindValue() starts again at the first
// placeholder, so each prepared statement serves all its rows, provided the values are added in
// column order.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("seed: %s", qPrintable(q.lastError().text()));
}

struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    std::unique_ptr<vm::db::DataSession> session;
    // The row counts the cases must reach: lines that begin by the working date, and all stays.
    // The second also numbers the stays as they are inserted.
    int lines = 0, stays = 0;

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
        // Held over all the inserts, so the rows are written in one commit; a commit per row would
        // make the setup far slower than the cases themselves.
        vm::db::WriteTransaction tx(db);
        QSqlQuery room(db), booking(db), line(db), goods(db), stay(db);
        room.prepare(QStringLiteral("INSERT INTO house (hsno, hsname, hstno) VALUES (?, ?, ?)"));
        for (int r = 1; r <= 40; ++r) {
            room.addBindValue(QStringLiteral("R%1").arg(r, 3, 10, QLatin1Char('0')));
            room.addBindValue(QStringLiteral("客房%1").arg(r));
            // Spreads the rooms over four hstno values, T0 to T3; this is the column both floor
            // queries fetch through their join with house.
            room.addBindValue(QStringLiteral("T%1").arg(r % 4));
            exec(room);
        }
        booking.prepare(QStringLiteral(
            "INSERT INTO orsalc (salcno, clsmark, salesno, tkmark, checkmk, ctmno, ctmname, tel1, datadate,"
            " hamount, tamount, orpay, moneypay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        line.prepare(QStringLiteral(
            "INSERT INTO orsitem (salcno, hsno, stdate, tradeqty, enddate, saleprice, ctmno, datadate, eatmark1)"
            " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        goods.prepare(QStringLiteral("INSERT INTO orsitemg (salcno, goodno, tradeqty, saleprice, ctmno, datadate)"
                                     " VALUES (?, ?, ?, ?, ?, ?)"));
        stay.prepare(QStringLiteral(
            "INSERT INTO stay (stayno, salcno, hsno, stdate, dayqty, enddate, thprice, ctmno, ctmname,"
            " tamount, orpay, moneypay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        QRandomGenerator rnd(33);
        // This is 3833, which puts the last start on 2025-06-29. The 180 start days after the
        // working date take just under five percent of the bookings.
        const int days = int(kFirstDay.daysTo(QDate(2025, 6, 30)));
        for (int b = 0; b < bookingCount(); ++b) {
            const QString salcno = QStringLiteral("B%1").arg(b, 9, 10, QLatin1Char('0'));
            const QDate from = kFirstDay.addDays(rnd.bounded(days));
            // Booked 0 to 59 days before arrival, so never after it. The earliest possible value
            // is 2014-11-03, before the first arrival day, which an open lower end of the range
            // has to admit.
            const QString booked = from.addDays(-int(rnd.bounded(60))).toString(Qt::ISODate);
            // Padded to five digits so that text order follows number order up to C04999. With
            // 5,000 customers, the large store gives each of them 20 bookings.
            const QString ctmno = QStringLiteral("C%1").arg(b % 5000, 5, 10, QLatin1Char('0'));
            const qint64 total = 10000LL * (1500 + rnd.bounded(6000));
            booking.addBindValue(salcno);
            booking.addBindValue(int(rnd.bounded(4)));
            booking.addBindValue(QStringLiteral("S%1").arg(rnd.bounded(5)));
            booking.addBindValue(1 + int(rnd.bounded(2)));
            booking.addBindValue(1 + int(rnd.bounded(2)));
            booking.addBindValue(ctmno);
            booking.addBindValue(QStringLiteral("客戶%1").arg(b % 5000));
            booking.addBindValue(QStringLiteral("02-%1").arg(b, 8, 10, QLatin1Char('0')));
            booking.addBindValue(booked);
            booking.addBindValue(total);
            booking.addBindValue(total);
            // Both divisions are exact because the total is a multiple of 10000. A total of
            // 20,000,000 gives 2,000,000 here and 10,000,000 in the next value.
            booking.addBindValue(total / 10);
            booking.addBindValue(total / 2);
            exec(booking);
            // One goods line per booking goes into its own table. It adds nothing to the expected
            // counts, which cover room lines and stays only.
            goods.addBindValue(salcno);
            goods.addBindValue(QStringLiteral("G%1").arg(rnd.bounded(50), 3, 10, QLatin1Char('0')));
            goods.addBindValue(1000 * (1 + int(rnd.bounded(3))));
            goods.addBindValue(10000LL * (50 + rnd.bounded(200)));
            goods.addBindValue(ctmno);
            goods.addBindValue(booked);
            exec(goods);
            // Drawn after the goods values; with the fixed seed, changing the order of the draws
            // would change the store and its counts.
            const int count = 1 + int(rnd.bounded(3));
            for (int l = 0; l < count; ++l) {
                const int nights = 1 + int(rnd.bounded(5));
                const QString hsno = QStringLiteral("R%1").arg(1 + rnd.bounded(40), 3, 10, QLatin1Char('0'));
                const QString start = from.toString(Qt::ISODate);
                const QString end = from.addDays(nights - 1).toString(Qt::ISODate);
                const qint64 price = 10000LL * (1500 + rnd.bounded(2000));
                line.addBindValue(salcno);
                line.addBindValue(hsno);
                line.addBindValue(start);
                line.addBindValue(nights * 1000);
                line.addBindValue(end);
                line.addBindValue(price);
                line.addBindValue(ctmno);
                line.addBindValue(booked);
                line.addBindValue(int(rnd.bounded(2)));
                exec(line);
                // Testing the arrival alone is enough although the query also limits the booking
                // date, because a booking is never dated after its arrival. The reverse does not
                // hold: booked on 2024-12-20 for 2025-01-10 passes the booking limit but not the
                // arrival limit, and is not counted.
                if (from <= kToday)
                    ++lines;
                // This limit lies before the working date, so every stay written here belongs in
                // the result and the counter needs no date test of its own.
                if (from < kStaysBefore) {
                    stay.addBindValue(QStringLiteral("T%1").arg(++stays, 9, 10, QLatin1Char('0')));
                    stay.addBindValue(salcno);
                    stay.addBindValue(hsno);
                    stay.addBindValue(start);
                    stay.addBindValue(nights * 1000);
                    stay.addBindValue(end);
                    stay.addBindValue(price);
                    stay.addBindValue(ctmno);
                    stay.addBindValue(QStringLiteral("客戶%1").arg(b % 5000));
                    stay.addBindValue(price * nights);
                    stay.addBindValue(price);
                    // Half the stays are paid in full: three nights at 20,000,000 make 60,000,000,
                    // of which one night is in orpay and 40,000,000 here. The other half leave
                    // this at zero, as a one-night stay does either way.
                    stay.addBindValue(rnd.bounded(2) ? price * (nights - 1) : 0);
                    exec(stay);
                }
            }
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        // Run after the commit so that the planner's statistics describe the full tables; both the
        // selections and the floors then plan with them.
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
    }
};

// Held by pointer so that main() can choose when the store closes.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The windows' defaults: every date range from the empty date to the working date, the key
// ranges from blank to the highest key, every option on "all".
vm::ReportInputs defaults()
{
    vm::ReportInputs in;
    in.setRange(QStringLiteral("booked"), QDate(), kToday);
    in.setRange(QStringLiteral("arrive"), QDate(), kToday);
    // The highest customer key of the large store, from b % 5000. The small store stops at C01999
    // and still fits. More customers in the seeding would need a higher end here, or the expected
    // counts could no longer be met.
    in.setRange(QStringLiteral("customers"), QString(), QStringLiteral("C04999"));
    in.setRange(QStringLiteral("staff"), QString(), QStringLiteral("S4"));
    return in;
}

int floorRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // Without this Qt would cache the rows already passed, adding memory and time that the floor
    // should not carry.
    q.setForwardOnly(true);
    q.prepare(sql);
    // Every placeholder gets the working date, so their order does not matter: two in the line
    // query, one in the stay query. The count is taken from the text itself, so a question mark
    // inside a quoted literal would be counted too.
    for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
        q.addBindValue(kToday.toString(Qt::ISODate));
    if (!q.exec())
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    // Taken once before the loop, as the column count is the same for each row and the queries use
    // t.* or i.* and so have no fixed number here.
    const int n = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

// The fixture and the inputs are prepared outside the loop, so only the selection and the release
// of its table are timed. The row count of the last pass is checked afterwards, at no cost to the
// measurement.
template <typename Select>
void runSelection(benchmark::State &state, Select select, int expected)
{
    Fixture &f = fixture();
    const vm::ReportInputs in = defaults();
    int rows = 0;
    for (auto _ : state) {
        const vm::ReportTable t = select(*f.session, in);
        rows = t.rowCount();
        benchmark::DoNotOptimize(t.rows().data());
    }
    if (rows != expected)
        state.SkipWithError("the selection did not give every row");
    state.counters["rows"] = rows;
}

void runFloor(benchmark::State &state, const QString &sql, int expected)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state)
        rows = floorRows(f.db, sql);
    if (rows != expected)
        state.SkipWithError("the floor did not give every row");
    state.counters["rows"] = rows;
}

void BM_Pdayorsitem(benchmark::State &state)
{
    // The argument is evaluated before runSelection() starts, so even when this case runs first
    // the seeding stays out of its time.
    runSelection(state, &vm::reports::selectPdayorsitem, fixture().lines);
}
BENCHMARK(BM_Pdayorsitem)->Unit(benchmark::kMillisecond);

void BM_Pdayorsitem_Floor(benchmark::State &state)
{
    // Each line has one booking and at most one house row, so the joins neither multiply nor drop
    // lines and the result can equal the counted number. There are only upper date limits because
    // the lower ends in defaults() are open.
    runFloor(state,
             QStringLiteral("SELECT i.*, s.ctmname, s.tel1, s.mobtel, s.tkmark, s.clsmark, s.checkmk, s.hamount,"
                            " s.samount, s.tax, s.tamount, s.orpay, s.moneypay, s.discount, s.backpay, s.salesno,"
                            " h.hstno FROM orsitem i JOIN orsalc s ON s.salcno = i.salcno"
                            " LEFT JOIN house h ON h.hsno = i.hsno WHERE i.stdate <= ? AND i.datadate <= ?"
                            " ORDER BY i._id"),
             fixture().lines);
}
BENCHMARK(BM_Pdayorsitem_Floor)->Unit(benchmark::kMillisecond);

void BM_Pdaystay(benchmark::State &state)
{
    runSelection(state, &vm::reports::selectPdaystay, fixture().stays);
}
BENCHMARK(BM_Pdaystay)->Unit(benchmark::kMillisecond);

void BM_Pdaystay_Floor(benchmark::State &state)
{
    // Stays carry their own customer and amounts, so only hstno has to be joined in.
    runFloor(state,
             QStringLiteral("SELECT t.*, h.hstno FROM stay t LEFT JOIN house h ON h.hsno = t.hsno"
                            " WHERE t.stdate <= ? ORDER BY t._id"),
             fixture().stays);
}
BENCHMARK(BM_Pdaystay_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    // Takes the benchmark library's own options out of the argument list before any case runs.
    benchmark::Initialize(&argc, argv);
    std::printf("bookings in the store: %d\n", bookingCount());
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Must follow the run, because the ratios need the times of both a case and its floor.
    reporter.printRatios();
    benchmark::Shutdown();
    // Closes the store and removes the fixture while the application object is alive; static
    // destruction would come only after main() had ended.
    g_fixture.reset();
    return 0;
}
