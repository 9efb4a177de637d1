// Document numbering: running, date and year-month numbers, proposals and takes, limits, locks,
// and two processes taking from one counter at the same moment.

#include "common/numbering.h"
#include "common/tablehelpers.h"
#include "platform/db/store.h"
#include "testsupport/storesite.h"

// These tests wait for a locked store only briefly.
struct StoreSite : vm::test::StoreSite {
    // lockedCounterCanBeCancelled holds the write lock from the same thread, so nothing can free
    // it while the take waits. The wait has to run out before the question to the user appears,
    // and a longer timeout would just stall that test.
    explicit StoreSite(int busyTimeoutMs = 50) : vm::test::StoreSite(busyTimeoutMs) {}
};

#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

namespace {

// Reads one field of every row in _id order, so a comparison with a list checks the values, the
// number of rows and their order at once. A null comes back as an empty string. Both names go into
// the SQL text as they are, so pass plain identifiers.
QStringList column(QSqlDatabase db, const QString &table, const QString &field)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY _id").arg(field, table));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

// Tests that touch the store build their own StoreSite and TableSet, so counters start fresh and
// no test depends on numbers taken by another.
class tst_numbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningNumbers_data();
    void runningNumbers();
    void emptyCounterGetsOneRowEvenWhenProposing();
    void periodNumbers_data();
    void periodNumbers();
    void periods_data();
    void periods();
    void messageCountersAreSeparate();
    void missingCounterRefused();
    void takeInsideCallersTransaction();
    void lockedCounterCanBeCancelled();
    void twoProcessesTakeDistinctConsecutiveNumbers_data();
    void twoProcessesTakeDistinctConsecutiveNumbers();
};

void tst_numbering::runningNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");   // empty: refused
    QTest::newRow("blank counter") << "" << "B" << "B00001";
    QTest::newRow("next") << "B00041" << "B" << "B00042";
    // The prefix is not part of the count: B00012 asked for with K gives 12 + 1 = 13, written as
    // K00013.
    QTest::newRow("new prefix keeps the count") << "B00012" << "K" << "K00013";
    QTest::newRow("last number") << "B99998" << "B" << "B99999";
    // The digits are read as a number and written back five wide: B12 is 12, and the next is
    // B00013.
    QTest::newRow("counter typed short") << "B12" << "B" << "B00013";
    // With an empty prefix the first position stays a blank, so the number keeps its six
    // characters.
    QTest::newRow("blank prefix") << " 00007" << "" << " 00008";
    // 99999 + 1 would need a sixth digit. The result is an empty string, not a wrap to B00000.
    QTest::newRow("limit refused") << "B99999" << "B" << "";
}

void tst_numbering::runningNumbers()
{
    QFETCH(QString, stored);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    StoreSite s;
    s.add("seqno", {{"orsalcseqno", stored}});
    TableSet set;
    // Proposing twice gives the same number and stores nothing.
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", prefix, "0"), expected);
    // The last argument "0" proposes and "1" takes. The same expected value serves both, since a
    // take right after a proposal must return the number that was proposed.
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", prefix, "0"), expected);
    QCOMPARE(column(s.db(), "seqno", "orsalcseqno"), QStringList{stored.trimmed().isEmpty() ? QString() : stored});
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", prefix, "1"), expected);
    if (expected.isEmpty()) {
        // Proposals are refused with a message as well, so the list may hold more than one entry
        // and just the last is compared.
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("W編號已達上限,無法再取號(seqno.orsalcseqno)"));
        // A refused take leaves the counter at its limit, so later takes are refused too.
        QCOMPARE(column(s.db(), "seqno", "orsalcseqno"), QStringList{stored});
    } else {
        QVERIFY(s.messenger().texts().isEmpty());
        QCOMPARE(column(s.db(), "seqno", "orsalcseqno"), QStringList{expected});
        // Other counters of the row are untouched.
        QCOMPARE(column(s.db(), "seqno", "stayseqno"), QStringList{QString()});
    }
    // Checked after both branches: the lock has to be released after a refusal just as after a
    // successful take.
    QVERIFY(!set.holdsLock());
}

