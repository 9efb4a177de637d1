#pragma once
// The few ways code touches tables outside the views: opening a table by name for a short job,
// the table and record locks of the numbering and the invoice register, temporary result tables
// made from a field list, lookups of one value by key, and trimming a temporary result.
//
// A TableSet is a set of open tables (a form's private set, or the one its caller works in);
// tables are found in it by alias. There is no selected table: every helper is given the set
// or the table it works on. Keys and values always travel as bound parameters; table names,
// field names and result expressions are checked against the schema registry (or the set's own
// definition of a temporary table) before they reach SQL.
//
// Locks: the store's write lock (BEGIN IMMEDIATE) is the lock of every table. lockfdb and
// lockrdb take it for the set's connection and keep it until the last unlockdb of the set, which
// commits what was written under it.

#include "platform/db/schema.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class QObject;

namespace vm {

namespace db { class WriteTransaction; }

class TableSet;

// One table open in a TableSet.
class OpenTable
{
public:
    QString alias() const { return m_alias; }
    const db::TableDef &def() const { return *m_def; }
    TableSet &set() const { return *m_set; }
    bool isExclusive() const { return m_exclusive; }
    bool isTemporary() const { return m_temporary; }

    // The order rows are searched in: a tag of the table, or empty for the stored order.
    QString order() const { return m_order; }
    // The row pointer: the _id of the current row, or -1 at the end of the table.
    qint64 recno() const { return m_recno; }
    bool eof() const { return m_recno < 0; }
    int lockCount() const { return m_locks; }

private:
    friend class TableSet;
    friend struct TableHelpersAccess;
    TableSet *m_set = nullptr;
    QString m_alias;
    const db::TableDef *m_def = nullptr;
    bool m_exclusive = false;
    bool m_temporary = false;
    QString m_order;
    qint64 m_recno = -1;
    int m_locks = 0;
};

class TableSet
{
public:
    // A set working on this connection (a write transaction already open on it is joined).
    explicit TableSet(const QSqlDatabase &db);
    // A set on the default connection of the store the application runs on.
    TableSet();
    ~TableSet();
    TableSet(const TableSet &) = delete;
    TableSet &operator=(const TableSet &) = delete;

    QSqlDatabase database() const { return m_db; }

    // The table open under this alias (case-insensitive), or nullptr.
    OpenTable *table(const QString &alias) const;
    QStringList aliases() const;
    // Closes the table (a temporary one is dropped). Its locks are released as by unlockdb.
    void close(const QString &alias);

