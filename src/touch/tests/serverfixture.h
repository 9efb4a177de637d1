#pragma once
// The test PostgreSQL server as the touch tests use it: a connection to it with the server
// tables built.

#include "testsupport/pgserver.h"
#include "touch/records.h"

#include <QSqlDatabase>
#include <QSqlError>

namespace vm::touch::test {

// The test server's connection `name`, open and with the server tables built; closed, with
// *error, when it cannot be.
inline QSqlDatabase connectServer(const vm::test::PgServer &pg, const QString &name, QString *error)
{
    QSqlDatabase server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    server.setHostName(pg.host());
    server.setPort(pg.port());
    server.setUserName(pg.user());
    server.setPassword(pg.password());
    server.setDatabaseName(pg.database());
    if (!server.open()) {
        *error = server.lastError().text();
        return server;
    }
    if (!buildServerTables(server, error))
        server.close();
    return server;
}

} // namespace vm::touch::test
