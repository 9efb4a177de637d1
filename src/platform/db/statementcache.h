#pragma once
// Statements prepared once per connection and kept, found again by their SQL text.
//
// The statements live with the connection's driver: the driver's close finalizes them (so a
// kept statement never holds a connection open) and they go when the connection is removed. A
// statement closed that way, or one of a connection opened again, is prepared anew on its next
// use. Only connections of QtSql's SQLite driver keep statements; on others both calls answer
// nullptr and the caller prepares its own.

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;
struct sqlite3;
struct sqlite3_stmt;

namespace vm::db {

// The SQLite handle of a connection of QtSql's SQLite driver (nullptr: another driver, or closed).
sqlite3 *sqliteConnection(const QSqlDatabase &db);

// A kept query prepared with the text (nullptr: not kept, or the text does not prepare). The
// caller binds every placeholder, runs it and finishes it (QSqlQuery::finish) when it read rows.
QSqlQuery *keptQuery(const QSqlDatabase &db, const QString &sql);

// The SQLite statement of a kept query, reset and with no values bound (nullptr: not kept, the
// text does not prepare, or the statement is being stepped by a caller further up). The caller
// resets it when done (sqlite3_reset), so that it holds no read open.
sqlite3_stmt *keptStatement(const QSqlDatabase &db, const QString &sql);

// Binds one value at i (from 1) as the QtSql SQLite driver does (a null text or an invalid value
// as NULL); false for a type left to the driver.
bool bindAsQtSql(sqlite3_stmt *st, int i, const QVariant &v);

} // namespace vm::db
