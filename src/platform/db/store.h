#pragma once
// The embedded store: one SQLite file in the site's data folder holds the tables of all five
// databases. Every table is STRICT with a hidden `_id INTEGER PRIMARY KEY`; its columns and
// indexes come from the schema registry. Every write runs inside one explicit BEGIN IMMEDIATE
// transaction (WriteTransaction), which is also the table lock of the numbering and of the
// invoice register.
//
// A QSqlDatabase connection belongs to the thread that opened it: connection(name) gives each
// thread its own connection of that name. Two names in one thread are two independent
// connections (two stations, as far as locking goes).

#include "platform/db/schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>
#include <QVariantHash>

#include <functional>

namespace vm::db {

// Receives the status texts of the build programs ("Creating table CKIND..." and so on).
using StatusFn = std::function<void(const QString &)>;

class Store
{
public:
    // The store file of a data folder.
    static QString fileIn(const QString &dataFolder);

    // A store over the file at filePath (usually fileIn(<site>/data)). Nothing is opened yet.
    explicit Store(const QString &filePath);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    // Opens the file, creating the folder and the file when missing. A new (empty) file gets all
    // five databases through the build programs, whose status texts go to status; an existing
    // store is opened as it is. False with *error set when the file cannot be opened or built.
    bool open(QString *error = nullptr, const StatusFn &status = {});
    bool isOpen() const { return m_open; }
    // True when the last open() built a new store.
    bool wasCreated() const { return m_created; }

    QString filePath() const { return m_path; }

    // How long a connection waits for another connection's write lock before the attempt
    // reports that the store is locked (milliseconds). Applies to connections opened afterwards.
    void setBusyTimeout(int ms) { m_busyTimeoutMs = ms; }
    int busyTimeout() const { return m_busyTimeoutMs; }

    // Whether the journal is write-ahead (local disk) or a rollback journal (network folder).
    bool usesWal() const { return m_wal; }

    // The connection of this name for the calling thread, opened on first use with the store's
    // settings. Invalid (not open) when the store cannot be reached; lastError() says why.
    QSqlDatabase connection(const QString &name = QString());
    QString lastError() const { return m_lastError; }

    // Closes and forgets every connection of this store opened by the calling thread.
    void closeConnections();

    // The store the application runs on (set by the start-up); may be null in tests that use
    // their own Store objects.
    static Store *current();
    static void setCurrent(Store *store);

private:
    bool configure(QSqlDatabase &db);

    QString m_path;
    QString m_id;
    QString m_lastError;
    int m_busyTimeoutMs = 5000;
    bool m_open = false;
    bool m_created = false;
    bool m_wal = true;
};

// One write transaction: BEGIN IMMEDIATE on construction (it waits up to the busy timeout for
// another connection's write lock), ROLLBACK on destruction unless committed. Inside an active
// write transaction of the same connection it becomes a savepoint, so a procedure that writes
// in a transaction of its own can run inside the caller's one (the outer commit decides).
class WriteTransaction
{
public:
    explicit WriteTransaction(const QSqlDatabase &db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Whether the lock was obtained (false: error() says why; isBusy() when another holds it).
    bool isActive() const { return m_active; }
    bool isBusy() const { return m_busy; }
    bool isNested() const { return !m_savepoint.isEmpty(); }
    QSqlError error() const { return m_error; }

    bool commit();
    void rollback();

    // Whether the connection is inside a write transaction taken through this class.
    static bool activeOn(const QSqlDatabase &db);

private:
    QSqlDatabase m_db;
    QString m_savepoint;
    QSqlError m_error;
    bool m_active = false;
    bool m_busy = false;
};

// --- DDL generated from the registry ---------------------------------------------------------

// "name" with embedded quotes doubled.
QString quoteName(const QString &name);
// The SQLite name of a tag: tags belong to their table (cashi and orcashin both have `cashin`).
QString indexName(const TableDef &t, const IndexDef &ix);
QString createTableSql(const TableDef &t);
// The indexes a table gets besides its tags: one on each field a line view of the table selects
// its rows by (`"f" = :f` with the header row's f), unless a tag already starts with that field,
// so that opening or saving a document reads its lines through an index. Named like tags
// (`orsitem__by_salcno`); views must be registered.
QList<IndexDef> lineIndexes(const TableDef &t);
// The tags, then the line indexes.
QStringList createIndexSql(const TableDef &t);

// --- checked writes ----------------------------------------------------------------------------

// Whether value fits field f of table t. On failure *message is the box text naming the field
// (a width counted in Big5 bytes for text).
bool checkValue(const TableDef &t, const FieldDef &f, const QVariant &value, QString *message);

// Inserts one row: fields not given hold their empty values. Every name is checked against the
// registry and every value against its field; nothing is cut. Returns the new row's _id, or -1
// with *message set (the box text).
qint64 insertRow(const QSqlDatabase &db, const TableDef &t, const QVariantHash &values, QString *message);

// Updates the given fields of the row with this _id. False with *message set on failure.
bool updateRow(const QSqlDatabase &db, const TableDef &t, qint64 id, const QVariantHash &values, QString *message);

// Kinds of failure a write can meet.
bool isBusyError(const QSqlError &e);      // another connection holds the write lock
bool isUniqueError(const QSqlError &e);    // a unique key already exists

// The box text for a failed write of table t: a duplicate key names the key field; other
// failures carry the engine's text.
QString writeErrorText(const TableDef *t, const QSqlError &e);

} // namespace vm::db
