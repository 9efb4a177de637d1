// The table map's rules: a table record as shown (amount with the service charge, the meal-time
// share across midnight, the warning lights) and the ordering lock between two stations sharing
// one host file.

#include "common/appcontext.h"
#include "common/settings.h"
#include "promotionfixture.h"
#include "testsupport/tempsite.h"
#include "touch/tablerules.h"
#include "touch/touch.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// Reports the name a test gives it, so two hosts in one process can stand for two machines. The
// name starts empty and has to be set before the lock functions are called.
class StationHost : public ClockHost
{
public:
    using ClockHost::ClockHost;
    QString machineName() const override { return name; }
    QString name;
};

} // namespace

class TstTableRules : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init() and cleanup() around each data row too, so settings written by one
        // row do not reach the next.
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
    }
    void cleanup() { m_site.reset(); }

    void shown_data();
    void shown();
    void minutes_data();
    void minutes();
    void orderingLock();

private:
    std::unique_ptr<vm::test::TempSite> m_site;
};

void TstTableRules::shown_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("timeIn");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("usetime");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("settings");   // charge, show amount, warn, warn2
    QTest::addColumn<QString>("diners");
    QTest::addColumn<QString>("share");          // empty: the bar keeps what it showed
    // The expected width is the share times the 100 that shown() passes to showTable(), rounded:
    // 0.6666 gives 67. It is not capped at 100.
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("lights");         // "10": first on, second off
    QTest::addColumn<qint64>("colour");
    const QStringList plain{"0", "1", "0", "0"};
    // 100 plus 10 % is $110, and 30 of 60 minutes is a share of 0.5.
    QTest::newRow("dining, charge 10 %") << "用餐中" << "12:00" << "2026-12-26 12:30" << 60 << "100"
                                         << QStringList{"10", "1", "0", "0"} << "3人$110" << "0.5" << 50 << "00" << qint64(1);
    QTest::newRow("paid: no charge") << "已結帳" << "12:00" << "2026-12-26 12:30" << 60 << "100"
                                     << QStringList{"10", "1", "0", "0"} << "3人$100" << "0.5" << 50 << "00" << qint64(3);
    QTest::newRow("amount 0: no $") << "用餐中" << "12:00" << "2026-12-26 12:30" << 60 << "0"
                                    << QStringList{"10", "1", "0", "0"} << "3人" << "0.5" << 50 << "00" << qint64(1);
    // Without a start time there is no share, so the bar and lights columns are mere fillers that
    // shown() does not compare.
    QTest::newRow("amounts not shown") << "待結帳" << "" << "2026-12-26 12:30" << 60 << "100" << QStringList{"10", "0", "0", "0"}
                                       << "3人" << "" << 0 << "" << qint64(1);
    // 48 of 60 minutes is exactly 0.8. With the warn setting at 0 the first light still has a
    // limit, and reaching it is not enough; the share must pass it.
    QTest::newRow("0.8 leaves the light off") << "用餐中" << "12:00" << "2026-12-26 12:48" << 60 << "0" << plain << "3人"
                                              << "0.8" << 80 << "00" << qint64(1);
    // 167 of 208 minutes is 0.80288, cut to 0.8028: just past the limit, so the first light goes
    // on while the bar still rounds to 80.
    QTest::newRow("0.8001 turns it on") << "用餐中" << "00:00" << "2026-12-26 02:47" << 208 << "0" << plain
                                        << "3人" << "0.8028" << 80 << "10" << qint64(1);
    // 2 of 3 minutes is 0.66666; rounding to four places would give 0.6667. The bar is rounded all
    // the same, to 67.
    QTest::newRow("share cut, not rounded") << "用餐中" << "12:00" << "2026-12-26 12:02" << 3 << "0" << plain << "3人"
                                            << "0.6666" << 67 << "00" << qint64(1);
    // 600 of 60 minutes is a share of 10. Even so far over the limit, a warn2 of 0 keeps the
    // second light off.
    QTest::newRow("warn2 0: never the second light") << "用餐中" << "10:00" << "2026-12-26 20:00" << 60 << "0" << plain
                                                     << "3人" << "10" << 1000 << "10" << qint64(1);
    // 55 of 60 minutes is 0.9166, above both 0.5 and 0.9, so both lights are on.
    QTest::newRow("warn 50, warn2 90") << "用餐中" << "12:00" << "2026-12-26 12:55" << 60 << "0"
                                       << QStringList{"0", "1", "50", "90"} << "3人" << "0.9166" << 92 << "11" << qint64(1);
    // 23:50 is later than the clock's 00:10 and so counts as the day before: 20 of 120 minutes.
    QTest::newRow("begun before midnight") << "用餐中" << "23:50" << "2026-12-27 00:10" << 120 << "0" << plain << "3人"
                                           << "0.1666" << 17 << "00" << qint64(1);
    // A time limit of 0 cannot be divided by, so no share comes back although the start time is
    // good.
    QTest::newRow("no limit: bar kept") << "用餐中" << "12:00" << "2026-12-26 12:30" << 0 << "0" << plain << "3人" << ""
                                        << 0 << "" << qint64(1);
    QTest::newRow("reserved") << "保留中" << "" << "2026-12-26 12:30" << 60 << "0" << plain << "3人" << "" << 0 << ""
                              << qint64(4);
    QTest::newRow("vacant, own colour") << "" << "" << "2026-12-26 12:30" << 60 << "0" << plain << "3人" << "" << 0
                                        << "" << qint64(777);
    QTest::newRow("other text as vacant") << "打掃中" << "" << "2026-12-26 12:30" << 60 << "0" << plain << "3人" << ""
                                          << 0 << "" << qint64(777);
}

