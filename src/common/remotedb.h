#pragma once
// Remote database helpers for sites whose stations share a database server (PostgreSQL through
// QPSQL): opening a connection, single-value lookups with retries, a statement runner,
// switching between automatic and manual transactions and committing with retries, the remote
// change log and the remote settings table sysinit.
//
// A connection is known by a handle (what _xconnectionid holds). Values always travel as bound
// parameters; table and field names are program-supplied and are checked to be plain names
// (letters, digits, '_', one optional "schema." part) before they are quoted into a statement.
// Names are folded to lower case, as the server folds unquoted names.
//
// The application itself runs on its local store; these paths are taken only when a form or
// the technician console sets a remote connection.

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

namespace vm {

struct ChangeLogRow;

// ---- connection ----

// Opens a connection to the server (host, or host:port) and database, with the logged-in user's
// id _xnowuser and the password typed at login _xnowpwd. Returns its handle (above 0), or a
// negative number when the connection fails.
int getcnt(const QString &server, const QString &database);
// The connection of a handle (invalid when there is none); closing forgets the handle.
QSqlDatabase remoteConnection(int handle);
void closeRemoteConnection(int handle);
// The handle in _xconnectionid, or -1.
int currentConnection();

// ---- statements ----

// Runs the statement on _xconnectionid with the values bound in order. True on success, with
// the result rows in *rows when asked for; on failure shows "W通道無法建立,請重新進入".
bool sqlrun(const QString &statement, const QVariantList &params = {}, QList<QSqlRecord> *rows = nullptr);

// Mode 1 automatic transactions (an open manual transaction is rolled back), 2 manual (a
// transaction is begun). Attempts up to sql_retry_count times (0 means 20) with the status
// window "通道品質不良,請檢查通道<trans error>.....#" and the attempt number, then the stop box
// "W通道連結不成功(Set Trans. Error),請重存". Returns 1 on success, else the last attempt's result.
int sqlsettrans(int connection, int mode);
// Commits the connection's open transaction, retrying the same way.
int sqlsetcomi(int connection);

// ---- lookups ----
// The value of resultField in the first row of table whose key fields equal the keys, on
// _xconnectionid; selectedFields is "*" or a list of fields joined by ",". A null first key
// gives " " at once. No row, or a null value, gives the typed empty value of the result field
// (" " for text, 0 for numbers, the empty date, false). A failed attempt shows the status window
// "遠端存取中.........#n" and is repeated, at most sql_lookup_retries times (0: no limit); Tab
// stops the repetitions. Never reports failure: the answer is then " ".

QVariant getsqlname(const QVariant &key, const QString &table, const QString &keyField,
                    const QString &selectedFields, const QString &resultField);
// The same lookup on a connection of the caller's (a touch host's server data). A limit that
// sql_lookup_retries gives is kept; only its "no limit" (0) is bounded: at most bounds.attempts
// attempts (0: none either), and no new attempt once bounds.milliseconds have passed (0: no limit
// on time).
struct LookupBounds {
    int attempts = 0;
    int milliseconds = 0;
};
QVariant getsqlnameOn(const QSqlDatabase &db, const QVariant &key, const QString &table, const QString &keyField,
                      const QString &selectedFields, const QString &resultField, LookupBounds bounds);
QVariant get2sqlname(const QVariant &key1, const QVariant &key2, const QString &table, const QString &keyField1,
                     const QString &keyField2, const QString &selectedFields, const QString &resultField);
QVariant get3sqlname(const QVariant &key1, const QVariant &key2, const QVariant &key3, const QString &table,
                     const QString &keyField1, const QString &keyField2, const QString &keyField3,
                     const QString &selectedFields, const QString &resultField);

// ---- remote change log ----

// The remote change-log table of a suffix: sysvmlog, or sysvmlog_<suffix> (the suffix trimmed,
// else _xlog_head). Empty when the suffix is not a plain name.
QString remoteChangeLogTable(const QString &tableSuffix);
// Writes the row (without its remark; the date as yyyymmdd) through sqlrun; on failure shows
// "WLOG通道無法建立" after sqlrun's message and goes on.
void remoteinsertlog(const ChangeLogRow &row, const QString &tableSuffix);
// Makes insertlog's database kind "SQL" write through remoteinsertlog.
void installRemoteChangeLog();

// ---- remote settings table sysinit ----

// Stores the settings string named sysmark, sysmark2..sysmark9, sysmark0 or sysmarka..sysmarkj
// (padded or cut to 500) in the program's row: 1 done, -1 reading sysinit failed, -2 the update
// failed, -3 the insert failed, -4 not one of the 20 names.
int savesqlmark(const QString &program, const QString &name);
// Loads the program's row into the settings strings: 1 loaded, -1 the query failed, -2 no row.
int getsqlmark(const QString &program);

} // namespace vm
