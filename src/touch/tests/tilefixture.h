#pragma once
// What the tile tests set up alike: a fresh site with the ordering settings registered and the
// tile's switches off, the host's own file (a new one each test, in one temporary folder), rows
// and settings put in by value, the test PostgreSQL server with the server tables
// (serverfixture.h), and all of it let go after each test. Each test keeps its own rows, settings and checks.

#include "common/libsettings.h"
#include "common/settings.h"
#include "promotionfixture.h"
#include "serverfixture.h"
#include "testsupport/tempsite.h"
#include "touch/records.h"
#include "touch/touch.h"

#include <QObject>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <initializer_list>
#include <memory>

namespace vm::touch::test {

using Settings = QMap<QString, QString>;
using Rows = QList<std::pair<QString, QVariantMap>>;

// A fresh site with the ordering and library settings registered.
inline std::unique_ptr<vm::test::TempSite> tileSite()
{
    auto site = std::make_unique<vm::test::TempSite>();
    registerTouch();
    registerLibrarySettings();
    return site;
}

// Every named setting "0"; false when a name is unknown.
template <typename Names>
bool settingsOff(const Names &names)
{
    bool all = true;
    for (const char *s : names)
        all = setSetting(QString::fromLatin1(s), QStringLiteral("0")) && all;
    return all;
}
inline bool settingsOff(std::initializer_list<const char *> names)
{
    return settingsOff<std::initializer_list<const char *>>(names);
}

// The ground of a tile test class: the site, the host's file and the ordering host on it.
class TileTest : public QObject
{
protected:
    // Opens the test's own host file "<file>N.db" as the connection "<connection>N" (N counts the
    // tests); false, with *error, when it cannot.
    bool openNextFile(const QString &file, const QString &connection, QString *error)
    {
        ++m_files;
        m_db = openHostFile(m_dir.filePath(file + QString::number(m_files) + QStringLiteral(".db")),
                            connection + QString::number(m_files), error);
        return m_db.isOpen();
    }
    // The end of a test: the host (and its tile), the file's connection and the site let go.
    void closeTest()
    {
        m_host.reset();
        const QString name = m_db.connectionName();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        m_site.reset();
    }
    void insert(const Rows &rows)
    {
        for (const auto &[table, values] : rows)
            QVERIFY(insertRow(m_db, table, values));
    }
    void set(const Settings &s)
    {
        for (auto it = s.cbegin(); it != s.cend(); ++it)
            setSetting(it.key(), it.value());
    }
    QString box(const char *name) const { return m_host->boxText(QString::fromLatin1(name)); }
    QStringList messages() const { return m_site->messenger().texts(); }

    std::unique_ptr<vm::test::TempSite> m_site;
    QTemporaryDir m_dir;
    int m_files = 0;
    QSqlDatabase m_db;
    std::unique_ptr<ClockHost> m_host;
};

} // namespace vm::touch::test
