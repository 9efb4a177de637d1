// Mail over SMTP with TLS: a real SMTP server (aiosmtpd) on 127.0.0.1 with a certificate made here
// reads back what arrived; the password comes from the caller or from a real keyring daemon
// (gnome-keyring) on a private session bus. The test runs itself again under dbus-run-session so
// that it never touches the desktop session of the machine.

#include "common/libsettings.h"
#include "common/settings.h"
#include "common/smtpmail.h"
#include "testsupport/keyring.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vm;

namespace {

// The server takes six arguments: certificate, key, port file, output file, user and password. It
// binds port 0 to learn a free port number, gives that socket back and starts the controller on
// the number. The port file is written only after the start, so a filled file means the server is
// listening. Each accepted mail appends one JSON line; its login field holds the latest successful
// login, its bcc field tells whether the message carried such a header. The script then blocks on
// standard input, so the end of input is its signal to stop.
const char *kServerScript = R"PY(
import json, logging, socket, ssl, sys, warnings
warnings.simplefilter('ignore')
logging.disable(logging.CRITICAL)
from email import policy
from email.parser import BytesParser
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

cert, key, portfile, outfile, user, password = sys.argv[1:7]
logins = []

class Handler:
    async def handle_DATA(self, server, session, envelope):
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content)
        parts = []
        for p in (msg.walk() if msg.is_multipart() else [msg]):
            if p.is_multipart():
                continue
            parts.append({'type': p.get_content_type(), 'filename': p.get_filename() or '',
                          'text': p.get_payload(decode=True).decode('utf-8', 'replace')})
        rec = {'from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
               'login': logins[-1] if logins else '', 'subject': str(msg['subject']),
               'to': str(msg['to']), 'bcc': msg['bcc'] is not None, 'parts': parts}
        with open(outfile, 'a', encoding='utf-8') as f:
            f.write(json.dumps(rec, ensure_ascii=False) + '\n')
        return '250 Message accepted'

def authenticator(server, session, envelope, mechanism, auth_data):
    if isinstance(auth_data, LoginPassword):
        ok = auth_data.login.decode() == user and auth_data.password.decode() == password
        if ok:
            logins.append(auth_data.login.decode())
        return AuthResult(success=ok, handled=False)
    return AuthResult(success=False, handled=False)

s = socket.socket()
s.bind(('127.0.0.1', 0))
port = s.getsockname()[1]
s.close()
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
c = Controller(Handler(), hostname='127.0.0.1', port=port, ssl_context=ctx,
               authenticator=authenticator, auth_required=True, auth_require_tls=False)
c.start()
with open(portfile, 'w') as f:
    f.write(str(port))
sys.stdin.read()
c.stop()
)PY";

// The only account the server accepts. It is sender and login at once, and the same address is
// expected back as the last envelope recipient.
constexpr auto kUser = "desk@example.com";
constexpr auto kPassword = "s3cret pass";

} // namespace

class tst_smtpmail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before everything else: init() and the tests need the site, the port and the
    // certificate made here.
    void initTestCase();
    void cleanupTestCase();
    // Qt Test calls this before each test function and again before each row of failures_data().
    void init();

    void htmlWithBlindCopyAndAttachments();
    void plainBodyWithPasswordFromKeyring();
    void failures_data();
    void failures();

private:
    // Hands out only the mails that arrived since the previous call, so a test counts its own and
    // not those of earlier tests.
    QList<QJsonObject> received();
    // Usable once initTestCase() has read the port; before that it would name port 0.
    QString server() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

    std::unique_ptr<test::TempSite> m_site;
    QTemporaryDir m_dir;
    QProcess m_server;
    test::PrivateKeyring m_keyring;
    // When false only the keyring test is skipped; the other tests pass account and password
    // themselves.
    bool m_keyringUp = false;
    quint16 m_port = 0;
    // How many records of the output file received() has already handed out.
    int m_seen = 0;
    // The default TLS configuration as it was before the test's certificate was added. The
    // certificate row of failures() runs under it, and cleanupTestCase() puts it back.
    QSslConfiguration m_untrusted;
};

