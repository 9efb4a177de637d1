#include "bufferedview.h"

#include "platform/db/directread.h"
#include "platform/db/seekfetch.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QAnyStringView>
#include <QDate>
#include <QMutex>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace vm::db {

namespace {

const QString kId = QStringLiteral("_id");

// Values of one field compared the way the store compares them.
bool sameValue(const FieldDef &f, const QVariant &a, const QVariant &b)
{
    return toStorage(f, a) == toStorage(f, b);
}

// A value ready to bind: text is never bound as NULL (every column is NOT NULL).
QVariant bindable(const QVariant &v)
{
    if (v.typeId() == QMetaType::QString && v.toString().isNull())
        return QStringLiteral("");
    return v;
}

// Names of the :placeholders used in a statement, in order of appearance.
QStringList placeholders(const QString &sql)
{
    static const QRegularExpression re(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList out;
    auto it = re.globalMatch(sql);
    while (it.hasNext()) {
        const QString n = it.next().captured(1);
        if (!out.contains(n))
            out << n;
    }
    return out;
}

// ---- reading on the SQLite connection itself (see directread.h) ----

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    return sqliteConnection(db);
}

// Whether the stored value reads as v (fieldValue() gives a value of v's type equal to it),
// told without building the value for the stored types the field types usually have.
bool readsAs(const FieldDef &f, sqlite3_stmt *st, int c, const QVariant &v)
{
    const int type = sqlite3_column_type(st, c);
    switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo:
        if (type == SQLITE_TEXT && v.metaType() == QMetaType::fromType<QString>()) {
            const QString &now = *static_cast<const QString *>(v.constData());
            const QUtf8StringView stored(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                         sqlite3_column_bytes(st, c));
            // Equal texts read as the text, unless a blank at the end is cut off when read.
            if (QAnyStringView::equal(stored, now)
                && (f.type == FieldType::Memo || now.isEmpty() || !now.back().isSpace()))
                return true;
        }
        break;
    case FieldType::Date:
        if (type == SQLITE_TEXT && v.metaType() == QMetaType::fromType<QDate>()) {
            // The stored form, as text::fromIso reads it.
            QDate stored;
            if (vm::text::storedDigits(sqlite3_column_text(st, c), sqlite3_column_bytes(st, c), &stored))
                return stored == *static_cast<const QDate *>(v.constData());
        }
        break;
    case FieldType::Numeric:
        if (type == SQLITE_INTEGER && v.metaType() == QMetaType::fromType<vm::text::Decimal>())
            return vm::text::Decimal::fromScaled(sqlite3_column_int64(st, c), f.decimals)
                == *static_cast<const vm::text::Decimal *>(v.constData());
        break;
    case FieldType::Integer:
        if (type == SQLITE_INTEGER && v.metaType() == QMetaType::fromType<int>())
            return int(sqlite3_column_int64(st, c)) == *static_cast<const int *>(v.constData());
        break;
    case FieldType::Logical:
        if (type == SQLITE_INTEGER && v.metaType() == QMetaType::fromType<bool>())
            return (sqlite3_column_int64(st, c) != 0) == *static_cast<const bool *>(v.constData());
        break;
    }
    const QVariant read = fieldValue(f, st, c);
    return read.metaType() == v.metaType() && read == v;
}

// Runs a write with its values straight on the SQLite connection, the statement kept for it;
// false (nothing written) when it is left to QtSql: another driver, a value not bound here, a
// failed step (QtSql then runs it again and gives the error).
bool writeDirect(const QSqlDatabase &db, const QString &sql, const QVariantList &values, int *changes, qint64 *rowId)
{
    sqlite3 *h = sqliteHandle(db);
    sqlite3_stmt *st = h ? keptStatement(db, sql) : nullptr;
    if (!st)
        return false;
    const auto reset = qScopeGuard([st] { sqlite3_reset(st); });
    if (sqlite3_bind_parameter_count(st) != values.size())
        return false;
    for (int i = 0; i < values.size(); ++i)
        if (!bindAsQtSql(st, i + 1, values.at(i)))
            return false;
    if (sqlite3_step(st) != SQLITE_DONE)
        return false;
    *changes = sqlite3_changes(h);
    *rowId = sqlite3_last_insert_rowid(h);
    return true;
}

// The statement is kept for the connection (every view opened asks it), or one of its own.
qint64 schemaVersion(const QSqlDatabase &db, sqlite3 *h, const char *sql)
{
    if (sqlite3_stmt *kept = keptStatement(db, QLatin1String(sql))) {
        const auto reset = qScopeGuard([kept] { sqlite3_reset(kept); });
        return sqlite3_step(kept) == SQLITE_ROW ? sqlite3_column_int64(kept, 0) : -1;
    }
    Statement s;
    if (sqlite3_prepare_v2(h, sql, -1, &s.st, nullptr) != SQLITE_OK || sqlite3_step(s.st) != SQLITE_ROW)
        return -1;
    return sqlite3_column_int64(s.st, 0);
}

// ---- descriptions of views, kept per connection and schema ----
// Describing a view prepares and runs its statement; a picker opened again on the same
// connection, schema and registry gets the columns it got last time.

struct Description {
    QList<FieldDef> columns;
    QHash<QString, int> columnIndex;
    QHash<int, int> updatable;
    QVector<int> keyColumns;
};

QMutex g_descriptionsLock;
QHash<QString, Description> g_descriptions;

QString descriptionKey(const QSqlDatabase &db, sqlite3 *h, const ViewDef &def)
{
    const qint64 main = schemaVersion(db, h, "PRAGMA main.schema_version");
    const qint64 temp = schemaVersion(db, h, "PRAGMA temp.schema_version");
    if (main < 0 || temp < 0)
        return {};
    const QChar sep(0x1f);
    return QStringList{QString::number(SchemaRegistry::instance().generation()),
                       QString::number(quintptr(h)),
                       QString::fromUtf8(sqlite3_db_filename(h, "main")),
                       QString::number(main),
                       QString::number(temp),
                       def.database,
                       def.name,
                       def.sql,
                       def.sourceTables.join(sep),
                       def.updateTable,
                       def.keyFields.join(sep),
                       def.updatableFields.join(sep),
                       def.sendUpdates ? QStringLiteral("1") : QStringLiteral("0")}
        .join(QChar(0x1e));
}

} // namespace

BufferedView::BufferedView(const ViewDef &def, const QSqlDatabase &db, QObject *parent)
    : BufferedView(def, db, [](const QString &name) { return SchemaRegistry::instance().table(name); }, parent)
{
}

BufferedView::BufferedView(const ViewDef &def, const QSqlDatabase &db, const TableLookup &tables, QObject *parent)
    : QAbstractTableModel(parent), m_def(def), m_db(db), m_tables(tables)
{
    if (!m_def.updateTable.isEmpty())
        m_updateTable = m_tables(m_def.updateTable);
    else if (m_def.sendUpdates && !m_def.sourceTables.isEmpty())
        m_updateTable = m_tables(m_def.sourceTables.first());
    m_buffering = (m_def.kind == ViewKind::Line || m_def.kind == ViewKind::CustomerLine
                   || m_def.kind == ViewKind::List)
        ? Buffering::Table
        : Buffering::Row;
    m_valid = describe();
}

