// The ordering screen on a large menu: 200 kinds of 500 goods rows each and 50,000 goods
// records. Next to a deep goods page (the rows into the slots) beside its floor: the kind's look,
// one indexed query with the same order, LIMIT and OFFSET, and the goods record's list price of
// each row read (the price the slot shows); the goods touch without options beside its floor,
// its reads and the append of one line as plain SQLite. With VMERP_BENCH_SMOKE=1 the menu is
// small.

#include "floorreporter.h"
#include "harnesshost.h"
#include "platform/db/values.h"
#include "testsupport/tempsite.h"
#include "touch/goodstouch.h"
#include "touch/orderscreen.h"
#include "touch/touch.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace vm;
using namespace vm::touch;

namespace {

// Two pairs of benchmarks, each a screen action and the bare queries it is measured against, run
// over a single seeded database. The first benchmark to run builds that database and its host, and
// later ones reuse both, so what one leaves in the order or in opitem is there for the next. For
// that reason the touch benchmark and its floor clear away their lines before they return. The
// constants tie the seed to the queries: menu M1, kind 3 and row 1001 must exist under the same
// keys on both sides. main releases the shared state before the application object goes.
bool smoke()
{
    // An unset or non-numeric variable reads as 0, so it gives the large menu.
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int kinds() { return smoke() ? 4 : 200; }
constexpr int kRowsPerKind = 500;
constexpr int kGoods = 50000;
// Must not exceed kinds(), which is 4 in the small run.
constexpr int kDeepKind = 3;
// With 11 rows a page, the floor skips 11 * 40 = 440 rows and reads rows 441 to 451 of the kind's
// 500. A much deeper page or a shorter kind would leave it a partial or empty page.
constexpr int kDeepPage = 40;

struct Fixture
{
    std::unique_ptr<vm::test::TempSite> site = std::make_unique<vm::test::TempSite>();
    QTemporaryDir dir;
    QSqlDatabase db;
    // Declared last so that it is destroyed first, ahead of the connection and the directory
    // holding the database file.
    std::unique_ptr<touch::test::HarnessHost> host;

    Fixture()
    {
        registerTouch();
        QString error;
        db = openHostFile(dir.filePath("touch.db"), QStringLiteral("benchhost"), &error);
        if (!db.isOpen())
            qFatal("host file: %s", qPrintable(error));
        QSqlQuery q(db);
        // One transaction for the whole seed; otherwise SQLite would commit every insert
        // separately.
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO tsmmg (tsmno, kpkno, pkno, goodno, goodname2, line_no, listprice, cost) "
                                 "VALUES ('M1', ?, ?, ?, ?, ?, 100000, 20000)"));
        for (int k = 1; k <= kinds(); ++k)
            for (int i = 1; i <= kRowsPerKind; ++i) {
                const int row = (k - 1) * kRowsPerKind + i;
                q.addBindValue(k);
                q.addBindValue(row);
                q.addBindValue(QStringLiteral("G%1").arg(row % kGoods, 6, 10, QLatin1Char('0')));
                q.addBindValue(QStringLiteral("商品%1").arg(row));
                q.addBindValue(i);
                if (!q.exec())
                    qFatal("seed tsmmg");
            }
        // The price differs from the menu row's 100000, so the two sources can be told apart.
        q.prepare(QStringLiteral("INSERT INTO goods (goodno, listprice, cost, scost) VALUES (?, 150000, 30000, 30000)"));
        for (int g = 0; g < kGoods; ++g) {
            q.addBindValue(QStringLiteral("G%1").arg(g, 6, 10, QLatin1Char('0')));
            if (!q.exec())
                qFatal("seed goods");
        }
        // arg() replaces every %1, so kind 3 becomes ('M1', 3, 'K3', 3).
        for (int k = 1; k <= kinds(); ++k)
            q.exec(QStringLiteral("INSERT INTO tsmmk (tsmno, pkno, mkdname, line_no) VALUES ('M1', %1, 'K%1', %1)").arg(k));
        q.exec(QStringLiteral("INSERT INTO outp (tradeno, imaxno, bmaxno) VALUES ('T1', 0, 0)"));
        q.exec(QStringLiteral("COMMIT"));
        host = std::make_unique<touch::test::HarnessHost>(db, QSqlDatabase(), 6, 6, 12, nullptr, touch::test::touchSlot, touch::test::touchPager);
        host->props().ptsmenuno = QStringLiteral("M1");
        host->props().ptskno = kDeepKind;
        if (!fillFirstPage(*host, 3))
            qFatal("first page");
        // The start value has to be set before the requery that uses it to find order T1.
        db::BufferedView *head = host->cursor(QStringLiteral("outp_v"));
        head->setStartValue(QStringLiteral("T1"));
        head->requery();
        host->cursor(QStringLiteral("opitem_v"))->requery();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    // Built on demand. Benchmarks call this ahead of their timing loop, which keeps the seeding
    // out of the measured time.
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void GoodsNextDeepPage(benchmark::State &state)
{
    Fixture &f = fixture();
    auto *pager = qobject_cast<pointbtn *>(f.host->pager(QStringLiteral("goodctn")));
    for (auto _ : state) {
        // Put back before every step, so each iteration starts from the same page wherever next()
        // left it.
        f.host->props().ptsgpagen = kDeepPage;
        if (!pager->next())
            state.SkipWithError("next failed");
    }
}
BENCHMARK(GoodsNextDeepPage)->Unit(benchmark::kMillisecond);

void GoodsNextDeepPage_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    // Separate queries because the price lookup runs while the page query is still being stepped.
    QSqlQuery kind(f.db), q(f.db), price(f.db);
    kind.prepare(QStringLiteral("SELECT tskcolor, tskfont FROM tsmmk WHERE pkno = ? AND tsmno = ? LIMIT 1"));
    q.prepare(QStringLiteral("SELECT pkno, goodno, goodname2, tsgcolor, tsgbcolor, tsgfont, listprice FROM tsmmg "
                             "WHERE tsmno = ? AND kpkno = ? ORDER BY line_no, pkno LIMIT ? OFFSET ?"));
    price.prepare(QStringLiteral("SELECT listprice FROM goods WHERE goodno = ? LIMIT 1"));
    for (auto _ : state) {
        kind.addBindValue(kDeepKind);
        kind.addBindValue(QStringLiteral("M1"));
        kind.exec();
        int n = kind.next() ? kind.value(0).toInt() : 0;
        kind.finish();
        q.addBindValue(QStringLiteral("M1"));
        q.addBindValue(kDeepKind);
        q.addBindValue(11);
        q.addBindValue(11 * kDeepPage);
        q.exec();
        while (q.next()) {
            n += q.value(0).toInt() + int(q.value(2).toString().size());
            // The price shown: the goods record's list price, else the menu row's.
            price.addBindValue(q.value(1));
            price.exec();
            const qint64 p = price.next() ? price.value(0).toLongLong() : 0;
            price.finish();
            // For the first row, 1441, goods G001441 gives 150000, so the menu row's 100000 is not
            // used.
            n += int(p != 0 ? p : q.value(6).toLongLong());
        }
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(GoodsNextDeepPage_Floor)->Unit(benchmark::kMillisecond);

void clearOrder(Fixture &f)
{
    db::BufferedView *lines = f.host->cursor(QStringLiteral("opitem_v"));
    // Rereading from the store drops lines that exist only in the view's buffer; it empties the
    // order as long as nothing has saved them, since T1 is seeded without lines.
    lines->requery();
}

void GoodsTouchPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    // The first row of kind 3. The literals follow from the seed's numbering and must change with
    // kDeepKind or kRowsPerKind.
    const GoodsSlotKeys keys{QStringLiteral("G001001"), QStringLiteral("商品1001"), Decimal(), QStringLiteral("M1"), kDeepKind, 1001};
    int n = 0;
    for (auto _ : state) {
        // Keeps the order short, so the time of a touch doesn't drift with the iteration count. At
        // one line a touch it holds at most 20.
        if (++n % 20 == 0) {
            state.PauseTiming();
            clearOrder(f);
            state.ResumeTiming();
        }
        GoodsTouch touch(*f.host, keys);
        if (!touch.run())
            state.SkipWithError("touch failed");
    }
    clearOrder(f);
}
BENCHMARK(GoodsTouchPlain)->Unit(benchmark::kMillisecond);

void GoodsTouchPlain_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery flags(f.db), kind(f.db), goods(f.db), add(f.db);
    flags.prepare(QStringLiteral("SELECT pakmark, tstqty, sizeqty, pakqty, stopmark, kbmark, nosmark, notdis, cost FROM tsmmg "
                                 "WHERE tsmno = ? AND kpkno = ? AND pkno = ? LIMIT 1"));
    kind.prepare(QStringLiteral("SELECT tstqty FROM tsmmk WHERE tsmno = ? AND pkno = ? LIMIT 1"));
    goods.prepare(QStringLiteral("SELECT listprice, cost, scost FROM goods WHERE goodno = ? LIMIT 1"));
    // Order number TF keeps these rows apart from T1's in the same table. No BEGIN is issued, so
    // each insert carries its own commit in the measured time.
    add.prepare(QStringLiteral("INSERT INTO opitem (tradeno, goodno, goodname2, tradeqty, saleprice, saleprice2, cost, pkno, "
                               "bpkno, line_no) VALUES ('TF', ?, ?, 10000, ?, ?, ?, ?, ?, ?)"));
    int n = 0;
    for (auto _ : state) {
        ++n;
        flags.addBindValue(QStringLiteral("M1"));
        flags.addBindValue(kDeepKind);
        flags.addBindValue(1001);
        flags.exec();
        flags.next();
        kind.addBindValue(QStringLiteral("M1"));
        kind.addBindValue(kDeepKind);
        kind.exec();
        kind.next();
        goods.addBindValue(QStringLiteral("G001001"));
        goods.exec();
        goods.next();
        add.addBindValue(QStringLiteral("G001001"));
        add.addBindValue(QStringLiteral("商品1001"));
        add.addBindValue(goods.value(0));
        add.addBindValue(goods.value(0));
        // Column 8 is the menu row's cost, 20000, not the goods record's 30000; the index depends
        // on the order of the SELECT above.
        add.addBindValue(flags.value(8));
        add.addBindValue(n);
        add.addBindValue(n);
        add.addBindValue(n);
        add.exec();
    }
    // The counter starts again at 1 on the next run of this function, so the rows are removed
    // first, outside the timed loop.
    QSqlQuery(f.db).exec(QStringLiteral("DELETE FROM opitem WHERE tradeno = 'TF'"));
}
BENCHMARK(GoodsTouchPlain_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must precede QApplication, which picks its platform plugin when constructed.
    vm::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Left to static destruction, the host would outlive app. If no benchmark ran, the pointer is
    // null and this does nothing.
    g_fixture.reset();
    return 0;
}
