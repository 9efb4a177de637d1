#include "statementcache.h"

#include <QObject>
#include <QPointer>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

#include <memory>
#include <unordered_map>

namespace vm::db {

namespace {

const char *const kCacheName = "vm_kept_statements";

// The kept queries of one connection, a child of its driver.
class StatementCache : public QObject
{
public:
    explicit StatementCache(QSqlDriver *driver) : QObject(driver) { setObjectName(QLatin1String(kCacheName)); }

    // Kept statements of a long run are bounded: past this many the cache starts again.
    static constexpr size_t kMax = 256;

    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> queries;
};

sqlite3_stmt *statementOf(const QSqlQuery &q)
{
    const QSqlResult *r = q.result();
    if (!r)
        return nullptr;
    const QVariant v = r->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(v.data());
}

// The driver's cache, made on first use. The one asked for last is found again without looking
// through the driver's children: a grid asks for a kept statement for every worked-out cell.
StatementCache *cacheOf(QSqlDriver *driver)
{
    thread_local QPointer<StatementCache> last;   // null once its driver has gone
    if (last && last->parent() == driver)
        return last;
    auto *cache = driver->findChild<StatementCache *>(QLatin1String(kCacheName), Qt::FindDirectChildrenOnly);
    if (!cache)
        cache = new StatementCache(driver);
    last = cache;
    return cache;
}

} // namespace

sqlite3 *sqliteConnection(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(v.data());
}

QSqlQuery *keptQuery(const QSqlDatabase &db, const QString &sql)
{
    sqlite3 *h = sqliteConnection(db);
    if (!h)
        return nullptr;
    StatementCache *cache = cacheOf(db.driver());
    auto it = cache->queries.find(sql);
    if (it != cache->queries.end()) {
        // Still the statement of this connection: not finalized by a close, not of a handle
        // since closed.
        sqlite3_stmt *st = statementOf(*it->second);
        if (st && sqlite3_db_handle(st) == h)
            return it->second.get();
        cache->queries.erase(it);
    }
    if (cache->queries.size() >= StatementCache::kMax)
        cache->queries.clear();
    auto q = std::make_unique<QSqlQuery>(db);
    q->setForwardOnly(true);
    if (!q->prepare(sql) || !statementOf(*q))
        return nullptr;
    return cache->queries.emplace(sql, std::move(q)).first->second.get();
}

bool bindAsQtSql(sqlite3_stmt *st, int i, const QVariant &v)
{
    if (!v.isValid())
        return sqlite3_bind_null(st, i) == SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.isNull())
            return sqlite3_bind_null(st, i) == SQLITE_OK;
        if (s.isEmpty())   // most fields of a new row: no text to convert
            return sqlite3_bind_text(st, i, "", 0, SQLITE_STATIC) == SQLITE_OK;
        return sqlite3_bind_text16(st, i, s.utf16(), int(s.size() * sizeof(QChar)), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(st, i, v.toLongLong()) == SQLITE_OK;
    case QMetaType::Double:
        return sqlite3_bind_double(st, i, v.toDouble()) == SQLITE_OK;
    default:
        return false;
    }
}

sqlite3_stmt *keptStatement(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery *q = keptQuery(db, sql);
    sqlite3_stmt *st = q ? statementOf(*q) : nullptr;
    if (!st || sqlite3_stmt_busy(st))
        return nullptr;
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return st;
}

} // namespace vm::db
