/*
 * Rebuilds the tables and indexes of one registered database inside a single write transaction.
 * buildDatabase takes the definitions from the schema registry, drops the old tables, creates them
 * again with their indexes and then commits; the _index functions only supply a database code.
 * Progress goes out through the optional status callback, and failures through the optional error
 * string.
 */
#include "platform/db/buildprograms.h"

#include <QSqlQuery>

namespace vm::db {

QStringList buildDatabaseNames()
{
    return {QStringLiteral("OR"), QStringLiteral("CR"), QStringLiteral("ST"), QStringLiteral("GA"), QStringLiteral("TAX")};
}

bool buildDatabase(const QSqlDatabase &db, const QString &database, const StatusFn &status, QString *error)
{
    auto say = [&](const QString &text) {
        if (status)
            status(text);
    };
    // Takes the query that failed because its lastError holds the driver's text. Returning false
    // lets a failing step leave before the commit is reached.
    auto fail = [&](const QString &what, const QSqlQuery &q) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, q.lastError().text());
        return false;
    };
    const SchemaRegistry &reg = SchemaRegistry::instance();
    const QList<const TableDef *> tables = reg.tables(database);
    // An unknown name stops here, before a transaction is opened or a table dropped.
    if (tables.isEmpty()) {
        if (error)
            *error = QStringLiteral("no tables registered for database %1").arg(database);
        return false;
    }

    say(QStringLiteral("Creating database..."));
    WriteTransaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    // Declared after tx, so an early return destroys the query first and then the transaction
    // object.
    QSqlQuery q(db);
    // The database is replaced as a whole: its tables go first, so a rebuilt one starts empty.
    for (const TableDef *t : tables) {
        if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(quoteName(t->name.toLower()))))
            return fail(t->name, q);
    }
    for (const TableDef *t : tables) {
        say(QStringLiteral("Creating table %1...").arg(t->name.toUpper()));
        if (!q.exec(createTableSql(*t)))
            return fail(t->name, q);
        // SQLite drops a table's indexes along with the table, so they have to be created again.
        for (const QString &sql : createIndexSql(*t)) {
            if (!q.exec(sql))
                return fail(t->name, q);
        }
    }
    for (const ViewDef *v : reg.views(database))
        say(QStringLiteral("Creating view %1...").arg(v->name.toUpper()));
    if (!tx.commit()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    // Sent after the commit has succeeded, so a status display never shows it for a failed build.
    say(QStringLiteral("Finished."));
    return true;
}

bool _indexor(const QSqlDatabase &db, const StatusFn &status, QString *error) { return buildDatabase(db, QStringLiteral("OR"), status, error); }
bool _indexcr(const QSqlDatabase &db, const StatusFn &status, QString *error) { return buildDatabase(db, QStringLiteral("CR"), status, error); }
bool _indexst(const QSqlDatabase &db, const StatusFn &status, QString *error) { return buildDatabase(db, QStringLiteral("ST"), status, error); }
bool _indexga(const QSqlDatabase &db, const StatusFn &status, QString *error) { return buildDatabase(db, QStringLiteral("GA"), status, error); }
bool _indextax(const QSqlDatabase &db, const StatusFn &status, QString *error) { return buildDatabase(db, QStringLiteral("TAX"), status, error); }

} // namespace vm::db
