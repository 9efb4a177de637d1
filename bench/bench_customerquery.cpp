// The customer condition builder and the customer query window on a large customer file
// (100,000 customers whose captions stand in varying columns), beside their floor in the same run:
//
//   builder   three rows (a numeric ">", a "like", a text "="; chained by "and" and "or") built
//             and run to the customer codes (target under 300 ms), against one hand-written SQLite
//             query with CAST and the twenty columns spelled out (within 1.5 times)
//   ctmsfmt   the query window from "確定" to the hit list's first screen (target under 500 ms)
//
// With VMERP_BENCH_SMOKE=1 (the CTest run) the file is small and the targets are only reported.

#include "customers/customers.h"
#include "customers/udfcondition.h"

#include "common/settings.h"
#include "floorreporter.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Zero until main sets it. The fixture seeds this many rows once, on its first use, so a later
// change has no effect on the store.
int g_customers = 0;
constexpr int kScreen = 30;

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

// Members are destroyed in reverse order: the connection handle goes first, then the store, then
// the temporary site holding its file. Keep this order.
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
        vm::registerCustomers();
        // With the change log off, its writes are not counted in the query window's time.
        vm::setSetting(QStringLiteral("log_changes"), QStringLiteral("0"));
        const QStringList structures{QStringLiteral("鋼骨"), QStringLiteral("鋼筋混凝土"), QStringLiteral("木造"),
                                     QStringLiteral("磚造")};
        const QStringList cities{QStringLiteral("台北"), QStringLiteral("台中"), QStringLiteral("高雄")};
        // One transaction around the whole seed spares SQLite a commit per row.
        vm::db::WriteTransaction tx(db);
        for (int i = 0; i < g_customers; ++i) {
            // The captions move between columns from customer to customer.
            const int area = 2 + i % 3, kind = 8 + i % 5, city = 15 + i % 4;
            // Column names cannot be bound, so the statement is prepared afresh for each customer.
            // The three column ranges, 2 to 4, 8 to 12 and 15 to 18, never overlap, so no INSERT
            // names a column twice.
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname, udfcap%1, udffld%1, udfcap%2, udffld%2, udfcap%3, udffld%3) "
                                     "VALUES (?, ?, '坪數', ?, '結構體', ?, '城市', ?)")
                          .arg(area)
                          .arg(kind)
                          .arg(city));
            q.addBindValue(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("客戶%1").arg(i));
            // 37 and 100 share no factor, so each run of 100 customers takes every value from 0 to
            // 99 once. Customer 8 gets 96, 鋼骨 and 高雄 and meets the first two rows; customer 1 gets
            // 37, 鋼筋混凝土 and 台中 and meets the third alone; customer 2 gets 74, 木造 and 高雄 and meets
            // neither alternative.
            q.addBindValue(QString::number((i * 37) % 100));
            q.addBindValue(structures.at(i % 4));
            q.addBindValue(cities.at(i % 3));
            if (!q.exec())
                qFatal("seed failed");
        }
        if (!tx.commit())
            qFatal("seed commit failed");
    }
};

std::unique_ptr<Fixture> g_fixture;
// Built on first use and kept for the later cases. The benchmarks call it ahead of their loops,
// which keeps the seeding out of the measured time.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// Shared by the builder and window cases. The floor spells out the same captions and values by
// hand, so change them together or the ratio compares different queries.
const QList<vm::customers::UdfRow> &rows()
{
    static const QList<vm::customers::UdfRow> r{
        {QStringLiteral("坪數"), QStringLiteral(">"), QStringLiteral("50"), QStringLiteral("and")},
        {QStringLiteral("結構體"), QStringLiteral("like"), QStringLiteral("鋼"), QStringLiteral("or")},
        {QStringLiteral("城市"), QStringLiteral("="), QStringLiteral("台中"), QString()},
    };
    return r;
}

void BM_Builder(benchmark::State &state)
{
    Fixture &f = fixture();
    int n = 0;
    for (auto _ : state) {
        // Building the condition is part of the measured work, as are preparing and binding the
        // statement.
        const vm::customers::UdfCondition c = vm::customers::buildUdfCondition(rows());
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ctmno FROM ctm WHERE ") + c.sql);
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            q.bindValue(it.key(), it.value());
        q.exec();
        // Reset on each pass, so the counter gives the hits of one run and can be compared with
        // the floor's.
        n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            ++n;
        }
    }
    state.counters["hits"] = n;
}
BENCHMARK(BM_Builder)->Unit(benchmark::kMillisecond);

