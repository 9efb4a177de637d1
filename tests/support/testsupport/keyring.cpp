/*
 * Gives a test run its own session bus and a real keyring daemon on it. The first process starts
 * the same executable again under dbus-run-session with a marker variable in its environment,
 * waits for it and hands back its exit code. The second process finds the marker, carries on with
 * its tests and may start the daemon, which lives no longer than its PrivateKeyring object.
 */
#include "testsupport/keyring.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace vm::test {

namespace {

const char kMarker[] = "VMERP_PRIVATE_SESSION_BUS";

} // namespace

bool onPrivateSessionBus()
{
    return !qEnvironmentVariableIsEmpty(kMarker);
}

void withoutSessionBus()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vmerp-no-session-bus");
}

std::optional<int> rerunOnPrivateSessionBus(int argc, char **argv)
{
    // The marker ends the recursion: without this test each run would start another.
    if (onPrivateSessionBus())
        return std::nullopt;
    // applicationFilePath() below needs an application object; this one is gone on return, so the
    // caller can then create its own.
    QCoreApplication core(argc, argv);
    const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    if (runner.isEmpty())
        return std::nullopt;
    // Must outlive the child run, since its destructor deletes the directory with the keyring's
    // files.
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("run"));
    // A runtime directory has to be accessible to its owner alone.
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{QStringLiteral("--"), QCoreApplication::applicationFilePath()};
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    p.start(runner, args);
    if (!p.waitForStarted(10000))
        return 1;
    p.waitForFinished(-1);
    // A crashed run has no meaningful exit code, so it counts as failure 1.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : 1;
}

bool PrivateKeyring::start()
{
    if (m_up)
        return true;
    if (!onPrivateSessionBus())
        return false;
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    const QString dbusSend = QStandardPaths::findExecutable(QStringLiteral("dbus-send"));
    if (daemon.isEmpty() || dbusSend.isEmpty())
        return false;
    m_daemon.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                            QStringLiteral("--components=secrets")});
    if (!m_daemon.waitForStarted(10000))
        return false;
    m_daemon.write("keyring password");
    m_daemon.waitForBytesWritten(5000);
    // With --unlock the daemon reads the password from standard input up to its end, so the
    // channel has to be closed.
    m_daemon.closeWriteChannel();
    // Ready once the daemon owns the service name (asking earlier would have the bus start another).
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        QProcess ask;
        ask.start(dbusSend, {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                             QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                             QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                             QStringLiteral("string:org.freedesktop.secrets")});
        if (ask.waitForFinished(3000) && ask.readAllStandardOutput().contains("boolean true")) {
            m_up = true;
            return true;
        }
        QTest::qWait(100);
    }
    // m_up stays false here though the daemon may still be running; the destructor goes by the
    // process state and stops it anyway.
    return false;
}

PrivateKeyring::~PrivateKeyring()
{
    if (m_daemon.state() == QProcess::Running) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        // After kill() this wait collects the process before QProcess is destroyed; after a normal
        // end it returns at once.
        m_daemon.waitForFinished(2000);
    }
}

} // namespace vm::test
