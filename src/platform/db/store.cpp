/*
 * Opens one SQLite file as the store and runs checked writes on it. Opening takes the station
 * lock, inspects the file, connects, and builds the databases in one transaction when the version
 * stamp is 0; after that each thread gets configured connections of its own. Thread-local maps
 * keyed by connection name count open write transactions and note grouped reads, so a nested write
 * becomes a savepoint and a grouped read ends before a write begins. Table and index SQL is
 * derived from the schema definitions, and SQL errors of row writes and index updates are turned
 * into StoreErrors.
 */
#include "platform/db/store.h"

#include "platform/db/buildprograms.h"
#include "platform/db/collation.h"
#include "platform/db/filemodes.h"
#include "platform/db/stationlock.h"
#include "platform/db/statementcache.h"
#include "platform/db/values.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSet>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>

#if defined(Q_OS_LINUX)
#include <sys/vfs.h>
#endif

namespace vm::db {

namespace {

// Not owned: setCurrent() sets it, and the destructor clears it only if it still points to the
// store being destroyed.
Store *g_current = nullptr;

// Connections opened per store and thread, to close them again.
thread_local QHash<QString, QStringList> t_connections;
// Write-transaction depth per connection name (connections are per thread).
thread_local QHash<QString, int> t_txDepth;
// The reads made together on a connection, by its name.
thread_local QHash<QString, ReadTogether *> t_reading;

// Gives the free functions here the same translation context as Store, so all these messages are
// looked up in one place.
QString tr(const char *text)
{
    return QCoreApplication::translate("vm::db::Store", text);
}

// Network file systems on which SQLite's shared-memory WAL index must not be used.
bool onNetworkFileSystem(const QString &folder)
{
#if defined(Q_OS_LINUX)
    struct statfs fs {};
    // A folder that statfs cannot answer for counts as local, which makes open() choose WAL.
    if (statfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:         // NFS
    case 0x517BUL:         // SMB
    case 0xFF534D42UL:     // CIFS
    case 0xFE534D42UL:     // SMB2
    case 0x65735546UL:     // FUSE (sshfs and the like)
    case 0x01021997UL:     // 9p
        return true;
    default:
        return false;
    }
#else
    Q_UNUSED(folder);
    return false;
#endif
}

// The driver hands its code over as text; -1 means it was no number. SQLite's extended codes keep
// the primary code in the low byte, which is why callers mask with 0xff: 2067 & 0xff is 19.
int nativeCode(const QSqlError &e)
{
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    return ok ? code : -1;
}

} // namespace

// --- Store -----------------------------------------------------------------------------------

QString Store::fileIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("vmerp.db"));
}

// The fresh m_id keeps the connection names of two stores on the same file apart. m_presence is
// built from m_path, so m_path has to be declared before it.
Store::Store(const QString &filePath)
    : m_path(QFileInfo(filePath).absoluteFilePath())
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_presence(std::make_unique<StationPresence>(QFileInfo(m_path).absolutePath()))
{
}

// Closes the connections of the destroying thread only, since the list is thread-local; another
// thread must call closeConnections() itself. m_presence is destroyed after this body, so the
// station lock outlasts these connections.
Store::~Store()
{
    closeConnections();
    if (g_current == this)
        g_current = nullptr;
}

Store *Store::current() { return g_current; }
void Store::setCurrent(Store *store) { g_current = store; }

namespace {

// How a connection reads pages beyond its own cache. On a local disk the file is mapped, so that
// a lookup into a long history reads the system's cached pages in place; a store in a network
// folder is read through the file calls (mapping is not safe there) with a larger cache.
const char *const kLocalReadPragma = "PRAGMA mmap_size=1073741824";
// A negative cache_size counts KiB, so this is 16 MiB for each connection; the mapping above may
// cover up to 1 GiB of the file.
const char *const kSharedReadPragma = "PRAGMA cache_size=-16384";

} // namespace