void tst_smtpmail::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_site = std::make_unique<test::TempSite>();
    QVERIFY(m_site->isValid());
    registerLibrarySettings();

    const QString openssl = QStandardPaths::findExecutable("openssl");
    QVERIFY2(!openssl.isEmpty(), "openssl comes from scripts/deps.sh");
    const QString cert = m_dir.filePath("cert.pem");
    const QString key = m_dir.filePath("key.pem");
    QProcess gen;
    // The client connects by address, and TLS clients match an address against the subject
    // alternative names, hence the IP entry besides the common name. Without -nodes the key would
    // be encrypted and the server would need a passphrase to load it.
    gen.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    QVERIFY(gen.waitForFinished(60000));
    QCOMPARE(gen.exitCode(), 0);

    QFile script(m_dir.filePath("smtpserver.py"));
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write(kServerScript);
    script.close();
    // The system's Python, where python3-aiosmtpd is installed.
    QString python = QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3")
                                                        : QStandardPaths::findExecutable("python3");
    const QString portFile = m_dir.filePath("port");
    // Python's error output goes straight to the test's own, so a missing module can be read there
    // when the start fails.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.start(python, {script.fileName(), cert, key, portFile, m_dir.filePath("received.jsonl"),
                            QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
    QVERIFY(m_server.waitForStarted(10000));
    // Waits for either outcome: a filled port file or a server that has exited. The second
    // condition ends the wait early when Python fails at once, and the next check tells the two
    // outcomes apart.
    QTRY_VERIFY_WITH_TIMEOUT(QFile(portFile).size() > 0 || m_server.state() == QProcess::NotRunning, 20000);
    QVERIFY2(m_server.state() == QProcess::Running, "the SMTP server (python3-aiosmtpd) did not start");
    QFile pf(portFile);
    QVERIFY(pf.open(QIODevice::ReadOnly));
    // toUInt() gives 0 for text that is not a number, which the check below catches.
    m_port = quint16(pf.readAll().trimmed().toUInt());
    QVERIFY(m_port > 0);

    // The test's certificate is trusted; the failures test takes it away again.
    m_untrusted = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusted = m_untrusted;
    trusted.addCaCertificates(QSslCertificate::fromPath(cert));
    // The default configuration holds for the whole process, so connections opened later by the
    // mail code trust the certificate without being handed it.
    QSslConfiguration::setDefaultConfiguration(trusted);

    m_keyringUp = m_keyring.start();
}

void tst_smtpmail::cleanupTestCase()
{
    QSslConfiguration::setDefaultConfiguration(m_untrusted);
    if (m_server.state() == QProcess::Running) {
        // Closing the channel ends the script's read of standard input, and it stops its
        // controller and exits by itself. The kill is only for a server still running after ten
        // seconds.
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(10000))
            m_server.kill();
    }
}

void tst_smtpmail::init()
{
    // Set afresh each time because the closed-port row points this setting at another port, just
    // as the keyring test leaves an account in smtp_account. The box list is emptied so that tests
    // can expect exactly one box.
    setSetting("smtp_server", server());
    setSetting("smtp_account", "");
    m_site->messenger().clear();
}

// Reads the whole file each time and cuts off the records already seen. After the first mail
// m_seen is 1; with a second line in the file, mid(1) returns just that one. A file that does not
// exist yet gives an empty list. A test that sends mail has to call this, or its records turn up
// in the next test.
QList<QJsonObject> tst_smtpmail::received()
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath("received.jsonl"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (const QByteArray &l : lines) {
            // The last line ends in a line feed, so split() yields an empty piece after it.
            if (!l.trimmed().isEmpty())
                out << QJsonDocument::fromJson(l).object();
        }
    }
    const QList<QJsonObject> fresh = out.mid(m_seen);
    m_seen = int(out.size());
    return fresh;
}

void tst_smtpmail::htmlWithBlindCopyAndAttachments()
{
    const QString a = m_dir.filePath("訂房單.txt");
    const QString b = m_dir.filePath("list.csv");
    const QString c = m_dir.filePath("after-empty.txt");
    for (const QString &p : {a, b, c}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(("content of " + QFileInfo(p).fileName()).toUtf8());
    }
    // Five entries, of which two are attached: the missing file is passed over, and the empty
    // entry between the two semicolons ends the list, so after-empty.txt is not sent although it
    // exists. Three parts are therefore expected below, the body and two files.
    const QString attachments = a + ";" + m_dir.filePath("missing.pdf") + ";" + b + ";;" + c;
    QVERIFY(SendMailByGmail(kUser, "guest@example.org; boss@example.org", "訂房確認 2026",
                            "<html><body><p>歡迎光臨</p></body></html>", attachments, QString(kUser),
                            QString(kPassword)));

    const QList<BoxRequest> &boxes = m_site->messenger().requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, QString("傳送成功"));
    QCOMPARE(boxes[0].icon, BoxIcon::Information);
    QCOMPARE(boxes[0].text, QString("郵件已傳送成功至\nguest@example.org; boss@example.org"));

    const QList<QJsonObject> got = received();
    QCOMPARE(got.size(), 1);
    const QJsonObject m = got[0];
    QCOMPARE(m["from"].toString(), QString(kUser));
    QCOMPARE(m["login"].toString(), QString(kUser));
    // The addresses of the semicolon list come first, in their order, followed by the copy to the
    // own address.
    QCOMPARE(m["rcpt"].toArray().toVariantList(),
             (QVariantList{"guest@example.org", "boss@example.org", QString(kUser)}));
    QVERIFY(!m["bcc"].toBool());   // the blind copy is in the envelope only
    QCOMPARE(m["subject"].toString(), QString("訂房確認 2026"));
    const QJsonArray parts = m["parts"].toArray();
    QCOMPARE(parts.size(), 3);
    // This body opens with an html tag and goes out as text/html; the body of the keyring test,
    // which opens with a paragraph tag, stays text/plain.
    QCOMPARE(parts[0]["type"].toString(), QString("text/html"));
    QCOMPARE(parts[0]["text"].toString(), QString("<html><body><p>歡迎光臨</p></body></html>"));
    QCOMPARE(parts[1]["filename"].toString(), QString("訂房單.txt"));
    QCOMPARE(parts[1]["text"].toString(), QString("content of 訂房單.txt"));
    QCOMPARE(parts[2]["filename"].toString(), QString("list.csv"));
}

