#include "platform/db/queryresult.h"

#include "platform/db/statementcache.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QScopeGuard>

#include <sqlite3.h>

namespace vm::db {

namespace {

QueryResult runOn(QSqlQuery &q, const QVariantList &values, int maxRows)
{
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec())
        return QueryResult::failed(q.lastError().text());
    QueryResult r = QueryResult::done();
    if (!q.isSelect())
        return r;
    const QSqlRecord shape = q.record();
    QStringList names;
    for (int i = 0; i < shape.count(); ++i)
        names << shape.fieldName(i).toLower();
    while ((maxRows <= 0 || r.rows.size() < maxRows) && q.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), q.value(i));
        r.rows << row;
    }
    // A step that fails part-way is a failure too, not the end of the rows.
    if (q.lastError().isValid())
        return QueryResult::failed(q.lastError().text());
    return r;
}

QueryResult notOpen(const QSqlDatabase &db)
{
    return QueryResult::failed(db.lastError().text().isEmpty() ? QStringLiteral("database not open") : db.lastError().text());
}

} // namespace

QueryResult runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int maxRows)
{
    if (!db.isOpen())
        return notOpen(db);
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return QueryResult::failed(q.lastError().text());
    return runOn(q, values, maxRows);
}

namespace {

// A column's value as QtSql's SQLite driver gives it.
QVariant columnOf(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
    default: {
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(st, c));
        return QVariant(QString(text, sqlite3_column_bytes16(st, c) / int(sizeof(QChar))));
    }
    }
}

// Straight on the kept SQLite statement; false (nothing run) when a value is left to QtSql.
bool runDirect(sqlite3 *h, sqlite3_stmt *st, const QVariantList &values, int maxRows, QueryResult *out)
{
    const auto reset = qScopeGuard([st] {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    });
    if (sqlite3_bind_parameter_count(st) != values.size())
        return false;
    for (int i = 0; i < values.size(); ++i)
        if (!bindAsQtSql(st, i + 1, values.at(i)))
            return false;
    const int columns = sqlite3_column_count(st);
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QString(static_cast<const QChar *>(sqlite3_column_name16(st, c))).toLower();
    QueryResult r = QueryResult::done();
    int rc = SQLITE_DONE;
    while ((maxRows <= 0 || r.rows.size() < maxRows) && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        QVariantMap row;
        for (int c = 0; c < columns; ++c)
            row.insert(names.at(c), columnOf(st, c));
        r.rows << row;
    }
    // A step that fails part-way is a failure too, not the end of the rows.
    *out = rc == SQLITE_ROW || rc == SQLITE_DONE ? r : QueryResult::failed(QString::fromUtf8(sqlite3_errmsg(h)));
    return true;
}

} // namespace

QueryResult runKeptQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int maxRows)
{
    if (!db.isOpen())
        return notOpen(db);
    if (sqlite3 *h = sqliteConnection(db))
        if (sqlite3_stmt *st = keptStatement(db, sql)) {
            QueryResult r;
            if (runDirect(h, st, values, maxRows, &r))
                return r;
        }
    // Another engine, the kept statement in use further up, or a value QtSql binds.
    return runQuery(db, sql, values, maxRows);
}

} // namespace vm::db