bool Store::configure(QSqlDatabase &db)
{
    QSqlQuery q(db);
    const QStringList pragmas = {
        m_wal ? QStringLiteral("PRAGMA journal_mode=WAL") : QStringLiteral("PRAGMA journal_mode=DELETE"),
        QStringLiteral("PRAGMA synchronous=FULL"),
        QStringLiteral("PRAGMA busy_timeout=%1").arg(m_busyTimeoutMs),
        QStringLiteral("PRAGMA foreign_keys=OFF"),
    };
    // Journal mode and way of reading both hang on m_wal, so a store in a network folder gets
    // neither the WAL nor the mapping.
    for (const QString &p : pragmas + QStringList{QString::fromLatin1(m_wal ? kLocalReadPragma : kSharedReadPragma)}) {
        if (!q.exec(p)) {
            m_lastError = q.lastError().text();
            return false;
        }
    }
    return true;
}

// The thread id is part of the name because a QtSql connection may be used only in the thread that
// made it. On failure the returned connection is closed and m_lastError says why, so callers test
// isOpen().
QSqlDatabase Store::connection(const QString &name)
{
    const QString connName = QStringLiteral("vmstore:%1:%2:%3")
                                 .arg(m_id, name)
                                 .arg(quintptr(QThread::currentThreadId()));
    // An open connection is handed back as it is. A known but closed one falls through and is
    // opened and configured again under the same name.
    if (QSqlDatabase::contains(connName)) {
        QSqlDatabase db = QSqlDatabase::database(connName, false);
        if (db.isOpen())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::contains(connName) ? QSqlDatabase::database(connName, false)
                                                        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
    if (!t_connections[m_id].contains(connName))
        t_connections[m_id] << connName;
    // File name and options count only for the next open(), so both are set before it.
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!db.open()) {
        m_lastError = db.lastError().text();
        return db;
    }
    // A collation belongs to the connection, not to the file. Char columns are created with it, so
    // without it SQLite would refuse statements that compare or index them.
    if (!installBig5Collation(db)) {
        m_lastError = QStringLiteral("the Big5 collation cannot be installed");
        db.close();
        return db;
    }
    if (!configure(db)) {
        db.close();
        return db;
    }
    return db;
}

void Store::closeConnections()
{
    const QStringList names = t_connections.take(m_id);
    for (const QString &n : names) {
        {
            // The inner block ends this handle before removeDatabase(), which must not run while a
            // QSqlDatabase of that name is still alive.
            QSqlDatabase db = QSqlDatabase::database(n, false);
            if (db.isOpen())
                db.close();
        }
        // A count left behind would make the first write on a later connection of this name a
        // savepoint instead of a real transaction.
        t_txDepth.remove(n);
        QSqlDatabase::removeDatabase(n);
    }
}

// An empty answer means the file may be used or built; otherwise it is the message for the user.
// The tests run from coarse to fine: a folder, an unreadable file, tables without a stamp, another
// stamp, unknown tables.
QString Store::inspectFile() const
{
    const QFileInfo fi(m_path);
    const QString file = QDir::toNativeSeparators(m_path);
    const QString whatToDo = tr("請由備份資料夾(bak)還原,或將此檔案移到別處後重新啟動,以建立空白資料庫");
    if (fi.isDir())
        return tr("資料庫檔案(%1)是一個資料夾,不是本系統的資料庫。").arg(file) + whatToDo;
    // No file, or an empty one: a new store is built.
    if (!fi.exists() || fi.size() == 0)
        return {};
    // A plain connection that reads only: nothing is written to the file before it is known.
    const QString name = QStringLiteral("vmstore-inspect:%1").arg(m_id);
    // Declared outside the block so that it outlives db and q, which must both be gone before
    // removeDatabase() below.
    QString verdict;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(m_path);
        QSqlQuery q(db);
        auto notOurs = [&](const QString &why) {
            return tr("資料庫檔案(%1)無法讀取,不是本系統的資料庫(%2)。").arg(file, why) + whatToDo;
        };
        if (!db.open()) {
            verdict = notOurs(db.lastError().text());
        } else if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next()) {
            verdict = notOurs(q.lastError().text());
        } else {
            const int version = q.value(0).toInt();
            q.finish();
            QStringList tables, unknown;
            // In LIKE an underscore matches any character, so it is escaped: sqlite_sequence is
            // left out, while a table called sqlitex would still be listed.
            if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
                verdict = notOurs(q.lastError().text());
            } else {
                while (q.next()) {
                    const QString t = q.value(0).toString();
                    tables << t;
                    if (!SchemaRegistry::instance().table(t) && !SchemaRegistry::instance().isProgramTable(t))
                        unknown << t;
                }
                // Version 0 without tables passes, and open() then builds the store. Version 0
                // with even one table is refused.
                if (version == 0 && !tables.isEmpty())
                    verdict = tr("資料庫檔案(%1)已有資料表,卻沒有本系統的版本標記,系統不會重建它以免資料流失。").arg(file)
                              + whatToDo;
                else if (version != 0 && version != kStoreVersion)
                    verdict = tr("資料庫檔案(%1)的版本標記(%2)不是本系統的,系統不會使用它。").arg(file).arg(version)
                              + whatToDo;
                else if (!unknown.isEmpty())
                    verdict = tr("資料庫檔案(%1)含有本系統不認得的資料表(%2),系統不會使用它。")
                                  .arg(file, unknown.join(QStringLiteral(", ")))
                              + whatToDo;
            }
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return verdict;
}

