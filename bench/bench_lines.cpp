// Line views on a long history: opening the room and goods lines of one booking among 100,000
// bookings with two room and two goods lines each, beside the floor (the plain SQLite query for
// the same rows on the same store). The ratio is reported as the counter "x_floor" of the view
// case. With VMERP_BENCH_SMOKE=1 (the CI run) the store is small.

#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/storesite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <memory>

namespace {

// Times the requery of two buffered line views for one booking and sets it beside prepared queries
// for the same rows. main sets this count before the benchmarks run, because the first fixture()
// call seeds the store from it; left at 0 it would seed nothing. The case keeps its own timer for
// the views and, after its loop, has the floor measured on the same connection and booking.
int g_bookings = 0;   // --bookings=N, else 100,000 (2,000 in the smoke run)

int bookingCount()
{
    return g_bookings;
}

QString bookingNo(int i)
{
    return QStringLiteral("B%1").arg(i, 8, 10, QLatin1Char('0'));
}

struct Fixture {
    vm::test::StoreSite site;

    Fixture()
    {
        if (!site.isValid())
            qFatal("store not open");
        QSqlDatabase db = site.db();
        vm::db::WriteTransaction tx(db);
        QSqlQuery head(db), room(db), goods(db);
        head.prepare(QStringLiteral("INSERT INTO orsalc (salcno, ctmno) VALUES (?, ?)"));
        room.prepare(QStringLiteral("INSERT INTO orsitem (salcno, line_no, hsno) VALUES (?, ?, ?)"));
        goods.prepare(QStringLiteral("INSERT INTO orsitemg (salcno, line_no, goodno) VALUES (?, ?, ?)"));
        for (int i = 0; i < bookingCount(); ++i) {
            const QString no = bookingNo(i);
            head.addBindValue(no);
            head.addBindValue(QStringLiteral("C%1").arg(i % 5000));
            if (!head.exec())
                qFatal("seed failed");
            for (int line = 1; line <= 2; ++line) {
                room.addBindValue(no);
                room.addBindValue(line * 10);
                room.addBindValue(QStringLiteral("R%1").arg(line));
                goods.addBindValue(no);
                goods.addBindValue(line * 10);
                goods.addBindValue(QStringLiteral("G%1").arg(line));
                if (!room.exec() || !goods.exec())
                    qFatal("seed failed");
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

// The floor: the same rows of both line tables read with plain queries.
double floorMicroseconds(QSqlDatabase db, const QString &no, int rounds)
{
    QSqlQuery rooms(db), goods(db);
    // Prepared before the timer starts, so a round costs only binding, running and reading.
    rooms.prepare(QStringLiteral("SELECT * FROM orsitem WHERE salcno = ? ORDER BY line_no, _id"));
    goods.prepare(QStringLiteral("SELECT * FROM orsitemg WHERE salcno = ? ORDER BY line_no, _id"));
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i) {
        for (QSqlQuery *q : {&rooms, &goods}) {
            q->addBindValue(no);
            q->exec();
            // SQLite finds rows as they are stepped through, so the empty loop is needed to time
            // the reading.
            while (q->next()) {
            }
        }
    }
    // Mean microseconds per round, a round being both tables: 400,000 ns over 10 rounds gives 40.
    // rounds must be above zero.
    return double(t.nsecsElapsed()) / 1000.0 / rounds;
}

void BM_OpenBookingLines(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlDatabase db = f.site.db();
    // Taken from the middle of the keys: B00050000 of 100,000, which exists because the numbers
    // run from 0 to 99,999.
    const QString no = bookingNo(bookingCount() / 2);
    auto rooms = vm::db::BufferedView::open(QStringLiteral("orsitem_v"), db);
    auto goods = vm::db::BufferedView::open(QStringLiteral("orsitemg_v"), db);
    rooms->setParam(QStringLiteral("salcno"), no);
    goods->setParam(QStringLiteral("salcno"), no);
    QElapsedTimer t;
    qint64 ns = 0, runs = 0;
    for (auto _ : state) {
        // This timer leaves out the row check below, which the benchmark's own time includes.
        t.start();
        rooms->requery();
        goods->requery();
        ns += t.nsecsElapsed();
        ++runs;
        if (rooms->rowCount() != 2 || goods->rowCount() != 2)
            state.SkipWithError("wrong lines");
    }
    const double view = double(ns) / 1000.0 / qMax<qint64>(1, runs);
    // At least 10 rounds, so the floor does not hang on a single reading when the case ran once.
    const double floor = floorMicroseconds(db, no, int(qMax<qint64>(runs, 10)));
    state.counters["view_us"] = view;
    state.counters["floor_us"] = floor;
    // A view of 60 over a floor of 20 gives 3; 0 means the floor had no measurable time.
    state.counters["x_floor"] = floor > 0 ? view / floor : 0;
}
BENCHMARK(BM_OpenBookingLines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    g_bookings = vm::bench::sizeArgument(argc, argv, "--bookings=",
                                         qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1 ? 2000 : 100000);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("bookings in the store: %d\n", bookingCount());
    benchmark::RunSpecifiedBenchmarks();
    g_fixture.reset();
    benchmark::Shutdown();
    return 0;
}