BufferedView::~BufferedView() = default;

std::unique_ptr<BufferedView> BufferedView::open(const QString &viewName, const QSqlDatabase &db,
                                                 QObject *parent)
{
    const ViewDef *def = SchemaRegistry::instance().view(viewName);
    if (!def)
        return nullptr;
    return std::make_unique<BufferedView>(*def, db, parent);
}

ViewDef BufferedView::tableView(const TableDef &table, const QStringList &orderFields)
{
    ViewDef v;
    v.database = table.database;
    v.name = table.name;
    v.kind = ViewKind::Document;
    v.sourceTables = {table.name};
    v.updateTable = table.name;
    QStringList cols{quoteName(kId)};
    for (const FieldDef &f : table.fields)
        cols << quoteName(f.name);
    QStringList order;
    for (const QString &o : orderFields)
        if (table.hasField(o))
            order << quoteName(o.toLower());
    order << quoteName(kId);
    v.sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                .arg(cols.join(QStringLiteral(", ")), quoteName(table.name), order.join(QStringLiteral(", ")));
    v.updatableFields = table.fieldNames();
    v.sendUpdates = true;
    return v;
}

// Learns the columns from the statement itself (run so that it returns no row) and gives each
// the field of the first source table that has a field of that name.
bool BufferedView::describe()
{
    QString key;
    if (sqlite3 *h = sqliteHandle(m_db)) {
        key = descriptionKey(m_db, h, m_def);
        if (!key.isEmpty()) {
            QMutexLocker lock(&g_descriptionsLock);
            const auto it = g_descriptions.constFind(key);
            if (it != g_descriptions.constEnd()) {
                m_columns = it->columns;
                m_columnIndex = it->columnIndex;
                m_updatable = it->updatable;
                m_keyColumns = it->keyColumns;
                return true;
            }
        }
    }
    auto keep = qScopeGuard([&] {
        if (key.isEmpty())
            return;
        QMutexLocker lock(&g_descriptionsLock);
        if (g_descriptions.size() >= 1024)   // sites and schemas come and go in a long run
            g_descriptions.clear();
        g_descriptions.insert(key, Description{m_columns, m_columnIndex, m_updatable, m_keyColumns});
    });
    QSqlQuery q(m_db);
    const QString sql = QStringLiteral("SELECT * FROM (%1) AS \"_d\" LIMIT 0").arg(m_def.sql);
    if (!q.prepare(sql)) {
        keep.dismiss();
        setError(q.lastError());
        return false;
    }
    for (const QString &p : placeholders(m_def.sql))
        q.bindValue(QLatin1Char(':') + p, QString());
    if (!q.exec()) {
        keep.dismiss();
        setError(q.lastError());
        return false;
    }
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i).toLower();
        if (name == kId)
            continue;
        FieldDef f;
        f.name = name;
        f.type = FieldType::Memo;
        for (const QString &t : m_def.sourceTables) {
            if (const TableDef *td = m_tables(t)) {
                if (const FieldDef *fd = td->field(name)) {
                    f = *fd;
                    break;
                }
            }
        }
        const int c = int(m_columns.size());
        m_columnIndex.insert(name, c);
        m_columns << f;
        if (m_def.sendUpdates && m_updateTable && m_updateTable->hasField(name)
            && m_def.updatableFields.contains(name, Qt::CaseInsensitive))
            m_updatable.insert(c, 1);
    }
    for (const QString &k : m_def.keyFields) {
        const int c = columnIndex(k);
        if (c >= 0)
            m_keyColumns << c;
    }
    return true;
}

QStringList BufferedView::columnNames() const
{
    QStringList out;
    for (const FieldDef &f : m_columns)
        out << f.name;
    return out;
}

int BufferedView::columnIndex(const QString &name) const
{
    // Most callers already give the stored spelling: found as given, nothing is copied.
    if (const auto it = m_columnIndex.constFind(name); it != m_columnIndex.cend())
        return it.value();
    // The stored spellings are trimmed and in lower case: a name already so is not there.
    const bool stored = std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isSpace() || c.toLower() != c; });
    return stored ? -1 : m_columnIndex.value(name.trimmed().toLower(), -1);
}

void BufferedView::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
}

QVariant BufferedView::paramValue(const ViewParam &p) const
{
    if (p.source == ViewParam::Source::StartValue)
        return text::trimRight(m_startValue);
    if (m_resolver) {
        const QVariant v = m_resolver(p);
        if (v.isValid())
            return v;
    }
    return m_params.value(p.name.toLower(), QString());
}

QVariant BufferedView::boundParam(const QString &n) const
{
    QVariant v = m_params.value(n.toLower(), QString());
    for (const ViewParam &p : m_def.params) {
        if (p.name.compare(n, Qt::CaseInsensitive) == 0) {
            v = paramValue(p);
            break;
        }
    }
    // Keys compare without trailing blanks; the store holds text right-trimmed.
    if (v.typeId() == QMetaType::QString)
        v = text::trimRight(v.toString());
    return bindable(v);
}

bool BufferedView::bindParams(QSqlQuery &q, const QString &sql) const
{
    for (const QString &n : placeholders(sql)) {
        if (n.startsWith(QLatin1String("_k")))
            continue;
        q.bindValue(QLatin1Char(':') + n, boundParam(n));
    }
    return true;
}

void BufferedView::setError(ErrorKind k, const QString &text)
{
    m_errorKind = k;
    m_error = text;
    m_sqlError = QSqlError();
}

void BufferedView::setError(const QSqlError &e)
{
    // A unique key another row holds is the clerk's to change; anything else is the engine's.
    setError(isUniqueError(e) ? ErrorKind::Duplicate : ErrorKind::Sql, e.text());
    m_sqlError = e;
}

BufferedView::Row BufferedView::blankRow()
{
    Row r;
    r.seq = m_nextSeq++;
    r.state = RowState::New;
    r.orig.reserve(m_columns.size());
    for (const FieldDef &f : m_columns)
        r.orig << emptyValue(f);
    r.cur = r.orig;
    return r;
}

bool BufferedView::readRows(QSqlQuery &q, bool append, int limit)
{
    const QSqlRecord rec = q.record();
    const int idCol = rec.indexOf(kId);
    QVector<int> map(m_columns.size(), -1);
    for (int c = 0; c < m_columns.size(); ++c)
        map[c] = rec.indexOf(m_columns.at(c).name);
    QList<Row> rows;
    while (q.next()) {
        Row r;
        r.seq = m_nextSeq++;
        r.id = idCol >= 0 ? q.value(idCol).toLongLong() : 0;
        r.orig.reserve(m_columns.size());
        for (int c = 0; c < m_columns.size(); ++c)
            r.orig << (map[c] >= 0 ? fromStorage(m_columns.at(c), q.value(map[c])) : emptyValue(m_columns.at(c)));
        r.cur = r.orig;
        rows << std::move(r);
    }
    takeRows(std::move(rows), append, limit);
    return true;
}