void tst_numbering::emptyCounterGetsOneRowEvenWhenProposing()
{
    StoreSite s;
    TableSet set;
    // The table starts without a row. The proposal creates the row that holds the counters but
    // leaves the number itself unused, so the take below still gets C00001.
    QCOMPARE(getbotno(set, "seqno", "ctmseqno", "C", "0"), QStringLiteral("C00001"));
    QCOMPARE(s.count("seqno"), 1);
    QCOMPARE(getbotno(set, "seqno", "ctmseqno", "C", "1"), QStringLiteral("C00001"));
    // Another field of the same table uses the row that is already there. A second row would split
    // the counters, hence the count of 1 afterwards.
    QCOMPARE(getbotno(set, "seqno", "stayseqno", "S", "1"), QStringLiteral("S00001"));
    QCOMPARE(s.count("seqno"), 1);
    QCOMPARE(column(s.db(), "seqno", "ctmseqno"), QStringList{"C00001"});
}

// The rows column holds the table before the call and after holds it once a number was taken.
// Stored values are period plus running digits without the prefix: R024010001 is handed out,
// 024010001 is stored.
void tst_numbering::periodNumbers_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("period");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("style");
    QTest::addColumn<QString>("expected");   // empty: refused
    QTest::addColumn<QStringList>("after");
    // Period 01130131 and two digits give 01130131 + 01 = 0113013101.
    QTest::newRow("first of a day") << QStringList{} << "" << "01130131" << 2 << "0" << "0113013101"
                                    << QStringList{"0113013101"};
    QTest::newRow("second of the day updates the row") << QStringList{"0113013101"} << "" << "01130131" << 2 << "0"
                                                       << "0113013102" << QStringList{"0113013102"};
    // The row is found by its period: 0113013107 becomes 0113013108 in place, while the days
    // before and after it keep their values and position.
    QTest::newRow("other days are other rows") << QStringList{"0113013005", "0113013107", "0113020101"} << ""
                                               << "01130131" << 2 << "0" << "0113013108"
                                               << QStringList{"0113013005", "0113013108", "0113020101"};
    QTest::newRow("first of a month, leading zero kept") << QStringList{} << "R" << "02401" << 4 << "1" << "R024010001"
                                                         << QStringList{"024010001"};
    QTest::newRow("second of the month") << QStringList{"024010001"} << "R" << "02401" << 4 << "1" << "R024010002"
                                         << QStringList{"024010002"};
    // A new period starts again at 1 in a row of its own, and May's row stays.
    QTest::newRow("new month after May") << QStringList{"113050002"} << "M" << "11306" << 4 << "1" << "M113060001"
                                         << QStringList{"113050002", "113060001"};
    QTest::newRow("99th of a day") << QStringList{"0113013198"} << "" << "01130131" << 2 << "0" << "0113013199"
                                   << QStringList{"0113013199"};
    // Two digits end at 99. A hundredth number would lengthen the value, so it is refused and the
    // row stays as it was.
    QTest::newRow("100th of a day refused") << QStringList{"0113013199"} << "" << "01130131" << 2 << "0" << ""
                                            << QStringList{"0113013199"};
    QTest::newRow("10000th of a month refused") << QStringList{"113059999"} << "M" << "11305" << 4 << "1" << ""
                                                << QStringList{"113059999"};
    // The hyphen makes the period unusable as digits. No row may be left behind by the refused
    // call.
    QTest::newRow("period that is no number refused") << QStringList{} << "" << "0113-01" << 2 << "0" << ""
                                                      << QStringList{};
}

