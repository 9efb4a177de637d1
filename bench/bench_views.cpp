// Views on a large store: the customer picker's first screen from a start value in the middle
// of 100,000 customers, and the save of a booking with 10 room and 10 goods lines (commit
// included). Each case runs beside its floor, the plain SQLite work that gives the same answer
// on the same store and connection (same pragmas): the keyset query for the 50 rows, read
// column by column; BEGIN IMMEDIATE, the 21 inserts and COMMIT, then the rows of both line
// tables read back column by column, as a save ends with its line views read again. The run ends with one line per
// case giving its time, its floor's and the ratio. With VMERP_BENCH_SMOKE=1 (the CI run) the
// store is small and each case runs a few times only.

#include "common/settings.h"
#include "framework/docsave.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/db/schema.h"
#include "platform/db/seekfetch.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include "floorreporter.h"
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int g_customers = 0;   // --customers=N, else 100,000 (2,000 in the smoke run)

int customerCount()
{
    return g_customers;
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

sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    return *static_cast<sqlite3 *const *>(v.data());
}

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

// The floor: the picker's keyset query for one screen on the raw connection, every column of
// each row read as SQLite gives it.
void BM_CustomerSeekFirstScreen_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *h = handleOf(f.db);
    const QByteArray sql =
        vm::db::seekfetch::firstPage(vm::db::SchemaRegistry::instance().view(QStringLiteral("ctm_sv"))->sql, 50)
            .toUtf8();
    const QByteArray start = QStringLiteral("C%1").arg(customerCount() / 2, 6, 10, QLatin1Char('0')).toUtf8();
    int rows = 0;
    for (auto _ : state) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
            qFatal("floor: %s", sqlite3_errmsg(h));
        sqlite3_bind_text(st, sqlite3_bind_parameter_index(st, ":pkeyvalue"), start.constData(), int(start.size()),
                          SQLITE_STATIC);
        rows = 0;
        const int columns = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                else
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    if (rows != 50)
        state.SkipWithError("the floor did not read 50 rows");
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CustomerSeekFirstScreen_Floor)->Unit(benchmark::kMillisecond);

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

// An INSERT of every field of a table, as a new row is written: the given values by name, the
// others empty.
struct PlainInsert {
    const vm::db::TableDef *table;
    QByteArray sql;

    explicit PlainInsert(const char *name) : table(vm::db::SchemaRegistry::instance().table(QLatin1String(name)))
    {
        QStringList cols, marks;
        for (const vm::db::FieldDef &fd : table->fields) {
            cols << vm::db::quoteName(fd.name);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(vm::db::quoteName(table->name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                  .toUtf8();
    }

    bool run(sqlite3_stmt *st, const std::map<std::string, std::string> &values) const
    {
        for (int i = 0; i < table->fields.size(); ++i) {
            const vm::db::FieldDef &fd = table->fields.at(i);
            const auto it = values.find(fd.name.toStdString());
            const bool text = fd.type == vm::db::FieldType::Char || fd.type == vm::db::FieldType::Memo
                || fd.type == vm::db::FieldType::Date;
            if (text)
                sqlite3_bind_text(st, i + 1, it == values.end() ? "" : it->second.c_str(), -1, SQLITE_TRANSIENT);
            else
                sqlite3_bind_int64(st, i + 1, it == values.end() ? 0 : std::stoll(it->second));
        }
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_reset(st);
        return ok;
    }
};

// The floor: the same 21 rows written on the raw connection in one BEGIN IMMEDIATE ... COMMIT.
void BM_SaveBooking_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    sqlite3 *h = handleOf(f.db);
    const PlainInsert header("orsalc"), rooms("orsitem"), goods("orsitemg");
    static int n = 0;
    bool allSaved = true;
    for (auto _ : state) {
        const std::string no = QStringLiteral("F%1").arg(++n, 9, 10, QLatin1Char('0')).toStdString();
        bool ok = sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_stmt *sh = nullptr, *sr = nullptr, *sg = nullptr;
        ok = ok && sqlite3_prepare_v2(h, header.sql.constData(), -1, &sh, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_prepare_v2(h, rooms.sql.constData(), -1, &sr, nullptr) == SQLITE_OK;
        ok = ok && sqlite3_prepare_v2(h, goods.sql.constData(), -1, &sg, nullptr) == SQLITE_OK;
        ok = ok && header.run(sh, {{"salcno", no}, {"ctmno", "C000001"}, {"ctmname", "客戶1"}});
        for (int i = 1; i <= 10 && ok; ++i) {
            const std::string line = std::to_string(i);
            ok = rooms.run(sr, {{"salcno", no}, {"pkno", line}, {"line_no", line}, {"hsno", "R" + line},
                                {"hprice", "28000000"}});
            ok = ok && goods.run(sg, {{"salcno", no}, {"pkno", line}, {"line_no", line}, {"goodno", "G" + line},
                                      {"tradeqty", "2000"}});
        }
        for (sqlite3_stmt *st : {sh, sr, sg})
            sqlite3_finalize(st);
        ok = ok && sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        for (const char *lines : {"SELECT * FROM orsitem WHERE salcno = ? ORDER BY line_no, _id",
                                  "SELECT * FROM orsitemg WHERE salcno = ? ORDER BY line_no, _id"}) {
            sqlite3_stmt *st = nullptr;
            ok = ok && sqlite3_prepare_v2(h, lines, -1, &st, nullptr) == SQLITE_OK;
            ok = ok && sqlite3_bind_text(st, 1, no.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK;
            int read = 0;
            while (ok && sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_type(st, c) == SQLITE_TEXT ? sqlite3_column_bytes(st, c)
                                                                                      : sqlite3_column_int64(st, c));
                ++read;
            }
            sqlite3_finalize(st);
            ok = ok && read == 10;
        }
        if (!ok) {
            std::fprintf(stderr, "floor save: %s\n", sqlite3_errmsg(h));
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        allSaved = allSaved && ok;
    }
    if (!allSaved)
        state.SkipWithError("a floor save failed");
}
BENCHMARK(BM_SaveBooking_Floor)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    g_customers = vm::bench::sizeArgument(argc, argv, "--customers=", smoke() ? 2000 : 100000);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("customers in the store: %d\n", customerCount());
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