    // Whether the set holds the write lock, and undoing what was written under it: every lock of
    // the set is released and nothing written since the first lock is kept.
    bool holdsLock() const;
    void rollbackLocks();

private:
    friend struct TableHelpersAccess;
    QSqlDatabase m_db;
    std::vector<std::unique_ptr<OpenTable>> m_tables;
    std::vector<std::unique_ptr<db::TableDef>> m_tempDefs;
    std::unique_ptr<db::WriteTransaction> m_tx;
    int m_locks = 0;
};

// ---- opening and locking ----

// Opens the table named by cTablename (a bare name, or a path whose file name without extension
// is the table's name) shared; the alias is that name. Opening an alias that is already open
// gives the open table. nullptr when no table has that name (with a warning, no box).
OpenTable *openfile(TableSet &set, const QString &cTablename);

// Opens the table exclusively. When a table is already open under that alias in the set, shows
// "W檔案使用中(<name without blanks>)" once and opens nothing (nullptr).
OpenTable *openonly(TableSet &set, const QString &cTablename);

// Takes the lock of the whole table. While another station holds it the attempt waits for the
// store's busy timeout and then asks "R目前檔案被鎖定,請重試": Retry tries again, Cancel gives up
// (false) and the caller abandons its operation.
bool lockfdb(OpenTable &t);
// The same for the current row, with "R目前記錄被鎖定,請重試".
bool lockrdb(OpenTable &t);
// Appends a blank row, locked as by lockrdb; the row pointer moves to it. False (nothing
// appended) when the lock was not obtained or the row cannot be stored (the message is shown).
bool appenddb(OpenTable &t);
// Releases the table's locks. When they were the last locks of the set, what was written under
// them is committed; false (with the message shown) when that fails, and then nothing is kept.
bool unlockdb(OpenTable &t);

// ---- creating ----

// Creates a temporary table at path (its alias is the file name without extension) with the
// fields cFld, each "name type" in the notation "hsqty N(13,0)", "name C(20)", "d D", "m M",
// "i I", "l L", in that order, replacing a temporary table of that name. nullptr with a message
// shown when a definition cannot be read.
OpenTable *createdbf(TableSet &set, const QString &path, const QStringList &cFld);

// ---- lookups ----
// The value of the result expression (a field, or fields joined by + - * / with numbers and
// parentheses; texts joined by + keep the width of each field, the whole right-trimmed; numbers
// are exact decimals) in the first row, in the table's current order, whose key field(s) equal the
// key(s), trailing blanks ignored; the typed empty value of the expression when no row matches
// ("" for text, 0 for numbers, the empty date, false). The row pointer is left on the found row
// or at the end.

QVariant getfldname(TableSet &set, const QVariant &key, const QString &alias, const QString &keyField,
                    const QString &result);
QVariant get2fldname(TableSet &set, const QVariant &key1, const QVariant &key2, const QString &alias,
                     const QString &keyField1, const QString &keyField2, const QString &result);
QVariant get3fldname(TableSet &set, const QVariant &key1, const QVariant &key2, const QVariant &key3,
                     const QString &alias, const QString &keyField1, const QString &keyField2,
                     const QString &keyField3, const QString &result);

// Looks the key up through the index tag (which becomes the table's order); the key field
// argument plays no part. No match gives an empty text whatever the result's type.
QVariant getseekname(TableSet &set, const QVariant &key, const QString &alias, const QString &keyField,
                     const QString &result, const QString &tag);

// Gathers the result fields (one field, or several joined by "+") of at most rowCount rows of the
// table whose key field equals the key. Type "D": the dates as text in the current date format;
// "N": the number of the last row read; any other letter: the texts unchanged (character fields
// keep their full width, nothing is trimmed). Dates and texts are each
// followed by "," when rowCount is above 1. A blank key gives an empty text.
QVariant getbfldname(TableSet &set, const QVariant &key, const QString &table, const QString &keyField,
                     const QString &resultFields, const QString &resultType, int rowCount);

// ---- charts ----

// Fills charts with data. The y fields (text split at its commas into `seriesCount` names, the
// last running to the end of the text) and the x field are fields of the data table. The rows of
// the chart template table graphxy (open in the set, or opened by name) are copied into a new
// temporary table open under `outputAlias` (a temporary table lives in the store, so the output
// path names no file here). The data text (common/chartobject.h) has a line of a blank, a tab and
// the x caption, then one line per row of the data table in its order: the x field's text and,
// per series, a tab and the value as a whole number. With a chart type other than 0 only the
// output row of that row number stays. Between the status windows "C圖表整理中,請稍後" and
// "C圖表整理完成         " the data text is handed to the chart object in the field olegraph of
// every output row. Returns the output table (nullptr with the message shown when a table or a
// field is missing); *dataText receives the data text.
OpenTable *Gengraph(TableSet &set, const QString &dataAlias, int seriesCount, const QString &xCaption,
                    const QString &xField, const QString &yFields, const QString &outputPath,
                    const QString &outputAlias, int chartType, QString *dataText = nullptr);

// ---- text and row helpers ----

// The text without leading and trailing blanks and with its line breaks taken out.
QString getmemotrim(const QString &text);

// Filter values of a customer query result; blank means no filter.
struct ZapFilters
{
    QString cposiname, cjobname, cplaceno, careano, csysfld01, csysfld02, csysfld03, csysfld04;
};
// Removes the rows of t whose posiname, jobname, placeno, areano, sysfld01..04 differ from the
// non-blank filters. Returns czapmark: "1" when at least one filter was applied, else "0".
QString zapelse(OpenTable &t, const ZapFilters &filters);

// In adding (1) or editing (3) mode, Enter (13) queues a Down-arrow key press for receiver (the
// focused object when null), so Enter moves on like the arrow key. True when a key was queued.
bool appendkey(int key, int mode, QObject *receiver = nullptr);

} // namespace vm
