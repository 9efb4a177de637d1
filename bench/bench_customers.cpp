// The customer pickers on a large customer file (100,000 customers), each beside its floor, the
// plain SQLite query over the same data and columns, in the same run:
//
//   seekctm     the pick list opened at a start value in the middle: the window to its first
//               screen in its model (target under 10 ms, and within 2x the floor), and its data
//               step (the seek view read from the start value) against WHERE ctmno >= ? ORDER BY
//               ctmno LIMIT (within 2x)
//   lookctmbrs  the browse window opened, sorted by 客戶名稱 and quick-sought to a name with one
//               screen read (target under 50 ms), and that data step on the open window against
//               the same query on ctmname, WHERE ctmname >= ? ORDER BY ctmname LIMIT (within 2x);
//               the step with the rows then placed (the count of the rows before the sought one,
//               which the window makes once it is idle, for the place it shows it at) against that
//               query with that count (within 2x)
//   *Shown      the pick list and the browse window as above, shown to their first paint (the
//               screen of rows drawn), reported beside the floors without a target
//
// With VMERP_BENCH_SMOKE=1 (the CTest run) the file is small and the targets are only reported;
// the full size (or --customers=N) reports them and fails the run when one is missed.

#include "customers/customers.h"

#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/keptdrawing.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>

namespace {

int g_customers = 0;

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

constexpr int kScreen = 30;   // rows of one screen of the grid

QString code(int i)
{
    return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0'));
}

QString name(int i)
{
    // Names not in code order, so the name sort is a real reordering.
    return QStringLiteral("客戶%1").arg((i * 7919) % g_customers, 6, 10, QLatin1Char('0'));
}

struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;
    QString allColumns;

