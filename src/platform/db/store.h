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
#include <memory>

namespace vm::db {

class StationPresence;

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
    // store is opened as it is. False with *error set (plain text, no message-box code) when the
    // file cannot be opened or built, or is not a whole store of this program (never built over).
    // An open store holds the station presence of its data folder shared (stationlock.h); the
    // store is refused while a maintenance run has the folder alone.
    bool open(QString *error = nullptr, const StatusFn &status = {});
    bool isOpen() const { return m_open; }
    // True when the last open() built a new store.
    bool wasCreated() const { return m_created; }
    // The file could be opened for reading only: the data can be read but not saved.
    bool isReadOnly() const { return m_readOnly; }
    // The notice the start shows for a read-only store (names the file).
    QString readOnlyNotice() const;

    QString filePath() const { return m_path; }
    // The station presence of the store's data folder (held shared from open() on).
    StationPresence &presence() { return *m_presence; }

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
    // Why the file must not be opened as a store ("" when it may: a store of this program, or no
    // file or an empty one, which is built).
    QString inspectFile() const;

    QString m_path;
    QString m_id;
    QString m_lastError;
    std::unique_ptr<StationPresence> m_presence;
    int m_busyTimeoutMs = 5000;
    bool m_open = false;
    bool m_created = false;
    bool m_readOnly = false;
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

// Reads made together: while one lives, the statements on a SQLite connection that is in no
// transaction share one read transaction, so the store's file is locked and looked at for other
// stations' changes once rather than at every statement. For a run of small reads (a name looked
// up by its code for every line shown); nothing of the caller's waits on it, so it is kept short.
// A write transaction begun meanwhile on the connection ends it first (nothing was written in
// it). On another engine, inside a transaction or inside another ReadTogether it does nothing.
class ReadTogether
{
public:
    explicit ReadTogether(const QSqlDatabase &db);
    ~ReadTogether();
    ReadTogether(const ReadTogether &) = delete;
    ReadTogether &operator=(const ReadTogether &) = delete;

    // Whether the reads share this one's transaction.
    bool isActive() const { return m_active; }

private:
    friend class WriteTransaction;
    void end();

    QSqlDatabase m_db;
    bool m_active = false;
};

// --- DDL generated from the registry ---------------------------------------------------------

// "name" with embedded quotes doubled.
QString quoteName(const QString &name);
// The SQLite name of a tag: tags belong to their table (cashi and orcashin both have `cashin`).
QString indexName(const TableDef &t, const IndexDef &ix);
// The field's layout as the table declaration keeps it beside each column ("C(10)", "N(12,2)",
// "D", "M", "I", "L"), so that a store describes its own layout to a later structure update.
QString layoutMark(const FieldDef &f);
QString createTableSql(const TableDef &t);
// The indexes a table gets besides its tags: one on each field a line view of the table selects
// its rows by (`"f" = :f` with the header row's f), unless a tag already starts with that field,
// so that opening or saving a document reads its lines through an index. Named like tags
// (`orsitem__by_salcno`); views must be registered.
QList<IndexDef> lineIndexes(const TableDef &t);
// The tags, then the line indexes.
QStringList createIndexSql(const TableDef &t);


// --- checked writes ----------------------------------------------------------------------------

// A failed write: what failed, in the system's own words and without a message-box code, and its
// kind. The caller decides how it is shown (vm::boxText in common/msgbox.h for a box).
struct StoreError
{
    enum class Kind {
        None,
        TooWide,     // a value does not fit its field
        NoField,     // a name that is not a field of the table
        Duplicate,   // a unique key already exists
        Busy,        // another connection holds the write lock
        Write,       // any other failure of the engine
    };
    Kind kind = Kind::None;
    QString text;
};

// Whether value fits field f of table t. On failure *error names the field (a width counted in
// Big5 bytes for text).
bool checkValue(const TableDef &t, const FieldDef &f, const QVariant &value, StoreError *error);

// Inserts one row: fields not given hold their empty values. Every name is checked against the
// registry and every value against its field; nothing is cut. Returns the new row's _id, or -1
// with *error set.
qint64 insertRow(const QSqlDatabase &db, const TableDef &t, const QVariantHash &values, StoreError *error);

// Updates the given fields of the row with this _id. False with *error set on failure.
bool updateRow(const QSqlDatabase &db, const TableDef &t, qint64 id, const QVariantHash &values, StoreError *error);

// Kinds of failure a write can meet.
bool isBusyError(const QSqlError &e);      // another connection holds the write lock
bool isUniqueError(const QSqlError &e);    // a unique key already exists

// A failed write of table t: a duplicate key names the key field; other failures carry the
// engine's text.
StoreError writeError(const TableDef *t, const QSqlError &e);

// Brings the indexes of an existing store up to the registry, in one write transaction: every
// tag and line index a present table lacks is made, and a tag that became unique is made anew as
// unique. A unique tag over rows that already share a key is left as it is and named in
// `skipped` ("table(field+field)"): no row is ever deleted. False (error set) when the store
// could not be changed.
bool updateIndexes(const QSqlDatabase &db, QStringList *skipped, StoreError *error);

// Why a write failed when the cause lies in the store rather than in the input (the disk is
// full, the store cannot be written, another station kept the lock past the wait, the disk
// failed), in the system's words; empty for other failures.
QString storeFailureReason(const QSqlError &e, bool english = false);

} // namespace vm::db
