#pragma once
// A temporary site with its store: the site folder of TempSite (shipped settings, Init mode 1,
// scripted messenger) and the five databases built from the registry in its data folder, made
// the current store. Every test that needs data starts here.
//
//   vm::test::StoreSite s;
//   QVERIFY(s.ok);
//   s.add("sales", {{"salesno", "S001"}});
//   QCOMPARE(s.column("SELECT salesno FROM sales"), QStringList{"S001"});

#include "platform/db/store.h"
#include "testsupport/tempsite.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace vm::test {

class StoreSite
{
public:
    // before: changes the shipped settings before the site's file is written (TempSite).
    explicit StoreSite(const std::function<void(AppContext &)> &before = {}, int busyTimeoutMs = 5000);
    explicit StoreSite(int busyTimeoutMs) : StoreSite({}, busyTimeoutMs) {}
    virtual ~StoreSite();
    StoreSite(const StoreSite &) = delete;
    StoreSite &operator=(const StoreSite &) = delete;

    bool isValid() const { return ok; }
    // The connection of a station: the run's own, or another station's by name.
    QSqlDatabase db(const QString &station = QString()) const;
    QSqlDatabase otherStation() const { return db(QStringLiteral("station2")); }
    ScriptedMessenger &messenger() { return site.messenger(); }

    // Runs one statement with its values bound in order; warns and fails on an error.
    bool exec(const QString &sql, const QVariantList &values = {}) const;
    // The values of the first column of a query, as text.
    QStringList column(const QString &sql, const QVariantList &values = {}) const;
    // Inserts a row through the checked path in a write transaction of its own; the row's _id,
    // or -1 (with a warning) when refused.
    qint64 add(const QString &table, const QVariantHash &values) const;
    // Rows of a table (on a station's connection).
    int count(const QString &table, const QString &station = QString()) const;

    TempSite site;
    std::unique_ptr<db::Store> store;
    bool ok = false;
};

} // namespace vm::test
