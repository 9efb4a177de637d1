#pragma once
// A throw-away PostgreSQL 15 server for tests: initdb into a temporary folder, started with
// pg_ctl on 127.0.0.1 at a free port (its socket in the same folder), stopped and removed on
// destruction. initdb refuses to run as root, so when the tests run as root the server runs as
// the system user postgres (runuser), in a folder that user owns.
//
//   vm::test::PgServer pg;
//   if (!PgServer::available()) QSKIP("PostgreSQL 15 is not installed");
//   QVERIFY2(pg.start(&error), qPrintable(error));
//   ... QPSQL on pg.host(), pg.port(), user pg.user(), password pg.password() ...

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vm::test {

class PgServer
{
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer &) = delete;
    PgServer &operator=(const PgServer &) = delete;

    // The folder of initdb and pg_ctl ($VMERP_PG_BIN, else /usr/lib/postgresql/15/bin), or empty
    // when they are not installed.
    static QString binDir();
    static bool available() { return !binDir().isEmpty(); }

    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_running; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }
    QString user() const { return QStringLiteral("postgres"); }
    QString password() const { return m_password; }
    QString database() const { return QStringLiteral("postgres"); }

private:
    bool run(const QString &program, const QStringList &args, QString *output, int timeoutMs = 120000);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_password;
    int m_port = 0;
    bool m_running = false;
    bool m_asPostgres = false;
};

} // namespace vm::test
