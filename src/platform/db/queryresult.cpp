#include "platform/db/queryresult.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vm::db {

QueryResult runQuery(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int maxRows)
{
    if (!db.isOpen())
        return QueryResult::failed(db.lastError().text().isEmpty() ? QStringLiteral("database not open")
                                                                   : db.lastError().text());
    QSqlQuery q(db);
    if (!q.prepare(sql))
        return QueryResult::failed(q.lastError().text());
    for (const QVariant &v : values)
        q.addBindValue(v);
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

} // namespace vm::db