bool Store::open(QString *error, const StatusFn &status)
{
    // Puts the text in m_lastError and in *error, marks the store as not open and returns false,
    // so each failing step below is a single return.
    auto fail = [&](const QString &text) {
        m_lastError = text;
        if (error)
            *error = text;
        m_open = false;
        return false;
    };
    m_created = false;
    const QFileInfo fi(m_path);
    if (!QDir().mkpath(fi.absolutePath()))
        return fail(tr("無法建立資料夾(%1)").arg(fi.absolutePath()));
    // Has to be settled before connection(), because configure() picks the journal mode from it.
    m_wal = !onNetworkFileSystem(fi.absolutePath());
    QString held;
    // Taken before the file is looked at, so that no exclusive work, such as a restore, changes it
    // between the inspection and its use.
    if (!m_presence->holdShared(&held))
        return fail(tr("資料庫維護中,請稍後再執行(%1):%2").arg(m_path, held));
    // A file that is not a store of this program, or holds tables without the stamp of one, is
    // never built over: it stays as it is and the start is refused.
    if (const QString verdict = inspectFile(); !verdict.isEmpty()) {
        // A refused file is not in use by this run, so the station is no longer counted as
        // present.
        m_presence->release();
        return fail(verdict);
    }
    // A new store is made here rather than by SQLite, whose files would be readable by all; its
    // journal files take its modes.
    createSiteFile(m_path);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        withholdFromOthers(m_path + QLatin1String(suffix));

    QSqlDatabase db = connection();
    if (!db.isOpen())
        return fail(tr("資料庫無法開啟(%1):%2").arg(m_path, m_lastError));

    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
        return fail(tr("資料庫無法開啟(%1):%2").arg(m_path, q.lastError().text()));
    const int version = q.value(0).toInt();
    // Ends the read, so that this statement holds no lock when the write transaction begins.
    q.finish();
    if (version == 0) {
        // A new store: every database at once, in one transaction, so a store is either whole
        // or empty.
        WriteTransaction tx(db);
        // The lock can be refused after the busy wait. The early returns from here on leave the
        // rollback to the destructor of tx.
        if (!tx.isActive())
            return fail(tr("資料庫無法建立(%1):%2").arg(m_path, tx.error().text()));
        // Another station may have built it while this one waited for the lock: look again
        // under the lock, so a store that is in use is never built over.
        if (!q.exec(QStringLiteral("PRAGMA user_version")) || !q.next())
            return fail(tr("資料庫無法開啟(%1):%2").arg(m_path, q.lastError().text()));
        // Stations A and B both read 0 above. A builds and commits; B then gets the lock, reads a
        // stamp other than 0, skips the build and commits nothing, so m_created stays false for B.
        const bool builtMeanwhile = q.value(0).toInt() != 0;
        q.finish();
        if (!builtMeanwhile) {
            QString why;
            for (const QString &database : buildDatabaseNames()) {
                if (!buildDatabase(db, database, status, &why))
                    return fail(tr("資料庫無法建立(%1):%2").arg(m_path, why));
            }
            // The stamp is part of the same transaction as the tables, so it can never be seen on
            // a half-built store.
            if (!q.exec(QStringLiteral("PRAGMA user_version=%1").arg(kStoreVersion)))
                return fail(tr("資料庫無法建立(%1):%2").arg(m_path, q.lastError().text()));
        }
        if (!tx.commit())
            return fail(tr("資料庫無法建立(%1):%2").arg(m_path, tx.error().text()));
        m_created = !builtMeanwhile;
    }
    // A built store that cannot be written still opens; callers find that out from this flag, and
    // readOnlyNotice() has the text for the user.
    m_readOnly = isReadOnlyConnection(db);
    m_open = true;
    return true;
}

