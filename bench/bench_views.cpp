// Views on a large store: the customer picker's first screen from a start value in the middle
// of 100,000 customers, and the save of a booking with 10 room and 10 goods lines (commit
// included). With VMERP_BENCH_SMOKE=1 (the CI run) the store is small and each case runs a few
// times only.

#include "common/settings.h"
#include "framework/docsave.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int customerCount()
{
    return smoke() ? 2000 : 100000;
}

struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QSqlDatabase db;

    Fixture()
    {
        vm::schema::registerAll();
        site = std::make_unique<vm::test::TempSite>();
        vm::setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        store = std::make_unique<vm::db::Store>(vm::db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        db = store->connection();
        vm::db::WriteTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname, tel1, addressc) VALUES (?, ?, ?, ?)"));
        for (int i = 0; i < customerCount(); ++i) {
            q.addBindValue(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("客戶%1").arg(i));
            q.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("台北市中正區某路%1號").arg(i));
            if (!q.exec())
                qFatal("seed failed");
        }
        if (!tx.commit())
            qFatal("seed commit failed");
    }
};

// Made on first use; torn down in main while the application object still exists.
std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_CustomerSeekFirstScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString start = QStringLiteral("C%1").arg(customerCount() / 2, 6, 10, QLatin1Char('0'));
    int rows = 0;
    for (auto _ : state) {
        // Open the picker's seek list, requery it from the start value, read one screen.
        auto v = vm::db::BufferedView::open(QStringLiteral("ctm_sv"), f.db);
        v->setFetchLimit(50);
        v->setStartValue(start);
        v->requery();
        rows = v->rowCount();
        for (int r = 0; r < rows; ++r)
            benchmark::DoNotOptimize(v->value(r, QStringLiteral("ctmname")));
    }
    if (rows != 50)
        state.SkipWithError("the first screen did not hold 50 rows");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CustomerSeekFirstScreen)->Unit(benchmark::kMillisecond);

void BM_SaveBooking(benchmark::State &state)
{
    Fixture &f = fixture();
    vm::db::DataSession session(f.db);
    auto *header = session.openView(QStringLiteral("orsalc_v"));
    auto *rooms = session.openView(QStringLiteral("orsitem_v"));
    auto *goods = session.openView(QStringLiteral("orsitemg_v"));
    vm::DocSave bar(header, QStringLiteral("salcno"));
    bar.setLineViews({rooms, goods});
    static int n = 0;   // the benchmark runs this function more than once
    bool allSaved = true;
    for (auto _ : state) {
        state.PauseTiming();
        // The form's work before the save: a new booking with its lines, keys written in.
        bar.startAdd();
        const QString no = QStringLiteral("B%1").arg(++n, 9, 10, QLatin1Char('0'));
        header->setValue(QStringLiteral("salcno"), no);
        header->setValue(QStringLiteral("ctmno"), QStringLiteral("C000001"));
        header->setValue(QStringLiteral("ctmname"), QStringLiteral("客戶1"));
        for (int i = 1; i <= 10; ++i) {
            rooms->append();
            rooms->setValue(QStringLiteral("salcno"), no);
            rooms->setValue(QStringLiteral("pkno"), i);
            rooms->setValue(QStringLiteral("line_no"), i);
            rooms->setValue(QStringLiteral("hsno"), QStringLiteral("R%1").arg(i));
            rooms->setValue(QStringLiteral("hprice"), QStringLiteral("2800"));
            goods->append();
            goods->setValue(QStringLiteral("salcno"), no);
            goods->setValue(QStringLiteral("pkno"), i);
            goods->setValue(QStringLiteral("line_no"), i);
            goods->setValue(QStringLiteral("goodno"), QStringLiteral("G%1").arg(i));
            goods->setValue(QStringLiteral("tradeqty"), 2);
        }
        state.ResumeTiming();
        const vm::DocSave::SaveResult r = bar.save();
        if (!r.ok && allSaved)
            std::fprintf(stderr, "save %s: %s %s %s\n", qPrintable(r.code), qPrintable(header->lastError()),
                         qPrintable(rooms->lastError()), qPrintable(goods->lastError()));
        allSaved = r.ok && allSaved;
    }
    if (!allSaved)
        state.SkipWithError("a save failed");
}
BENCHMARK(BM_SaveBooking)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("customers in the store: %d\n", customerCount());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
