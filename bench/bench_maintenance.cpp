// The structure update and the dated backup on a large store: 100,000 customers, 100,000
// bookings and 300,000 room lines. Beside each its floor in the same run: the update against a
// plain INSERT INTO new.t SELECT ... FROM old.t over ATTACH for the same tables (into tables of
// the same layout and tags), the dated backup (copy and check) against a plain copy of the file.
// With VMERP_BENCH_SMOKE=1 (the CI run) the store is small and each case runs once.

#include "platform/db/buildprograms.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"
#include "platform/db/structureupdate.h"
#include "schema/maintenancelist.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "floorreporter.h"

#include <cstdio>
#include <memory>

namespace {

bool smoke()
{
    return qEnvironmentVariableIntValue("VMERP_BENCH_SMOKE") == 1;
}

int scale()
{
    return smoke() ? 2000 : 100000;   // customers and bookings; three room lines a booking
}

void must(QSqlQuery &q, const char *what)
{
    if (!q.exec())
        qFatal("%s: %s", what, qPrintable(q.lastError().text()));
}

struct Fixture {
    QTemporaryDir dir;
    QString program;
    QString sourceFolder;          // the rows of the update: a store of the same layout
    std::unique_ptr<vm::db::Store> store;

    Fixture()
    {
        vm::schema::registerAll();
        program = dir.path();
        sourceFolder = QDir(program).filePath(QStringLiteral("old"));
        QDir().mkpath(QDir(program).filePath(QStringLiteral("bak")));
        store = std::make_unique<vm::db::Store>(vm::db::Store::fileIn(QDir(program).filePath(QStringLiteral("data"))));
        QString error;
        if (!store->open(&error))
            qFatal("store: %s", qPrintable(error));
        QSqlDatabase db = store->connection();
        vm::db::WriteTransaction tx(db);
        QSqlQuery c(db), b(db), l(db);
        c.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname, tel1, addressc, age) VALUES (?, ?, ?, ?, ?)"));
        b.prepare(QStringLiteral("INSERT INTO orsalc (salcno, ctmno, ctmname, addressc, remark) VALUES (?, ?, ?, ?, ?)"));
        l.prepare(QStringLiteral("INSERT INTO orsitem (salcno, pkno, line_no, hsno, hprice, stdate) VALUES (?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < scale(); ++i) {
            const QString ctmno = QStringLiteral("C%1").arg(i, 8, 10, QLatin1Char('0'));
            const QString salcno = QStringLiteral("B%1").arg(i, 10, 10, QLatin1Char('0'));
            c.addBindValue(ctmno);
            c.addBindValue(QStringLiteral("客戶%1").arg(i));
            c.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            c.addBindValue(QStringLiteral("台北市中正區某路%1號").arg(i));
            c.addBindValue(i % 90);
            must(c, "ctm");
            b.addBindValue(salcno);
            b.addBindValue(ctmno);
            b.addBindValue(QStringLiteral("客戶%1").arg(i));
            b.addBindValue(QStringLiteral("台北市中正區某路%1號").arg(i));
            b.addBindValue(QStringLiteral("兩晚"));
            must(b, "orsalc");
            for (int k = 1; k <= 3; ++k) {
                l.addBindValue(salcno);
                l.addBindValue(k);
                l.addBindValue(k * 10);
                l.addBindValue(QStringLiteral("R%1").arg(100 + k));
                l.addBindValue(qlonglong(2500) * 10000);
                l.addBindValue(QStringLiteral("2024-01-31"));
                must(l, "orsitem");
            }
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        QDir().mkpath(sourceFolder);
        if (!vm::db::backupStoreTo(db, vm::db::Store::fileIn(sourceFolder), &error))
            qFatal("source: %s", qPrintable(error));
    }

    void dropDatedCopies()
    {
        const QDir bak(QDir(program).filePath(QStringLiteral("bak")));
        for (const QString &d : bak.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            QDir(bak.filePath(d)).removeRecursively();
    }
};

std::unique_ptr<Fixture> g_fixture;

Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

// The update from another folder (state.range(0) 0) and from "BAK\" (1: the copy into bak is
// the source, beside the dated one).
void BM_StructureUpdate(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        vm::db::UpdateRequest r;
        r.programFolder = f.program;
        r.text = state.range(0) == 0 ? QStringLiteral("../old/") : QStringLiteral("BAK\\");
        r.list = vm::schema::maintenanceList();
        if (qEnvironmentVariableIsSet("VMERP_BENCH_TRACE")) {
            auto t = std::make_shared<QElapsedTimer>();
            t->start();
            r.status = [t](const QString &s) { if (!s.startsWith(QLatin1String("Creating"))) std::printf("%6lld %s\n", t->elapsed(), qPrintable(s)); };
            r.beforeSwap = [t] { std::printf("%6lld swap\n", t->elapsed()); };
        }
        const vm::db::UpdateResult res = vm::db::updateStructure(*f.store, r);
        if (!res.ok())
            state.SkipWithError(qPrintable(res.message));
        state.PauseTiming();
        f.dropDatedCopies();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StructureUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 3);

// The floor: the same tables into a new file of the same layout, rows by INSERT ... SELECT.
void BM_StructureUpdateFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.program).filePath(QStringLiteral("floor.db"));
    for (auto _ : state) {
        QFile::remove(target);
        QSqlDatabase db = vm::db::openOwnConnection(target, false);
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
        q.exec(QStringLiteral("PRAGMA synchronous=OFF"));
        q.exec(QStringLiteral("ATTACH DATABASE '%1' AS old").arg(vm::db::Store::fileIn(f.sourceFolder)));
        q.exec(QStringLiteral("BEGIN"));
        for (const vm::db::TableDef *t : vm::db::SchemaRegistry::instance().tables()) {
            q.exec(vm::db::createTableSql(*t));
            for (const QString &ix : vm::db::createIndexSql(*t))
                q.exec(ix);
            if (!q.exec(QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM old.\"%1\"").arg(t->name)))
                state.SkipWithError(qPrintable(q.lastError().text()));
        }
        q.exec(QStringLiteral("COMMIT"));
        q.exec(QStringLiteral("DETACH DATABASE old"));
        q = QSqlQuery();
        vm::db::closeOwnConnection(db);
        vm::db::syncFile(target);
    }
    QFile::remove(target);
}
BENCHMARK(BM_StructureUpdateFloor)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 3);