    Fixture()
    {
        vm::schema::registerAll();
        site = std::make_unique<vm::test::TempSite>();
        store = std::make_unique<vm::db::Store>(vm::db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        vm::db::Store::setCurrent(store.get());
        db = store->connection();
        vm::registerCustomers();
        // The change log's entry line of every opened window is the log's own write, not the
        // pickers' work: it is off here.
        vm::setSetting(QStringLiteral("log_changes"), QStringLiteral("0"));
        vm::db::WriteTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname, tel1, addressc, paytype, payday) VALUES (?, ?, ?, ?, 1, 30)"));
        for (int i = 0; i < g_customers; ++i) {
            q.addBindValue(code(i));
            q.addBindValue(name(i));
            q.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("台北市中正區某路%1號").arg(i));
            if (!q.exec())
                qFatal("seed failed");
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        QStringList cols;
        for (const vm::db::FieldDef &f : vm::db::SchemaRegistry::instance().table(QStringLiteral("ctm"))->fields)
            cols << vm::db::quoteName(f.name);
        allColumns = cols.join(QLatin1Char(','));
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Mean milliseconds per iteration of each case, for the comparison after the run: the process's
// CPU time (the machine may be busy with other work, which the wall clock would count) and the
// wall clock beside it.
std::map<std::string, double> g_ms;
std::map<std::string, double> g_wallMs;

qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

template<class F>
void timed(benchmark::State &state, const char *key, F &&body)
{
    body();   // once untimed: the first window of a kind pays the toolkit's one-time set-up
    QElapsedTimer t;
    qint64 ns = 0, wall = 0;
    int n = 0;
    for (auto _ : state) {
        const qint64 c0 = cpuNs();
        t.start();
        body();
        wall += t.nsecsElapsed();
        ns += cpuNs() - c0;
        ++n;
    }
    if (n > 0) {
        g_ms[key] = double(ns) / n / 1e6;
        g_wallMs[key] = double(wall) / n / 1e6;
    }
}

QString middle()
{
    return code(g_customers / 2);
}

void BM_SeekctmWindowFirstScreen(benchmark::State &state)
{
    fixture();
    int rows = 0;
    timed(state, "seekctm window", [&] {
        auto *w = qobject_cast<vm::seekwindow *>(vm::FormFactory::instance().create(QStringLiteral("seekctm")));
        w->open({middle(), 5, 20});
        QAbstractItemModel *m = w->grid()->Grid1()->model();
        rows = qMin(kScreen, m->rowCount());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                benchmark::DoNotOptimize(m->index(r, c).data());
        w->release();
        delete w;
    });
    if (rows != kScreen)
        state.SkipWithError("the first screen was not full");
}
BENCHMARK(BM_SeekctmWindowFirstScreen)->Unit(benchmark::kMillisecond);

// The same pick list shown: opened at the start value and shown to its first paint.
void BM_SeekctmWindowShown(benchmark::State &state)
{
    fixture();
    int rows = 0;
    bool painted = true;
    timed(state, "seekctm shown", [&] {
        auto *w = qobject_cast<vm::seekwindow *>(vm::FormFactory::instance().create(QStringLiteral("seekctm")));
        w->open({middle(), 5, 20});
        painted = vm::bench::showUntilPainted(w) && painted;
        rows = qMin(kScreen, w->grid()->Grid1()->model()->rowCount());
        w->release();
        delete w;
    });
    if (!painted)
        state.SkipWithError("the window was not painted");
    else if (rows != kScreen)
        state.SkipWithError("the first screen was not full");
}
BENCHMARK(BM_SeekctmWindowShown)->Unit(benchmark::kMillisecond);

void BM_SeekctmDataStep(benchmark::State &state)
{
    Fixture &f = fixture();
    // The window's seek view, opened once as the window opens it; the step is its read from the
    // start value.
    auto v = vm::db::BufferedView::open(QStringLiteral("ctm_sv"), f.db);
    v->setFetchLimit(vm::customers::kSeekRows);
    timed(state, "seekctm data", [&] {
        v->setStartValue(middle());
        v->requery();
        for (int r = 0; r < kScreen; ++r)
            benchmark::DoNotOptimize(v->value(r, QStringLiteral("ctmname")));
    });
}
BENCHMARK(BM_SeekctmDataStep)->Unit(benchmark::kMillisecond);

void BM_SeekctmFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    timed(state, "seekctm floor", [&] {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT \"_id\",%1 FROM ctm WHERE ctmno >= ? ORDER BY ctmno, \"_id\" LIMIT %2")
                      .arg(f.allColumns)
                      .arg(vm::customers::kSeekRows));
        q.addBindValue(middle());
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    });
}
BENCHMARK(BM_SeekctmFloor)->Unit(benchmark::kMillisecond);

QString soughtName()
{
    return QStringLiteral("客戶%1").arg(g_customers / 2, 6, 10, QLatin1Char('0'));
}

void BM_BrowseByNameSought(benchmark::State &state)
{
    fixture();
    QString found;
    timed(state, "lookctmbrs", [&] {
        auto *w = qobject_cast<vm::browsewindow *>(vm::FormFactory::instance().create(QStringLiteral("lookctmbrs")));
        w->open({QString(), 5, 5});
        w->sortBy(1);
        w->quickFind(soughtName());
        QTableView *g = w->grid()->Grid1();
        const int at = g->currentIndex().row();
        for (int r = at; r < at + kScreen && r < g->model()->rowCount(); ++r)
            for (int c = 0; c < g->model()->columnCount(); ++c)
                benchmark::DoNotOptimize(g->model()->index(r, c).data());
        found = w->grid()->currentKey();
        w->release();
        delete w;
    });
    if (found.isEmpty())
        state.SkipWithError("the quick seek found no row");
}
BENCHMARK(BM_BrowseByNameSought)->Unit(benchmark::kMillisecond);

