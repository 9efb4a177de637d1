// The store-server goods tile's touch against the test PostgreSQL server: 20,000 goods (with
// barcodes, tax marks and, for every tenth, quantity tiers), 5,000 customers with their price
// lists and an open order of 200 lines. One pick by barcode under the customer price list with
// tiers and the tax over taxable lines, beside its floor: the pick's reads as plain statements on
// the same connection, each prepared once and run for each pick (the goods by number and by
// barcode, the stop-sale row, the customer, the goods row, the customer price, the tiers, the tax
// marks of the order's goods numbers (201) and the name). For scale, the marks statement kept
// prepared alone, and the same marks read one statement per line (as a read per line would).
// With VMERP_BENCH_SMOKE=1 the store is small.

#include "common/settings.h"
#include "floorreporter.h"
#include "harnesshost.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"
#include "touch/servertile.h"
#include "touch/touch.h"

#include <QApplication>
#include <QSqlError>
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
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int goodsCount() { return smoke() ? 1000 : 20000; }
int customerCount() { return smoke() ? 200 : 5000; }
constexpr int kOrderLines = 200;

QString goodno(int i) { return QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')); }
QString barcode(int i) { return QStringLiteral("471%1").arg(i, 10, 10, QLatin1Char('0')); }
QString customer(int i) { return QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')); }

const int kPicked = 930;          // present in the small store too, with tiers, not on the order
const int kCustomer = 31;         // a customer with a price for the picked goods

struct Fixture
{
    std::unique_ptr<vm::test::TempSite> site = std::make_unique<vm::test::TempSite>();
    vm::test::PgServer pg;
    QTemporaryDir dir;
    QSqlDatabase local, server;
    std::unique_ptr<touch::test::HarnessHost> host;
    QStringList orderGoods;       // the order's goods numbers and the pick's

    bool start()
    {
        registerTouch();
        QString error;
        if (!pg.start(&error)) {
            std::fprintf(stderr, "PostgreSQL: %s\n", qPrintable(error));
            return false;
        }
        server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("benchserver"));
        server.setHostName(pg.host());
        server.setPort(pg.port());
        server.setUserName(pg.user());
        server.setPassword(pg.password());
        server.setDatabaseName(pg.database());
        if (!server.open() || !buildServerTables(server, &error))
            qFatal("server: %s %s", qPrintable(server.lastError().text()), qPrintable(error));
        seed();
        local = openHostFile(dir.filePath(QStringLiteral("host.db")), QStringLiteral("benchhost"), &error);
        if (!local.isOpen())
            qFatal("host file: %s", qPrintable(error));
        QSqlQuery(local).exec(QStringLiteral("INSERT INTO outp (tradeno, imaxno, bmaxno) VALUES ('T1', 0, 0)"));
        host = std::make_unique<touch::test::HarnessHost>(local, server, 6, 6, 12);
        db::BufferedView *head = host->cursor(QStringLiteral("outp_v"));
        head->setStartValue(QStringLiteral("T1"));
        head->requery();
        host->cursor(QStringLiteral("opitem_v"))->requery();
        // The open order: 200 lines of other goods.
        for (const char *s : {"thobjs_price_rule", "thobjs_quantity_price", "thobjs_tax_on_taxable_lines", "thobjs_pole_display",
                              "thobjs_edit_after_pick"})
            setSetting(QString::fromLatin1(s), QStringLiteral("0"));
        for (int i = 0; i < kOrderLines; ++i) {
            const QString g = goodno(1 + i * 3);
            if (TileClick(*host, g, serverTileSteps()).run() != TileClick::End::Added)
                qFatal("order line %d", i);
            orderGoods << g;
        }
        orderGoods << goodno(kPicked);
        host->setBoxText(QStringLiteral("fgetkey2"), customer(kCustomer));
        host->setBoxText(QStringLiteral("getkey11"), QStringLiteral("三聯"));
        setSetting(QStringLiteral("thobjs_price_rule"), QStringLiteral("4"));
        setSetting(QStringLiteral("thobjs_quantity_price"), QStringLiteral("1"));
        setSetting(QStringLiteral("thobjs_tax_on_taxable_lines"), QStringLiteral("!"));
        return true;
    }

    void seed()
    {
        QSqlQuery q(server);
        auto run = [&](const QString &s) {
            if (!q.exec(s))
                qFatal("%s: %s", qPrintable(s), qPrintable(q.lastError().text()));
        };
        // Generated on the server itself: the same rows as a loop of inserts, in a fraction of the time.
        run(QStringLiteral("INSERT INTO st_goods (goodno, goodname, gbarcode, listprice, listprice1, listprice2, cost, scost, "
                           "discrate, notaxmk, zmark, staxmk, stax, shmark, cobmk) "
                           "SELECT 'G' || lpad(i::text, 6, '0'), '商品' || i, '471' || lpad(i::text, 10, '0'), 150, 140, 130, "
                           "30, 30, 0, (i % 7 = 0)::int, (i % 11 = 0)::int, (i % 13 = 0)::int, 1, 0, 0 "
                           "FROM generate_series(0, %1) AS i")
                .arg(goodsCount() - 1));
        run(QStringLiteral("INSERT INTO st_goods2 (goodno, maxqty1, mprice1, maxqty2, mprice2) "
                           "SELECT 'G' || lpad(i::text, 6, '0'), 5, 120, 10, 110 FROM generate_series(0, %1, 10) AS i")
                .arg(goodsCount() - 1));
        run(QStringLiteral("INSERT INTO st_ctm (ctmno, outside, discrate) "
                           "SELECT 'C' || lpad(i::text, 6, '0'), i % 6, 0 FROM generate_series(0, %1) AS i")
                .arg(customerCount() - 1));
        run(QStringLiteral("INSERT INTO st_cgitem (goodno, ctmno, saleprice, edate) "
                           "SELECT 'G' || lpad(((i * 30) % %1)::text, 6, '0'), 'C' || lpad(i::text, 6, '0'), 125, "
                           "'2099-12-31' FROM generate_series(0, %2) AS i")
                .arg(goodsCount())
                .arg(customerCount() - 1));
        run(QStringLiteral("INSERT INTO st_endsales (goodno, gmark, besdate, eesdate) "
                           "SELECT 'G' || lpad((i * 50 + 1)::text, 6, '0'), 0, '2020-01-01', '2020-01-31' "
                           "FROM generate_series(0, %1) AS i")
                .arg(goodsCount() / 50 - 1));
        run(QStringLiteral("ANALYZE"));
    }
};

std::unique_ptr<Fixture> g_fixture;

// The floor's marks statement: the tax marks of the order's goods numbers, one placeholder each.
QString marksStatement(int keys)
{
    return QStringLiteral("SELECT goodno, notaxmk, staxmk, stax, shmark, zmark FROM st_goods WHERE goodno IN (%1)")
        .arg(QStringList(keys, QStringLiteral("?")).join(QLatin1Char(',')));
}

void dropPick(Fixture &f)
{
    db::BufferedView *lines = f.host->cursor(QStringLiteral("opitem_v"));
    while (lines->rowCount() > kOrderLines)
        lines->deleteRowAt(lines->rowCount() - 1);
}

void ServerTilePick(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    const QString code = barcode(kPicked);
    for (auto _ : state) {
        TileClick c(*f.host, code, serverTileSteps());
        if (c.run() != TileClick::End::Added)
            state.SkipWithError("pick failed");
        state.PauseTiming();
        dropPick(f);
        state.ResumeTiming();
    }
}

void ServerTilePick_Floor(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    auto prepared = [&](const QString &statement) {
        auto q = std::make_unique<QSqlQuery>(f.server);
        if (!q->prepare(statement))
            qFatal("floor: %s", qPrintable(q->lastError().text()));
        return q;
    };
    const auto byNumber = prepared(QStringLiteral("SELECT goodno FROM st_goods WHERE goodno = ? LIMIT 1"));
    const auto byBarcode = prepared(QStringLiteral("SELECT goodno FROM st_goods WHERE gbarcode = ? LIMIT 1"));
    const auto stop = prepared(QStringLiteral("SELECT gmark, besdate, eesdate FROM st_endsales WHERE goodno = ? ORDER BY \"_id\" LIMIT 1"));
    const auto ctm = prepared(QStringLiteral("SELECT outside, discrate FROM st_ctm WHERE ctmno = ? LIMIT 1"));
    const auto goods = prepared(QStringLiteral("SELECT goodno, goodname, listprice, listprice1, listprice2, listprice3, listprice4, "
                                               "listprice5, discrate, cost, scost, quantity, safeqty, limitprice, photopath, cobmk, "
                                               "stax FROM st_goods WHERE goodno = ? LIMIT 1"));
    const auto price = prepared(QStringLiteral("SELECT saleprice, edate FROM st_cgitem WHERE goodno = ? AND ctmno = ? "
                                               "ORDER BY \"_id\" LIMIT 1"));
    const auto tiers = prepared(QStringLiteral("SELECT * FROM st_goods2 WHERE goodno = ? LIMIT 1"));
    const auto marks = prepared(marksStatement(int(f.orderGoods.size())));
    const auto name = prepared(QStringLiteral("SELECT goodname FROM st_goods WHERE goodno = ? LIMIT 1"));
    auto one = [](QSqlQuery &q, const QVariantList &values) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        q.exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    };
    const QString code = barcode(kPicked), who = customer(kCustomer);
    for (auto _ : state) {
        one(*byNumber, {code});
        const QString g = one(*byBarcode, {code}).toString();
        one(*stop, {g});
        one(*ctm, {who});
        one(*goods, {g});
        one(*price, {g, who});
        one(*tiers, {g});
        for (const QString &o : std::as_const(f.orderGoods))
            marks->addBindValue(o);
        marks->exec();
        double sum = 0;
        while (marks->next())
            sum += marks->value(3).toDouble();
        marks->finish();
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(one(*name, {g}));
    }
}

