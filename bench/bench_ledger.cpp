// The ledger reports on a large ledger: 200,000 voucher lines (vouchers of one to three lines)
// over ten years, 60 items, 5,000 customers. The data step of pcashlist over the last year
// (opening balance and the year's lines with the running balance) and of pycashi over the same
// year, each beside its floor: the plain SQLite queries on the same connection (the opening sum
// and the period's lines read in the same loop; one GROUP BY item, month). The query plans are
// printed first; the run ends with one line per case: time, floor, ratio. With
// VMERP_BENCH_SMOKE=1 (the CI run) the ledger is small and each case runs a few times only.

#include "framework/reporttable.h"
#include "ledger/ledgerreports.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"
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
#include <memory>

namespace {

// Seeds a random but repeatable ledger into a temporary store, then times two report selects and,
// beside each, plain SQL for comparable rows on the same connection. main builds the shared
// fixture first, so the size line and the query plans come from the seeded store before a case is
// timed. The seed counts the lines that fall in the report year, and the pcashlist case checks its
// row count against that number, so a select that drops lines shows as an error and not as a fast
// time.
bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int lineCount()
{
    return smoke() ? 4000 : 200000;
}

const QDate kFirstDay(2015, 1, 1);
const QDate kYearStart(2024, 1, 1);
const QDate kYearEnd(2024, 12, 31);

// Ends the process on the first failed insert, so no case is timed on a half-filled ledger.
// Running the query also restarts Qt's positional binding, so callers can add a fresh set of
// values after each call.
void exec(QSqlQuery &q)
{
    if (!q.exec())
        qFatal("seed: %s", qPrintable(q.lastError().text()));
}

// Members are destroyed in reverse order: the connection handle first, then the store, then the
// temporary site that holds its file. Keep that order when adding members.
struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    int yearLines = 0;