QString Store::readOnlyNotice() const
{
    return tr("資料庫檔案(%1)無法寫入:資料可以查看,但不能存檔。請洽系統管理員開放這個檔案及其資料夾的寫入權限")
        .arg(QDir::toNativeSeparators(m_path));
}

// --- WriteTransaction ----------------------------------------------------------------------------

WriteTransaction::WriteTransaction(const QSqlDatabase &db)
    : m_db(db)
{
    if (!m_db.isOpen()) {
        m_error = QSqlError(QString(), QStringLiteral("connection not open"), QSqlError::ConnectionError);
        return;
    }
    // SQLite has no transaction inside a transaction: BEGIN IMMEDIATE would fail while the grouped
    // read still has its own open.
    if (ReadTogether *reading = t_reading.value(m_db.connectionName()))
        reading->end();
    // A reference into the hash, made as 0 when the name is new. Nothing may insert into t_txDepth
    // before ++depth below.
    int &depth = t_txDepth[m_db.connectionName()];
    QSqlQuery q(m_db);
    if (depth > 0) {
        // Shared by all threads, so savepoint names do not repeat within a run and RELEASE or
        // ROLLBACK TO meets the savepoint of its own object.
        static std::atomic<int> serial{0};
        const QString sp = QStringLiteral("vm_sp%1").arg(++serial);
        if (!q.exec(QStringLiteral("SAVEPOINT %1").arg(sp))) {
            m_error = q.lastError();
            return;
        }
        m_savepoint = sp;
    } else if (!q.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        // IMMEDIATE takes the write lock now, so a busy store is reported here, through m_busy,
        // before any work is done, and not halfway through the writes.
        m_error = q.lastError();
        m_busy = isBusyError(m_error);
        return;
    }
    // Counted only once the statement has worked. After a failure the depth is unchanged and
    // m_active stays false, so the destructor does nothing.
    ++depth;
    m_active = true;
}

// Leaving the scope without commit() undoes the work, which lets callers simply return on an
// error.
WriteTransaction::~WriteTransaction()
{
    if (m_active)
        rollback();
}

bool WriteTransaction::commit()
{
    if (!m_active)
        return false;
    QSqlQuery q(m_db);
    // Releasing a savepoint only hands its changes to the transaction around it; they last only if
    // the outermost COMMIT succeeds.
    const QString sql = isNested() ? QStringLiteral("RELEASE %1").arg(m_savepoint) : QStringLiteral("COMMIT");
    // A refused COMMIT can leave the transaction open in SQLite, so it is rolled back here, which
    // also lowers the depth.
    if (!q.exec(sql)) {
        m_error = q.lastError();
        rollback();
        return false;
    }
    m_active = false;
    --t_txDepth[m_db.connectionName()];
    return true;
}

void WriteTransaction::rollback()
{
    if (!m_active)
        return;
    QSqlQuery q(m_db);
    if (isNested()) {
        // ROLLBACK TO undoes the changes but keeps the savepoint on the stack, so RELEASE has to
        // follow. The outer transaction stays open and can still commit.
        q.exec(QStringLiteral("ROLLBACK TO %1").arg(m_savepoint));
        q.exec(QStringLiteral("RELEASE %1").arg(m_savepoint));
    } else {
        q.exec(QStringLiteral("ROLLBACK"));
    }
    m_active = false;
    --t_txDepth[m_db.connectionName()];
}

