#include "platform/db/queryresult.h"

#include "platform/db/statementcache.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

QueryResult runKeptQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int maxRows)
{
    if (!db.isOpen())
        return notOpen(db);
    QSqlQuery *kept = keptQuery(db, sql);
    if (!kept || kept->isActive())
        return runQuery(db, sql, values, maxRows);
    QueryResult r = runOn(*kept, values, maxRows);
    kept->finish();   // holds no read open
    return r;
}

} // namespace vm::db
