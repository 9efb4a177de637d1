// The caller-ID poll on a large store: a tick that finds a call and matches its number against
// 100,000 customers (four telephone fields, the memo list included), beside its floor, the plain
// SQLite replace/instr query for the same answer; and a tick that finds no call in a 1,000-row
// telephony table, beside its floor, a plain loop over the file's records. With VMERP_BENCH_SMOKE=1 the store is
// small and each case runs a few times only.

#include "common/appcontext.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "schema/schema.h"
#include "shell/callerid.h"
#include "testsupport/dbfwriter.h"
#include "testsupport/tempsite.h"

#include <QCoreApplication>
#include <QFile>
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

// The seed and the expected caller's name both derive from this, so it must give the same answer
// throughout a run.
int customerCount()
{
    return smoke() ? 2000 : 100000;
}

// Written without hyphens, while the matching customer's list holds it as 0987-654-321, so a
// search finds it only after taking the hyphens out.
const QString kCaller = QStringLiteral("0987654321");

// Overwrites as many Big5 columns as `v` itself fills, so that whatever follows in the string
// keeps its place. Positions count Big5 width, not QChars.
void mark(QString &s, int pos, const QString &v)
{
    s = vm::text::big5Replace(s, pos, vm::text::big5Width(v), v);
}

// The poll is built without arguments, so the store, the table's directory and the station's
// extension reach it through the process-wide state set in the constructor. Members are destroyed
// in reverse order, which drops the connection handle before the store.
struct Fixture {
    std::unique_ptr<vm::test::TempSite> site;
    std::unique_ptr<vm::db::Store> store;
    QTemporaryDir tel{QStringLiteral("/tmp/cidb-XXXXXX")};
    QSqlDatabase db;
    QString lastCustomer;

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
        vm::db::WriteTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname, tel1, tel2, motel2, tellist) VALUES (?, ?, ?, ?, ?, ?)"));
        const int n = customerCount();
        for (int i = 0; i < n; ++i) {
            // Putting the match last makes a search in customer order go through the whole table.
            // No generated number collides with it: the mobile numbers are 09 and eight digits of
            // `i`, so 0987654321 would need customer 87,654,321.
            const bool caller = i == n - 1;   // the only match, last in customer order
            q.addBindValue(QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("客戶%1").arg(i));
            q.addBindValue(QStringLiteral("02-%1").arg(i, 8, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("03-%1").arg(i, 7, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0')));
            // One `arg` call fills both places marked %1, so customer 7 gets
            // 04-0000007,05-0000007, as its list.
            q.addBindValue(caller ? QStringLiteral("04-1234567,0987-654-321,")
                                  : QStringLiteral("04-%1,05-%1,").arg(i, 7, 10, QLatin1Char('0')));
            if (!q.exec())
                qFatal("seed failed");
        }
        if (!tx.commit())
            qFatal("seed commit failed");
        lastCustomer = QStringLiteral("C%1").arg(n - 1, 6, 10, QLatin1Char('0'));
        vm::AppContext &c = vm::app();
        // Padding to 40 characters overwrites the whole field, so nothing of a longer earlier path
        // is left behind the new one.
        mark(c._xsysmark5, 2, (tel.path() + QLatin1Char('/')).leftJustified(40, QLatin1Char(' ')));
        mark(c._xsysmark5, 48, QStringLiteral("0"));
        c._xtelidno = QStringLiteral("101");
    }

    // The telephony table: 1,000 rows of other extensions and dial requests, and with a call one
    // waiting row for this station.
    void writeTable(bool withCall)
    {
        vm::test::DbfSpec s = vm::test::fstatusSpec();
        const QDateTime t0(QDate(2026, 12, 26), QTime(10, 0));
        // Extensions run from 102 to 121 and never reach 101. Two rows in three have status 1, so
        // the status alone does not rule them out and the extension has to be compared too.
        for (int i = 0; i < 1000; ++i)
            s.rows.append({QStringLiteral("02%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("%1").arg(102 + i % 20),
                           i % 3 ? QStringLiteral("1") : QStringLiteral("2"), t0.addSecs(i)});
        // The call replaces a row in the middle instead of being added, so both kinds of table
        // have 1,000 rows.
        if (withCall)
            s.rows[500] = {kCaller, QStringLiteral("101"), QStringLiteral("1"), t0};
        if (!vm::test::writeDbf(vm::telephonyTablePath(), s))
            qFatal("telephony table not written");
    }
};

std::unique_ptr<Fixture> g_fixture;

// Seeding happens on the first call, ahead of the caller's timed loop, and later calls reuse the
// same store.
Fixture &fixture()
{
    if (!g_fixture)
        g_fixture = std::make_unique<Fixture>();
    return *g_fixture;
}

void BM_TickFindingCall(benchmark::State &state)
{
    Fixture &f = fixture();
    // Each case that ticks writes its own table first, so the order in which cases run does not
    // matter.
    f.writeTable(true);
    vm::CallerIdPoll poll;
    for (auto _ : state)
        poll.tick();
    // Checked once after the loop, outside the timing, against the panel as the last tick left it:
    // customer 99,999 in the full store.
    if (poll.panel().name != QStringLiteral("客戶%1").arg(customerCount() - 1))
        state.SkipWithError("the tick did not find the caller");
}
BENCHMARK(BM_TickFindingCall)->Unit(benchmark::kMillisecond);

// The floor: the plain query for the same answer.
void BM_TickFindingCall_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    QString found;
    for (auto _ : state) {
        QSqlQuery q(f.db);
        q.setForwardOnly(true);
        // `instr` gives a position counted from 1, or 0 when there is no match. The caller's list
        // becomes 041234567,0987654321, without hyphens, and the number is found at 11. The one
        // bound value serves all four uses of :n.
        q.prepare(QStringLiteral(
            "SELECT ctmno, ctmname FROM ctm WHERE instr(replace(tel1, '-', ''), :n) > 0 "
            "OR instr(replace(tel2, '-', ''), :n) > 0 OR instr(replace(tellist, '-', ''), :n) > 0 "
            "OR instr(replace(motel2, '-', ''), :n) > 0 ORDER BY ctmno LIMIT 1"));
        q.bindValue(QStringLiteral(":n"), kCaller);
        if (q.exec() && q.next())
            found = q.value(0).toString();
    }
    if (found != f.lastCustomer)
        state.SkipWithError("the floor did not find the caller");
}
BENCHMARK(BM_TickFindingCall_Floor)->Unit(benchmark::kMillisecond);

void BM_TickWithoutCall(benchmark::State &state)
{
    Fixture &f = fixture();
    f.writeTable(false);
    vm::CallerIdPoll poll;
    for (auto _ : state)
        poll.tick();
    if (poll.panel().visible)
        state.SkipWithError("a call was found in a table without one");
}
BENCHMARK(BM_TickWithoutCall)->Unit(benchmark::kMicrosecond);

// The floor: the same answer by a plain loop over the telephony file, its record layout read
// from the header; a waiting row is one of status 1 for this station's extension.
void BM_TickWithoutCall_Floor(benchmark::State &state)
{
    Fixture &f = fixture();
    f.writeTable(false);
    // Reads a little-endian 16-bit number: bytes E8 03 give 1000. The casts to uchar keep a byte
    // above 7F from turning negative.
    const auto u16 = [](const char *p) { return int(uchar(p[0])) | int(uchar(p[1])) << 8; };
    // -1 means that nothing could be counted, which the final check tells apart from a true count
    // of 0.
    int waiting = -1;
    for (auto _ : state) {
        QFile file(vm::telephonyTablePath());
        if (!file.open(QIODevice::ReadOnly))
            break;
        const QByteArray all = file.readAll();
        const char *d = all.constData();
        const int count = u16(d + 4) | u16(d + 6) << 16, header = u16(d + 8), length = u16(d + 10);
        int statusAt = -1, statusLength = 0, extAt = -1, extLength = 0;
        // Field descriptors are 32 bytes each, start at byte 32 and end at a 0D byte. The name
        // takes up to 11 bytes and the width is at byte 16. Offsets within a record start at 1
        // because its first byte is the deletion mark.
        for (int at = 32, offset = 1; at + 32 <= header && d[at] != 0x0D; at += 32) {
            const QByteArrayView name(d + at, qstrnlen(d + at, 11));
            const int width = uchar(d[at + 16]);
            if (name.compare("WSTATUS", Qt::CaseInsensitive) == 0)
                statusAt = offset, statusLength = width;
            if (name.compare("TELIDNO", Qt::CaseInsensitive) == 0)
                extAt = offset, extLength = width;
            offset += width;
        }
        // With either field missing the count stays at -1 and the record loop does not run, so an
        // unknown layout cannot pass for a table without calls.
        waiting = statusAt > 0 && extAt > 0 ? 0 : -1;
        for (int r = 0; r < count && waiting >= 0; ++r) {
            const char *rec = d + header + qsizetype(r) * length;
            // An asterisk in the first byte marks a deleted record.
            if (*rec == '*')
                continue;
            // DBF text fields are padded with blanks to their full width, hence the trimming
            // before comparing.
            if (QByteArrayView(rec + statusAt, statusLength).trimmed() == "1"
                && QByteArrayView(rec + extAt, extLength).trimmed() == "101")
                ++waiting;
        }
    }
    if (waiting != 0)
        state.SkipWithError("the floor found a waiting call or not the table's fields");
}
BENCHMARK(BM_TickWithoutCall_Floor)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    vm::bench::useOffscreenPlatform();
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("customers in the store: %d\n", customerCount());
    vm::bench::FloorReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // The current store is a plain pointer into the fixture, so it is cleared before the fixture
    // is destroyed. Both happen while `app` still exists, which Qt's SQL connections need.
    vm::db::Store::setCurrent(nullptr);
    g_fixture.reset();
    return 0;
}
