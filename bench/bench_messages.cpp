// The message browse looksvevbrs on 50,000 service messages: the window opened, sorted by
// 客戶名稱 and quick-found to a name with one screen read (target under 100 ms), beside its
// floor, the plain SQLite query of its six columns in that order (target within 5 times).
// With VMERP_BENCH_SMOKE=1 (the CTest run) the table is small and the targets only reported.

#include "comms/comms.h"

#include "common/settings.h"
#include "floorreporter.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Times a browse window from creation to deletion, with a sort, a quick find and one screen of
// cells read in between, and beside it a plain sorted query over the same table. main sets this
// count before the benchmarks run, because the first fixture() call seeds that many messages and
// both name() and sought() derive their numbers from it.
int g_messages = 0;
constexpr int kScreen = 30;

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

// Scatters the names against the insertion order, so sorting by name has real work to do. 7919
// shares no factor with 50,000 or 2,000, so each number occurs exactly once; with 50,000, i = 1
// gives 007919. The product overflows int once i passes 271,181.
QString name(int i)
{
    return QStringLiteral("客戶%1").arg((i * 7919) % g_messages, 6, 10, QLatin1Char('0'));
}

struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;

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
        vm::registerComms();
        vm::setSetting(QStringLiteral("log_changes"), QStringLiteral("0"));
        vm::db::WriteTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO svevent (tradeno, tradedate, ctmname, tel, salesno, askmemo) "
                                 "VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < g_messages; ++i) {
            q.addBindValue(QStringLiteral("S%1").arg(i, 9, 10, QLatin1Char('0')));
            q.addBindValue(QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate));
            q.addBindValue(name(i));
            q.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("A%1").arg(i % 20, 2, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("請回電"));
            if (!q.exec())
                qFatal("seed failed");
        }
        if (!tx.commit())
            qFatal("seed commit failed");
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Exactly one message has this name, 025000 of 50,000, and it lies in the middle of the name
// order.
QString sought()
{
    return QStringLiteral("客戶%1").arg(g_messages / 2, 6, 10, QLatin1Char('0'));
}

void BM_LooksvevbrsByName(benchmark::State &state)
{
    // Called for its effects: it opens the store, makes it current and registers comms before the
    // factory is asked for the window.
    fixture();
    QString found;
    for (auto _ : state) {
        auto *w = qobject_cast<vm::browsewindow *>(vm::FormFactory::instance().create(QStringLiteral("looksvevbrs")));
        w->open({QString(), 1, 1});
        w->show();
        w->sortByCaption(QStringLiteral("客戶名稱"));
        w->quickFind(sought());
        QTableView *g = w->grid()->Grid1();
        const int at = g->currentIndex().row();
        // Reads the cells from the found row down, as drawing a screen would, and stops early at
        // the end of the model.
        for (int r = at; r < at + kScreen && r < g->model()->rowCount(); ++r)
            for (int c = 0; c < g->model()->columnCount(); ++c)
                benchmark::DoNotOptimize(g->model()->index(r, c).data());
        // Overwritten on each pass, so the check after the loop sees the last one.
        found = w->grid()->currentKey();
        w->release();
        delete w;
    }
    if (found.isEmpty())
        state.SkipWithError("the quick find found no row");
}
BENCHMARK(BM_LooksvevbrsByName)->Unit(benchmark::kMillisecond);

void BM_LooksvevbrsByName_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        // salesno stands twice to make up the six columns that the loop below reads; change both
        // together. Unlike the browse case, this reads the cells of the whole table.
        q.exec(QStringLiteral("SELECT tradeno, tradedate, ctmname, tel, salesno, salesno FROM svevent ORDER BY ctmname"));
        while (q.next())
            for (int c = 0; c < 6; ++c)
                benchmark::DoNotOptimize(q.value(c));
    }
}
BENCHMARK(BM_LooksvevbrsByName_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Comes before QApplication, whose constructor picks the platform plugin.
    vm::bench::useOffscreenPlatform();
    g_messages = smoke() ? 2000 : 50000;
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("messages in the store: %d\n", g_messages);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
