// Record locks of our own in the store.

#include "payments/recordlock.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "platform/db/schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>

#include <cerrno>
#include <csignal>

namespace vm::payments {

namespace {

// Repeated calls do no harm, so the lock operations run it first. The primary key permits one row
// per record, which is what makes a lock exclusive.
bool ensureTable(const QSqlDatabase &db)
{
    RecordLock::registerTable();
    QSqlQuery q(db);
    return q.exec(L("CREATE TABLE IF NOT EXISTS reclock (tbl TEXT NOT NULL, rowkey TEXT NOT NULL, "
                    "station TEXT NOT NULL, pid INTEGER NOT NULL, taken TEXT NOT NULL, "
                    "PRIMARY KEY (tbl, rowkey))"));
}

// Signal 0 delivers nothing and only tests for the process. EPERM means it exists but belongs to
// another user. Zero and negative ids are excluded because kill() would address process groups.
bool processAlive(qint64 pid)
{
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Removes the lock when a run of this station that has ended holds it.
void dropIfStale(const QSqlDatabase &db, const QString &table, const QString &key)
{
    QSqlQuery q(db);
    q.prepare(L("SELECT station, pid FROM reclock WHERE tbl = ? AND rowkey = ?"));
    q.addBindValue(table);
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return;
    // A process id means something only on its own machine, so another station's lock is left
    // alone, as are those of this run and of live processes.
    if (q.value(0).toString() != RecordLock::station() || q.value(1).toLongLong() == RecordLock::process()
        || processAlive(q.value(1).toLongLong()))
        return;
    q.finish();
    QSqlQuery d(db);
    d.prepare(L("DELETE FROM reclock WHERE tbl = ? AND rowkey = ?"));
    d.addBindValue(table);
    d.addBindValue(key);
    d.exec();
}

} // namespace

void RecordLock::registerTable()
{
    db::SchemaRegistry::instance().addProgramTable(L("reclock"));
}

QString RecordLock::station()
{
    return QSysInfo::machineHostName();
}

qint64 RecordLock::process()
{
    return QCoreApplication::applicationPid();
}

void RecordLock::freeStale(const QSqlDatabase &db)
{
    if (!ensureTable(db))
        return;
    QSqlQuery q(db);
    q.prepare(L("SELECT tbl, rowkey FROM reclock WHERE station = ? AND pid <> ?"));
    q.addBindValue(station());
    q.addBindValue(process());
    // The rows are collected first so that nothing is deleted while the query is still being read.
    QList<QPair<QString, QString>> rows;
    if (q.exec())
        while (q.next())
            rows.append({q.value(0).toString(), q.value(1).toString()});
    for (const auto &[table, key] : rows)
        dropIfStale(db, table, key);
}

bool RecordLock::tryTake(const QSqlDatabase &db, const QString &table, const QString &key)
{
    // The full sweep runs once per process, at the first attempt; the flag is set beforehand, so a
    // failed sweep is not repeated.
    static bool freed = false;
    if (!freed) {
        freed = true;
        freeStale(db);
    }
    if (!ensureTable(db))
        return false;
    // The holder may have ended since that sweep, so this one record is checked again.
    dropIfStale(db, table, key);
    QSqlQuery q(db);
    q.prepare(L("INSERT OR IGNORE INTO reclock (tbl, rowkey, station, pid, taken) VALUES (?, ?, ?, ?, ?)"));
    q.addBindValue(table);
    q.addBindValue(key);
    q.addBindValue(station());
    q.addBindValue(process());
    q.addBindValue(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    if (!q.exec())
        return false;
    // An ignored insert also counts as executed, so reading the holder back decides. A record this
    // process already holds gives true again, but locks are not counted: one release() frees it.
    return holder(db, table, key) == station() + QLatin1Char('/') + QString::number(process());
}

bool RecordLock::take(const QSqlDatabase &db, const QString &table, const QString &key)
{
    // A store failure leads to the same question as a foreign lock; any answer but retry gives up.
    while (!tryTake(db, table, key))
        if (msgbox(tr2("R目前記錄被鎖定,請重試", "RThe record is locked; please retry")) != BoxRetry)
            return false;
    return true;
}

void RecordLock::release(const QSqlDatabase &db, const QString &table, const QString &key)
{
    if (!ensureTable(db))
        return;
    QSqlQuery q(db);
    // Station and process are part of the condition, so releasing a lock held elsewhere changes
    // nothing.
    q.prepare(L("DELETE FROM reclock WHERE tbl = ? AND rowkey = ? AND station = ? AND pid = ?"));
    q.addBindValue(table);
    q.addBindValue(key);
    q.addBindValue(station());
    q.addBindValue(process());
    q.exec();
}

// The form is station/pid, such as PC1/4120, which tryTake() compares literally. Empty means no
// lock or a failed read.
QString RecordLock::holder(const QSqlDatabase &db, const QString &table, const QString &key)
{
    if (!ensureTable(db))
        return QString();
    QSqlQuery q(db);
    q.prepare(L("SELECT station, pid FROM reclock WHERE tbl = ? AND rowkey = ?"));
    q.addBindValue(table);
    q.addBindValue(key);
    if (!q.exec() || !q.next())
        return QString();
    return q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
}

} // namespace vm::payments
