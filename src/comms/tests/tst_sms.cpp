// The SMS send request byte for byte at a local gateway, its failures, and addmsg2 through its
// widgets: the limits, the provider without a gateway and the password kept out of every text.

#include "comms/comms.h"
#include "comms/smswindow.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/textget.h"
#include "gateway.h"
#include "shell/settingswindows.h"
#include "shell/smsgateway.h"
#include "comms/mailwindow.h"
#include "testsupport/drive.h"
#include "testsupport/keyring.h"
#include "testsupport/scriptedmessenger.h"
#include "testsupport/storesite.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace vm;
using vm::test::Gateway;

namespace {

// The # and & would cut a query string short if sent raw, so they show whether the password is
// percent-encoded, as %23 and %26.
const QString kPassword = QStringLiteral("Pw#9x&Q");

// A function-local static is built on first use, so keepLog can append at any moment.
// cleanupTestCase reads the same list.
QStringList &logLines()
{
    static QStringList lines;
    return lines;
}

// While installed it keeps each Qt message in logLines() and passes nothing on to the handler that
// was there before.
void keepLog(QtMsgType, const QMessageLogContext &, const QString &text)
{
    logLines() << text;
}

// Points the SMS settings at a test gateway. Account and password carry blanks on purpose, because
// sendLine expects both trimmed. Provider "0" is the one that sends; "1" is used for the refusal
// without a gateway. Callers have their StoreSite standing before they come here.
void useGateway(const QString &host, const QString &provider = QStringLiteral("0"))
{
    registerSettingsWindowSettings();
    setSetting(QStringLiteral("sms_provider"), provider);
    setSetting(QStringLiteral("sms_account"), QStringLiteral(" acct "));
    setSetting(QStringLiteral("sms_password"), kPassword + QStringLiteral("  "));
    setSetting(QStringLiteral("sms_gateway_host"), host);
}

// Builds the expected request line. Number and body go in as they are, so callers pass them
// already percent-encoded. Account and password are spelled out here and must change together with
// useGateway.
QByteArray sendLine(const QByteArray &dst, const QByteArray &body)
{
    return "GET /SmSendGet.asp?username=acct&password=Pw%239x%26Q&dstaddr=" + dst
           + "&DestName=&dlvtime=&vldtime=&smbody=" + body + "&response= HTTP/1.1";
}

} // namespace