// Sees only transactions begun through WriteTransaction in this thread; one begun by plain SQL is
// not counted.
bool WriteTransaction::activeOn(const QSqlDatabase &db)
{
    return t_txDepth.value(db.connectionName()) > 0;
}

// Puts the following reads in one transaction, so that they see one state of the data and the read
// lock is not taken and dropped for each statement.
ReadTogether::ReadTogether(const QSqlDatabase &db) : m_db(db)
{
    sqlite3 *h = sqliteConnection(m_db);
    const QString name = m_db.connectionName();
    // Stays inactive when the connection is not an open SQLite one or already has a transaction.
    // Inside another ReadTogether the outer one therefore stays in charge.
    if (!h || !sqlite3_get_autocommit(h) || t_txDepth.value(name) > 0 || t_reading.contains(name))
        return;
    // A plain BEGIN takes no lock yet; SQLite does that at the first read.
    if (sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        return;   // the reads go one by one, as without it
    m_active = true;
    t_reading.insert(name, this);
}

ReadTogether::~ReadTogether()
{
    end();
}

void ReadTogether::end()
{
    // Called by a WriteTransaction that is about to start and again by the destructor; the flag
    // makes the second call do nothing.
    if (!m_active)
        return;
    // Unregistered before the COMMIT, so even if that fails no later write finds this object in
    // the map.
    m_active = false;
    t_reading.remove(m_db.connectionName());
    sqlite3 *h = sqliteConnection(m_db);
    if (!h || sqlite3_get_autocommit(h))
        return;   // closed, or ended meanwhile
    // Only reads were made: if the end is refused, letting the transaction go loses nothing.
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK
        && sqlite3_txn_state(h, nullptr) != SQLITE_TXN_WRITE)
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
}

// --- DDL ------------------------------------------------------------------------------------------

QString quoteName(const QString &name)
{
    // A quote inside the name is doubled, as SQL asks: a"b becomes "a""b".
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString indexName(const TableDef &t, const IndexDef &ix)
{
    // Index names share one namespace in an SQLite database, so the table name goes in front: tag
    // NO of table ORSALC gives orsalc__no, and another table can have a NO as well.
    return t.name.toLower() + QLatin1String("__") + ix.tag.toLower();
}

// Writes a field's declared type in short: a Char of width 10 gives C(10), a Numeric of width 8
// with 2 decimals gives N(8,2). A STRICT table has no column types with widths, so
// createTableSql() keeps this mark as an SQL comment, which SQLite stores with the table's text.
QString layoutMark(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Char: return QStringLiteral("C(%1)").arg(f.width);
    case FieldType::Numeric: return QStringLiteral("N(%1,%2)").arg(f.width).arg(f.decimals);
    case FieldType::Date: return QStringLiteral("D");
    case FieldType::Memo: return QStringLiteral("M");
    case FieldType::Integer: return QStringLiteral("I");
    case FieldType::Logical: return QStringLiteral("L");
    }
    return {};
}

QString createTableSql(const TableDef &t)
{
    QStringList cols;
    // An INTEGER PRIMARY KEY is SQLite's own row id, so it is filled in on insert and is the value
    // insertRow() returns.
    cols << QStringLiteral("\"_id\" INTEGER PRIMARY KEY");
    for (const FieldDef &f : t.fields)
        cols << quoteName(f.name.toLower()) + QLatin1Char(' ') + sqliteColumnType(f)
                    + (f.type == FieldType::Char ? QStringLiteral(" COLLATE %1").arg(QLatin1String(kBig5Collation)) : QString())
                    + QStringLiteral(" /*%1*/").arg(layoutMark(f));
    // STRICT makes SQLite refuse values that do not fit the column's type instead of storing them
    // as they come.
    return QStringLiteral("CREATE TABLE %1 (%2) STRICT").arg(quoteName(t.name.toLower()), cols.join(QLatin1String(", ")));
}