void TstTableRules::shown()
{
    QFETCH(QString, state);
    QFETCH(QString, timeIn);
    QFETCH(QString, now);
    QFETCH(int, usetime);
    QFETCH(QString, amount);
    QFETCH(QStringList, settings);
    QFETCH(QString, diners);
    QFETCH(QString, share);
    QFETCH(int, bar);
    QFETCH(QString, lights);
    QFETCH(qint64, colour);
    setSetting("tablebtn_service_charge", settings.at(0));
    setSetting("tablebtn_show_amount", settings.at(1));
    setSetting("tablebtn_warn_percent", settings.at(2));
    setSetting("tablebtn_warn2_percent", settings.at(3));
    // Each colour gets its own number, and the record's own colour is 777, so the result tells
    // which source was chosen.
    HostPublics colours;
    colours._xUseColor = 1;
    colours._xEmptyColor = 2;
    colours._xPayColor = 3;
    colours._xSavecolor = 4;
    TableRecord record{state, timeIn, 3, Decimal::fromString(amount), 1, usetime, 777};
    const TableShow s = showTable(record, colours, QDateTime::fromString(now, "yyyy-MM-dd HH:mm"), 100, 0);
    QCOMPARE(s.state, state);
    QCOMPARE(s.diners, diners);
    QCOMPARE(s.colour, colour);
    QVERIFY(s.printed);
    // An empty share column stands for an unset optional; the bar and lights are dereferenced only
    // when the share is set.
    QCOMPARE(s.share.has_value(), !share.isEmpty());
    if (s.share) {
        QCOMPARE(*s.share, Decimal::fromString(share));
        QCOMPARE(*s.barWidth, bar);
        QCOMPARE(QString("%1%2").arg(int(*s.firstLight)).arg(int(*s.secondLight)), lights);
    }
}

void TstTableRules::minutes_data()
{
    QTest::addColumn<QString>("timeIn");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("minutes");
    // Whole minutes count: 75 minutes and 59 seconds are 75.
    QTest::newRow("same day") << "11:30" << "2026-12-26 12:45:59" << 75;
    QTest::newRow("over midnight") << "23:50" << "2026-12-27 00:10:00" << 20;
    QTest::newRow("just begun") << "12:45" << "2026-12-26 12:45:30" << 0;
    // minutesUsed() gives no value for text that is not a time; minutes() turns that into -1,
    // which keeps it apart from the valid 0 above.
    QTest::newRow("no time") << "12-45" << "2026-12-26 12:45:30" << -1;
    QTest::newRow("hour 25") << "25:00" << "2026-12-26 12:45:30" << -1;
}

void TstTableRules::minutes()
{
    QFETCH(QString, timeIn);
    QFETCH(QString, now);
    QFETCH(int, minutes);
    QCOMPARE(minutesUsed(timeIn, QDateTime::fromString(now, "yyyy-MM-dd HH:mm:ss")).value_or(-1), minutes);
}

void TstTableRules::orderingLock()
{
    QTemporaryDir dir;
    QString error;
    // Two named connections to the same file act as the two stations, so a lock written through
    // one must be seen through the other.
    QSqlDatabase one = openHostFile(dir.filePath("touch.db"), "station1", &error);
    QVERIFY2(one.isOpen(), qPrintable(error));
    QSqlDatabase two = openHostFile(dir.filePath("touch.db"), "station2", &error);
    QVERIFY2(two.isOpen(), qPrintable(error));
    QVERIFY(insertRow(one, "tstable", {{"areano", "A"}, {"pkno", 1}, {"tableno", "A1"}}));
    {
        // The hosts live in an inner block so that they are gone before their connections are
        // dropped below.
        StationHost first(one, QSqlDatabase(), 3, 3, 3), second(two, QSqlDatabase(), 3, 3, 3);
        first.name = "POS-1";
        second.name = "POS-2";
        setSetting("tablebtn_lock_by_machine", "!");
        QCOMPARE(testOrderingLock(first, "A", "A1").state, LockResult::Free);
        QCOMPARE(takeOrderingLock(first, "A", "A1").state, LockResult::Ours);
        // The other station finds it held and cannot take it; the same machine passes.
        QCOMPARE(testOrderingLock(second, "A", "A1").state, LockResult::Held);
        const LockResult taken = takeOrderingLock(second, "A", "A1");
        QCOMPARE(taken.state, LockResult::Held);
        QCOMPARE(taken.holder, QString("POS-1"));
        QCOMPARE(heldTableText(taken.holder), QString("S 目前此桌POS-1已在點餐中"));
        QCOMPARE(testOrderingLock(first, "A", "A1").state, LockResult::Ours);
        QVERIFY(releaseOrderingLock(first, "A", "A1"));
        QCOMPARE(takeOrderingLock(second, "A", "A1").state, LockResult::Ours);
        // The run's id as holder: the same machine is another holder.
        setSetting("tablebtn_lock_by_machine", "0");
        app()._xsysrunid = "RUN0000001";
        // The row still carries POS-2 from the take above, which does not match the run's id.
        QCOMPARE(testOrderingLock(second, "A", "A1").state, LockResult::Held);
        // There is no tstable row for B9, so there is nothing to lock; that is Failed, not Held.
        QCOMPARE(takeOrderingLock(first, "B", "B9").state, LockResult::Failed);
    }
    // Qt wants no QSqlDatabase copy left when a connection is removed by name, so the handles are
    // emptied first.
    one = QSqlDatabase();
    two = QSqlDatabase();
    QSqlDatabase::removeDatabase("station1");
    QSqlDatabase::removeDatabase("station2");
}

QTEST_MAIN(TstTableRules)
#include "tst_tablerules.moc"