// The copy of the dated backup as the update makes it (the station presence held alone).
void BM_DatedBackupCopy(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.program).filePath(QStringLiteral("dated.db"));
    vm::db::ExclusiveUse alone(f.store->presence());
    QSqlDatabase db = f.store->connection(QStringLiteral("maintenance"));
    for (auto _ : state) {
        QString error;
        if (!vm::db::copyIdleStore(db, target, &error))
            state.SkipWithError(qPrintable(error));
    }
    QFile::remove(target);
}
BENCHMARK(BM_DatedBackupCopy)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 5);

// Its check (integrity check and row counts), which the update runs while it builds.
void BM_DatedBackupCheck(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.program).filePath(QStringLiteral("dated.db"));
    QSqlDatabase db = f.store->connection(QStringLiteral("maintenance"));
    const QHash<QString, qint64> counts = vm::db::tableRowCounts(db, vm::db::allTables(vm::schema::maintenanceList()));
    vm::db::backupStoreTo(db, target);
    for (auto _ : state) {
        QString error;
        if (!vm::db::verifyStoreCopy(target, counts, &error))
            state.SkipWithError(qPrintable(error));
    }
    QFile::remove(target);
}
BENCHMARK(BM_DatedBackupCheck)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 5);

// The online backup (seven-day backup), for comparison.
void BM_OnlineBackup(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.program).filePath(QStringLiteral("online.db"));
    QSqlDatabase db = f.store->connection(QStringLiteral("maintenance"));
    for (auto _ : state) {
        QString error;
        if (!vm::db::backupStoreTo(db, target, &error))
            state.SkipWithError(qPrintable(error));
    }
    QFile::remove(target);
}
BENCHMARK(BM_OnlineBackup)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 5);

// The floor: a plain copy of the store file (flushed to the disk like the backup).
void BM_DatedBackupFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString target = QDir(f.program).filePath(QStringLiteral("plain.db"));
    for (auto _ : state) {
        QFile::remove(target);
        if (!QFile::copy(f.store->filePath(), target))
            state.SkipWithError("copy failed");
        vm::db::syncFile(target);
    }
    QFile::remove(target);
}
BENCHMARK(BM_DatedBackupFloor)->Unit(benchmark::kMillisecond)->Iterations(smoke() ? 1 : 5);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("customers %d, bookings %d, room lines %d\n", scale(), scale(), 3 * scale());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    return 0;
}
