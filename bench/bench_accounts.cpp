// The money reports on a large store: 100,000 bookings over ten years, each with a deposit, a
// stay, a payment and its allocation line (1,000 customers, 10 staff). pdaypay's detail and
// pctmde with the default inputs (the whole history), from the inputs to the result rows, each
// beside its floor: the plain SQLite query giving the same rows on the same connection, read
// column by column. With VMERP_BENCH_SMOKE=1 (the CI run) the store is small.

#include "framework/reporttable.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "reports/accounts.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <memory>

namespace {

// The variable reads as 0 when it is unset or not a number, so only the value 1 gives the small
// store. The seed and the row checks both take their size from here, so the expected counts follow
// it.
int bookingCount()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1 ? 2000 : 100000;
}

// The seed spreads its dates between these two days, and the second is also the upper end of the
// reports' date range, so moving one moves both the data and what is selected.
const QDate kFirstDay(2015, 1, 1);
const QDate kToday(2025, 12, 31);

// Members are destroyed in reverse order: the session and the connection handle go before the
// store, and the store before the directory holding its file. Keep them declared in this order.
struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    std::unique_ptr<vm::db::DataSession> session;

    Fixture()
    {
        vm::schema::registerAll();
        site = std::make_unique<vm::test::TempSite>();
        store = std::make_unique<vm::db::Store>(vm::db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        db = store->connection();
        session = std::make_unique<vm::db::DataSession>(db);
        // All five inserts of every booking share one transaction. Without it SQLite would commit
        // each of the 500,000 rows on its own, and seeding would take far longer.
        vm::db::WriteTransaction tx(db);
        QSqlQuery booking(db), deposit(db), stay(db), pay(db), line(db);
        booking.prepare(QStringLiteral("INSERT INTO orsalc (salcno, ctmno, ctmname, tel1, datadate, tamount)"
                                       " VALUES (?, ?, ?, ?, ?, ?)"));
        deposit.prepare(QStringLiteral("INSERT INTO orprepay (orpno, salcno, datadate, salesno, cashpay, totpay)"
                                       " VALUES (?, ?, ?, ?, ?, ?)"));
        stay.prepare(QStringLiteral("INSERT INTO stay (stayno, salcno, ctmno, ctmname, datadate, tamount, orpay,"
                                    " moneypay) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        pay.prepare(QStringLiteral("INSERT INTO orcashin (cashino, salcno, stayno, salesno, datadate, ctmno,"
                                   " cashpay, crdpay, totpay) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        line.prepare(QStringLiteral("INSERT INTO orcashtra (salcno, stayno, tpay, cashino, datadate, ctmno)"
                                    " VALUES (?, ?, ?, ?, ?, ?)"));
        // Values are bound by position, so each list below must follow the column order of its
        // INSERT. Executing ends the round of binding, and the next call starts again at the first
        // placeholder. A failed insert ends the program rather than leaving a store with rows
        // missing.
        auto run = [](QSqlQuery &q, const QVariantList &values) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            if (!q.exec())
                qFatal("seed: %s", qPrintable(q.lastError().text()));
        };
        const int n = bookingCount();
        const int days = int(kFirstDay.daysTo(kToday));
        for (int i = 0; i < n; ++i) {
            const QString salcno = QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString stayno = QStringLiteral("T%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString cashino = QStringLiteral("K%1").arg(i, 8, 10, QLatin1Char('0'));
            // The codes are padded with zeros so that their text order is their number order,
            // which the ranges in `defaults` rely on. Since 10 divides 1,000, a customer keeps one
            // staff member: bookings 123 and 1123 both give C00123 and S03.
            const QString ctmno = QStringLiteral("C%1").arg(i % 1000, 5, 10, QLatin1Char('0'));
            const QString staff = QStringLiteral("S%1").arg(i % 10, 2, 10, QLatin1Char('0'));
            // Dates rise evenly with the booking number. With 100,000 bookings over 4,017 days,
            // booking 50,000 falls 2,008 days after the start, on 2020-07-01. The quotient stays
            // below `days`, so no date passes `kToday`. The product is taken in 64 bits because an
            // int would overflow above some 534,000 bookings.
            const QString date = kFirstDay.addDays(qint64(i) * days / n).toString(Qt::ISODate);
            const QString name = QStringLiteral("客戶%1").arg(i % 1000);
            run(booking, {salcno, ctmno, name, QStringLiteral("02-1234"), date, 30000000});
            run(deposit, {QStringLiteral("P%1").arg(i), salcno, date, staff, 10000000, 10000000});
            run(stay, {stayno, salcno, ctmno, name, date, 30000000, 10000000, 15000000});
            // Cash and card add up to the total, and the allocation line below carries that same
            // total, so the payment is allocated in full.
            run(pay, {cashino, salcno, stayno, staff, date, ctmno, 10000000, 5000000, 15000000});
            run(line, {salcno, stayno, 15000000, cashino, date, ctmno});
        }
        if (!tx.commit())
            qFatal("seed: commit");
    }
};

std::unique_ptr<Fixture> g_fixture;

// The store is built on first use, before the calling case enters its timed loop, so seeding is
// not measured. The library may call a case several times to settle its iteration count, and all
// those calls share this one store.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The lower ends are left null and the upper ends are the last seeded day, customer and staff
// codes. The row checks below count on these ranges taking in the whole store.
vm::ReportInputs defaults(int format)
{
    vm::ReportInputs in;
    in.setRange(QStringLiteral("dates"), QDate(), kToday);
    in.setRange(QStringLiteral("customers"), QString(), QStringLiteral("C00999"));
    in.setRange(QStringLiteral("staff"), QString(), QStringLiteral("S09"));
    in.set(QStringLiteral("format"), format);
    return in;
}

// The floor: the query as it stands, every column of every row read.
int floorRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    // This has to be set before the query runs. It spares Qt from caching rows for moving
    // backwards, which a single pass never needs.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        qFatal("floor: %s", qPrintable(q.lastError().text()));
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        // The values are used nowhere else, so this keeps the compiler from dropping the work of
        // reading them.
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    return rows;
}