// Runs the statement on the SQLite connection and hands each row to `row` with the statement
// column of each of the view's columns (-1: not read) and of _id. Left to QtSql (nothing run):
// another driver, a placeholder bound elsewhere. keys: values of the placeholders bound by the
// caller.
BufferedView::DirectRun BufferedView::runDirect(const QString &sql, const QHash<QString, QVariant> &keys,
                                                const DirectRow &row)
{
    sqlite3 *h = sqliteHandle(m_db);
    if (!h)
        return DirectRun::LeftToQtSql;
    const UsedStatement s(m_db, h, sql);
    if (!s.st)
        return DirectRun::LeftToQtSql;
    const int params = sqlite3_bind_parameter_count(s.st);
    for (int i = 1; i <= params; ++i) {
        const char *name = sqlite3_bind_parameter_name(s.st, i);
        if (!name || name[0] != ':')
            return DirectRun::LeftToQtSql;
        const QString n = QString::fromUtf8(name + 1);
        QVariant v;
        if (n.startsWith(QLatin1String("_k"))) {
            if (!keys.contains(n))
                return DirectRun::LeftToQtSql;
            v = bindable(keys.value(n));
        } else {
            v = boundParam(n);
        }
        if (!bindAsQtSql(s.st, i, v))
            return DirectRun::LeftToQtSql;
    }
    // Columns found by name as QSqlRecord::indexOf finds them: the first of that name.
    QHash<QString, int> byName;
    const int count = sqlite3_column_count(s.st);
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(s.st, c)).toLower();
        if (!byName.contains(name))
            byName.insert(name, c);
    }
    const int idCol = byName.value(kId, -1);
    QVector<int> map(m_columns.size(), -1);
    for (int c = 0; c < m_columns.size(); ++c)
        map[c] = byName.value(m_columns.at(c).name.toLower(), -1);
    for (;;) {
        const int rc = sqlite3_step(s.st);
        if (rc == SQLITE_DONE)
            return DirectRun::Done;
        if (rc != SQLITE_ROW)
            return DirectRun::LeftToQtSql;
        if (!row(s.st, map, idCol))
            return DirectRun::Stopped;
    }
}

// Runs the statement on the SQLite connection and reads its rows; false (nothing read, nothing
// changed) when it is left to QtSql.
bool BufferedView::readDirect(const QString &sql, const QHash<QString, QVariant> &keys, QList<Row> *rows)
{
    const qint64 firstSeq = m_nextSeq;
    QList<Row> out;
    const DirectRun run = runDirect(sql, keys, [&](sqlite3_stmt *st, const QVector<int> &map, int idCol) {
        Row r;
        r.seq = m_nextSeq++;
        r.id = idCol >= 0 ? sqlite3_column_int64(st, idCol) : 0;
        r.orig.resize(m_columns.size());
        QVariant *values = r.orig.data();
        for (int c = 0; c < m_columns.size(); ++c)
            values[c] = map[c] >= 0 ? fieldValue(m_columns.at(c), st, map[c]) : emptyValue(m_columns.at(c));
        r.cur = r.orig;
        out << std::move(r);
        return true;
    });
    if (run != DirectRun::Done) {
        m_nextSeq = firstSeq;
        return false;
    }
    *rows = std::move(out);
    return true;
}

void BufferedView::takeRows(QList<Row> rows, bool append, int limit)
{
    const int n = int(rows.size());
    m_moreToFetch = limit > 0 && n >= limit;
    if (append) {
        if (rows.isEmpty())
            return;
        const int first = int(m_rows.size());
        beginInsertRows({}, first, first + int(rows.size()) - 1);
        m_rows << rows;
        endInsertRows();
    } else {
        m_rows = std::move(rows);
        m_cleanBefore = std::numeric_limits<int>::max();
    }
}

bool BufferedView::requery()
{
    return readAgain(false);
}

bool BufferedView::reread()
{
    return readAgain(true);
}

// The statement reads exactly the rows the buffer holds, in its order, each value of the same
// type and equal to the current and the original one, and nothing waits to be written.
bool BufferedView::storedAsBuffer(const QString &sql)
{
    if (m_rows.isEmpty() || !m_deleted.isEmpty() || !m_staged.isEmpty() || unreadRows() > 0)
        return false;
    int at = 0;
    const auto same = [](const QVariant &a, const QVariant &b) { return a.metaType() == b.metaType() && a == b; };
    const DirectRun run = runDirect(sql, {}, [&](sqlite3_stmt *st, const QVector<int> &map, int idCol) {
        if (at >= m_rows.size())
            return false;
        const Row &now = m_rows.at(at++);
        if (now.state != RowState::Clean || now.id != (idCol >= 0 ? sqlite3_column_int64(st, idCol) : 0))
            return false;
        for (int c = 0; c < m_columns.size(); ++c) {
            const QVariant &v = now.cur.at(c);
            const bool read = map[c] >= 0 ? readsAs(m_columns.at(c), st, map[c], v) : same(emptyValue(m_columns.at(c)), v);
            if (!read || !same(now.orig.at(c), v))
                return false;
        }
        return true;
    });
    return run == DirectRun::Done && at == m_rows.size();
}

bool BufferedView::readAgain(bool keepSame)
{
    setError(ErrorKind::None, {});
    if (!m_valid)
        return false;
    const QString sql = m_fetchLimit > 0 ? seekfetch::firstPage(m_def.sql, m_fetchLimit) : m_def.sql;
    if (keepSame && storedAsBuffer(sql)) {
        // The rows stay, numbered in their reading order (what revertAll() goes back to); no reset.
        for (Row &r : m_rows)
            r.seq = m_nextSeq++;
        m_moreToFetch = m_fetchLimit > 0 && m_rows.size() >= m_fetchLimit;
        m_cleanBefore = std::numeric_limits<int>::max();
        m_current = 0;
        m_atBof = false;
        emit rowsReadAgain();
        emit currentRowChanged(m_current);
        return true;
    }
    if (m_reading == Reading::OnDemand) {
        QList<Row> places;
        if (readPlaces(&places)) {
            m_fetching = true;
            beginResetModel();
            m_deleted.clear();
            m_staged.clear();
            m_rows = std::move(places);
            m_cleanBefore = std::numeric_limits<int>::max();
            m_moreToFetch = false;
            m_current = m_rows.isEmpty() ? -1 : 0;
            m_atBof = m_rows.isEmpty();
            endResetModel();
            m_fetching = false;
            emit currentRowChanged(m_current);
            return true;
        }
    }
    m_rowSql.clear();
    m_placesRead = true;
    QList<Row> rows;
    const bool direct = readDirect(sql, {}, &rows);
    QSqlQuery q(m_db);
    if (!direct) {
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            setError(q.lastError());
            return false;
        }
        bindParams(q, sql);
        if (!q.exec()) {
            setError(q.lastError());
            return false;
        }
    }
    m_fetching = true;   // no paging from inside the reset's own notifications
    beginResetModel();
    m_deleted.clear();
    m_staged.clear();
    if (direct)
        takeRows(std::move(rows), false, m_fetchLimit);
    else
        readRows(q, false, m_fetchLimit);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_atBof = m_rows.isEmpty();
    endResetModel();
    m_fetching = false;
    emit currentRowChanged(m_current);
    return true;
}

