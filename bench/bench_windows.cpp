// Opening the windows over the tables that grow with the years, each to its first paint, on a
// store holding N rows in each of them (bookings, stays, deposits, settlements, customers,
// messages, to-dos, vouchers; --rows=N, else 100,000, 2,000 in the smoke run).
//   BM_Open_<form>         the window made, opened (its master view read), shown, and the event
//                          loop run until the window has been painted once; closed unmeasured
//   BM_Open_<form>_Floor   the plain read of the row the window shows: the master's statement
//                          limited to its first row, prepared, stepped and every column read
// The run ends with one line per case giving its time, its floor's and the ratio.

#include "booking/booking.h"
#include "common/settings.h"
#include "comms/comms.h"
#include "customers/customers.h"
#include "framework/formfactory.h"
#include "framework/keptdrawing.h"
#include "framework/shapes.h"
#include "ledger/ledger.h"
#include "payments/payments.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <memory>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int g_rows = 0;

// A window and the table its master reads, with the field the rows are numbered by and the
// order the window reads them in.
struct Window {
    const char *form;
    const char *table;
    const char *key;
    const char *order;   // the master's order field ("" : stored order)
};

const Window kWindows[] = {
    {"orsalc", "orsalc", "salcno", "salcno"},     // 訂房資料管理系統
    {"stay", "stay", "stayno", "stayno"},         // 住宿資料管理系統
    {"orprepay", "orprepay", "orpno", ""},        // 預收訂金管理系統
    {"orcashin", "orcashin", "cashino", "cashino"},   // 付款沖帳管理系統
    {"ctm", "ctm", "ctmno", "ctmno"},             // 客戶資料
    {"svevent", "svevent", "tradeno", "tradeno"}, // 留言記錄管理系統
    {"wkmsg", "wkmsg", "tradeno", "tradeno"},     // 待辦事項建立系統
    {"cash", "cash", "tradeno", "tradeno"},       // 收支帳款管理系統
};

struct Fixture {
    vm::test::StoreSite site;

    Fixture()
    {
        if (!site.isValid())
            qFatal("store not open");
        vm::registerBooking();
        vm::registerPayments();
        vm::registerCustomers();
        vm::registerComms();
        vm::registerLedger();
        vm::setSetting(QStringLiteral("log_changes"), QStringLiteral("0"));
        QSqlDatabase db = site.db();
        vm::db::WriteTransaction tx(db);
        for (const Window &w : kWindows) {
            QSqlQuery q(db);
            if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(QLatin1String(w.table), QLatin1String(w.key))))
                qFatal("seed %s: %s", w.table, qPrintable(q.lastError().text()));
            for (int i = 0; i < g_rows; ++i) {
                q.addBindValue(QStringLiteral("A%1").arg(i, 8, 10, QLatin1Char('0')));
                if (!q.exec())
                    qFatal("seed %s: %s", w.table, qPrintable(q.lastError().text()));
            }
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

void openWindow(benchmark::State &state, const Window &w)
{
    fixture();
    int rows = 0;
    for (auto _ : state) {
        vm::stdforms *f = vm::FormFactory::instance().create(QLatin1String(w.form));
        if (!f) {
            state.SkipWithError("no such window");
            break;
        }
        f->open({}, QLatin1String(w.form));
        const bool painted = vm::bench::showUntilPainted(f);
        state.PauseTiming();
        if (!painted)
            state.SkipWithError("the window was not painted");
        if (auto *m = qobject_cast<vm::masterform *>(f); m && m->master())
            rows = m->master()->rowCount();
        f->release();
        delete f;
        state.ResumeTiming();
    }
    if (rows != g_rows)
        state.SkipWithError("the window does not count every row");
}

void openFloor(benchmark::State &state, const Window &w)
{
    Fixture &fx = fixture();
    QSqlDatabase db = fx.site.db();
    const QString order = *w.order ? QStringLiteral("\"%1\", \"_id\"").arg(QLatin1String(w.order)) : QStringLiteral("\"_id\"");
    const QString sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY %2 LIMIT 1").arg(QLatin1String(w.table), order);
    for (auto _ : state) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql) || !q.next()) {
            state.SkipWithError("no first row");
            break;
        }
        const int columns = q.record().count();
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
    }
}

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    g_rows = vm::bench::sizeArgument(argc, argv, "--rows=", smoke() ? 2000 : 100000);
    QApplication app(argc, argv);
    vm::useKeptDrawingStyle();   // as the program's start does
    for (const Window &w : kWindows) {
        const std::string name = std::string("BM_Open_") + w.form;
        benchmark::RegisterBenchmark(name.c_str(), [&w](benchmark::State &s) { openWindow(s, w); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((name + "_Floor").c_str(), [&w](benchmark::State &s) { openFloor(s, w); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    std::printf("rows in each table: %d\n", g_rows);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
