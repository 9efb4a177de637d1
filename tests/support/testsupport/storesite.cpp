/*
 * Joins a temporary site to a store in its data folder and gives tests short ways to write and
 * read rows. The constructor needs the site first, for the path, and the registered schema before
 * the store is opened. The helpers report an SQL error as a warning plus a failure value instead
 * of stopping the test.
 */
#include "testsupport/storesite.h"

#include "platform/db/schema.h"
#include "schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::test {

StoreSite::StoreSite(const std::function<void(AppContext &)> &before, int busyTimeoutMs)
    : site(before)
{
    schema::registerAll();
    store = std::make_unique<db::Store>(db::Store::fileIn(site.filePath(QStringLiteral("data"))));
    store->setBusyTimeout(busyTimeoutMs);
    QString error;
    ok = site.isValid() && store->open(&error);
    if (!ok)
        qWarning("store: %s", qPrintable(error));
    db::Store::setCurrent(store.get());
}

StoreSite::~StoreSite()
{
    // Another store may have been made current since, and that one is left in place.
    if (db::Store::current() == store.get())
        db::Store::setCurrent(nullptr);
    // Connections are closed while the files still exist; store is then destroyed before site,
    // being declared after it.
    store->closeConnections();
}

QSqlDatabase StoreSite::db(const QString &station) const
{
    return store->connection(station);
}

bool StoreSite::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

QStringList StoreSite::column(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    QStringList out;
    if (!q.exec())
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    // After a failed exec, next() is false, so the list comes back empty.
    while (q.next())
        out << q.value(0).toString();
    return out;
}

qint64 StoreSite::add(const QString &table, const QVariantHash &values) const
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(table);
    if (!t) {
        qWarning("no table %s", qPrintable(table));
        return -1;
    }
    db::WriteTransaction tr(db());
    db::StoreError msg;
    const qint64 id = db::insertRow(db(), *t, values, &msg);
    // A negative id skips the commit, so a refused row is never committed.
    if (id < 0 || !tr.commit()) {
        qWarning("insert into %s refused: %s", qPrintable(table), qPrintable(msg.text));
        return -1;
    }
    return id;
}

int StoreSite::count(const QString &table, const QString &station) const
{
    QSqlQuery q(db(station));
    // A table name cannot be a bound value, so it goes into the text as a quoted identifier. A
    // failed query gives -1, which differs from the 0 of an empty table.
    q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table));
    return q.next() ? q.value(0).toInt() : -1;
}

} // namespace vm::test