// ---- reading on demand ----------------------------------------------------------------------

namespace {
// Rows read at a time when one of them is asked for: a screen of a list, or the rows about the
// one a form shows, so that a step to the next reads nothing most of the time.
constexpr int kPageRows = 32;
} // namespace

int BufferedView::unreadRows() const
{
    if (m_rowSql.isEmpty())
        return 0;
    int n = 0;
    for (const Row &r : m_rows)
        n += r.read ? 0 : 1;
    return n;
}

namespace {
// Runs a statement of one integer column on the connection (kept, or one of its own) and hands
// each value to `take`; false when it could not run.
bool eachInteger(const QSqlDatabase &db, sqlite3 *h, const QString &sql, const std::function<void(qint64)> &take)
{
    const UsedStatement used(db, h, sql);
    sqlite3_stmt *const st = used.st;
    if (!st)
        return false;
    if (sqlite3_column_count(st) != 1 || sqlite3_bind_parameter_count(st) != 0)
        return false;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        take(sqlite3_column_int64(st, 0));
    return rc == SQLITE_DONE;
}
} // namespace

// A requery on demand: the count of the rows and the first page, whole; the other rows are only
// counted (their places, the _id in the view's order, are read when a row past the first page is
// first asked for). False, nothing changed, when the view does not fit or a step failed: the
// caller reads whole.
bool BufferedView::readPlaces(QList<Row> *out)
{
    sqlite3 *h = sqliteHandle(m_db);
    if (!h || m_fetchLimit > 0 || !m_def.params.isEmpty() || !placeholders(m_def.sql).isEmpty())
        return false;
    const seekfetch::PagedSql p = seekfetch::split(m_def.sql);
    if (!p.ok)
        return false;
    QStringList order;
    for (const QString &f : p.orderFields)
        order << quoteName(f);
    // A view of one whole table is counted from the table itself (the engine counts the pages of
    // its smallest index), any other over its statement.
    static const QRegularExpression wholeTable(QStringLiteral("^SELECT\\s.*\\sFROM\\s+(\"[A-Za-z0-9_]+\"|[A-Za-z0-9_]+)$"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::DotMatchesEverythingOption);
    const auto table = wholeTable.match(p.base);
    const QString countSql = table.hasMatch() && !table.captured(0).contains(QLatin1String(" JOIN "), Qt::CaseInsensitive)
        ? QStringLiteral("SELECT count(*) FROM %1").arg(table.captured(1))
        : QStringLiteral("SELECT count(*) FROM (%1) AS \"_count\"").arg(p.base);
    qint64 count = -1;
    if (!eachInteger(m_db, h, countSql, [&](qint64 n) { count = n; }) || count < 0)
        return false;
    QList<Row> rows;
    if (!readDirect(seekfetch::firstPage(m_def.sql, kPageRows), {}, &rows))
        return false;
    // Fewer rows than a page: every one is read (whatever the count said a moment before).
    const qint64 unread = rows.size() < kPageRows ? 0 : std::max<qint64>(0, count - rows.size());
    rows.reserve(rows.size() + unread);
    for (qint64 i = 0; i < unread; ++i) {
        Row r;
        r.seq = m_nextSeq++;
        r.read = false;
        rows << std::move(r);
    }
    m_placesBase = p.base;
    m_placesSql = QStringLiteral("SELECT %1 FROM (%2) AS \"_places\" ORDER BY %3")
                      .arg(quoteName(kId), p.base, order.join(QStringLiteral(", ")));
    m_rowSql = QStringLiteral("SELECT * FROM (%1) AS \"_row\" WHERE %2 = ?").arg(p.base, quoteName(kId));
    m_placesRead = unread == 0;
    *out = std::move(rows);
    return true;
}

// The places of the unread rows: the stored rows' _id in the view's order, without the rows the
// buffer holds (read, written by it, or waiting to be deleted), given to the unread rows in
// their order: the store as it is now, as a requery now would read it. Rows past the count stay
// out; an unread row left without a place (another station removed rows meanwhile) reads empty.
// A run that failed gives no places (the rows' read fails) and is tried again at the next ask.
bool BufferedView::readAllPlaces(QString *why)
{
    if (m_placesRead)
        return true;
    sqlite3 *h = sqliteHandle(m_db);
    if (!h) {
        if (why)
            *why = m_db.lastError().text();
        return false;
    }
    QSet<qint64> held;
    for (const Row &r : std::as_const(m_rows))
        if (r.read && r.id > 0)
            held.insert(r.id);
    for (const Row &r : std::as_const(m_deleted))
        if (r.id > 0)
            held.insert(r.id);
    int at = 0;
    const auto nextUnread = [&] {
        while (at < m_rows.size() && m_rows.at(at).read)
            ++at;
    };
    nextUnread();
    const bool ran = eachInteger(m_db, h, m_placesSql, [&](qint64 id) {
        if (at >= m_rows.size() || held.contains(id))
            return;
        m_rows[at++].id = id;
        nextUnread();
    });
    if (!ran) {
        // The rest are left without places: asked again next time, never taken for removed rows.
        if (why)
            *why = QString::fromUtf8(sqlite3_errmsg(h));
        return false;
    }
    m_placesRead = true;
    return true;
}

// Reads the values of the unread rows from `from` to `to` (excluded) by their _id; a row another
// station removed since its place was read comes back empty. False when a step failed (the rows
// read so far stay read).
bool BufferedView::readValuesInto(QList<Row> &rows, int from, int to, QString *why)
{
    sqlite3 *h = sqliteHandle(m_db);
    const auto failed = [&](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!h || m_rowSql.isEmpty())
        return failed(m_db.lastError().text());
    if (&rows == &m_rows && !readAllPlaces(why))
        return false;
    const UsedStatement used(m_db, h, m_rowSql);
    sqlite3_stmt *const st = used.st;
    if (!st)
        return failed(QString::fromUtf8(sqlite3_errmsg(h)));
    // Columns found by name as a whole read finds them: the first of that name.
    QHash<QString, int> byName;
    const int count = sqlite3_column_count(st);
    for (int c = 0; c < count; ++c) {
        const QString name = QString::fromUtf8(sqlite3_column_name(st, c)).toLower();
        if (!byName.contains(name))
            byName.insert(name, c);
    }
    QVector<int> map(m_columns.size(), -1);
    for (int c = 0; c < m_columns.size(); ++c)
        map[c] = byName.value(m_columns.at(c).name.toLower(), -1);
    for (int i = from; i < to; ++i) {
        Row &r = rows[i];
        if (r.read)
            continue;
        sqlite3_reset(st);
        if (sqlite3_bind_int64(st, 1, r.id) != SQLITE_OK)
            return failed(QString::fromUtf8(sqlite3_errmsg(h)));
        const int rc = r.id > 0 ? sqlite3_step(st) : SQLITE_DONE;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return failed(QString::fromUtf8(sqlite3_errmsg(h)));
        r.orig.resize(m_columns.size());
        QVariant *values = r.orig.data();
        for (int c = 0; c < m_columns.size(); ++c)
            values[c] = rc == SQLITE_ROW && map[c] >= 0 ? fieldValue(m_columns.at(c), st, map[c])
                                                        : emptyValue(m_columns.at(c));
        r.cur = r.orig;
        r.read = true;
        r.failed = false;
    }
    return true;
}

void BufferedView::readValues(int row)
{
    const int from = row - row % kPageRows;
    readValuesOf(from, std::min(int(m_rows.size()), from + kPageRows));
}

bool BufferedView::readValuesOf(int from, int to)
{
    QString why;
    if (readValuesInto(m_rows, from, to, &why))
        return true;
    // The store failed under rows already counted: they stay unread, marked failed, holding
    // empty values only so that nothing reads past them; the failure is told, never passed off
    // as empty rows.
    for (int i = from; i < to; ++i) {
        Row &r = m_rows[i];
        if (r.read)
            continue;
        r.orig.clear();
        for (const FieldDef &f : m_columns)
            r.orig << emptyValue(f);
        r.cur = r.orig;
        r.failed = true;
    }
    if (why.isEmpty())
        why = tr("無法讀取檢視 %1 的資料列").arg(m_def.name);
    setError(ErrorKind::Sql, why);
    emit readFailed(why);
    return false;
}

void BufferedView::readAllValues()
{
    if (unreadRows() > 0)
        readValuesOf(0, int(m_rows.size()));
}

std::optional<QSet<qint64>> BufferedView::storedMatches(const QList<QPair<int, QVariant>> &wanted)
{
    sqlite3 *h = sqliteHandle(m_db);
    if (!h || m_placesBase.isEmpty() || !readAllPlaces())
        return std::nullopt;
    QStringList where;
    for (const auto &w : wanted)
        where << quoteName(m_columns.at(w.first).name) + QStringLiteral(" = ?");
    const QString sql = QStringLiteral("SELECT %1 FROM (%2) AS \"_found\" WHERE %3")
                            .arg(quoteName(kId), m_placesBase, where.join(QStringLiteral(" AND ")));
    const UsedStatement used(m_db, h, sql);
    sqlite3_stmt *const st = used.st;
    if (!st)
        return std::nullopt;
    for (int i = 0; i < wanted.size(); ++i) {
        const FieldDef &f = m_columns.at(wanted.at(i).first);
        if (!bindAsQtSql(st, i + 1, bindable(toStorage(f, wanted.at(i).second))))
            return std::nullopt;
    }
    QSet<qint64> ids;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ids.insert(sqlite3_column_int64(st, 0));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return ids;
}

void BufferedView::clear()
{
    replaceRows({});
}

void BufferedView::replaceRows(QList<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // New rows wait to be written; no row is left of those before.
    m_cleanBefore = m_rows.isEmpty() ? std::numeric_limits<int>::max() : 0;
    m_deleted.clear();
    m_staged.clear();
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_atBof = m_rows.isEmpty();
    m_moreToFetch = false;
    endResetModel();
    emit currentRowChanged(m_current);
}

bool BufferedView::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && !m_fetching && m_fetchLimit > 0 && m_moreToFetch && !m_rows.isEmpty();
}

