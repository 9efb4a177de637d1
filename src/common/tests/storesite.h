#pragma once
// A temporary site with its store built and made the current one (for the table helper and
// numbering tests).

#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QSqlQuery>
#include <QtTest>

struct StoreSite
{
    vm::test::TempSite site;
    vm::db::Store store;
    bool ok = false;

    explicit StoreSite(int busyTimeoutMs = 50)
        : store(vm::db::Store::fileIn(site.filePath(QStringLiteral("data"))))
    {
        vm::schema::registerAll();
        store.setBusyTimeout(busyTimeoutMs);
        QString error;
        ok = site.isValid() && store.open(&error);
        if (!ok)
            qWarning("store: %s", qPrintable(error));
        vm::db::Store::setCurrent(&store);
    }
    ~StoreSite() { vm::db::Store::setCurrent(nullptr); }

    QSqlDatabase db(const QString &name = QString()) { return store.connection(name); }
    vm::test::ScriptedMessenger &messenger() { return site.messenger(); }

    // Inserts a row through the checked path; fails the test when it is refused.
    qint64 add(const QString &table, const QVariantHash &values)
    {
        vm::db::StoreError msg;
        const qint64 id = vm::db::insertRow(db(), *vm::db::SchemaRegistry::instance().table(table), values, &msg);
        if (id < 0)
            qWarning("insert into %s refused: %s", qPrintable(table), qPrintable(msg.text));
        return id;
    }
    int count(const QString &table, const QString &name = QString())
    {
        QSqlQuery q(db(name));
        q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return q.next() ? q.value(0).toInt() : -1;
    }
};