void tst_numbering::periodNumbers()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, prefix);
    QFETCH(QString, period);
    QFETCH(int, digits);
    QFETCH(QString, style);
    QFETCH(QString, expected);
    QFETCH(QStringList, after);
    StoreSite s;
    for (const QString &r : rows)
        s.add("sseqno", {{"seqno", r}});
    TableSet set;
    QCOMPARE(getbotn(set, "sseqno", "seqno", prefix, "0", "", period, digits, style), expected);
    // Unlike getbotno on an empty table, a proposal here adds no row, not even for the first
    // number of a period.
    QCOMPARE(column(s.db(), "sseqno", "seqno"), rows);
    QCOMPARE(getbotn(set, "sseqno", "seqno", prefix, "1", "", period, digits, style), expected);
    QCOMPARE(column(s.db(), "sseqno", "seqno"), after);
    // A message appears exactly when the number is refused. The user is never left with an empty
    // number and no reason.
    QCOMPARE(s.messenger().texts().isEmpty(), !expected.isEmpty());
    if (expected.isEmpty())
        QVERIFY(s.messenger().texts().last().startsWith('W'));
    QVERIFY(!set.holdsLock());
}

void tst_numbering::periods_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("taiwan");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("month");
    // 2024 - 1911 = 113. The day form pads the year to four digits, 0113 + 0131, and the month
    // form to three, 113 + 01.
    QTest::newRow("Taiwan year") << QDate(2024, 1, 31) << true << "01130131" << "11301";
    // The month form has room for three year digits, so 2024 shortens to 024 and the result is
    // 02401.
    QTest::newRow("calendar year") << QDate(2024, 1, 31) << false << "20240131" << "02401";
    // 1915 - 1911 = 4, padded to 0004 for the day and 004 for the month, so the lengths stay
    // fixed.
    QTest::newRow("Taiwan year of one digit") << QDate(1915, 5, 21) << true << "00040521" << "00405";
    QTest::newRow("empty date") << QDate() << true << "" << "";
}

void tst_numbering::periods()
{
    QFETCH(QDate, date);
    QFETCH(bool, taiwan);
    QFETCH(QString, day);
    QFETCH(QString, month);
    QCOMPARE(datePeriod(date, taiwan), day);
    QCOMPARE(monthPeriod(date, taiwan), month);
}

// A counter is identified by table and field, not by prefix. All the M numbers here start at 1
// independently, even the two fields that share crseqno.
void tst_numbering::messageCountersAreSeparate()
{
    StoreSite s;
    TableSet set;
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", "M", "1"), QStringLiteral("M00001"));
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", "M", "1"), QStringLiteral("M00002"));
    QCOMPARE(getbotno(set, "crseqno", "sveventno", "M", "1"), QStringLiteral("M00001"));
    QCOMPARE(getbotno(set, "crseqno", "wkmsgno", "M", "1"), QStringLiteral("M00001"));
    QCOMPARE(getbotn(set, "sveseqno", "seqno", "M", "1", "", "11305", 4, "1"), QStringLiteral("M113050001"));
    QCOMPARE(getbotn(set, "crwkseqno", "seqno", "M", "1", "", "11305", 4, "1"), QStringLiteral("M113050001"));
    // The settlement's period counter exists like the others.
    QCOMPARE(getbotn(set, "chiseqno", "seqno", "", "1", "", "01130131", 2, "0"), QStringLiteral("0113013101"));
}

void tst_numbering::missingCounterRefused()
{
    StoreSite s;
    TableSet set;
    // A missing table is refused for a proposal too, and a missing field of an existing table is
    // refused in the same way below.
    QCOMPARE(getbotn(set, "nosuchseqno", "seqno", "", "0", "", "01130131", 2, "0"), QString());
    QCOMPARE(getbotno(set, "seqno", "nosuchfield", "B", "1"), QString());
    QCOMPARE(s.messenger().texts(), (QStringList{"W編號檔不存在,無法取號(nosuchseqno.seqno)",
                                                 "W編號檔不存在,無法取號(seqno.nosuchfield)"}));
}

