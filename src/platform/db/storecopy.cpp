/*
 * Makes copies of a store file while a connection to it is open, and checks such copies. Each
 * copying function clears the destination and its side files, writes the copy, flushes it with
 * syncFile and deletes it again on failure, so a true result means a complete file handed to the
 * disk. copyIdleStore relies on its caller to keep other writers away and falls back to
 * backupStoreTo when the log cannot be folded in. verifyStoreCopy compares a copy with counts that
 * tableRowCounts took from the original, over a private connection that must be closed with
 * closeOwnConnection.
 */
#include "platform/db/storecopy.h"

#include "platform/db/collation.h"
#include "platform/db/filemodes.h"
#include "platform/db/store.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace vm::db {

namespace {

// The Qt driver hands out its raw handle inside a QVariant. The type name is compared before the
// cast, so a closed connection or another engine gives null. The handle stays the driver's and
// must not be closed here.
sqlite3 *handleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

// The empty suffix is the file itself. The side files must go too, because SQLite could replay an
// old journal or log into a new file of the same name.
void removeWithCompanions(const QString &file)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

bool backupStoreTo(const QSqlDatabase &src, const QString &dest, QString *error)
{
    sqlite3 *from = handleOf(src);
    if (!from) {
        setError(error, QStringLiteral("not an open store connection"));
        return false;
    }
    removeWithCompanions(dest);
    // Made here with the site's modes, not by SQLite with modes readable to all.
    createSiteFile(dest);
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(dest).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // The copy is nobody's store until it is complete and flushed: no journal of its own.
        sqlite3_exec(to, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        if (!b) {
            // When the backup cannot start, SQLite leaves the error on the destination handle, so
            // the code is read from there.
            rc = sqlite3_errcode(to);
        } else {
            // All pages in one step: the copy is one consistent state of the store.
            do {
                rc = sqlite3_backup_step(b, -1);
                // Busy and locked are passing states: the step is tried again after 50 ms. Success
                // of the whole copy is SQLITE_DONE, which ends the loop like any real error.
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                    sqlite3_sleep(50);
            } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
            // The backup object is released on every outcome, but its result replaces rc only
            // after a finished copy; otherwise the error of the step would be lost.
            const int finish = sqlite3_backup_finish(b);
            if (rc == SQLITE_DONE)
                rc = finish;
        }
        // The copy stands alone: no write-ahead log beside it.
        if (rc == SQLITE_OK)
            rc = sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    // The message belongs to the handle, so it is copied before the close. A failed open usually
    // still yields a handle, which has to be closed as well.
    const QString why = to ? QString::fromUtf8(sqlite3_errmsg(to)) : QStringLiteral("cannot open");
    if (to)
        sqlite3_close(to);
    if (rc != SQLITE_OK) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: %2").arg(dest, why));
        return false;
    }
    // The copy was written with synchronous=OFF, so this flush is what puts it on the disk.
    if (!syncFile(dest)) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: cannot be written to the disk").arg(dest));
        return false;
    }
    return true;
}

bool copyIdleStore(const QSqlDatabase &src, const QString &dest, QString *error)
{
    bool folded = false;
    {
        QSqlQuery q(src);
        // The first column of the checkpoint's answer is its busy flag: 0 means that no other
        // connection held the log back. The journal mode is asked only when the checkpoint gives
        // no row; without write-ahead logging there is nothing to fold.
        if (q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next())
            folded = q.value(0).toInt() == 0;
        else if (q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next())
            folded = q.value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0;
    }
    if (!folded)
        return backupStoreTo(src, dest, error);
    removeWithCompanions(dest);
    // QFile::copy refuses to overwrite, which is why the destination was removed just before.
    if (!QFile::copy(src.databaseName(), dest)) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: cannot be copied").arg(dest));
        return false;
    }
    sqlite3 *to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(dest).constData(), &to, SQLITE_OPEN_READWRITE, nullptr);
    // Write-ahead mode is recorded in the file header and came along with the bytes. Switching the
    // mode here lets the copy open without a log.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    if (to)
        sqlite3_close(to);
    if (rc != SQLITE_OK || !syncFile(dest)) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: cannot be written to the disk").arg(dest));
        return false;
    }
    return true;
}

