#pragma once
// Paging of a view in its own order, for lists over large tables (the seek lists of the
// pickers): the first screen of rows at or after a start value is read with LIMIT, and each
// further page continues after the last row read (keyset paging on the view's ORDER BY, which
// ends in the unique _id), so no page reads the rows before it.

#include <QString>
#include <QStringList>

namespace vm::db::seekfetch {

struct PagedSql {
    QString base;            // the view's SELECT without its ORDER BY
    QStringList orderFields; // the ORDER BY fields, unquoted, in order
    bool ok = false;         // false when the SQL has no ORDER BY over plain fields
};

// Splits a view's SQL at its last ORDER BY.
PagedSql split(const QString &sql);

// The first page: the view's own SQL limited to `limit` rows.
QString firstPage(const QString &sql, int limit);

// The page after a row: bind :_k0 .. :_kN-1 to that row's values of the order fields.
QString nextPage(const PagedSql &p, int limit);

// Name of the bound value of order field i in nextPage().
QString keyParam(int i);

} // namespace vm::db::seekfetch
