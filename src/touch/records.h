#pragma once
// The records of the touch-screen ordering controls, declared as data: the menus with their
// kinds, goods rows and options, the simpler screen's goods, tastes, promotions and holidays, the
// store's goods and customer records with their price, stop-sale and bill-of-materials records,
// the restaurant's tables, areas, open orders and staff map, and the host's order tables.
//
// They live in the ordering host's own SQLite file (never in the site's store: the host's goods
// and ctm carry more fields than the system's own tables of those names) and, for a host that
// works with a database server, as server tables whose names carry a prefix: ts_ for the
// ordering tables, st_ for the store's, sa_ for the holidays.
//
// Keys are padded: a menu number to 10 characters, a seasoning or set-meal group to 20, a goods
// number to 20, an item key (group and item number) is 30.

#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"

#include <QSqlDatabase>
#include <QString>

namespace vm::touch {

// Table numbers of an area in the per-area table rows (ttime1 .. ttime30 and so on).
inline constexpr int kTablesPerArea = 30;

enum class Keep {
    Both,         // local and on the server
    LocalOnly,
    ServerOnly,
};

struct TouchTable
{
    db::TableDef def;
    QString prefix;       // "ts_", "st_", "sa_"; empty for the host's own order tables
    Keep keep = Keep::Both;
    QString serverName;   // the server's name when it is not prefix + local name

    // The name of the table on the server ("ts_tsmenu", "ts_usermark" for psusermark).
    QString remoteName() const;
};

// Every record, in declaration order. The simpler screen's set-meal components are `tststg2`
// (server ts_tststg2), the per-area table rows of the simple table button `tstablea` (server
// ts_tstable).
const QList<TouchTable> &touchTables();
// A record by its local name (any case), nullptr when there is none.
const TouchTable *touchTable(const QString &name);
// A record's definition by its local name, for the buffered views over the host's file.
const db::TableDef *touchTableDef(const QString &name);

// The name a read uses: the local name, or the server's name when fromServer (a table kept on
// one side only gives its own name either way).
QString sourceName(const QString &localName, bool fromServer);

// The order cursors: outp_v (header by :tradeno), opitem_v (its lines), rent_v (rental header by
// :tradeno), rentitem_v (its lines), tstable_v (the tables of the area :areano).
const QList<db::ViewDef> &touchViews();
const db::ViewDef *touchView(const QString &name);

// Makes every local table (and its indexes) in the host's SQLite file, in one transaction; an
// existing table is kept. The connection needs the big5 collation (openHostFile gives it).
bool buildLocalTables(const QSqlDatabase &db, QString *error = nullptr);
// Makes every server table on a PostgreSQL connection under its prefixed name; existing ones are
// kept.
bool buildServerTables(const QSqlDatabase &db, QString *error = nullptr);

// Opens (creating when missing) the host's SQLite file under the connection name, with the big5
// collation and the local tables. Invalid with *error set when it cannot.
QSqlDatabase openHostFile(const QString &path, const QString &connectionName, QString *error = nullptr);

} // namespace vm::touch
