// The goods tile's touch on a large store: 50,000 goods (with barcodes), 20,000 customers,
// 1,000,000 past sale lines and an open order of 100 lines. One pick by barcode under the price
// rule "5" (the customer's latest price) with the tax over taxable lines, and under rule "4" (the
// customer's price list), each beside its floor: the same reads as plain indexed SQLite queries
// on the same file. The query plans of the reads are printed first. With VMERP_BENCH_SMOKE=1 the
// store is small.

#include "common/settings.h"
#include "floorreporter.h"
#include "harnesshost.h"
#include "testsupport/tempsite.h"
#include "touch/goodstile.h"
#include "touch/touch.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

using namespace vm;
using namespace vm::touch;

namespace {

bool smoke()
{
    // An unset or non-numeric variable reads as 0, so only the exact value 1 selects the small
    // store.
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

// The seeding loops take their keys modulo these counts, so the rows they link stay within the
// seeded goods and customers at both sizes. The large store gets 50 past lines per customer and 20
// per goods, the small one 25 and 10.
int goodsCount() { return smoke() ? 500 : 50000; }
int customerCount() { return smoke() ? 200 : 20000; }
int pastLines() { return smoke() ? 5000 : 1000000; }
constexpr int kOrderLines = 100;

QString goodno(int i) { return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')); }
// Zero padding to ten digits gives a fixed thirteen characters: 345 becomes 4710000000345, while
// its goods number is G000345. The differing prefixes keep a barcode from ever matching a goods
// number.
QString barcode(int i) { return QStringLiteral("471%1").arg(i, 10, 10, QLatin1Char('0')); }
QString customer(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }

// 12345 % 500 is 345, below the 500 goods of the small store and outside the goods the open order
// is filled with.
const int kPicked = 12345 % 500;   // present in the small store too

// Holds the seeded store and the running host that the benchmarks share. Members are destroyed in
// reverse order, so the host goes before the database handle it works on, and the temporary
// directory with the file goes after both.
struct Fixture
{
    // Declared first with an initializer, so it exists before the constructor body runs and
    // outlives the other members.
    std::unique_ptr<vm::test::TempSite> site = std::make_unique<vm::test::TempSite>();
    QTemporaryDir dir;
    QSqlDatabase db;
    std::unique_ptr<touch::test::HarnessHost> host;

    Fixture()
    {
        registerTouch();
        QString error;
        db = openHostFile(dir.filePath("tile.db"), QStringLiteral("benchtile"), &error);
        if (!db.isOpen())
            qFatal("host file: %s", qPrintable(error));
        QSqlQuery q(db);
        // One transaction spans all the seeding, because a commit for each of more than a million
        // inserts would dominate the start-up time.
        q.exec(QStringLiteral("BEGIN"));
        q.prepare(QStringLiteral("INSERT INTO goods (goodno, goodname, gbarcode, listprice, cost, scost, notaxmk, zmark, staxmk, stax) "
                                 "VALUES (?, ?, ?, 1500000, 300000, 300000, ?, ?, ?, 10000)"));
        for (int g = 0; g < goodsCount(); ++g) {
            q.addBindValue(goodno(g));
            q.addBindValue(QStringLiteral("商品%1").arg(g));
            q.addBindValue(barcode(g));
            // The three marks fall on every 7th, 11th and 13th goods, so they mix: goods 77 has
            // the first two. The picked 345 leaves remainders 2, 4 and 7 and carries none of them.
            q.addBindValue(g % 7 == 0 ? 1 : 0);
            q.addBindValue(g % 11 == 0 ? 1 : 0);
            q.addBindValue(g % 13 == 0 ? 1 : 0);
            if (!q.exec())
                qFatal("seed goods");
        }
        q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, outside, discrate) VALUES (?, ?, 0)"));
        for (int c = 0; c < customerCount(); ++c) {
            q.addBindValue(customer(c));
            q.addBindValue(c % 10);
            if (!q.exec())
                qFatal("seed ctm");
        }
        q.prepare(QStringLiteral("INSERT INTO opitem (tradeno, tradedate, ctmno, goodno, tradeqty, saleprice) "
                                 "VALUES (?, ?, ?, ?, 10000, ?)"));
        for (int i = 0; i < pastLines(); ++i) {
            q.addBindValue(QStringLiteral("P%1").arg(i / 10));
            q.addBindValue(QDate(2024, 1, 1).addDays(i % 700).toString(Qt::ISODate));
            q.addBindValue(customer(i % customerCount()));
            // 7 shares no factor with either goods count, so the stepping reaches every goods
            // number before it repeats.
            q.addBindValue(goodno((i * 7) % goodsCount()));
            q.addBindValue(1000000 + (i % 500) * 100);
            if (!q.exec())
                qFatal("seed opitem");
        }
        q.prepare(QStringLiteral("INSERT INTO cgitem (goodno, ctmno, saleprice, edate) VALUES (?, ?, 1200000, '2099-12-31')"));
        for (int i = 0; i < customerCount(); ++i) {
            // One price row per customer, on every third goods number, wrapping at the end of the
            // goods.
            q.addBindValue(goodno((i * 3) % goodsCount()));
            q.addBindValue(customer(i));
            if (!q.exec())
                qFatal("seed cgitem");
        }
        q.prepare(QStringLiteral("INSERT INTO endsales (goodno, gmark, besdate, eesdate) VALUES (?, 0, '2020-01-01', '2020-01-31')"));
        for (int i = 0; i < goodsCount() / 50; ++i) {
            // One goods in fifty gets a row: 1, 51, 101 and so on. The picked 345 is not among
            // them, so its read of this table finds nothing.
            q.addBindValue(goodno(i * 50 + 1));
            if (!q.exec())
                qFatal("seed endsales");
        }
        q.exec(QStringLiteral("INSERT INTO outp (tradeno, imaxno, bmaxno) VALUES ('T1', 0, 0)"));
        q.exec(QStringLiteral("COMMIT"));
        // Run after the load so that the planner's statistics describe the full tables; both the
        // printed plans and the timed reads depend on them.
        q.exec(QStringLiteral("ANALYZE"));
        host = std::make_unique<touch::test::HarnessHost>(db, QSqlDatabase(), 6, 6, 12);
        db::BufferedView *head = host->cursor(QStringLiteral("outp_v"));
        // The start value has to be in place before the requery, which then loads the order T1
        // inserted above.
        head->setStartValue(QStringLiteral("T1"));
        head->requery();
        host->cursor(QStringLiteral("opitem_v"))->requery();
        // The open order: 100 lines of other goods.
        setSetting(QStringLiteral("thobj_price_rule"), QStringLiteral("0"));
        // Steps of 3 from 1000 give goods 1000 to 1297 in the large store; in the small one 1000 %
        // 500 is 0, giving 0 to 297. Neither range holds 345, so the timed pick is always of a
        // goods not yet in the order.
        for (int i = 0; i < kOrderLines; ++i)
            TileClick(*host, goodno(1000 % goodsCount() + i * 3)).run();
        // The customer and the tax setting come after the filling clicks, so those run without
        // them and only the timed picks meet them.
        host->setBoxText(QStringLiteral("fgetkey2"), customer(kPicked));
        host->setBoxText(QStringLiteral("getkey11"), QStringLiteral("三聯"));
        setSetting(QStringLiteral("thobj_tax_on_taxable_lines"), QStringLiteral("!"));
        setSetting(QStringLiteral("pos_customer_display"), QStringLiteral("0"));
        setSetting(QStringLiteral("thobj_second_screen"), QStringLiteral("0"));
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    // Built on first use and then kept, since the benchmark library may call a benchmark function
    // several times while it settles the iteration count, and seeding again each time would be
    // very slow.
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The statements of one pick, as the floor runs them (and as their plans are printed).
const char *const kResolveByNumber = "SELECT goodno FROM goods WHERE goodno = ? LIMIT 1";
const char *const kResolveByBarcode = "SELECT goodno FROM goods WHERE gbarcode = ? LIMIT 1";
const char *const kFlag = "SELECT pgmark FROM goods WHERE goodno = ? LIMIT 1";
const char *const kStop = "SELECT gmark, besdate, eesdate FROM endsales WHERE goodno = ? ORDER BY rowid LIMIT 1";
const char *const kCustomer = "SELECT outside, discrate FROM ctm WHERE ctmno = ? LIMIT 1";
const char *const kGoods = "SELECT * FROM goods WHERE goodno = ? LIMIT 1";
const char *const kLatest = "SELECT saleprice FROM opitem WHERE goodno = ? AND ctmno = ? ORDER BY tradedate DESC LIMIT 1";
const char *const kPriceList = "SELECT saleprice, edate FROM cgitem WHERE goodno = ? AND ctmno = ? ORDER BY rowid LIMIT 1";
// The tax marks of the order's goods in one statement (101 keys in the benchmark's order).
const char *const kTaxFields = "SELECT goodno, notaxmk, staxmk, stax, shmark, zmark FROM goods WHERE goodno IN (?)";
const char *const kName = "SELECT goodname FROM goods WHERE goodno = ? LIMIT 1";

void printPlans(const QSqlDatabase &db)
{
    for (const char *s : {kResolveByNumber, kResolveByBarcode, kFlag, kStop, kCustomer, kGoods, kLatest, kPriceList, kTaxFields, kName}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromLatin1(s));
        // Every placeholder gets a dummy value, so the count follows the statement: two for the
        // price reads, one for the others.
        const int marks = int(QString::fromLatin1(s).count(QLatin1Char('?')));
        for (int i = 0; i < marks; ++i)
            q.addBindValue(QStringLiteral("x"));
        q.exec();
        // Column 3 of SQLite's query plan output is the readable detail text.
        std::printf("%s\n", s);
        while (q.next())
            std::printf("    %s\n", qPrintable(q.value(3).toString()));
    }
}

// The order back to its 100 lines.
void dropPick(Fixture &f)
{
    // Rows go from the end, so the first 100 keep their positions and each iteration starts from
    // an order of the same size.
    db::BufferedView *lines = f.host->cursor(QStringLiteral("opitem_v"));
    while (lines->rowCount() > kOrderLines)
        lines->deleteRowAt(lines->rowCount() - 1);
}

void pickByBarcode(benchmark::State &state, const char *rule)
{
    Fixture &f = fixture();
    // Set outside the timed loop, and by each touch benchmark for itself, because the value stays
    // in force for the next one.
    setSetting(QStringLiteral("thobj_price_rule"), QString::fromLatin1(rule));
    const QString code = barcode(kPicked);
    for (auto _ : state) {
        TileClick c(*f.host, code);
        if (c.run() != TileClick::End::Added)
            state.SkipWithError("pick failed");
        // Undoing the pick is kept off the clock; otherwise the deletion would count towards the
        // touch but not towards its floor.
        state.PauseTiming();
        dropPick(f);
        state.ResumeTiming();
    }
}

// The two floors differ only in the price statement: the latest sale for rule 5, the price list
// for rule 4.
void pickFloor(benchmark::State &state, bool latest)
{
    Fixture &f = fixture();
    // These statements are prepared once outside the loop, so an iteration pays only for binding,
    // running and fetching.
    auto prepared = [&](const char *s) {
        QSqlQuery q(f.db);
        q.prepare(QString::fromLatin1(s));
        return q;
    };
    QSqlQuery byNumber = prepared(kResolveByNumber), byBarcode = prepared(kResolveByBarcode), flag = prepared(kFlag),
              stop = prepared(kStop), ctm = prepared(kCustomer), goods = prepared(kGoods),
              price = prepared(latest ? kLatest : kPriceList), name = prepared(kName);
    db::BufferedView *lines = f.host->cursor(QStringLiteral("opitem_v"));
    QStringList orderGoods;
    for (int r = 0; r < lines->rowCount(); ++r)
        orderGoods << lines->value(r, QStringLiteral("goodno")).toString().trimmed();
    // The picked goods joins the 100 order lines, making the 101 keys that the tax statement's
    // list is expanded to.
    orderGoods << goodno(kPicked);
    // The statement is made for every pick, as the touch makes it.
    const QString taxStatement = QString::fromLatin1(kTaxFields)
                                     .replace(QStringLiteral("(?)"),
                                              QStringLiteral("(%1)").arg(QStringList(orderGoods.size(), QStringLiteral("?"))
                                                                             .join(QLatin1Char(','))));
    QSqlQuery tax(f.db);
    // Binds the values in order and returns the first column of the first row, or an invalid
    // QVariant when there is none. The finish releases the statement's cursor, so it is ready for
    // the next iteration and holds no read open.
    auto one = [](QSqlQuery &q, const QVariantList &values) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    };
    for (auto _ : state) {
        // The barcode is first tried as a goods number, which misses, and then as a barcode, which
        // yields G000345 for the reads that follow.
        one(byNumber, {barcode(kPicked)});
        const QString g = one(byBarcode, {barcode(kPicked)}).toString();
        one(flag, {g});
        one(stop, {g});
        one(ctm, {customer(kPicked)});
        one(goods, {g});
        one(price, {g, customer(kPicked)});
        double sum = 0;
        // Prepared inside the timed loop, so the cost of parsing a statement with 101 placeholders
        // is part of the floor.
        tax.prepare(taxStatement);
        for (const QString &o : std::as_const(orderGoods))
            tax.addBindValue(o);
        tax.exec();
        while (tax.next())
            sum += tax.value(3).toDouble();
        one(name, {g});
        // Keeps the otherwise unused sum from being optimized away.
        benchmark::DoNotOptimize(sum);
    }
}

void TilePickRule5(benchmark::State &state) { pickByBarcode(state, "5"); }
void TilePickRule5_Floor(benchmark::State &state) { pickFloor(state, true); }
void TilePickRule4(benchmark::State &state) { pickByBarcode(state, "4"); }
void TilePickRule4_Floor(benchmark::State &state) { pickFloor(state, false); }
BENCHMARK(TilePickRule5)->Unit(benchmark::kMillisecond);
BENCHMARK(TilePickRule5_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(TilePickRule4)->Unit(benchmark::kMillisecond);
BENCHMARK(TilePickRule4_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed.
    vm::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Asking for the fixture here also seeds the store, so that work is finished before any
    // benchmark is timed.
    printPlans(fixture().db);
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // Released while the QApplication still exists; left to static destruction, the host and
    // database would outlive it.
    g_fixture.reset();
    return 0;
}