// The marks statement alone, kept prepared and run again, for scale (the tile keeps its statements so).
void ServerTileMarksKept(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    QSqlQuery q(f.server);
    q.prepare(marksStatement(int(f.orderGoods.size())));
    for (auto _ : state) {
        for (const QString &g : std::as_const(f.orderGoods))
            q.addBindValue(g);
        q.exec();
        double sum = 0;
        while (q.next())
            sum += q.value(3).toDouble();
        q.finish();
        benchmark::DoNotOptimize(sum);
    }
}

// The marks read one statement per line (kept prepared), for scale.
void ServerTileMarksPerLine(benchmark::State &state)
{
    Fixture &f = *g_fixture;
    QSqlQuery q(f.server);
    q.prepare(QStringLiteral("SELECT notaxmk, staxmk, stax, shmark, zmark FROM st_goods WHERE goodno = ? LIMIT 1"));
    for (auto _ : state) {
        double sum = 0;
        for (const QString &g : std::as_const(f.orderGoods)) {
            q.addBindValue(g);
            q.exec();
            if (q.next())
                sum += q.value(2).toDouble();
            q.finish();
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(ServerTilePick)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerTilePick_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerTileMarksKept)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerTileMarksPerLine)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (!vm::test::PgServer::available()) {
        std::printf("PostgreSQL 15 is not installed: nothing to measure\n");
        return 0;
    }
    g_fixture = std::make_unique<Fixture>();
    if (!g_fixture->start())
        return 1;
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture->host.reset();
    g_fixture->local = QSqlDatabase();
    g_fixture->server = QSqlDatabase();
    g_fixture.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("benchhost"));
    QSqlDatabase::removeDatabase(QStringLiteral("benchserver"));
    return 0;
}
