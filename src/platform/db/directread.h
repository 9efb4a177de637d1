#pragma once
// Reading rows straight from SQLite when the connection is the QtSql SQLite driver's: the values
// come as QtSql would give them (integers as qint64, text, doubles, blobs), without the driver's
// per-row copy of every column through UTF-16. Whatever this path does not handle (another
// driver, a bound type it does not bind, a failed step) goes the QtSql way instead, which also
// gives the error texts.

#include "platform/db/schema.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace vm::db {

// A statement finalized when this goes.
struct Statement {
    sqlite3_stmt *st = nullptr;
    Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    ~Statement();
};

// The statement kept for the connection, or one of its own when that one is in use or none is
// kept: `st` is null when it could not be prepared. A kept statement is reset when this goes, an
// own one finalized.
struct UsedStatement {
    sqlite3_stmt *st = nullptr;
    UsedStatement(const QSqlDatabase &db, sqlite3 *h, const QString &sql);
    UsedStatement(const UsedStatement &) = delete;
    UsedStatement &operator=(const UsedStatement &) = delete;
    ~UsedStatement();

private:
    Statement m_own;
    bool m_kept = false;
};

// Column c of the row the statement stands on, as QtSql's driver gives it (NULL: an invalid value).
QVariant columnValue(sqlite3_stmt *st, int c);

// fromStorage(f, columnValue(st, c)) without the value in between, for the storage type each
// field type has; any other stored type goes through fromStorage.
QVariant fieldValue(const FieldDef &f, sqlite3_stmt *st, int c);

// Runs the statement kept for the text (or one of its own) straight on the SQLite connection,
// each :name bound to values[":name"], and hands every row to `row`. False when it is left to
// QtSql: another engine, a name with no value, a value not bound here, or a failed step (rows
// may have been handed over before it: they do not count), which QtSql then runs again and
// reports.
bool readNamed(const QSqlDatabase &db, const QString &sql, const QVariantHash &values,
               const std::function<void(sqlite3_stmt *)> &row);

} // namespace vm::db
