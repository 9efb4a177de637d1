#pragma once
// A buffered view: the rows of a ViewDef read over one connection, edited in memory and written
// back at save time inside the caller's transaction.
//
// Each row keeps the values read (original) and the values now (current) and a state. Deleted
// rows leave the visible rows at once and wait, hidden, for the next write. The record pointer
// runs over the visible rows; it stands past the last row (EOF) when the view is empty.
//
// Writing (flush) never changes the buffer: it stages what it wrote, and the caller either
// accepts the staged write after its commit or drops it after a rollback, so the buffer after a
// failed save is exactly the buffer before it.

#include "platform/db/schema.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

struct sqlite3_stmt;

namespace vm::db {

class BufferedView : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum class RowState { Clean, Changed, New, Deleted };
    enum class Buffering { Row, Table };   // optimistic row or table buffering
    enum class WriteMode { Unforced, Forced };

    // Why a write failed.
    enum class ErrorKind { None, Conflict, Width, Sql, Duplicate };   // Duplicate: a unique key the store already holds

    BufferedView(const ViewDef &def, const QSqlDatabase &db, QObject *parent = nullptr);
    // Finds a table's definition by name (the registry's, unless a view of tables kept outside
    // the registry gives its own).
    using TableLookup = std::function<const TableDef *(const QString &)>;
    BufferedView(const ViewDef &def, const QSqlDatabase &db, const TableLookup &tables, QObject *parent = nullptr);
    ~BufferedView() override;

    // A view of the registry by name; nullptr when the registry has no such view.
    static std::unique_ptr<BufferedView> open(const QString &viewName, const QSqlDatabase &db,
                                              QObject *parent = nullptr);
    // The definition of a table opened directly, as a view over all its fields: the rows in the
    // order of orderFields (storage order when empty), written back by _id.
    static ViewDef tableView(const TableDef &table, const QStringList &orderFields = {});

    const ViewDef &def() const { return m_def; }
    QString name() const { return m_def.name; }
    QSqlDatabase database() const { return m_db; }
    bool isValid() const { return m_valid; }

    Buffering buffering() const { return m_buffering; }
    void setBuffering(Buffering b) { m_buffering = b; }

    // How a requery reads. Whole: every row and column at once. OnDemand (a window's master view
    // over a table that grows with the years): the requery counts the rows and reads the first
    // page; each other row is read when it is first asked for (shown, moved to, written), a page
    // of rows at a time, their places (the _id in the view's order) once before the first of
    // them; the count, the pointer, the edits and the writes are those of a whole read. Views
    // that it does not fit (parameters, an order that is not plain fields, another driver) and
    // any failed step read whole.
    enum class Reading { Whole, OnDemand };
    Reading reading() const { return m_reading; }
    void setReading(Reading r) { m_reading = r; }
    // Rows whose values have not been read yet (0 after a whole read), and whether one has.
    int unreadRows() const;
    bool hasRead(int row) const { return row < 0 || row >= m_rows.size() || m_rows.at(row).read; }
    // A row whose page could not be read: its values are not known (they read as empty values,
    // and setValue refuses them), never a row that is empty. The failure is the view's
    // lastError() and readFailed() says so once per failed page; the row is tried again by a
    // step that reads every row (locate, deleteAll, a save) and by the next requery.
    bool readFailedAt(int row) const { return row >= 0 && row < m_rows.size() && m_rows.at(row).failed; }

    // Columns (the hidden _id is not one of them).
    int columnCountOf() const { return int(m_columns.size()); }
    QStringList columnNames() const;
    int columnIndex(const QString &name) const;           // -1 when absent
    const FieldDef &column(int c) const { return m_columns.at(c); }

    // Parameters. A start-value parameter takes setStartValue(); a header-row parameter asks the
    // resolver (the data session), which answers with the value as the store holds it, and falls
    // back to setParam() (also the stored form).
    void setStartValue(const QString &value) { m_startValue = value; }
    QString startValue() const { return m_startValue; }
    void setParam(const QString &name, const QVariant &value);
    using ParamResolver = std::function<QVariant(const ViewParam &)>;
    void setParamResolver(ParamResolver r) { m_resolver = std::move(r); }