void BufferedView::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    const seekfetch::PagedSql p = seekfetch::split(m_def.sql);
    m_fetching = true;
    const auto done = qScopeGuard([this] { m_fetching = false; });
    if (!p.ok) {
        m_moreToFetch = false;
        return;
    }
    // Continue after the last row read (as read: pending edits do not move the page).
    const Row &lastRow = m_rows.last();
    const QString sql = seekfetch::nextPage(p, m_fetchLimit);
    QHash<QString, QVariant> keys;
    for (int i = 0; i < p.orderFields.size(); ++i) {
        const QString &f = p.orderFields.at(i);
        QVariant v;
        if (f.compare(kId, Qt::CaseInsensitive) == 0) {
            v = lastRow.id;
        } else {
            const int c = columnIndex(f);
            v = c >= 0 ? toStorage(m_columns.at(c), lastRow.orig.at(c)) : QVariant(QString());
        }
        keys.insert(seekfetch::keyParam(i).mid(1), v);
        if (i == 0)
            keys.insert(QStringLiteral("_k0b"), v);
    }
    QList<Row> rows;
    if (readDirect(sql, keys, &rows)) {
        takeRows(std::move(rows), true, m_fetchLimit);
        return;
    }
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        setError(q.lastError());
        m_moreToFetch = false;
        return;
    }
    bindParams(q, sql);
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), bindable(it.value()));
    if (!q.exec()) {
        setError(q.lastError());
        m_moreToFetch = false;
        return;
    }
    readRows(q, true, m_fetchLimit);
}

// ---- record pointer -------------------------------------------------------------------------

bool BufferedView::isChanged(const Row &row) const
{
    if (row.state == RowState::New || row.state == RowState::Deleted)
        return true;
    for (int c = 0; c < m_columns.size(); ++c)
        if (!sameValue(m_columns.at(c), row.orig.at(c), row.cur.at(c)))
            return true;
    return false;
}

bool BufferedView::writePendingRow()
{
    if (!m_def.sendUpdates || m_buffering != Buffering::Row || !hasChanges())
        return true;
    // A row-buffered view writes its pending row by itself when the pointer leaves it.
    WriteTransaction tx(m_db);
    if (!tx.isActive()) {
        setError(tx.error());
        return false;
    }
    if (!flush(WriteMode::Unforced)) {
        tx.rollback();
        dropFlush();
        return false;
    }
    if (!tx.commit()) {
        setError(tx.error());
        dropFlush();
        return false;
    }
    acceptFlush();
    return true;
}

bool BufferedView::moveTo(int row, bool bofFlag)
{
    if (row != m_current && !writePendingRow())
        return false;
    m_current = row;
    m_atBof = bofFlag;
    emit currentRowChanged(m_current);
    return true;
}

bool BufferedView::first()
{
    return moveTo(m_rows.isEmpty() ? -1 : 0, m_rows.isEmpty());
}

bool BufferedView::last()
{
    return moveTo(m_rows.isEmpty() ? -1 : int(m_rows.size()) - 1, m_rows.isEmpty());
}

bool BufferedView::next()
{
    if (m_rows.isEmpty())
        return moveTo(-1);
    if (eof())
        return true;
    return moveTo(m_current + 1);
}