void BM_PdaypayDetail(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state)
        rows = vm::reports::selectPdaypay(*f.session, defaults(2)).rowCount();
    // Each booking has one allocation line and one deposit, so 100,000 bookings must give 200,000
    // rows. A report that loses rows is marked as an error instead of passing as a fast time.
    if (rows != 2 * bookingCount())
        state.SkipWithError("not every line and deposit");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PdaypayDetail)->Unit(benchmark::kMillisecond);

void BM_PdaypayDetail_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state) {
        // The first query assigns `rows` and the second adds to it, so each iteration starts its
        // count afresh. The LEFT JOIN keeps an allocation line even when it has no stay.
        rows = floorRows(f.db, QStringLiteral(
                                   "SELECT l.salcno, l.stayno, l.tpay, l.tdis, l.cashino, l.datadate, l.ctmno,"
                                   " t.ctmname, t.tel1, t.mobtel, t.stdate, t.hamount, t.tax, t.tamount, t.samount,"
                                   " c.cashpay, c.tranpay, c.spay, c.ttpay, c.crdpay, c.checkpay, c.othpay,"
                                   " c.salesno, c.dispay FROM orcashtra l JOIN orcashin c ON c.cashino = l.cashino"
                                   " LEFT JOIN stay t ON t.stayno = l.stayno ORDER BY l.datadate"));
        rows += floorRows(f.db, QStringLiteral(
                                    "SELECT p.salcno, p.totpay, p.datadate, s.ctmno, s.ctmname, s.tel1, s.mobtel,"
                                    " s.hamount, s.tax, s.tamount, s.samount, p.cashpay, p.tranpay, p.spay, p.ttpay,"
                                    " p.crdpay, p.checkpay, p.othpay, p.salesno FROM orprepay p"
                                    " JOIN orsalc s ON s.salcno = p.salcno ORDER BY p.datadate"));
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PdaypayDetail_Floor)->Unit(benchmark::kMillisecond);

void BM_Pctmde(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state)
        rows = vm::reports::selectPctmde(*f.session, defaults(1)).rowCount();
    // One stay is seeded per booking, so the row count must equal the number of bookings.
    if (rows != bookingCount())
        state.SkipWithError("not every stay");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Pctmde)->Unit(benchmark::kMillisecond);

void BM_Pctmde_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state)
        rows = floorRows(f.db, QStringLiteral("SELECT * FROM stay ORDER BY ctmno, datadate"));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Pctmde_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("bookings in the store: %d\n", bookingCount());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The store is closed here while the application object still exists. Left to static
    // destruction, the fixture would outlive `app`, and Qt's SQL connections need it.
    g_fixture.reset();
    return 0;
}