// Derives indexes for views that pick the lines of one table by a value of the header row. A field
// gets one when such a view compares it with its parameter and no index in t.indexes starts with
// it.
QList<IndexDef> lineIndexes(const TableDef &t)
{
    QStringList fields;
    for (const ViewDef *v : SchemaRegistry::instance().views(t.database)) {
        // Views over several tables are passed over.
        if (v->sourceTables.size() != 1 || v->sourceTables.first().compare(t.name, Qt::CaseInsensitive) != 0)
            continue;
        for (const ViewParam &p : v->params) {
            const QString f = p.name.toLower();
            // The SQL is searched as plain text, so case and spacing count: a parameter SalcNo is
            // found only as "salcno" = :SalcNo.
            if (p.source != ViewParam::Source::HeaderRow || !t.hasField(f) || fields.contains(f)
                || !v->sql.contains(quoteName(f) + QStringLiteral(" = :") + p.name))
                continue;
            // Only the first field counts, because SQLite can look a value up in an index only
            // from its leading field on. An index on (a, b) does not help a search for b alone.
            const bool tagged = std::any_of(t.indexes.cbegin(), t.indexes.cend(), [&](const IndexDef &ix) {
                return !ix.fields.isEmpty() && ix.fields.first().compare(f, Qt::CaseInsensitive) == 0;
            });
            if (!tagged)
                fields << f;
        }
    }
    QList<IndexDef> out;
    for (const QString &f : fields) {
        IndexDef ix;
        ix.tag = QStringLiteral("by_") + f;
        ix.fields = {f};
        ix.keyText = f;
        out << ix;
    }
    return out;
}

QStringList createIndexSql(const TableDef &t)
{
    QStringList out;
    // The same four lists as in updateIndexes(), so a new store and an updated one ask for the
    // same indexes under the same names.
    for (const IndexDef &ix : t.indexes + lineIndexes(t) + t.sortIndexes + t.searchIndexes) {
        QStringList cols;
        for (const QString &f : ix.fields)
            cols << quoteName(f.toLower());
        out << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                   .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(indexName(t, ix)),
                        quoteName(t.name.toLower()), cols.join(QLatin1String(", ")));
    }
    return out;
}

// --- checked writes -------------------------------------------------------------------------------

bool checkValue(const TableDef &t, const FieldDef &f, const QVariant &value, StoreError *error)
{
    QString why;
    if (fits(f, value, &why))
        return true;
    // Whatever fits() objects to is reported as TooWide, with its own reason in brackets.
    if (error)
        *error = {StoreError::Kind::TooWide, tr("資料超過欄位寬度,無法存檔:%1.%2(%3)").arg(t.name, f.name, why)};
    return false;
}

namespace {

bool bindChecked(const TableDef &t, const QVariantHash &values, QStringList *cols, QVariantList *stored,
                 StoreError *error)
{
    // Each pass appends to both lists, so entry i of cols belongs to entry i of stored. A hash has
    // no order of its own, so callers build their SQL from cols. The first unknown field or unfit
    // value stops it before anything is written.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const FieldDef *f = t.field(it.key());
        if (!f) {
            if (error)
                *error = {StoreError::Kind::NoField, tr("欄位不存在:%1.%2").arg(t.name, it.key())};
            return false;
        }
        if (!checkValue(t, *f, it.value(), error))
            return false;
        *cols << f->name.toLower();
        *stored << toStorage(*f, it.value());
    }
    return true;
}

// Runs one write of a table's row through the connection's kept statement for its text (or a
// statement of its own where none is kept), the values bound in order.
bool runWrite(const QSqlDatabase &db, const TableDef &t, const QString &sql, const QVariantList &values,
              StoreError *error, qint64 *insertId = nullptr)
{
    QSqlQuery own(db);
    QSqlQuery *kept = keptQuery(db, sql);
    QSqlQuery &q = kept ? *kept : own;
    // The result is not tested: a text that does not prepare fails at exec() below and is reported
    // there.
    if (!kept)
        q.prepare(sql);
    // Every value is bound anew, because a kept query still carries those of the row written
    // before.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        if (error)
            *error = writeError(&t, q.lastError());
        return false;
    }
    // Has to come before finish(): an inactive query no longer answers with the id.
    if (insertId)
        *insertId = q.lastInsertId().toLongLong();
    // Resets the statement, so that the kept query is free for its next use and holds nothing
    // open.
    q.finish();
    return true;
}

} // namespace