    Fixture()
    {
        vm::schema::registerAll();
        site = std::make_unique<vm::test::TempSite>();
        store = std::make_unique<vm::db::Store>(vm::db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        db = store->connection();
        vm::setSetting(QStringLiteral("date_format"), QStringLiteral("2"));
        vm::db::WriteTransaction tx(db);
        QSqlQuery item(db), head(db), line(db);
        item.prepare(QStringLiteral("INSERT INTO costi (itemno, itemname) VALUES (?, ?)"));
        for (int i = 1; i <= 60; ++i) {
            item.addBindValue(QStringLiteral("I%1").arg(i, 3, 10, QLatin1Char('0')));
            item.addBindValue(QStringLiteral("科目%1").arg(i));
            exec(item);
        }
        head.prepare(QStringLiteral("INSERT INTO cash (tradeno, datadate, tpricea, tpriceb) VALUES (?, ?, ?, ?)"));
        line.prepare(QStringLiteral("INSERT INTO cashi (tradeno, line_no, itemno, rem, tpricea, tpriceb, datadate,"
                                    " ctmno) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        // The fixed seed gives the same ledger on each run, which keeps times comparable. Adding
        // or moving a draw changes the data after it.
        QRandomGenerator rnd(40);
        const int days = int(kFirstDay.daysTo(kYearEnd)) + 1;
        int made = 0;
        for (int v = 0; made < lineCount(); ++v) {
            const QString no = QStringLiteral("P%1").arg(v, 9, 10, QLatin1Char('0'));
            // Spreads the vouchers over the ten years in date order, taking two lines as the
            // average: with 200,000 lines, v = 50000 gives 50000 * 3653 / 100000 = 1826 days, that
            // is 2020-01-01. If the random counts make more than 100,000 vouchers, the remainder
            // wraps the extra ones back to 2015.
            const QDate date = kFirstDay.addDays(int(qint64(v) * days / (lineCount() / 2)) % days);
            const QString iso = date.toString(Qt::ISODate);
            // Cut to what is left, so the total meets lineCount() exactly: with 199,999 lines
            // made, a draw of three becomes one.
            const int count = qMin(1 + int(rnd.bounded(3)), lineCount() - made);
            qint64 in = 0, out = 0;
            for (int l = 1; l <= count; ++l) {
                // A line has an amount on one side only: about half get a, from 100 to 500,000 in
                // steps of 100, the others b, from 100 to 300,000.
                const qint64 a = rnd.bounded(2) ? 100LL * (1 + rnd.bounded(5000)) : 0;
                const qint64 b = a == 0 ? 100LL * (1 + rnd.bounded(3000)) : 0;
                in += a;
                out += b;
                line.addBindValue(no);
                line.addBindValue(l * 10);
                line.addBindValue(QStringLiteral("I%1").arg(1 + rnd.bounded(60), 3, 10, QLatin1Char('0')));
                line.addBindValue(QStringLiteral("摘要%1").arg(v));
                line.addBindValue(a);
                line.addBindValue(b);
                line.addBindValue(iso);
                line.addBindValue(QStringLiteral("C%1").arg(rnd.bounded(5000), 5, 10, QLatin1Char('0')));
                exec(line);
                if (date >= kYearStart && date <= kYearEnd)
                    ++yearLines;
            }
            made += count;
            head.addBindValue(no);
            head.addBindValue(iso);
            head.addBindValue(in);
            head.addBindValue(out);
            exec(head);
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        // Gathers statistics for SQLite's query planner, before the plans are printed and the
        // cases timed, so that both rest on the same figures.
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

// Shared by both reports. I060 is the last item seeded, so the upper bound cuts no item off.
vm::ReportInputs yearInputs()
{
    vm::ReportInputs in;
    in.setRange(QStringLiteral("dates"), kYearStart, kYearEnd);
    in.setRange(QStringLiteral("items"), QString(), QStringLiteral("I060"));
    in.set(QStringLiteral("year"), QStringLiteral("2024"));
    return in;
}

const char *kFloorOpening = "SELECT coalesce(sum(i.tpricea - i.tpriceb), 0) FROM cashi i WHERE i.datadate < ?";
// The inner select takes one name per line, that of the lowest _id; a join would repeat the line
// if an item number occurred twice. Ending the order in _id settles ties.
const char *kFloorLines = "SELECT i.datadate, (SELECT k.itemname FROM costi k WHERE k.itemno = i.itemno"
                          " ORDER BY k._id LIMIT 1), i.tpricea, i.tpriceb, i.rem FROM cashi i"
                          " WHERE i.datadate >= ? AND i.datadate <= ? ORDER BY i.datadate, i.tradeno, i.line_no, i._id";
// Dates are stored as ISO text, so characters 6 and 7 are the month: 2024-03-15 gives 03. Sixty
// items give at most 720 groups.
const char *kFloorMonths = "SELECT i.itemno, substr(i.datadate, 6, 2), sum(i.tpricea) FROM cashi i"
                           " WHERE i.datadate >= ? AND i.datadate <= ? AND i.itemno <= ?"
                           " GROUP BY i.itemno, substr(i.datadate, 6, 2) ORDER BY 1, 2";

// EXPLAIN QUERY PLAN does not run the query, so one date bound to each placeholder will do, even
// for the item number in kFloorMonths. A statement that fails prints nothing.
void printPlan(const QSqlDatabase &db, const char *sql)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(sql));
    const int params = QString::fromLatin1(sql).count(QLatin1Char('?'));
    for (int i = 0; i < params; ++i)
        q.addBindValue(QStringLiteral("2024-01-01"));
    if (!q.exec())
        return;
    std::printf("plan: %s\n", sql);
    while (q.next())
        std::printf("  %s\n", qPrintable(q.value(3).toString()));
}

void BM_Pcashlist(benchmark::State &state)
{
    Fixture &f = fixture();
    const vm::ReportInputs in = yearInputs();
    int rows = 0;
    for (auto _ : state) {
        const vm::ReportTable t = vm::ledger::selectPcashlist(f.db, in);
        rows = t.rowCount();
        benchmark::DoNotOptimize(t.rows().data());
    }
    // The extra row is the opening balance, which comes on top of the year's lines.
    if (rows != f.yearLines + 1)
        state.SkipWithError("pcashlist did not give every line");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Pcashlist)->Unit(benchmark::kMillisecond);

void BM_Pcashlist_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery o(f.db);
        o.prepare(QString::fromLatin1(kFloorOpening));
        o.addBindValue(kYearStart.toString(Qt::ISODate));
        if (!o.exec() || !o.next())
            qFatal("floor: %s", qPrintable(o.lastError().text()));
        qint64 balance = o.value(0).toLongLong();
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(kFloorLines));
        q.addBindValue(kYearStart.toString(Qt::ISODate));
        q.addBindValue(kYearEnd.toString(Qt::ISODate));
        if (!q.exec())
            qFatal("floor: %s", qPrintable(q.lastError().text()));
        // Starts at one for the opening balance, so the counter compares directly with that of
        // BM_Pcashlist.
        rows = 1;
        while (q.next()) {
            balance += q.value(2).toLongLong() - q.value(3).toLongLong();
            benchmark::DoNotOptimize(q.value(0));
            benchmark::DoNotOptimize(q.value(1));
            benchmark::DoNotOptimize(q.value(4));
            benchmark::DoNotOptimize(balance);
            ++rows;
        }
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Pcashlist_Floor)->Unit(benchmark::kMillisecond);

void BM_Pycashi(benchmark::State &state)
{
    Fixture &f = fixture();
    const vm::ReportInputs in = yearInputs();
    int rows = 0;
    for (auto _ : state) {
        const vm::ReportTable t = vm::ledger::selectPycash(f.db, in, true);
        rows = t.rowCount();
        benchmark::DoNotOptimize(t.rows().data());
    }
    // One row is expected per seeded item. The floor below returns one per item and month that has
    // lines, so its counter is named groups.
    if (rows != 60)
        state.SkipWithError("pycashi did not give every item");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_Pycashi)->Unit(benchmark::kMillisecond);

void BM_Pycashi_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QString::fromLatin1(kFloorMonths));
        q.addBindValue(kYearStart.toString(Qt::ISODate));
        q.addBindValue(kYearEnd.toString(Qt::ISODate));
        q.addBindValue(QStringLiteral("I060"));
        if (!q.exec())
            qFatal("floor: %s", qPrintable(q.lastError().text()));
        rows = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            benchmark::DoNotOptimize(q.value(2));
            ++rows;
        }
    }
    state.counters["groups"] = rows;
}
BENCHMARK(BM_Pycashi_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Fixture &f = fixture();
    std::printf("voucher lines in the ledger: %d, in the year: %d\n", lineCount(), f.yearLines);
    for (const char *sql : {kFloorOpening, kFloorLines, kFloorMonths})
        printPlan(f.db, sql);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Frees the fixture while the application object still exists, not in static destruction after
    // main.
    g_fixture.reset();
    return 0;
}