bool BufferedView::previous()
{
    if (m_rows.isEmpty())
        return moveTo(-1, true);
    if (m_current <= 0 || eof()) {
        if (eof())
            return moveTo(int(m_rows.size()) - 1);
        return moveTo(0, true);
    }
    return moveTo(m_current - 1);
}

bool BufferedView::goTo(int row)
{
    if (row < 0 || row >= m_rows.size())
        return moveTo(int(m_rows.size()));
    return moveTo(row);
}

bool BufferedView::locate(const QVariantHash &fieldValues)
{
    QList<QPair<int, QVariant>> wanted;
    for (auto it = fieldValues.cbegin(); it != fieldValues.cend(); ++it) {
        const int c = columnIndex(it.key());
        if (c < 0)
            return false;
        wanted << qMakePair(c, it.value());
    }
    // Rows not read yet hold what the store holds: the store tells which of them match.
    std::optional<QSet<qint64>> stored;
    if (unreadRows() > 0) {
        stored = storedMatches(wanted);
        if (!stored)
            readAllValues();
    }
    for (int r = 0; r < m_rows.size(); ++r) {
        if (!m_rows.at(r).read) {
            if (stored && stored->contains(m_rows.at(r).id))
                return moveTo(r);
            continue;
        }
        bool all = true;
        for (const auto &w : wanted) {
            if (!sameValue(m_columns.at(w.first), m_rows.at(r).cur.at(w.first), w.second)) {
                all = false;
                break;
            }
        }
        if (all)
            return moveTo(r);
    }
    return false;
}

// ---- values ---------------------------------------------------------------------------------

QVariant BufferedView::value(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    if (row < 0 || row >= m_rows.size())
        return emptyValue(m_columns.at(column));
    readPageOf(row);
    return m_rows.at(row).cur.at(column);
}

QVariant BufferedView::value(int row, const QString &field) const
{
    return value(row, columnIndex(field));
}

QVariant BufferedView::originalValue(int row, const QString &field) const
{
    const int c = columnIndex(field);
    if (c < 0)
        return {};
    if (row < 0 || row >= m_rows.size())
        return emptyValue(m_columns.at(c));
    readPageOf(row);
    return m_rows.at(row).orig.at(c);
}

bool BufferedView::setValue(int row, int column, const QVariant &v)
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return false;
    readPageOf(row);
    Row &r = m_rows[row];
    if (r.failed)
        return false;   // its stored values are not known: an edit would write over them
    QVariant kept = keptValue(column, v);
    // The value it already holds, of the same type: nothing changes and nobody is told.
    if (const QVariant &held = r.cur.at(column); held.metaType() == kept.metaType() && held == kept)
        return true;
    r.cur[column] = std::move(kept);
    if (r.state == RowState::Clean || r.state == RowState::Changed)
        r.state = isChanged(r) ? RowState::Changed : RowState::Clean;
    if (r.state != RowState::Clean)
        mayChangeFrom(row);
    if (m_batches > 0) {
        if (m_batchTop > m_batchBottom) {
            m_batchTop = m_batchBottom = row;
            m_batchLeft = m_batchRight = column;
        } else {
            m_batchTop = std::min(m_batchTop, row);
            m_batchBottom = std::max(m_batchBottom, row);
            m_batchLeft = std::min(m_batchLeft, column);
            m_batchRight = std::max(m_batchRight, column);
        }
        return true;
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
    return true;
}

void BufferedView::endBatch()
{
    if (--m_batches > 0 || m_batchTop > m_batchBottom)
        return;
    const int bottom = std::min(m_batchBottom, int(m_rows.size()) - 1);
    const int top = m_batchTop;
    m_batchTop = 0;
    m_batchBottom = -1;
    if (top <= bottom)
        emit dataChanged(index(top, m_batchLeft), index(bottom, m_batchRight));
}

QVariant BufferedView::keptValue(int column, const QVariant &v) const
{
    // Keep the C++ type of the field, whatever the caller passed; text keeps its full length
    // so that the width check at write time can name it.
    const FieldDef &f = m_columns.at(column);
    if (f.type == FieldType::Char)
        return text::trimRight(v.toString());
    if (f.type == FieldType::Memo)
        return v.toString();
    // A value of the field's own type comes back from the store as it is (a number rounded to
    // the field's places): told without writing it out and reading it again.
    const QMetaType type = v.metaType();
    switch (f.type) {
    case FieldType::Numeric:
        if (type == QMetaType::fromType<text::Decimal>()) {
            const text::Decimal d = *static_cast<const text::Decimal *>(v.constData());
            return QVariant::fromValue(text::Decimal::fromScaled(d.toScaled(f.decimals), f.decimals));
        }
        break;
    case FieldType::Date:
        if (type == QMetaType::fromType<QDate>()) {
            const QDate d = *static_cast<const QDate *>(v.constData());
            if (!d.isValid() || (d.year() >= 1 && d.year() <= 9999))
                return v;
        }
        break;
    case FieldType::Integer:
        if (type == QMetaType::fromType<int>())
            return v;
        break;
    case FieldType::Logical:
        if (type == QMetaType::fromType<bool>())
            return v;
        break;
    default: break;
    }
    return fromStorage(f, toStorage(f, v));
}

bool BufferedView::setValue(int row, const QString &field, const QVariant &v)
{
    return setValue(row, columnIndex(field), v);
}

BufferedView::RowState BufferedView::rowState(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return RowState::Clean;
    return m_rows.at(row).state;
}

qint64 BufferedView::rowId(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return 0;
    if (!m_rows.at(row).read)
        const_cast<BufferedView *>(this)->readAllPlaces();
    return m_rows.at(row).id;
}

// ---- buffer edits ---------------------------------------------------------------------------

int BufferedView::append()
{
    if (!writePendingRow())
        return -1;
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows << blankRow();
    mayChangeFrom(at);
    endInsertRows();
    m_current = at;
    m_atBof = false;
    emit currentRowChanged(m_current);
    return at;
}

int BufferedView::insertAfter()
{
    if (!writePendingRow())
        return -1;
    const int at = eof() ? int(m_rows.size()) : m_current + 1;
    beginInsertRows({}, at, at);
    m_rows.insert(at, blankRow());
    mayChangeFrom(at);
    endInsertRows();
    m_current = at;
    m_atBof = false;
    emit currentRowChanged(m_current);
    return at;
}

int BufferedView::copyToEnd()
{
    const int from = m_current;
    if (!writePendingRow())
        return -1;
    Row r = blankRow();
    if (from >= 0 && from < m_rows.size()) {
        readPageOf(from);
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns.at(c).type != FieldType::Memo)
                r.cur[c] = m_rows.at(from).cur.at(c);
    }
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows << std::move(r);
    mayChangeFrom(at);
    endInsertRows();
    m_current = at;
    m_atBof = false;
    emit currentRowChanged(m_current);
    return at;
}

int BufferedView::appendValues(const QVariantHash &values)
{
    const int at = append();
    if (at < 0)
        return at;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int c = columnIndex(it.key());
        if (c >= 0)
            setValue(at, c, it.value());
    }
    return at;
}

