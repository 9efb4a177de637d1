#pragma once
// The structure update of the store: every table gets the layout and index tags of the running
// version, and the old rows come back from a backup or another folder.
//
//   1. refused while any other station (or, as the caller tells, another window) has the data;
//   2. the source is checked before anything is written: "BAK\" and "SMP\" (any letter case,
//      either slash) name those folders of the program folder, "NEW" takes no rows, any other
//      text names a folder ("\" or "/"; relative to the data folder) that holds a store file;
//      an empty text, a missing folder or a source with none of the tables is refused;
//   3. a dated copy of the store goes into bak/yyyymmdd_hhmmss (checked by the integrity check
//      and the row counts); with "BAK\" bak itself gets the copy as well, replaced only by a
//      complete one;
//   4. the build programs make a new store beside the live one (vmerp.db.update); the rows of
//      every source table are appended by field name, converted where the layout changed (text
//      cut without splitting a character, numbers rescaled, dates read); a row that cannot be
//      converted stops the update naming table, field and row;
//   5. the new store is renamed over the live one when it is complete, so a run that stops at
//      any point before leaves the live store as it was.
//
// Nothing here shows anything: status texts and progress go through callbacks, and the result
// carries the message for the caller's box.

#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vm::db {

// One database of the maintenance list and its tables, in list order.
struct MaintenanceDatabase {
    QString name;
    QStringList tables;
};
using MaintenanceList = QList<MaintenanceDatabase>;

int tableCount(const MaintenanceList &list);
QStringList allTables(const MaintenanceList &list);

// "W資料庫:" + the list's first database + "使用中,請離線後,確認無使用者正在使用": one file holds
// every database, so whichever is in use, the whole store is.
QString inUseText(const MaintenanceList &list);

struct UpdateRequest {
    QString programFolder;                 // holds data, bak, SMP
    QString text;                          // the input box (trimmed here)
    MaintenanceList list;
    int otherWindowsWithData = 0;          // the caller's windows that have data open
    StatusFn status;                       // status lines that do not wait
    std::function<void(int done, int count)> progress;
    std::function<void()> beforeSwap;      // after the new store is complete, before the rename
    QDateTime now;                         // the dated folder's time; the current time when null
};

struct UpdateResult {
    enum class Outcome { Done, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    QString message;                       // the box text, code letter first
    QStringList missingTables;             // list tables the source lacks
    QStringList countDiffs;                // "table(source/new)" where the counts differ
    QString datedFolder;                   // the dated copy made
    bool ok() const { return outcome == Outcome::Done; }
    bool inUse = false;                    // refused because the data is in use
};

UpdateResult updateStructure(Store &live, const UpdateRequest &request);

// The dated copy alone (the maintenance run takes one before it empties tables): a checked copy
// of the store in <program folder>/bak/yyyymmdd_hhmmss. False with *error set.
bool writeDatedBackup(Store &live, const QString &programFolder, const QStringList &tables,
                      const QDateTime &now, QString *folder, QString *error);

// --- conversion of stored values between layouts ---------------------------------------------

// A field's layout read back from its mark ("C(10)", "N(12,2)", "D", ...); false when the text
// is no mark.
bool parseLayoutMark(const QString &mark, FieldDef *f);

// Converts a stored value of field from into the stored value of field to. False with *why set
// when it cannot be converted (a number wider than its new field, a text that is no number or
// date, a date that does not exist).
bool convertStored(const FieldDef &from, const FieldDef &to, const QVariant &stored, QVariant *out, QString *why);

// The layout of the columns of a table of a store, from the marks its declaration keeps; a
// store made before the marks existed is read through the running registry's field of the same
// name, else by the column's type (text as memo, integer as integer). No columns, and the store's
// reason in *error, when the layout cannot be read.
QList<FieldDef> storedLayout(const QSqlDatabase &db, const QString &schema, const QString &table,
                             QString *error = nullptr);

} // namespace vm::db