qint64 insertRow(const QSqlDatabase &db, const TableDef &t, const QVariantHash &values, StoreError *error)
{
    QStringList cols;
    QVariantList stored;
    if (!bindChecked(t, values, &cols, &stored, error))
        return -1;
    QString sql;
    // SQLite does not accept an empty column list, so a row without given values needs this form
    // of its own.
    if (cols.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(t.name.toLower()));
    } else {
        QStringList quoted, marks;
        for (const QString &c : cols) {
            quoted << quoteName(c);
            marks << QStringLiteral("?");
        }
        // Values travel as placeholders, so rows with the same columns share one text and one kept
        // statement: INSERT INTO "t" ("a", "b") VALUES (?, ?).
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteName(t.name.toLower()), quoted.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
    }
    qint64 id = -1;
    return runWrite(db, t, sql, stored, error, &id) ? id : -1;
}

// True means that the statement ran, not that a row with this id was there: the number of changed
// rows is not looked at.
bool updateRow(const QSqlDatabase &db, const TableDef &t, qint64 id, const QVariantHash &values, StoreError *error)
{
    QStringList cols;
    QVariantList stored;
    if (!bindChecked(t, values, &cols, &stored, error))
        return false;
    // An UPDATE needs at least one column to set, so an empty change succeeds without touching the
    // store.
    if (cols.isEmpty())
        return true;
    QStringList sets;
    for (const QString &c : cols)
        sets << quoteName(c) + QStringLiteral(" = ?");
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE \"_id\" = ?").arg(quoteName(t.name.toLower()), sets.join(QLatin1String(", ")));
    // The id belongs to the last question mark, the one in WHERE, so it is appended after the
    // column values.
    stored << id;
    return runWrite(db, t, sql, stored, error);
}

bool isBusyError(const QSqlError &e)
{
    const int code = nativeCode(e);
    // The low byte also catches the extended codes: 517 & 0xff is 5, so it counts as busy. The
    // message is searched only when there is no number.
    if (code >= 0)
        return (code & 0xff) == 5 || (code & 0xff) == 6;   // SQLITE_BUSY, SQLITE_LOCKED
    const QString text = e.databaseText();
    return text.contains(QLatin1String("locked"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("busy"), Qt::CaseInsensitive);
}

// Brings the indexes of the tables present up to the definitions, all in one transaction: a return
// of false leaves them as they were. error must not be null; skipped may be.
bool updateIndexes(const QSqlDatabase &db, QStringList *skipped, StoreError *error)
{
    QSet<QString> present;
    for (const QString &t : db.tables())
        present.insert(t.toLower());
    WriteTransaction tx(db);
    if (!tx.isActive()) {
        *error = writeError(nullptr, tx.error());
        return false;
    }
    for (const TableDef *t : SchemaRegistry::instance().tables()) {
        if (!present.contains(t->name.toLower()))
            continue;
        QList<IndexDef> wanted = t->indexes;
        wanted += lineIndexes(*t);
        wanted += t->sortIndexes;
        wanted += t->searchIndexes;
        for (const IndexDef &ix : wanted) {
            const QString name = indexName(*t, ix);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"));
            q.addBindValue(name);
            if (!q.exec()) {
                *error = writeError(t, q.lastError());
                return false;
            }
            const bool exists = q.next();
            const bool isUnique = exists && q.value(0).toString().startsWith(QLatin1String("CREATE UNIQUE"), Qt::CaseInsensitive);
            q.finish();
            // A unique index also serves where a plain one is wanted, so it stays. A plain one
            // where a unique one is wanted goes on to be replaced.
            if (exists && (isUnique || !ix.unique))
                continue;
            QStringList cols;
            for (const QString &f : ix.fields)
                cols << quoteName(f.toLower());
            if (ix.unique) {
                QSqlQuery dup(db);
                // Looked for beforehand, because CREATE UNIQUE INDEX fails on repeated keys and
                // would end the whole update for one table's data.
                if (!dup.exec(QStringLiteral("SELECT 1 FROM %1 GROUP BY %2 HAVING COUNT(*) > 1 LIMIT 1")
                                  .arg(quoteName(t->name.toLower()), cols.join(QLatin1String(", "))))) {
                    *error = writeError(t, dup.lastError());
                    return false;
                }
                // The index is noted, for example as ORSALC(a+b), and the rest goes on. A plain
                // index of that name stays, as nothing has been dropped yet.
                if (dup.next()) {
                    if (skipped)
                        *skipped << QStringLiteral("%1(%2)").arg(t->name, ix.fields.join(QLatin1Char('+')));
                    continue;
                }
            }
            QStringList sql;
            // The old index has to go first, since the new one takes its name.
            if (exists)
                sql << QStringLiteral("DROP INDEX %1").arg(quoteName(name));
            sql << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                       .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), quoteName(name),
                            quoteName(t->name.toLower()), cols.join(QLatin1String(", ")));
            for (const QString &statement : sql) {
                if (!q.exec(statement)) {
                    *error = writeError(t, q.lastError());
                    return false;
                }
            }
        }
    }
    if (!tx.commit()) {
        *error = writeError(nullptr, tx.error());
        return false;
    }
    return true;
}

