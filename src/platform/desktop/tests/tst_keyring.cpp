// The keyring looked for again after a call that found none: real peers on a bus of the test's
// own (dbus-daemon, with no services it could start by itself, and gnome-keyring-daemon), so the
// test never touches the desktop session of the machine. The keyring appears while the test
// runs, and later ends and starts again; each time the next call finds it without a restart
// (the keyring that came back is not read when the connection to the one that went is kept).

#include "platform/desktop/keyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;

namespace {

// The test's own session bus: nothing is started on demand, so a name nobody owns stays unowned.
const char kBusConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

const QString kService = QStringLiteral("vmerp-test");
const QString kAccount = QStringLiteral("gateway");

} // namespace

class TstKeyring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_busDaemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        m_keyringDaemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        m_dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
        if (m_busDaemon.isEmpty() || m_keyringDaemon.isEmpty() || m_dbusSend.isEmpty())
            QSKIP("no dbus-daemon, dbus-send or gnome-keyring-daemon (scripts/deps.sh)");
        QVERIFY(m_home.isValid());
        // The keyring's files, and everything else the desktop libraries keep, in the test's home.
        QDir(m_home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("HOME", m_home.path().toLocal8Bit());
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_CACHE_HOME", m_home.filePath(QStringLiteral("cache")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", m_home.filePath(QStringLiteral("run")).toLocal8Bit());
        m_socket = m_home.filePath(QStringLiteral("bus"));
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray("unix:path=") + m_socket.toLocal8Bit());
    }

    void cleanupTestCase()
    {
        for (QProcess *p : {&m_keyring, &m_bus})
            if (p->state() == QProcess::Running) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
    }

    // No session bus yet, then a bus without a keyring, then the keyring: each call that finds
    // none says so, and once the keyring is there a secret is stored and read back.
    void keyringThatAppearsLaterIsFound()
    {
        bool reached = true;
        QCOMPARE(desktop::lookupSecret(kService, kAccount, 3000, &reached), QString());
        QVERIFY(!reached);
        QVERIFY(!desktop::storeSecret(kService, kAccount, QStringLiteral("label"), QStringLiteral("s1"), 3000));

        QVERIFY(startBus());
        reached = true;
        QCOMPARE(desktop::lookupSecret(kService, kAccount, 3000, &reached), QString());
        QVERIFY2(!reached, "a bus without a keyring answered as a keyring");

        QVERIFY(startKeyring());
        QVERIFY(desktop::storeSecret(kService, kAccount, QStringLiteral("label"), QStringLiteral("gw-secret"), 5000));
        reached = false;
        QCOMPARE(desktop::lookupSecret(kService, kAccount, 5000, &reached), QStringLiteral("gw-secret"));
        QVERIFY(reached);

        // The keyring goes away (its daemon ends) and comes back with the secret it keeps on disk.
        stopKeyring();
        reached = true;
        QCOMPARE(desktop::lookupSecret(kService, kAccount, 3000, &reached), QString());
        QVERIFY(!reached);
        QVERIFY(startKeyring());
        reached = false;
        QCOMPARE(desktop::lookupSecret(kService, kAccount, 5000, &reached), QStringLiteral("gw-secret"));
        QVERIFY(reached);
    }

private:
    bool startBus()
    {
        QFile conf(m_home.filePath(QStringLiteral("bus.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return false;
        conf.write(QString::fromLatin1(kBusConfig).arg(m_socket).toUtf8());
        conf.close();
        m_bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_bus.start(m_busDaemon, {QStringLiteral("--nofork"), QStringLiteral("--config-file=") + conf.fileName()});
        if (!m_bus.waitForStarted(10000))
            return false;
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (nameHasOwner(QStringLiteral("org.freedesktop.DBus")))
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    // An unlocked gnome-keyring (secrets only) on the test's bus, serving once it owns its name.
    bool startKeyring()
    {
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start(m_keyringDaemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                          QStringLiteral("--components=secrets")});
        if (!m_keyring.waitForStarted(10000))
            return false;
        m_keyring.write("keyring password");
        m_keyring.waitForBytesWritten(5000);
        m_keyring.closeWriteChannel();
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 15000) {
            if (nameHasOwner(QStringLiteral("org.freedesktop.secrets")))
                return true;
            QTest::qWait(100);
        }
        return false;
    }

    void stopKeyring()
    {
        m_keyring.terminate();
        if (!m_keyring.waitForFinished(5000))
            m_keyring.kill();
        m_keyring.waitForFinished(2000);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 5000 && nameHasOwner(QStringLiteral("org.freedesktop.secrets")))
            QTest::qWait(50);
    }

    bool nameHasOwner(const QString &name) const
    {
        QProcess ask;
        ask.start(m_dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                               QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name});
        return ask.waitForFinished(3000) && ask.readAllStandardOutput().contains("boolean true");
    }

    QTemporaryDir m_home;
    QString m_socket;
    QString m_busDaemon, m_keyringDaemon, m_dbusSend;
    QProcess m_bus, m_keyring;
};

QTEST_GUILESS_MAIN(TstKeyring)
#include "tst_keyring.moc"