int BufferedView::appendRows(const QList<QVariantHash> &rows)
{
    if (rows.isEmpty() || !writePendingRow())
        return -1;
    QList<Row> added;
    added.reserve(rows.size());
    for (const QVariantHash &values : rows) {
        Row r = blankRow();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const int c = columnIndex(it.key());
            if (c >= 0)
                r.cur[c] = keptValue(c, it.value());
        }
        added << std::move(r);
    }
    return appendMade(std::move(added));
}

int BufferedView::appendRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    if (rows.isEmpty() || !writePendingRow())
        return -1;
    return appendMade(madeRows(fields, rows));
}

void BufferedView::fillRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    replaceRows(madeRows(fields, rows));
}

QList<BufferedView::Row> BufferedView::madeRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    QList<int> columns;
    columns.reserve(fields.size());
    for (const QString &f : fields)
        columns << columnIndex(f);
    QList<Row> added;
    added.reserve(rows.size());
    for (const QVariantList &values : rows) {
        Row r = blankRow();
        for (int i = 0; i < values.size() && i < columns.size(); ++i)
            if (const int c = columns.at(i); c >= 0)
                r.cur[c] = keptValue(c, values.at(i));
        added << std::move(r);
    }
    return added;
}

int BufferedView::appendMade(QList<Row> added)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at + int(added.size()) - 1);
    m_rows << added;
    mayChangeFrom(at);
    endInsertRows();
    m_current = int(m_rows.size()) - 1;
    m_atBof = false;
    emit currentRowChanged(m_current);
    return at;
}

bool BufferedView::deleteRow()
{
    return !eof() && deleteRowAt(m_current);
}

bool BufferedView::deleteRowAt(int at)
{
    if (at < 0 || at >= m_rows.size())
        return false;
    readPageOf(at);   // a deletion is written by the values read
    if (m_rows.at(at).failed)
        return false;     // none were: nothing to write it by
    beginRemoveRows({}, at, at);
    Row r = m_rows.takeAt(at);
    mayChangeFrom(at);
    if (r.state != RowState::New) {
        r.state = RowState::Deleted;
        m_deleted << std::move(r);
    }
    endRemoveRows();
    if (at < m_current || m_current >= m_rows.size())
        m_current = std::max(-1, m_current - (at < m_current ? 1 : 0));
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
    emit currentRowChanged(m_current);
    return true;
}

void BufferedView::deleteAll()
{
    if (m_rows.isEmpty())
        return;
    readAllValues();
    beginRemoveRows({}, 0, int(m_rows.size()) - 1);
    for (Row &r : m_rows) {
        if (r.state != RowState::New) {
            r.state = RowState::Deleted;
            m_deleted << std::move(r);
        }
    }
    m_rows.clear();
    m_cleanBefore = std::numeric_limits<int>::max();
    endRemoveRows();
    m_current = -1;
    emit currentRowChanged(m_current);
}

void BufferedView::renumber(const QString &field)
{
    const int c = columnIndex(field);
    if (c < 0 || (m_columns.at(c).type != FieldType::Numeric && m_columns.at(c).type != FieldType::Integer))
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        setValue(r, c, r + 1);
}

bool BufferedView::hasChanges() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (int i = m_cleanBefore; i < m_rows.size(); ++i)
        if (m_rows.at(i).state != RowState::Clean)
            return true;
    return false;
}

void BufferedView::revertCurrent()
{
    if (m_buffering == Buffering::Row && !m_deleted.isEmpty()) {
        revertAll();
        return;
    }
    if (eof())
        return;
    Row &r = m_rows[m_current];
    if (r.state == RowState::New) {
        beginRemoveRows({}, m_current, m_current);
        m_rows.removeAt(m_current);
        mayChangeFrom(m_current);
        endRemoveRows();
        if (m_current >= m_rows.size())
            m_current = int(m_rows.size()) - 1;
        emit currentRowChanged(m_current);
        return;
    }
    r.cur = r.orig;
    r.state = RowState::Clean;
    emit dataChanged(index(m_current, 0), index(m_current, int(m_columns.size()) - 1));
}

void BufferedView::revertAll()
{
    const qint64 currentSeq = eof() ? -1 : m_rows.at(m_current).seq;
    beginResetModel();
    QList<Row> rows;
    for (Row &r : m_rows)
        if (r.state != RowState::New)
            rows << std::move(r);
    for (Row &r : m_deleted)
        rows << std::move(r);
    m_deleted.clear();
    for (Row &r : rows) {
        r.cur = r.orig;
        r.state = RowState::Clean;
    }
    std::sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.seq < b.seq; });
    m_rows = std::move(rows);
    m_cleanBefore = std::numeric_limits<int>::max();
    m_staged.clear();
    m_current = -1;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).seq == currentSeq)
            m_current = i;
    if (m_current < 0 && !m_rows.isEmpty())
        m_current = int(m_rows.size()) - 1;
    endResetModel();
    emit currentRowChanged(m_current);
}

BufferedView::Snapshot BufferedView::snapshot() const
{
    Snapshot s;
    s.rows = m_rows;
    s.deleted = m_deleted;
    s.cleanBefore = m_cleanBefore;
    s.current = m_current;
    s.bof = m_atBof;
    return s;
}

void BufferedView::restore(const Snapshot &s)
{
    beginResetModel();
    m_rows = s.rows;
    m_deleted = s.deleted;
    // A snapshot taken before the places were read holds unread rows without theirs.
    if (std::any_of(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return !r.read && r.id == 0; }))
        m_placesRead = false;
    m_cleanBefore = s.cleanBefore;
    m_current = s.current;
    m_atBof = s.bof;
    m_staged.clear();
    endResetModel();
    emit currentRowChanged(m_current);
}

// ---- writing --------------------------------------------------------------------------------

bool BufferedView::checkWidths(const Row &row)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (updatableIndex(c) < 0)
            continue;
        if (row.state != RowState::New && sameValue(m_columns.at(c), row.orig.at(c), row.cur.at(c)))
            continue;
        QString why;
        if (!fits(m_columns.at(c), row.cur.at(c), &why)) {
            setError(ErrorKind::Width, tr("欄位 %1 的資料超過長度(%2)").arg(m_columns.at(c).name, why));
            return false;
        }
    }
    return true;
}