    // Reads the rows again, dropping every pending change; the pointer goes to the first row.
    bool requery();
    // requery() after a save: when the rows come back exactly as the buffer holds them, nothing
    // pending, the buffer takes them without a reset and tells its views by rowsReadAgain()
    // instead (each then forgets its current cell and selection, as a reset makes it do); the
    // pointer goes to the first row as ever. Anything else is a requery().
    bool reread();
    // Empties the buffer without reading (a view opened without data, a template before a fill).
    void clear();

    // Incremental fetch: with a limit above 0 a requery reads only that many rows, and
    // fetchMore() reads the next ones after the last row read, in the view's order.
    void setFetchLimit(int rows) { m_fetchLimit = rows; }
    int fetchLimit() const { return m_fetchLimit; }
    bool canFetchMore(const QModelIndex &parent = {}) const override;
    void fetchMore(const QModelIndex &parent = {}) override;

    // Record pointer over the visible rows. The moves return false when a row-buffered view could
    // not write its pending row; the pointer then stays.
    int currentRow() const { return m_current; }
    bool eof() const { return m_current < 0 || m_current >= int(m_rows.size()); }
    bool bof() const { return m_atBof; }
    bool first();
    bool last();
    bool next();                    // past the last row sets EOF
    bool previous();                // before the first row sets BOF and stays on the first row
    bool goTo(int row);
    // First row whose fields equal the values (text compared without trailing blanks).
    bool locate(const QVariantHash &fieldValues);
    bool locate(const QString &field, const QVariant &value) { return locate(QVariantHash{{field, value}}); }

    // Values. The current-row forms read the empty value at EOF and refuse to write there.
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &field) const;
    QVariant value(const QString &field) const { return value(m_current, field); }
    QVariant originalValue(int row, const QString &field) const;
    bool setValue(int row, int column, const QVariant &v);
    bool setValue(int row, const QString &field, const QVariant &v);
    bool setValue(const QString &field, const QVariant &v) { return setValue(m_current, field, v); }
    // While a batch is open the writes of setValue tell the views once, when the outermost batch
    // ends: one dataChanged over the cells written (a save stamping many lines and totals).
    // A batch spans value writes only, no rows added or removed.
    class ChangeBatch;
    RowState rowState(int row) const;
    qint64 rowId(int row) const;

    // Buffer edits. append() and copyToEnd() leave the pointer on the new row.
    int append();
    int insertAfter();              // a blank row after the current one (at the end when at EOF)
    int copyToEnd();                // the current row's values without its memo fields
    // A new row from values by column name (a template's fill): names the view lacks are
    // dropped, columns not given keep their empty value.
    int appendValues(const QVariantHash &values);
    // Many such rows at once (a list filled from a search): one insertion for the views, the
    // pointer on the last new row. The index of the first new row, -1 when nothing was added.
    int appendRows(const QList<QVariantHash> &rows);
    // The same with each row's values in the order of fields, the names looked up once.
    int appendRows(const QStringList &fields, const QList<QVariantList> &rows);
    // Every row given up for such rows (a list filled afresh from a search), as clear() and then
    // appendRows() leave it but with one reset for the views and the pointer on the first row:
    // the views are not walked to the last row and back.
    void fillRows(const QStringList &fields, const QList<QVariantList> &rows);
    bool deleteRow();               // the current row; the pointer stays at its place
    bool deleteRowAt(int row);      // any row, without moving the pointer to it
    void deleteAll();
    // Numbers a line-number field 1..n in the present order of the rows.
    void renumber(const QString &field = QStringLiteral("line_no"));

    // Pending changes.
    bool hasChanges() const;
    int deletedCount() const { return int(m_deleted.size()); }
    void revertCurrent();           // the current row (and, row-buffered, the pending deletion)
    void revertAll();               // every row as read, in the order read

    // The whole buffer as it stands, to be put back exactly (a save that prepares its rows and
    // then fails leaves the buffer as the clerk had it).
    class Snapshot;
    Snapshot snapshot() const;
    void restore(const Snapshot &s);

    // Writes the pending changes inside the caller's transaction: deletions first, then the rows
    // in order (inserts and updates). Row-buffered views write their one pending row, table-
    // buffered ones every changed row. Forced: the row found by _id and its key fields.
    // Unforced: also every modified field still equal to its original. A write that finds no
    // row is a failure in both modes. The buffer is left as it was; acceptFlush() or dropFlush().
    bool flush(WriteMode mode);
    void acceptFlush();             // after the commit: written rows become clean
    void dropFlush();               // after a rollback: forget what was staged

    ErrorKind lastErrorKind() const { return m_errorKind; }
    QString lastError() const { return m_error; }
    // The engine's error of the last failed write (ErrorKind::Sql).
    QSqlError lastSqlError() const { return m_sqlError; }

    // Model.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // The display role gives numbers with their field's places and dates in the shown date
    // format (setShownDateFormat); the edit role gives the stored values.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The date_format code that dates are shown in by every view (the site's, set at start).
    static void setShownDateFormat(const QString &dateFormatCode);
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void currentRowChanged(int row);
    // The rows were read again and came back as they were (reread()); currentRowChanged follows.
    void rowsReadAgain();
    // Reading on demand: the page of rows from `from` could not be read (the engine's reason);
    // those rows are readFailedAt().
    void readFailed(const QString &reason);

