#pragma once
// The outcome of a statement that can fail: whether the engine ran it, the engine's reason when
// it did not, and the rows it gave. A failed read is never the same as a read that found
// nothing: callers show the reason or pass it on. The type and every function giving it are
// [[nodiscard]]: a result dropped unread is a compile warning (an error in the CI build).

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace vm::db {

struct [[nodiscard]] QueryResult
{
    bool ok = false;
    // Each row as a map of lower-case column names.
    QList<QVariantMap> rows;
    QString error;

    // Ran and gave at least one row.
    bool found() const { return ok && !rows.isEmpty(); }
    // The first row's value of a column (lower-case name); invalid when there is no row.
    QVariant value(const QString &column) const { return rows.isEmpty() ? QVariant() : rows.first().value(column); }

    [[nodiscard]] static QueryResult failed(const QString &why) { return {false, {}, why}; }
    [[nodiscard]] static QueryResult done() { return {true, {}, {}}; }
};

// Runs sql with its positional values bound, on db. The rows hold the stored values as the
// engine gives them (no conversion to field types); at most maxRows rows are kept (0: all).
// Not ok, with the engine's reason, when the statement cannot be prepared or run.
[[nodiscard]] QueryResult runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {}, int maxRows = 0);
// The same, the statement kept prepared for the connection (see statementcache.h) and run on the
// SQLite handle, the values bound and read as QtSql's driver does: for a read asked over and over
// with other values (a name looked up by its code for every cell shown). A kept statement in use
// further up, a connection that keeps none or a value of another type goes as runQuery().
[[nodiscard]] QueryResult runKeptQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values = {},
                                       int maxRows = 0);

} // namespace vm::db