bool vacuumStoreInto(const QSqlDatabase &src, const QString &dest, QString *error)
{
    removeWithCompanions(dest);
    createSiteFile(dest);
    QSqlQuery q(src);
    q.prepare(QStringLiteral("VACUUM INTO ?"));
    q.addBindValue(dest);
    // VACUUM INTO accepts an existing destination only when it is empty, so leftovers have to be
    // cleared before this point.
    if (!q.exec()) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: %2").arg(dest, q.lastError().text()));
        return false;
    }
    if (!syncFile(dest)) {
        removeWithCompanions(dest);
        setError(error, QStringLiteral("%1: cannot be written to the disk").arg(dest));
        return false;
    }
    return true;
}

QHash<QString, qint64> tableRowCounts(const QSqlDatabase &db, const QStringList &tables)
{
    // Tables are looked up in lower case, but the result keeps the caller's spelling as key. A
    // table that is absent or cannot be counted gets no entry, so it differs from an empty table,
    // which has 0.
    QHash<QString, qint64> out;
    QStringList present;
    for (const QString &t : db.tables())
        present << t.toLower();
    QSqlQuery q(db);
    for (const QString &t : tables) {
        if (!present.contains(t.toLower()))
            continue;
        if (q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(quoteName(t.toLower()))) && q.next())
            out.insert(t, q.value(0).toLongLong());
    }
    return out;
}

bool verifyStoreCopy(const QString &copy, const QHash<QString, qint64> &counts, QString *error)
{
    QSqlDatabase db = openOwnConnection(copy, true, error);
    if (!db.isOpen())
        return false;
    // The inner block destroys the query before the connection is closed; Qt cannot remove a
    // connection cleanly while a query still uses it.
    bool ok = true;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("PRAGMA integrity_check")) || !q.next()) {
            setError(error, QStringLiteral("%1: %2").arg(copy, q.lastError().text()));
            ok = false;
        } else if (q.value(0).toString() != QLatin1String("ok")) {
            setError(error, QStringLiteral("%1: %2").arg(copy, q.value(0).toString()));
            ok = false;
        }
        q.finish();
        if (ok) {
            const QHash<QString, qint64> got = tableRowCounts(db, counts.keys());
            for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
                // A table missing from the copy reads as -1, so it fails even where 0 rows were
                // expected. With 12 expected rows the message ends in "-1/12".
                if (got.value(it.key(), -1) != it.value()) {
                    setError(error, QStringLiteral("%1: %2 %3/%4").arg(copy, it.key()).arg(got.value(it.key(), -1)).arg(it.value()));
                    ok = false;
                    break;
                }
            }
        }
    }
    closeOwnConnection(db);
    return ok;
}

QSqlDatabase openOwnConnection(const QString &file, bool readOnly, QString *error)
{
    // Qt keeps connections in one table by name for the whole process; the random part lets
    // several threads hold own connections at once.
    const QString name = QStringLiteral("vmown:") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    db.setConnectOptions(readOnly ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                  : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (readOnly && !QFileInfo::exists(file)) {
        setError(error, QStringLiteral("%1: missing").arg(file));
        closeOwnConnection(db);
        return db;
    }
    // The collation counts as part of opening: without it the connection could not use indexes
    // sorted by it. On failure db comes back reset, so callers test isOpen().
    if (!db.open() || !installBig5Collation(db)) {
        setError(error, QStringLiteral("%1: %2").arg(file, db.lastError().text()));
        closeOwnConnection(db);
    }
    return db;
}

void closeOwnConnection(QSqlDatabase &db)
{
    const QString name = db.connectionName();
    if (db.isOpen())
        db.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so the caller's
    // variable is emptied first. The name is read before that, as it is lost with the object.
    db = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

bool syncFile(const QString &file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Makes a rename or a new entry in the folder durable. The result tells only whether the folder
// could be opened; the outcome of fsync is not part of it.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fsync(fd);
    ::close(fd);
    return true;
}

} // namespace vm::db
