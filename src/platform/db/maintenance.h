#pragma once
// The maintenance operations of the store, by table: the fixed set that the maintenance window
// offers for typed commands (nothing typed is ever run as SQL), and the maintenance run that
// packs the store and rebuilds the indexes of a list of tables.
//
// Packing compacts the whole file (VACUUM); it cannot run inside a transaction or while another
// connection of the store reads. Take the station presence exclusively first (stationlock.h).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vm::db {

enum class MaintOp { Pack, Reindex, Check, Zap };

// The operation of a typed name ("PACK", "reindex" ...: any letter case, blanks around ignored).
std::optional<MaintOp> maintOpNamed(const QString &name);
QString maintOpName(MaintOp op);
// "PACK, REINDEX, CHECK, ZAP".
QStringList maintOpNames();

struct MaintResult {
    bool ok = true;
    QString error;         // the engine's text when !ok
    QStringList findings;  // CHECK: what the check found wrong ("table: text"); empty = sound
};

// Runs one operation on the tables (those the store lacks are passed over). PACK compacts the
// whole file once; REINDEX rebuilds every index of each table; CHECK runs the integrity check
// of each table; ZAP empties each table in one transaction.
MaintResult runMaintOp(const QSqlDatabase &db, MaintOp op, const QStringList &tables);

struct MaintainRequest {
    QStringList tables;                 // in list order
    bool zapAll = false;                // empty every table (after packing)
    QStringList keepOnZap;              // tables never emptied (compared without case)
    QString opTable;                    // with tableOp: the table (as listed) that gets it
    std::optional<MaintOp> tableOp;
    std::function<void(const QString &table)> eachTable; // called for each table, after packing
    std::function<void(int done, int count)> progress;   // after each table
};

// The maintenance run: packs the store, then for each table in order empties it (zapAll), calls
// eachTable, runs tableOp when the table's name equals opTable exactly, rebuilds its indexes,
// and reports the progress.
MaintResult maintainTables(const QSqlDatabase &db, const MaintainRequest &request);

} // namespace vm::db