private:
    struct Row {
        qint64 id = 0;
        qint64 seq = 0;                 // order in which the row was read or made
        RowState state = RowState::Clean;
        bool read = true;               // false: only its place is known (read on demand), clean
        bool failed = false;            // unread: its page could not be read (empty values held)
        QVector<QVariant> orig;
        QVector<QVariant> cur;
    };
    friend class Snapshot;
    struct Staged {
        qint64 seq = 0;
        qint64 newId = 0;
    };

    bool describe();
    bool bindParams(class QSqlQuery &q, const QString &sql) const;
    QVariant boundParam(const QString &name) const;
    QVariant paramValue(const ViewParam &p) const;
    bool readRows(class QSqlQuery &q, bool append, int limit);
    enum class DirectRun { Done, Stopped, LeftToQtSql };
    // One row of a direct run: the statement, the statement column of each view column (-1:
    // not read) and of _id; false stops the run.
    using DirectRow = std::function<bool(sqlite3_stmt *, const QVector<int> &, int)>;
    DirectRun runDirect(const QString &sql, const QHash<QString, QVariant> &keys, const DirectRow &row);
    bool readDirect(const QString &sql, const QHash<QString, QVariant> &keys, QList<Row> *rows);
    void takeRows(QList<Row> rows, bool append, int limit);
    bool readAgain(bool keepSame);
    // Reading on demand: the count and the first page at a requery, the places of the others
    // when one of them is first asked for, the values of the page holding `row` (and of every
    // row from `from` to `to`, excluded) then.
    bool readPlaces(QList<Row> *rows);
    bool readAllPlaces(QString *why = nullptr);
    void readPageOf(int row) const
    {
        if (row >= 0 && row < m_rows.size() && !m_rows.at(row).read && !m_rows.at(row).failed)
            const_cast<BufferedView *>(this)->readValues(row);
    }
    void readValues(int row);
    bool readValuesOf(int from, int to);
    // False with the engine's reason in *why when a step failed.
    bool readValuesInto(QList<Row> &rows, int from, int to, QString *why = nullptr);
    void readAllValues();
    // locate() where rows are unread: the ids of the stored rows that hold the values; nullopt
    // when the store could not be asked.
    std::optional<QSet<qint64>> storedMatches(const QList<QPair<int, QVariant>> &wanted);
    bool storedAsBuffer(const QString &sql);
    bool moveTo(int row, bool bofFlag = false);
    bool writePendingRow();
    // insert: a statement kept for the new rows of one flush (prepared on first use), or none.
    bool writeRow(const Row &row, WriteMode mode, qint64 *newId, class QSqlQuery *insert = nullptr);
    bool checkWidths(const Row &row);
    Row blankRow();
    // Rows made for the end of the view put there: one insertion, the pointer on the last.
    int appendMade(QList<Row> added);
    // New rows of values in the order of fields.
    QList<Row> madeRows(const QStringList &fields, const QList<QVariantList> &rows);
    // Every row given up for new ones (none: the view emptied), in one reset, the pointer on the
    // first.
    void replaceRows(QList<Row> rows);
    // The value kept for column c when v is set there (the field's C++ type, text untrimmed
    // on the left).
    QVariant keptValue(int column, const QVariant &v) const;
    bool isChanged(const Row &row) const;
    void setError(ErrorKind k, const QString &text);
    void setError(const QSqlError &e);
    int updatableIndex(int column) const { return m_updatable.value(column, -1); }
    // Row `row` may no longer be clean, or rows from it on moved: the clean rows before it stay.
    void mayChangeFrom(int row) { m_cleanBefore = std::min(m_cleanBefore, row); }

    ViewDef m_def;
    QSqlDatabase m_db;
    TableLookup m_tables;
    const TableDef *m_updateTable = nullptr;
    bool m_valid = false;
    Buffering m_buffering = Buffering::Row;
    Reading m_reading = Reading::Whole;
    // Reading on demand: the statement reading one row by _id, and the view's SQL without its
    // order (empty: the rows were read whole).
    QString m_rowSql;
    QString m_placesBase;
    QString m_placesSql;        // the rows' _id in the view's order
    bool m_placesRead = true;   // every row has its _id (false: the unread ones wait for theirs)
    QList<FieldDef> m_columns;
    QHash<QString, int> m_columnIndex;  // lower-case name -> column
    QHash<int, int> m_updatable;        // column -> 1 when written back
    QVector<int> m_keyColumns;
    // The insert of a new row: its text and, per field of the table, the column it takes its
    // value from (-1: the field's empty value).
    QString m_insertSql;
    QVector<int> m_insertColumns;
    QList<Row> m_rows;
    // Every row before this one is clean: the writes and the checks for pending changes start
    // here, so a save on a view of many rows costs what its changed rows cost.
    int m_cleanBefore = std::numeric_limits<int>::max();
    QList<Row> m_deleted;
    QList<Staged> m_staged;
    QHash<QString, QVariant> m_params;
    QString m_startValue;
    ParamResolver m_resolver;
    int m_current = -1;
    bool m_atBof = false;
    qint64 m_nextSeq = 1;
    int m_fetchLimit = 0;
    bool m_moreToFetch = false;
    bool m_fetching = false;
    // The open batches and the cells their writes touched (top > bottom: none yet).
    int m_batches = 0;
    int m_batchTop = 0, m_batchBottom = -1, m_batchLeft = 0, m_batchRight = -1;
    void endBatch();
    ErrorKind m_errorKind = ErrorKind::None;
    QString m_error;
    QSqlError m_sqlError;
};

class BufferedView::ChangeBatch
{
public:
    explicit ChangeBatch(BufferedView *view) : m_view(view)
    {
        if (m_view)
            ++m_view->m_batches;
    }
    ~ChangeBatch()
    {
        if (m_view)
            m_view->endBatch();
    }
    ChangeBatch(const ChangeBatch &) = delete;
    ChangeBatch &operator=(const ChangeBatch &) = delete;

private:
    BufferedView *m_view;
};

class BufferedView::Snapshot
{
    friend class BufferedView;
    QList<BufferedView::Row> rows;
    QList<BufferedView::Row> deleted;
    int cleanBefore = 0;
    int current = -1;
    bool bof = false;
};

} // namespace vm::db
