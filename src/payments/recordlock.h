#pragma once
// Record locks of our own in the store: a row of the program table `reclock` names a table, a
// row of it and the run (station and process) that holds it. A form takes the lock of the row it
// is changing and gives it back at save, undo and close; a station that stopped without giving
// its locks back finds them freed at its next start (a lock of this station whose process has
// ended counts as free). Other stations meet a held lock as "R目前記錄被鎖定,請重試".
//
// The rows are written on the form's own connection, outside any save, so holding a lock keeps
// no write transaction open and other stations go on working.

#include <QSqlDatabase>
#include <QString>

namespace vm::payments {

class RecordLock
{
public:
    // Makes the table `reclock` known as one of the program's own (call before the store opens).
    static void registerTable();
    // The name this run holds its locks under: the station's host name and the process id.
    static QString station();
    static qint64 process();

    // Takes the lock of (table, key) for this run. True when it is ours (also when it was held by
    // a run of this station that has ended); false while another run holds it.
    static bool tryTake(const QSqlDatabase &db, const QString &table, const QString &key);
    // Takes the lock, asking "R目前記錄被鎖定,請重試" while another run holds it: Retry tries
    // again, Cancel gives up (false).
    static bool take(const QSqlDatabase &db, const QString &table, const QString &key);
    // Gives the lock back (only when this run holds it).
    static void release(const QSqlDatabase &db, const QString &table, const QString &key);
    // Frees the locks this station left from runs that have ended (done once per run, at the first
    // use of the store's locks).
    static void freeStale(const QSqlDatabase &db);
    // The run holding (table, key), "" when none.
    static QString holder(const QSqlDatabase &db, const QString &table, const QString &key);
};

} // namespace vm::payments