// The same browse window shown: opened, sorted, sought and shown to its first paint.
void BM_BrowseByNameShown(benchmark::State &state)
{
    fixture();
    QString found;
    bool painted = true;
    timed(state, "lookctmbrs shown", [&] {
        auto *w = qobject_cast<vm::browsewindow *>(vm::FormFactory::instance().create(QStringLiteral("lookctmbrs")));
        w->open({QString(), 5, 5});
        w->sortBy(1);
        w->quickFind(soughtName());
        painted = vm::bench::showUntilPainted(w) && painted;
        found = w->grid()->currentKey();
        w->release();
        delete w;
    });
    if (!painted)
        state.SkipWithError("the window was not painted");
    else if (found.isEmpty())
        state.SkipWithError("the quick seek found no row");
}
BENCHMARK(BM_BrowseByNameShown)->Unit(benchmark::kMillisecond);

// The data step alone, on an open window: the sort by name and the quick seek with one screen.
void BM_BrowseSortSeekStep(benchmark::State &state)
{
    fixture();
    auto *w = qobject_cast<vm::browsewindow *>(vm::FormFactory::instance().create(QStringLiteral("lookctmbrs")));
    w->open({QString(), 5, 5});
    QString found;
    int n = 0;
    timed(state, "lookctmbrs data", [&] {
        w->sortBy(++n % 2 ? 1 : 0);   // each run orders the rows afresh
        w->sortBy(1);
        w->quickFind(soughtName());
        QTableView *g = w->grid()->Grid1();
        const int at = g->currentIndex().row();
        for (int r = at; r < at + kScreen && r < g->model()->rowCount(); ++r)
            for (int c = 0; c < g->model()->columnCount(); ++c)
                benchmark::DoNotOptimize(g->model()->index(r, c).data());
        found = w->grid()->currentKey();
    });
    w->release();
    delete w;
    if (found.isEmpty())
        state.SkipWithError("the quick seek found no row");
}
BENCHMARK(BM_BrowseSortSeekStep)->Unit(benchmark::kMillisecond);

// The step with the rows placed as the idle window places them: the count of the rows before
// the sought one, for the place the grid shows it at.
void BM_BrowseSortSeekPlaced(benchmark::State &state)
{
    fixture();
    auto *w = qobject_cast<vm::browsewindow *>(vm::FormFactory::instance().create(QStringLiteral("lookctmbrs")));
    w->open({QString(), 5, 5});
    int at = -1;
    int n = 0;
    timed(state, "lookctmbrs placed", [&] {
        w->sortBy(++n % 2 ? 1 : 0);
        w->sortBy(1);
        w->quickFind(soughtName());
        QCoreApplication::processEvents();   // the window idle: the rows placed
        QTableView *g = w->grid()->Grid1();
        at = g->currentIndex().row();
        for (int r = at; r < at + kScreen && r < g->model()->rowCount(); ++r)
            for (int c = 0; c < g->model()->columnCount(); ++c)
                benchmark::DoNotOptimize(g->model()->index(r, c).data());
    });
    w->release();
    delete w;
    if (at != g_customers / 2)
        state.SkipWithError("the sought row is not at its place");
}
BENCHMARK(BM_BrowseSortSeekPlaced)->Unit(benchmark::kMillisecond);

void BM_BrowseFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    timed(state, "lookctmbrs floor", [&] {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT \"_id\",%1 FROM ctm WHERE ctmname >= ? ORDER BY ctmname, \"_id\" LIMIT %2")
                      .arg(f.allColumns)
                      .arg(kScreen));
        q.addBindValue(soughtName());
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(q.value(c));
    });
}
BENCHMARK(BM_BrowseFloor)->Unit(benchmark::kMillisecond);

