// The bulk run against a local gateway: the rows a send keeps, one request at a time in list
// order, a failing row reported and the run going on, and a stop that ends after the current row.

#include "comms/bulksend.h"
#include "gateway.h"
#include "shell/settingswindows.h"
#include "shell/smsgateway.h"
#include "common/settings.h"
#include "testsupport/keyring.h"
#include "testsupport/storesite.h"

#include <QSignalSpy>
#include <QtTest>

using namespace vm;
using vm::test::Gateway;

class tst_bulksend : public QObject
{
    Q_OBJECT

private slots:
    // The gateway password kept in clear by an earlier installation: no keyring here.
    void initTestCase() { test::withoutSessionBus(); }
    void sendable()
    {
        const QList<BulkTarget> rows{{"C1", "0911", true},  {"C2", "0912", false}, {" ", "0913", true},
                                     {"C4", "  ", true},    {"C5", "0915", true}};
        QCOMPARE(sendableRows(rows), (QList<int>{0, 4}));
        QCOMPARE(sendableRows({}), QList<int>{});
    }

    void run_data()
    {
        QTest::addColumn<QByteArray>("failOn"); // the gateway answers HTTP 500 to the request holding it
        QTest::addColumn<int>("stopAfter");  // stop pressed while this row (1-based) is sent; 0 never
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("sent");
        QTest::addColumn<QList<int>>("failed");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("all") << QByteArray() << 0 << 5 << 5 << QList<int>{} << false;
        QTest::newRow("one failing row") << QByteArray("=0902&") << 0 << 5 << 4 << QList<int>{1} << false;
        QTest::newRow("stopped halfway") << QByteArray() << 3 << 3 << 3 << QList<int>{} << true;
        QTest::newRow("stop on the last") << QByteArray() << 5 << 5 << 5 << QList<int>{} << false;
    }
    void run()
    {
        QFETCH(QByteArray, failOn);
        QFETCH(int, stopAfter);
        QFETCH(int, requests);
        QFETCH(int, sent);
        QFETCH(QList<int>, failed);
        QFETCH(bool, stopped);
        test::StoreSite s;
        QVERIFY(s.ok);
        Gateway g;
        g.failOn(failOn);
        registerSettingsWindowSettings();
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("0"));
        setSetting(QStringLiteral("sms_password"), QStringLiteral("pw"));
        setSetting(QStringLiteral("sms_gateway_host"), g.host());
        const QStringList numbers{"0901", "0902", "0903", "0904", "0905"};
        BulkRun run(int(numbers.size()), [&](int row) { return sendSms(numbers.at(row), QStringLiteral("hi")) == SmsSend::Sent; });
        QList<int> progress, failures;
        connect(&run, &BulkRun::rowStarting, this, [&](int n, int total) {
            QCOMPARE(total, 5);
            progress << n;
            if (n == stopAfter)
                run.stop();
        });
        connect(&run, &BulkRun::rowFailed, this, [&](int row) { failures << row; });
        QSignalSpy done(&run, &BulkRun::finished);
        run.start();
        QVERIFY(run.running());
        QVERIFY(done.wait(20000));
        QCOMPARE(done.first().at(0).toInt(), sent);
        QCOMPARE(done.first().at(1).toBool(), stopped);
        QCOMPARE(failures, failed);
        QCOMPARE(int(progress.size()), requests);
        QCOMPARE(int(g.lines().size()), requests);
        for (int i = 0; i < requests; ++i)
            QVERIFY(g.lines().at(i).contains("dstaddr=" + numbers.at(i).toLatin1() + '&'));
    }
};

QTEST_MAIN(tst_bulksend)
#include "tst_bulksend.moc"