void tst_smtpmail::plainBodyWithPasswordFromKeyring()
{
    if (!m_keyringUp)
        QSKIP("no keyring daemon on a private session bus (gnome-keyring, dbus-run-session: scripts/deps.sh)");
    QVERIFY(storeMailPassword(kUser, kPassword));
    // The call below passes neither account nor password. The account comes from this setting, and
    // the password stored for it is looked up in the keyring.
    setSetting("smtp_account", kUser);
    const QString one = m_dir.filePath("single.txt");
    QFile f(one);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("one file");
    f.close();
    // In SMTP a line holding a single point ends the message, so such a line has to be escaped
    // when sent. The comparison of the body below shows that the point and the line after it both
    // arrive.
    QVERIFY(SendMailByGmail(kUser, "guest@example.org", "plain", "<p>not html\n.\nline after a point</p>", one));
    QCOMPARE(m_site->messenger().requests().size(), 1);
    QCOMPARE(m_site->messenger().requests()[0].caption, QString("傳送成功"));
    const QList<QJsonObject> got = received();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0]["login"].toString(), QString(kUser));
    const QJsonArray parts = got[0]["parts"].toArray();
    QCOMPARE(parts.size(), 2);
    QCOMPARE(parts[0]["type"].toString(), QString("text/plain"));
    QCOMPARE(parts[0]["text"].toString(), QString("<p>not html\n.\nline after a point</p>"));
    QCOMPARE(parts[1]["filename"].toString(), QString("single.txt"));
}

void tst_smtpmail::failures_data()
{
    // The kind picks what failures() spoils, the step is the number expected in the box. An empty
    // code means that the code is not compared for that row.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("code");
    QTest::newRow("refused login") << "login" << int(SmtpStep::Login) << "535";
    QTest::newRow("closed port") << "port" << int(SmtpStep::Connect) << "";
    QTest::newRow("untrusted certificate") << "certificate" << int(SmtpStep::Connect) << "";
    QTest::newRow("bad recipient") << "recipient" << int(SmtpStep::Message) << "0";
}

void tst_smtpmail::failures()
{
    QFETCH(QString, kind);
    QFETCH(int, step);
    QFETCH(QString, code);
    QString password = kPassword;
    QString to = "guest@example.org";
    const QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    if (kind == "login")
        password = "wrong";
    if (kind == "port") {
        // Listening on port 0 and closing again yields a port number on which nothing answers.
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        setSetting("smtp_server", QString("127.0.0.1:%1").arg(s.serverPort()));
        s.close();
    }
    if (kind == "certificate")
        QSslConfiguration::setDefaultConfiguration(m_untrusted);
    // A line break in an address could begin a header line of its own. The row expects the mail to
    // end at the message step with code 0 and nothing to arrive.
    if (kind == "recipient")
        to = "guest@example.org\r\nBcc: other@example.org";
    // The call returns true for a failed sending as well; only the box tells success from failure.
    QVERIFY(SendMailByGmail(kUser, to, "subject", "body", QString(), QString(kUser), password));
    // Restored before the checks, because a failing check returns from the function at once.
    QSslConfiguration::setDefaultConfiguration(trusted);

    const QList<BoxRequest> &boxes = m_site->messenger().requests();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].caption, QString("傳送失敗"));
    QCOMPARE(boxes[0].icon, BoxIcon::Stop);
    const QStringList lines = boxes[0].text.split('\n');
    // The box has three lines: code, step and message. The label of the first takes six
    // characters, counting the colon and the blank, and a field ten characters wide follows. So
    // 535 arrives padded and is trimmed for the comparison, while the step is compared
    // right-aligned in its ten places.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("錯誤代號: "));
    QCOMPARE(lines[0].mid(6).size(), 10);
    if (!code.isEmpty())
        QCOMPARE(lines[0].mid(6).trimmed(), code);
    QCOMPARE(lines[1], QString("錯誤行號: %1").arg(step, 10));
    QVERIFY(lines[2].startsWith("錯誤訊息: "));
    // Neither the right password nor the wrong one may show up in what the user reads.
    QVERIFY(!boxes[0].text.contains(kPassword));
    QVERIFY(!boxes[0].text.contains("wrong"));
    QCOMPARE(received().size(), 0);
}

int main(int argc, char **argv)
{
    // A value means that the tests already ran in a child process, whose exit code is passed on.
    // Without one this process is to run them itself. The question comes before QApplication is
    // created.
    if (const std::optional<int> rc = test::rerunOnPrivateSessionBus(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    tst_smtpmail t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_smtpmail.moc"