// The same screen with the sought row's place in the name order, as the window shows it: the
// rows before it counted, then the screen read from it.
void BM_BrowsePlacedFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    timed(state, "lookctmbrs placed floor", [&] {
        QSqlQuery c(f.db);
        c.prepare(QStringLiteral("SELECT count(*) FROM ctm WHERE ctmname < ?"));
        c.addBindValue(soughtName());
        c.exec();
        c.next();
        benchmark::DoNotOptimize(c.value(0));
        c.finish();
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT \"_id\",%1 FROM ctm WHERE ctmname >= ? ORDER BY ctmname, \"_id\" LIMIT %2")
                      .arg(f.allColumns)
                      .arg(kScreen));
        q.addBindValue(soughtName());
        q.exec();
        const int columns = q.record().count();
        while (q.next())
            for (int col = 0; col < columns; ++col)
                benchmark::DoNotOptimize(q.value(col));
    });
}
BENCHMARK(BM_BrowsePlacedFloor)->Unit(benchmark::kMillisecond);

// Compares the figures with their targets; false when one is missed.
bool report()
{
    struct Check {
        const char *what;
        double value;
        double limit;
        const char *unit;
        double wall;
    };
    const double seekRatio = g_ms["seekctm floor"] > 0 ? g_ms["seekctm data"] / g_ms["seekctm floor"] : 0;
    const double brsRatio = g_ms["lookctmbrs floor"] > 0 ? g_ms["lookctmbrs data"] / g_ms["lookctmbrs floor"] : 0;
    const double placedRatio =
        g_ms["lookctmbrs placed floor"] > 0 ? g_ms["lookctmbrs placed"] / g_ms["lookctmbrs placed floor"] : 0;
    const double screenRatio = g_ms["seekctm floor"] > 0 ? g_ms["seekctm window"] / g_ms["seekctm floor"] : 0;
    const Check checks[] = {
        {"seekctm first screen", g_ms["seekctm window"], 10, "ms", g_wallMs["seekctm window"]},
        {"seekctm first screen / floor", screenRatio, 2, "x", 0},
        {"seekctm data step / floor", seekRatio, 2, "x", 0},
        {"lookctmbrs sorted and sought", g_ms["lookctmbrs"], 50, "ms", g_wallMs["lookctmbrs"]},
        {"lookctmbrs data step / floor", brsRatio, 2, "x", 0},
        {"lookctmbrs placed / placed floor", placedRatio, 2, "x", 0},
    };
    // The windows shown to their first paint, beside the floors of their data (no target).
    const double shownRatio = g_ms["seekctm floor"] > 0 ? g_ms["seekctm shown"] / g_ms["seekctm floor"] : 0;
    const double brsShownRatio = g_ms["lookctmbrs floor"] > 0 ? g_ms["lookctmbrs shown"] / g_ms["lookctmbrs floor"] : 0;
    std::printf("\n%-32s %9.2fms (wall %.2fms), %.1f x the seekctm floor\n", "seekctm shown, first paint",
                g_ms["seekctm shown"], g_wallMs["seekctm shown"], shownRatio);
    std::printf("%-32s %9.2fms (wall %.2fms), %.1f x the lookctmbrs floor\n", "lookctmbrs shown, first paint",
                g_ms["lookctmbrs shown"], g_wallMs["lookctmbrs shown"], brsShownRatio);
    bool ok = true;
    std::printf("\n%-32s %10s %10s        %s\n", "target (CPU time)", "measured", "limit", "wall clock");
    for (const Check &c : checks) {
        const bool met = c.value <= c.limit;
        ok = ok && met;
        std::printf("%-32s %9.2f%s %9.2f%s  %-6s", c.what, c.value, c.unit, c.limit, c.unit, met ? "met" : "MISSED");
        if (c.wall > 0)
            std::printf("  %.2fms", c.wall);
        std::printf("\n");
    }
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    g_customers = smoke() ? 2000 : 100000;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--customers=", 12) == 0)
            g_customers = std::max(10, std::atoi(argv[i] + 12));
    QApplication app(argc, argv);
    vm::useKeptDrawingStyle();   // as the program's start does
    benchmark::Initialize(&argc, argv);
    std::printf("customers in the store: %d\n", g_customers);
    benchmark::RunSpecifiedBenchmarks();
    const bool ok = report();
    benchmark::Shutdown();
    g_fixture.reset();
    return ok || smoke() ? 0 : 1;
}
