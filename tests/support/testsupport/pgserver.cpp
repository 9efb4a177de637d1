/*
 * Builds a private database cluster in steps that depend on one another: the temporary folder and
 * its owner, a password file, initdb, then pg_ctl on a freshly picked port. start() and stop()
 * both work through run(), which needs m_dir set and m_asPostgres decided, because it changes into
 * that folder and picks the account to run under. m_running becomes true only when pg_ctl reports
 * success, and it makes a repeated start() or stop() return at once.
 */
#include "testsupport/pgserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vm::test {

namespace {

// A port nobody listens on right now (the kernel's choice for an ephemeral bind).
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    int port = 0;
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    // The socket is closed by now, so another process can take the port before the server binds
    // it; start() tries again for that reason.
    return port;
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer()
{
    // Must happen here: m_dir is destroyed after this body and removes the data folder the server
    // is using.
    stop();
}

QString PgServer::binDir()
{
    QString dir = qEnvironmentVariable("VMERP_PG_BIN");
    if (dir.isEmpty())
        dir = QStringLiteral("/usr/lib/postgresql/15/bin");
    // A folder set in VMERP_PG_BIN that lacks either program gives an empty result; the default
    // folder is not tried after it.
    if (QFileInfo(dir + QStringLiteral("/initdb")).isExecutable() && QFileInfo(dir + QStringLiteral("/pg_ctl")).isExecutable())
        return dir;
    return QString();
}

bool PgServer::run(const QString &program, const QStringList &args, QString *output, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir->path());
    if (m_asPostgres)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), user(), QStringLiteral("--"), program} + args);
    else
        p.start(program, args);
    const bool finished = p.waitForStarted() && p.waitForFinished(timeoutMs);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll());
    // A program that cannot start, a timeout, a crash and a non-zero exit code all come back as
    // false.
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool PgServer::start(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (m_running)
        return true;
    const QString bin = binDir();
    if (bin.isEmpty())
        return fail(QStringLiteral("initdb/pg_ctl not found"));
    m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vmerp-pg-XXXXXX"));
    if (!m_dir->isValid())
        return fail(QStringLiteral("no temporary folder"));
    m_asPostgres = ::geteuid() == 0;
    if (m_asPostgres) {
        const passwd *pw = ::getpwnam("postgres");
        if (!pw)
            return fail(QStringLiteral("running as root and there is no user postgres"));
        // The temporary folder is created for its owner alone, so the server's account could not
        // enter it while root owns it.
        if (::chown(QFile::encodeName(m_dir->path()).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return fail(QStringLiteral("cannot give the temporary folder to postgres"));
    }
    m_password = QUuid::createUuid().toString(QUuid::Id128);
    const QString pwFile = m_dir->filePath(QStringLiteral("pw"));
    {
        // The inner block closes the file, so the password is on disk before initdb reads it.
        QFile f(pwFile);
        if (!f.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("cannot write the password file"));
        f.write(m_password.toLatin1() + '\n');
    }
    if (m_asPostgres) {
        const passwd *pw = ::getpwnam("postgres");
        if (::chown(QFile::encodeName(pwFile).constData(), pw->pw_uid, pw->pw_gid) != 0)
            return fail(QStringLiteral("cannot give the password file to postgres"));
    }
    const QString data = m_dir->filePath(QStringLiteral("data"));
    QString out;
    if (!run(bin + QStringLiteral("/initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--pwfile=") + pwFile,
              QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
              QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
             &out))
        return fail(QStringLiteral("initdb failed: ") + out);
    QFile::remove(pwFile);

    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = freePort();
        // The data is thrown away with the folder, so fsync can be off for speed.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                                    .arg(m_port)
                                    .arg(m_dir->path());
        // With -w pg_ctl returns once the server accepts connections, or gives up after 60
        // seconds, well inside the 120 seconds run() allows.
        if (run(bin + QStringLiteral("/pg_ctl"),
                {QStringLiteral("-D"), data, QStringLiteral("-l"), m_dir->filePath(QStringLiteral("log")),
                 QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                 QStringLiteral("start")},
                &out))
            m_running = true;
    }
    if (!m_running) {
        QFile log(m_dir->filePath(QStringLiteral("log")));
        log.open(QIODevice::ReadOnly);
        return fail(QStringLiteral("pg_ctl start failed: ") + out + QString::fromLocal8Bit(log.readAll()));
    }
    return true;
}

void PgServer::stop()
{
    if (!m_running)
        return;
    // Fast mode disconnects clients that are still open instead of waiting for them to leave.
    run(binDir() + QStringLiteral("/pg_ctl"),
        {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("data")), QStringLiteral("-m"), QStringLiteral("fast"),
         QStringLiteral("-w"), QStringLiteral("stop")},
        nullptr);
    m_running = false;
}

} // namespace vm::test