// Names the cause where it is known and gives an empty text otherwise, so callers need wording of
// their own. The first match wins, by the primary code or by words in the message.
QString storeFailureReason(const QSqlError &e, bool english)
{
    const int code = nativeCode(e);
    const QString text = e.databaseText();
    const int primary = code >= 0 ? (code & 0xff) : -1;
    if (primary == 13 || text.contains(QLatin1String("full"), Qt::CaseInsensitive))
        return english ? QStringLiteral("the disk is full") : QStringLiteral("磁碟空間已滿,資料無法寫入");
    if (primary == 8 || text.contains(QLatin1String("readonly"), Qt::CaseInsensitive))
        return english ? QStringLiteral("the data cannot be written (read only)")
                       : QStringLiteral("資料庫無法寫入(唯讀)");
    if (isBusyError(e))
        return english ? QStringLiteral("another station holds the data past the wait")
                       : QStringLiteral("資料被其他工作站鎖定,已超過等待時間");
    if (primary == 10 || primary == 11 || primary == 14)
        return english ? QStringLiteral("the disk cannot be read or written") : QStringLiteral("磁碟讀寫錯誤");
    return {};
}

bool isUniqueError(const QSqlError &e)
{
    const int code = nativeCode(e);
    // Compared whole, not by the low byte: 2067 and 1555 both end in 19, which other broken
    // constraints share.
    if (code == 2067 || code == 1555)   // SQLITE_CONSTRAINT_UNIQUE, SQLITE_CONSTRAINT_PRIMARYKEY
        return true;
    return e.databaseText().contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
        || e.nativeErrorCode() == QLatin1String("23505");   // PostgreSQL unique_violation
}

StoreError writeError(const TableDef *t, const QSqlError &e)
{
    // Tested first, so that a repeated number gets its own kind and names the key.
    if (isUniqueError(e)) {
        // SQLite names the columns: "UNIQUE constraint failed: orsalc.salcno".
        QString key;
        const QString text = e.databaseText();
        // The text after "failed:" is the key. The word is 7 characters long, so mid(at + 7)
        // leaves " orsalc.salcno" and trimmed() takes the blank off. Without it the table name has
        // to do.
        const int at = text.indexOf(QLatin1String("failed:"));
        if (at >= 0)
            key = text.mid(at + 7).trimmed();
        else if (t)
            key = t->name;
        return {StoreError::Kind::Duplicate, tr("此編號已存在檔內,無法存檔(%1)").arg(key)};
    }
    if (isBusyError(e))
        return {StoreError::Kind::Busy, tr("目前檔案被鎖定,請重試")};
    // t is null when the failure belongs to no single table, as with the begin or commit in
    // updateIndexes(); the name in brackets is then left out.
    return {StoreError::Kind::Write,
            tr("資料無法寫入%1:%2").arg(t ? QStringLiteral("(%1)").arg(t->name) : QString(), e.text())};
}

} // namespace vm::db