bool BufferedView::writeRow(const Row &row, WriteMode mode, qint64 *newId, QSqlQuery *insert)
{
    // A query of its own only where the connection keeps no statement.
    std::optional<QSqlQuery> own;
    const auto ownQuery = [&]() -> QSqlQuery & {
        if (!own)
            own.emplace(m_db);
        return *own;
    };
    if (row.state == RowState::New) {
        // Every field of the table gets a value: the row's where the view has it, else empty. The
        // statement is the same for every new row: kept for the connection, or (on a driver that
        // keeps none) shared by the rows of one flush.
        if (m_insertSql.isEmpty()) {
            QStringList cols, vals;
            m_insertColumns.clear();
            for (const FieldDef &f : m_updateTable->fields) {
                cols << quoteName(f.name);
                vals << QStringLiteral("?");
                const int c = columnIndex(f.name);
                m_insertColumns << ((c >= 0 && updatableIndex(c) >= 0) ? c : -1);
            }
            m_insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                              .arg(quoteName(m_updateTable->name), cols.join(QStringLiteral(", ")), vals.join(QStringLiteral(", ")));
        }
        QVariantList values;
        values.reserve(m_updateTable->fields.size());
        for (int i = 0; i < m_updateTable->fields.size(); ++i) {
            const FieldDef &f = m_updateTable->fields.at(i);
            const int c = m_insertColumns.at(i);
            values << bindable(toStorage(f, c >= 0 ? row.cur.at(c) : emptyValue(f)));
        }
        int changes = 0;
        qint64 rowId = 0;
        if (writeDirect(m_db, m_insertSql, values, &changes, &rowId)) {
            if (newId)
                *newId = rowId;
            return true;
        }
        QSqlQuery *kept = keptQuery(m_db, m_insertSql);
        QSqlQuery &ins = kept ? *kept : (insert ? *insert : ownQuery());
        if (!kept && ins.lastQuery().isEmpty() && !ins.prepare(m_insertSql)) {
            setError(ins.lastError());
            return false;
        }
        for (int i = 0; i < values.size(); ++i)
            ins.bindValue(i, values.at(i));
        if (!ins.exec()) {
            setError(ins.lastError());
            return false;
        }
        if (newId)
            *newId = ins.lastInsertId().toLongLong();
        if (kept)
            ins.finish();
        return true;
    }

    // The row is found by _id and its key fields as read; unforced also by every field that was
    // modified here, as read.
    const QString table = quoteName(m_updateTable->name);
    QStringList where{quoteName(kId) + QStringLiteral(" = ?")};
    QVariantList whereBinds{row.id};
    QVector<int> modified;
    for (int c = 0; c < m_columns.size(); ++c)
        if (!sameValue(m_columns.at(c), row.orig.at(c), row.cur.at(c)))
            modified << c;
    QVector<int> match = m_keyColumns;
    if (mode == WriteMode::Unforced)
        for (int c : modified)
            if (!match.contains(c) && updatableIndex(c) >= 0)
                match << c;
    for (int c : match) {
        where << quoteName(m_columns.at(c).name) + QStringLiteral(" = ?");
        whereBinds << bindable(toStorage(m_columns.at(c), row.orig.at(c)));
    }

    QString sql;
    QVariantList binds;
    if (row.state == RowState::Deleted) {
        sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table, where.join(QStringLiteral(" AND ")));
    } else {
        QStringList sets;
        for (int c : modified) {
            if (updatableIndex(c) < 0)
                continue;
            sets << quoteName(m_columns.at(c).name) + QStringLiteral(" = ?");
            binds << bindable(toStorage(m_columns.at(c), row.cur.at(c)));
        }
        if (sets.isEmpty())
            return true;
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(table, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
    }
    binds << whereBinds;
    int affected = 0;
    qint64 rowId = 0;
    if (!writeDirect(m_db, sql, binds, &affected, &rowId)) {
        QSqlQuery *kept = keptQuery(m_db, sql);
        QSqlQuery &w = kept ? *kept : ownQuery();
        if (!kept && !w.prepare(sql)) {
            setError(w.lastError());
            return false;
        }
        for (int at = 0; at < binds.size(); ++at)
            w.bindValue(at, binds.at(at));
        const bool done = w.exec();
        affected = done ? w.numRowsAffected() : 0;
        if (!done)
            setError(w.lastError());
        if (kept)
            w.finish();
        if (!done)
            return false;
    }
    if (affected < 1) {
        // Changed or removed by another station since it was read (forced: removed, or its key changed).
        setError(ErrorKind::Conflict, tr("資料已被其他使用者異動或刪除(%1)").arg(m_def.name));
        return false;
    }
    return true;
}

bool BufferedView::flush(WriteMode mode)
{
    setError(ErrorKind::None, {});
    m_staged.clear();
    if (!m_def.sendUpdates)
        return true;
    if (!m_updateTable) {
        setError(ErrorKind::Sql, tr("檢視 %1 沒有可更新的資料表").arg(m_def.name));
        return false;
    }
    for (const Row &r : m_deleted) {
        if (!writeRow(r, mode, nullptr))
            return false;
    }
    QSqlQuery insert(m_db);
    for (int i = m_cleanBefore; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (r.state == RowState::Clean)
            continue;
        if (r.state == RowState::Changed && !isChanged(r))
            continue;
        if (!checkWidths(r))
            return false;
        qint64 id = 0;
        if (!writeRow(r, mode, &id, &insert))
            return false;
        if (r.state == RowState::New)
            m_staged << Staged{r.seq, id};
    }
    return true;
}

void BufferedView::acceptFlush()
{
    if (!m_def.sendUpdates) {
        m_staged.clear();
        return;
    }
    QHash<qint64, qint64> ids;
    for (const Staged &s : m_staged)
        ids.insert(s.seq, s.newId);
    m_deleted.clear();
    const int from = std::min(m_cleanBefore, int(m_rows.size()));
    for (int i = from; i < m_rows.size(); ++i) {
        // A clean row already holds what the store holds (isChanged compares as stored).
        if (m_rows.at(i).state == RowState::Clean)
            continue;
        Row &r = m_rows[i];
        if (r.state == RowState::New)
            r.id = ids.value(r.seq, r.id);
        r.orig = r.cur;
        r.state = RowState::Clean;
    }
    m_cleanBefore = std::numeric_limits<int>::max();
    m_staged.clear();
    // The values as stored: inputs that show a row show its values again in their own form.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, int(m_columns.size()) - 1));
}

void BufferedView::dropFlush()
{
    m_staged.clear();
}

// ---- model ----------------------------------------------------------------------------------

int BufferedView::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BufferedView::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

namespace {
QString &shownDateFormat()
{
    static QString code = QStringLiteral("0");
    return code;
}
} // namespace

void BufferedView::setShownDateFormat(const QString &dateFormatCode)
{
    shownDateFormat() = dateFormatCode;
}

QVariant BufferedView::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const FieldDef &f = m_columns.at(index.column());
    readPageOf(index.row());
    const QVariant v = m_rows.at(index.row()).cur.at(index.column());
    if (role == Qt::DisplayRole && f.type == FieldType::Numeric)
        return v.value<vm::text::Decimal>().toString(f.decimals);
    if (role == Qt::DisplayRole && f.type == FieldType::Date)
        return vm::text::formatDate(v.toDate(), shownDateFormat());
    return v;
}

bool BufferedView::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return setValue(index.row(), index.column(), value);
}

QVariant BufferedView::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).name) : QVariant();
    return section + 1;
}

Qt::ItemFlags BufferedView::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}

} // namespace vm::db
