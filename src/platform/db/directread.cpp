/*
 * Runs a query directly on the SQLite handle behind a QtSql connection. readNamed gets a statement
 * through UsedStatement, binds its named parameters and steps it, and the row callback reads
 * columns with columnValue or fieldValue. A false result tells the caller to discard the rows it
 * was given and use QtSql.
 */
#include "platform/db/directread.h"

#include "platform/db/statementcache.h"
#include "platform/db/values.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <sqlite3.h>

namespace vm::db {

Statement::~Statement()
{
    if (st)
        sqlite3_finalize(st);
}

UsedStatement::UsedStatement(const QSqlDatabase &db, sqlite3 *h, const QString &sql)
{
    st = keptStatement(db, sql);
    m_kept = st != nullptr;
    if (!m_kept) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &m_own.st, nullptr) == SQLITE_OK)
            st = m_own.st;
    }
}

UsedStatement::~UsedStatement()
{
    // The reset ends the kept statement's read and makes it ready for its next user. An own
    // statement is finalized by m_own instead.
    if (m_kept)
        sqlite3_reset(st);
}

// Text and blobs are copied, so the value stays usable after the next step.
QVariant columnValue(sqlite3_stmt *st, int c)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, c));
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c));
    default: return QVariant();
    }
}

QVariant fieldValue(const FieldDef &f, sqlite3_stmt *st, int c)
{
    // The stored type is asked before the value is fetched. Each case handles the one storage type
    // it expects, and any other breaks out to fromStorage below.
    const int type = sqlite3_column_type(st, c);
    const auto text = [&] {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)),
                                 sqlite3_column_bytes(st, c));
    };
    switch (f.type) {
    case FieldType::Char:
        if (type == SQLITE_TEXT)
            return text::trimRight(text());
        break;
    case FieldType::Memo:
        if (type == SQLITE_TEXT)
            return text();
        break;
    case FieldType::Date:
        if (type == SQLITE_TEXT)
            return vm::text::fromIso(text());
        break;
    case FieldType::Numeric:
        // The stored integer is already scaled: 1250 with 2 decimals stands for 12.50.
        if (type == SQLITE_INTEGER)
            return QVariant::fromValue(vm::text::Decimal::fromScaled(sqlite3_column_int64(st, c), f.decimals));
        break;
    case FieldType::Integer:
        if (type == SQLITE_INTEGER)
            return int(sqlite3_column_int64(st, c));
        break;
    case FieldType::Logical:
        if (type == SQLITE_INTEGER)
            return sqlite3_column_int64(st, c) != 0;
        break;
    }
    return fromStorage(f, columnValue(st, c));
}

bool readNamed(const QSqlDatabase &db, const QString &sql, const QVariantHash &values,
               const std::function<void(sqlite3_stmt *)> &row)
{
    sqlite3 *h = sqliteConnection(db);
    if (!h)
        return false;
    const UsedStatement used(db, h, sql);
    if (!used.st)
        return false;
    const int params = sqlite3_bind_parameter_count(used.st);
    // SQLite counts parameters from 1 and its names include the colon, so the keys of values must
    // too. A nameless parameter is left to QtSql. Every parameter is bound anew, because a reset
    // keeps old bindings.
    for (int i = 1; i <= params; ++i) {
        const char *name = sqlite3_bind_parameter_name(used.st, i);
        const auto v = name ? values.constFind(QString::fromUtf8(name)) : values.cend();
        if (v == values.cend() || !bindAsQtSql(used.st, i, *v))
            return false;
    }
    int rc;
    // The callback must take what it needs from the row before it returns, as the next step
    // replaces it.
    while ((rc = sqlite3_step(used.st)) == SQLITE_ROW)
        row(used.st);
    return rc == SQLITE_DONE;
}

} // namespace vm::db