class tst_sms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::withoutSessionBus();
        qInstallMessageHandler(keepLog);
    }
    // Runs once after all the tests, so a password logged by any of them fails here and not in the
    // test that caused it.
    void cleanupTestCase()
    {
        // The handler goes first: a message raised during the loop would otherwise append to the
        // list being walked.
        qInstallMessageHandler(nullptr);
        for (const QString &line : logLines())
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
    }

    // What the gateway sees: keys in order, empty keys as "key=", Big5 bytes percent-encoded,
    // unreserved characters (dashes) kept, outer blanks trimmed.
    void requestBytes_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << "0912-345-678" << "Hello" << sendLine("0912-345-678", "Hello");
        // Characters with a meaning in a query must be escaped: & gives %26, = gives %3D, # gives
        // %23, + gives %2B, and a blank gives %20, not +.
        QTest::newRow("separators") << " 0912345678 " << "a&b=c#d+e f" << sendLine("0912345678", "a%26b%3Dc%23d%2Be%20f");
        QTest::newRow("line break and blanks") << "0912" << "  one\r\ntwo  " << sendLine("0912", "one%0D%0Atwo");
        // 您 is B1 7A in Big5 and 好 is A6 6E. The second bytes are the letters z and n, which are
        // unreserved, so the result is %B1z%A6n and not four escapes.
        QTest::newRow("chinese") << "0912" << "您好~_." << sendLine("0912", "%B1z%A6n~_.");
    }
    void requestBytes()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, text);
        QFETCH(QByteArray, line);
        test::StoreSite s;
        QVERIFY(s.ok);
        Gateway g;
        QVERIFY(g.listening());
        useGateway(g.host());
        QCOMPARE(int(sendSms(mobile, text)), int(SmsSend::Sent));
        // Comparing the whole list also proves that exactly one request was made.
        QCOMPARE(g.lines(), QByteArrayList{line});
    }

    // Every way a request can fail counts as a failure; none of them names the password.
    void failures_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("host");
        QTest::newRow("http 500") << int(Gateway::HttpError) << QString();
        QTest::newRow("closed") << int(Gateway::Close) << QString();
        QTest::newRow("timeout") << int(Gateway::Silent) << QString();
        // -1 is no Gateway::Answer; failures() takes it as the sign to use the address of a closed
        // gateway.
        QTest::newRow("refused") << -1 << QString();
        // A null host means the gateway's own address, while a blank one is a value to test. The
        // rows therefore depend on isNull(), and isEmpty() would not do in its place.
        QTest::newRow("blank host") << int(Gateway::Reply) << "  ";
        QTest::newRow("zeros") << int(Gateway::Reply) << "000";
        QTest::newRow("malformed host") << int(Gateway::Reply) << "127.0.0.1/x?y";
        // Ports end at 65535, so 99999 cannot be one.
        QTest::newRow("bad port") << int(Gateway::Reply) << "127.0.0.1:99999";
        QTest::newRow("reply without end") << int(Gateway::Endless) << QString();
        QTest::newRow("reply saying it is huge") << int(Gateway::Huge) << QString();
    }
    void failures()
    {
        QFETCH(int, answer);
        QFETCH(QString, host);
        test::StoreSite s;
        QVERIFY(s.ok);
        QString refusedHost;
        {
            // The gateway lives just long enough to give its address. After this block nothing is
            // meant to listen there, which gives the refused connection.
            Gateway closed;
            refusedHost = closed.host();
        }
        Gateway g(answer < 0 ? Gateway::Reply : Gateway::Answer(answer));
        // Three cases: -1 takes the closed address, a null host takes g, and any other text such
        // as "000" goes into the setting unchanged.
        useGateway(answer < 0 ? refusedHost : host.isNull() ? g.host() : host);
        // 800 ms keeps the silent gateway's row short. The two oversized replies get a minute, so
        // that the size limit ends them and not the timeout.
        const int timeoutMs = answer == Gateway::Endless || answer == Gateway::Huge ? 60000 : 800;
        QCOMPARE(int(sendSms(QStringLiteral("0912"), QStringLiteral("hi"), timeoutMs)), int(SmsSend::Failed));
        // With a host of the row's own, g is listening but must not be reached.
        if (!host.isNull())
            QVERIFY(g.lines().isEmpty());
        // Too long an answer is dropped long before the time is up, and the clerk is told why.
        const QStringList tooLong{QStringLiteral("W簡訊主機 127.0.0.1 的回覆超過 1024 KB,不是簡訊主機的回覆,已中斷連線")};
        if (answer == Gateway::Endless || answer == Gateway::Huge)
            QCOMPARE(s.messenger().texts(), tooLong);
        else
            QVERIFY(!s.messenger().texts().contains(tooLong.first()));
    }

    // addmsg2 through its widgets: the messages, what reaches the gateway, whether it stays open.
    void singleWindow_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        const QString ok = QString::fromUtf8(smstexts::kSent);
        const QString tooLong = QString::fromUtf8(smstexts::kTooLong);
        const QString sp = QStringLiteral("  ");
        // The limit applies to the trimmed text: 164 characters are typed here, 160 count, and the
        // message goes out. One letter more in the next row is refused without a request.
        QTest::newRow("160 letters") << "0" << int(Gateway::Reply) << "0912" << sp + QString(160, 'a') + sp << ok << 1;
        QTest::newRow("161 letters") << "0" << int(Gateway::Reply) << "0912" << QString(161, 'a') << tooLong << 0;
        // A Chinese character takes two bytes in Big5, so 80 of them fill the same 160 bytes and
        // 81 make 162.
        QTest::newRow("80 chinese") << "0" << int(Gateway::Reply) << "0912" << QString(80, QChar(0x4E2D)) << ok << 1;
        QTest::newRow("81 chinese") << "0" << int(Gateway::Reply) << "0912" << QString(81, QChar(0x4E2D)) << tooLong << 0;
        QTest::newRow("blank number") << "0" << int(Gateway::Reply) << "   " << "hi"
                                      << QString::fromUtf8(smstexts::kBlank) << 0;
        QTest::newRow("blank text") << "0" << int(Gateway::Reply) << "0912" << " \n "
                                    << QString::fromUtf8(smstexts::kBlank) << 0;
        QTest::newRow("outside big5") << "0" << int(Gateway::Reply) << "0912" << QStringLiteral("hi 😀")
                                      << smstexts::notBig5(QStringLiteral("簡訊內容")) << 0;
        QTest::newRow("provider 1") << "1" << int(Gateway::Reply) << "0912" << "hi"
                                    << QString::fromUtf8(smstexts::kNoGateway) << 0;
        // The one refused row that still counts a request: the message went out and the gateway's
        // answer made it fail.
        QTest::newRow("http 500") << "0" << int(Gateway::HttpError) << "0912" << "hi"
                                  << QString::fromUtf8(smstexts::kFailed) << 1;
    }
    void singleWindow()
    {
        QFETCH(QString, provider);
        QFETCH(int, answer);
        QFETCH(QString, mobile);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, requests);
        test::StoreSite s;
        QVERIFY(s.ok);
        registerComms();
        Gateway g(Gateway::Answer(answer), "AccountPoint=1");
        useGateway(g.host(), provider);
        // Built after the StoreSite, which has a messenger of its own; the window's messages are
        // read from this one.
        test::ScriptedMessenger m;
        auto *w = qobject_cast<addmsg2 *>(FormFactory::instance().create(QStringLiteral("addmsg2")));
        QVERIFY(w);
        w->open({mobile});
        QCOMPARE(w->windowTitle(), QStringLiteral("發送簡訊視窗"));
        QCOMPARE(w->number()->text(), mobile);
        w->text()->setPlainText(text);
        w->findChild<QPushButton *>(QStringLiteral("sendbtn"))->click();
        QCOMPARE(m.texts(), QStringList{message});
        QCOMPARE(int(g.lines().size()), requests);
        // The window closes after a successful send; every refusal leaves it open.
        QCOMPARE(w->isReleased(), message == QString::fromUtf8(smstexts::kSent));
        if (!w->isReleased()) {
            // Both boxes must keep what was typed, outer blanks included, so that the clerk can
            // correct it.
            QCOMPARE(w->number()->text(), mobile);
            QCOMPARE(w->text()->toPlainText(), text);
        }
        for (const QString &t : m.texts())
            QVERIFY(!t.contains(kPassword));
        delete w;
    }

    // Opened by name as the hot spots and the customer form open them, in both languages: the
    // windows keep their Chinese captions, the argument arrives.
    void openedByName_data()
    {
        QTest::addColumn<QString>("english");
        QTest::newRow("chinese") << " ";
        QTest::newRow("english") << "!";
    }
    void openedByName()
    {
        QFETCH(QString, english);
        test::StoreSite s;
        QVERIFY(s.ok);
        registerComms();
        setSetting(QStringLiteral("english_ui"), english);
        QString title, number;
        // Set up before showForm, because the handler has to read and release the window while it
        // is open. If it never ran, title and number would stay empty and the comparisons below
        // would fail.
        test::onNextModal<addmsg2>([&](addmsg2 *w) {
            title = w->windowTitle();
            number = w->number()->text();
            w->release();
        });
        showForm(QStringLiteral("addmsg2"), {QStringLiteral("0912-1")});
        QCOMPARE(title, QStringLiteral("發送簡訊視窗"));
        QCOMPARE(number, QStringLiteral("0912-1"));
        QString address;
        // title still holds the SMS caption here, so a mail window that never opened is noticed
        // too.
        test::onNextModal<addmail>([&](addmail *w) {
            title = w->windowTitle();
            address = w->box(QStringLiteral("email"))->text();
            w->release();
        });
        showForm(QStringLiteral("addmail"), {"C1", "客戶", "王", "a@b.c"});
        QCOMPARE(title, QStringLiteral("郵件傳送視窗"));
        QCOMPARE(address, QStringLiteral("a@b.c"));
    }
};

QTEST_MAIN(tst_sms)
#include "tst_sms.moc"