void BM_Builder_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    QStringList area, kind, city;
    // A caption may stand in any of the twenty columns, and its value counts only from the column
    // of the same number. The CAST makes the comparison numeric; as text, "9" would sort above
    // "50".
    for (int n = 1; n <= 20; ++n) {
        area << QStringLiteral("(udfcap%1 = ? AND CAST(udffld%1 AS REAL) > ?)").arg(n);
        kind << QStringLiteral("(udfcap%1 = ? AND udffld%1 GLOB ?)").arg(n);
        city << QStringLiteral("(udfcap%1 = ? AND udffld%1 = ?)").arg(n);
    }
    const QString sql = QStringLiteral("SELECT ctmno FROM ctm WHERE ((%1) AND (%2)) OR (%3)")
                            .arg(area.join(QStringLiteral(" OR ")), kind.join(QStringLiteral(" OR ")),
                                 city.join(QStringLiteral(" OR ")));
    int n = 0;
    for (auto _ : state) {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        q.prepare(sql);
        // Positional values must follow the placeholders in the SQL text: 40 for the area, 40 for
        // the structure, then 40 for the city, 120 in all.
        for (int i = 0; i < 20; ++i) {
            q.addBindValue(QStringLiteral("坪數"));
            q.addBindValue(50.0);
        }
        for (int i = 0; i < 20; ++i) {
            q.addBindValue(QStringLiteral("結構體"));
            q.addBindValue(QStringLiteral("*鋼*"));
        }
        for (int i = 0; i < 20; ++i) {
            q.addBindValue(QStringLiteral("城市"));
            q.addBindValue(QStringLiteral("台中"));
        }
        q.exec();
        n = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0));
            ++n;
        }
    }
    state.counters["hits"] = n;
}
BENCHMARK(BM_Builder_Floor)->Unit(benchmark::kMillisecond);

// From 確定 to the first screen of the hit list read from its grid (timed by hand: the window's
// opening and closing are outside).
void BM_Ctmsfmt(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        auto *w = vm::FormFactory::instance().create(QStringLiteral("ctmsfmt"));
        w->open({QString()});
        // The control names count from 1, so row 0 fills udfcap1, udfop1 and udfval1.
        for (int k = 0; k < rows().size(); ++k) {
            const vm::customers::UdfRow &r = rows().at(k);
            w->findChild<QLineEdit *>(QStringLiteral("udfcap%1").arg(k + 1))->setText(r.caption);
            w->findChild<QComboBox *>(QStringLiteral("udfop%1").arg(k + 1))->setCurrentText(r.op);
            w->findChild<QLineEdit *>(QStringLiteral("udfval%1").arg(k + 1))->setText(r.value);
            if (k < 4)
                w->findChild<QComboBox *>(QStringLiteral("udflogic%1").arg(k + 1))->setCurrentText(r.logic);
        }
        auto *ok = w->findChild<QAbstractButton *>(QStringLiteral("Command1"));
        QElapsedTimer t;
        // Stays negative if no hit list appears, which the check after the click reports as an
        // error.
        qint64 ns = -1;
        // The function holds a shared pointer to itself so that it can queue itself again.
        // Clearing it after the click breaks that cycle and turns a call still queued into a
        // no-op, which matters because it refers to this pass's local variables.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [&t, &ns, poll] {
            auto *hits = qobject_cast<vm::browsewindow *>(QApplication::activeModalWidget());
            if (!hits) {
                QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
                return;
            }
            QAbstractItemModel *m = hits->grid()->Grid1()->model();
            for (int r = 0; r < kScreen && r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    benchmark::DoNotOptimize(m->index(r, c).data());
            // Taken before Command2 is clicked, so closing the list is not counted.
            ns = t.nsecsElapsed();
            hits->grid()->Command2()->click();
        };
        // Queued before the click, because a modal hit list keeps click() from returning until it
        // is closed.
        QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
        t.start();
        ok->click();
        *poll = nullptr;
        delete w;
        if (ns < 0) {
            state.SkipWithError("no hit list");
            break;
        }
        // The library expects seconds: 250,000,000 ns becomes 0.25.
        state.SetIterationTime(double(ns) / 1e9);
    }
}
BENCHMARK(BM_Ctmsfmt)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    vm::bench::useOffscreenPlatform();
    g_customers = smoke() ? 2000 : 100000;
    // The last such option wins; text that is not a number reads as 0 and is raised to 10.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--customers=", 12) == 0)
            g_customers = std::max(10, std::atoi(argv[i] + 12));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("customers in the store: %d\n", g_customers);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Released here, while the application object still exists, rather than during static
    // destruction after main.
    g_fixture.reset();
    return 0;
}