void tst_numbering::takeInsideCallersTransaction()
{
    StoreSite s;
    TableSet set;
    {
        // The transaction is opened on the TableSet's own connection, so the takes join it. On
        // another connection it would hold the write lock against them.
        vm::db::WriteTransaction save(set.database());
        QCOMPARE(getbotno(set, "seqno", "casseqno", "V", "1"), QStringLiteral("V00001"));
        // The second take must see the first one's uncommitted number.
        QCOMPARE(getbotno(set, "seqno", "casseqno", "V", "1"), QStringLiteral("V00002"));
        // Taking a number may neither commit nor end the transaction of the caller, who decides
        // about both together.
        QVERIFY(save.isActive());
    }   // the save failed: its voucher numbers go with it
    // The block ended without a commit. Even the counter row that the first take created is gone,
    // so V00001 is free again below.
    QCOMPARE(s.count("seqno"), 0);
    {
        vm::db::WriteTransaction save(set.database());
        QCOMPARE(getbotno(set, "seqno", "casseqno", "V", "1"), QStringLiteral("V00001"));
        QVERIFY(save.commit());
    }
    // A second connection sees committed data only, which proves that the number was really
    // stored.
    QCOMPARE(column(s.db("reader"), "seqno", "casseqno"), QStringList{"V00001"});
}

void tst_numbering::lockedCounterCanBeCancelled()
{
    StoreSite s;
    s.add("seqno", {{"orsalcseqno", "B00005"}});
    vm::db::WriteTransaction other(s.db("other station"));
    QVERIFY(other.isActive());
    TableSet set;
    // The answer is set beforehand because getbotno asks from inside the call. Cancel ends the
    // retrying and yields an empty number.
    s.messenger().answer(BoxCancel);
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", "B", "1"), QString());
    QCOMPARE(s.messenger().texts(), QStringList{"R目前檔案被鎖定,請重試"});
    // A proposal reads without the lock.
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", "B", "0"), QStringLiteral("B00006"));
    other.rollback();
    // Still B00006: neither the cancelled take nor the proposal used up a number.
    QCOMPARE(getbotno(set, "seqno", "orsalcseqno", "B", "1"), QStringLiteral("B00006"));
}

// The counts stay below the limits for both processes together: 2 × 150 = 300 of 99999, and 2 × 45
// = 90 of the 99 that two digits allow for a day.
void tst_numbering::twoProcessesTakeDistinctConsecutiveNumbers_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("first");
    QTest::newRow("running numbers") << "running" << 150 << "B00001";
    QTest::newRow("date numbers") << "date" << 45 << "0113013101";
}

void tst_numbering::twoProcessesTakeDistinctConsecutiveNumbers()
{
    QFETCH(QString, mode);
    QFETCH(int, count);
    QFETCH(QString, first);
    StoreSite s;
    QVERIFY(s.ok);
    const QString station = QCoreApplication::applicationDirPath() + QStringLiteral("/numbering_station");
    QVERIFY2(QFile::exists(station), qPrintable(station));
    // The file does not exist yet. Its appearance is the start signal, so that both processes
    // begin taking at about the same time and really compete.
    const QString go = s.site.filePath("go");
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->start(station, {s.store->filePath(), go, QString::number(count), mode});
        QVERIFY(p->waitForStarted());
    }
    QTest::qWait(300);   // both open the store and wait for the signal
    // Creating the file is enough, nothing is written to it.
    QFile(go).open(QIODevice::WriteOnly);
    QStringList all;
    for (QProcess *p : {&a, &b}) {
        QVERIFY(p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        const QStringList got = QString::fromLatin1(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        // A take that failed or was skipped in one process shows up here as a short list.
        QCOMPARE(got.size(), count);
        // Each station's own numbers rise.
        for (int i = 1; i < got.size(); ++i)
            QVERIFY(got.at(i) > got.at(i - 1));
        all << got;
    }
    // The numbers have equal width, so sorting them as text also puts them in numeric order.
    all.sort();
    QCOMPARE(all.removeDuplicates(), 0);
    QCOMPARE(all.first(), first);
    // Distinct and consecutive: together they are the first 2 × count numbers.
    const int width = first.size() == 6 ? 5 : 2;
    // Position i must hold number i + 1: with 2 × 150 running numbers, index 0 ends in 00001 and
    // index 299 in 00300. A gap or a repeat shifts the rest and fails.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i).right(width).toInt(), i + 1);
    // Both processes met an empty table. Two rows would mean that each had created a counter of
    // its own.
    QCOMPARE(s.count(mode == "running" ? "seqno" : "iseqno"), 1);
}

QTEST_GUILESS_MAIN(tst_numbering)
#include "tst_numbering.moc"
