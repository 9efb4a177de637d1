#pragma once

// The row models of the browse windows: rows of a browse copy sorted by one field, and the rows of
// a large table read a page at a time.

#include "framework/shapes.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/text/datefmt.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace vm {

// The mark of the sort column (BrowseDecl::highlightSort), kept by both row models: its cells
// light green, its header bold in dark blue.
struct SortMark {
    int column = -1;            // the grid column of the sort field (-1: none)
    bool on = false;
    QColor color;               // the cells' colour (invalid: light green)
    QColor headerColor;         // the marked header's tint (invalid: light green, bold dark blue)
    QColor otherHeaders;        // the other columns' headers (invalid: the style's)

    QVariant cell(int col, int role) const
    {
        if (!on || col != column || role != Qt::BackgroundRole)
            return {};
        return color.isValid() ? color : QColor(0xc8, 0xf0, 0xc8);
    }
    QVariant header(int section, Qt::Orientation o, int role) const
    {
        if (!on || o != Qt::Horizontal)
            return {};
        if (section != column)
            return role == Qt::BackgroundRole && otherHeaders.isValid() ? QVariant(otherHeaders) : QVariant();
        if (headerColor.isValid())
            return role == Qt::BackgroundRole ? QVariant(headerColor) : QVariant();
        if (role == Qt::BackgroundRole)
            return QColor(0xc8, 0xf0, 0xc8);
        if (role == Qt::ForegroundRole)
            return QColor(Qt::darkBlue);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    // Moves the mark to a column of the model's grid.
    void moveTo(QAbstractItemModel *m, int col)
    {
        column = col;
        if (!on)
            return;
        if (m->rowCount() > 0 && m->columnCount() > 0)
            Q_EMIT m->dataChanged(m->index(0, 0), m->index(m->rowCount() - 1, m->columnCount() - 1), {Qt::BackgroundRole});
        Q_EMIT m->headerDataChanged(Qt::Horizontal, 0, qMax(0, m->columnCount() - 1));
    }
};

// Rows of the browse copy in the order of one field of the view.
class SortedRows : public QSortFilterProxyModel
{
public:
    SortedRows(db::BufferedView *rows, QObject *parent) : QSortFilterProxyModel(parent), m_rows(rows) {}

    void setField(const QString &field, int keyBytes, bool displayText = false)
    {
        m_column = m_rows->columnIndex(field);
        m_keyBytes = keyBytes;
        m_displayText = displayText && m_column >= 0 && m_rows->column(m_column).type == db::FieldType::Date;
        invalidate();
        sort(m_column < 0 ? -1 : 0);
    }
    int column() const { return m_column; }
    // Whether the rows are ordered by the shown text of a date.
    bool byDisplayText() const { return m_displayText; }
    // The sort key of a row of the copy (a text cut to its key bytes; a date as it is shown).
    QVariant key(int sourceRow) const
    {
        const QVariant v = m_rows->value(sourceRow, m_column);
        if (m_displayText)
            return v.toDate().isValid() ? text::formatDate(v.toDate(), app().dateFormatCode) : QString();
        return m_keyBytes > 0 ? QVariant(text::big5Left(v.toString(), m_keyBytes)) : v;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const QVariant marked = mark.cell(index.column(), role);
        return marked.isValid() ? marked : QSortFilterProxyModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        const QVariant marked = mark.header(section, o, role);
        return marked.isValid() ? marked : QSortFilterProxyModel::headerData(section, o, role);
    }

    SortMark mark;

    // Orders two values of the sort field: text in Big5 order, others by their type.
    static int compare(const db::FieldDef &f, const QVariant &a, const QVariant &b)
    {
        switch (f.type) {
        case db::FieldType::Numeric: {
            const auto x = a.value<text::Decimal>(), y = b.value<text::Decimal>();
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        case db::FieldType::Integer:
        case db::FieldType::Logical: return a.toInt() < b.toInt() ? -1 : (b.toInt() < a.toInt() ? 1 : 0);
        case db::FieldType::Date: {
            const QDate x = a.toDate(), y = b.toDate();
            // The empty date comes first.
            if (!x.isValid() || !y.isValid())
                return x.isValid() == y.isValid() ? 0 : (x.isValid() ? 1 : -1);
            return x < y ? -1 : (y < x ? 1 : 0);
        }
        default: return db::compareBig5(a.toString(), b.toString());
        }
    }

protected:
    bool lessThan(const QModelIndex &l, const QModelIndex &r) const override
    {
        if (m_column < 0)
            return l.row() < r.row();
        const int c = m_displayText ? db::compareBig5(key(l.row()).toString(), key(r.row()).toString())
                                    : compare(m_rows->column(m_column), key(l.row()), key(r.row()));
        return c != 0 ? c < 0 : l.row() < r.row();
    }

private:
    db::BufferedView *m_rows;
    int m_column = -1;
    int m_keyBytes = 0;
    bool m_displayText = false;
};

// The rows of a large table a page at a time, in the order of one field, from a snapshot. Only
// the fields the columns show (and those the derived columns name) are read. A page starts where
// it was needed: the rows after a quick seek are read from the sought key on (keyset), other
// pages by their place in the order.
//
// The place of a sought row in the order is the count of the rows before it, which grows with
// the table. A seek that lands beyond the rows the grid shows from where it stands gives the row
// an estimated place instead (the rows are then "unplaced"): the rows around it are read from its
// key on and back from it, so the grid shows the same rows and the same current row, and place()
// counts later (when the window is idle, or before the user moves) and moves the rows, the
// current row and the selection to their true places.
class PagedRows : public QAbstractTableModel
{
public:
    static constexpr int kPage = 60;

    PagedRows(const QSqlDatabase &db, const db::TableDef &table, const QList<SeekColumn> &columns,
              const QStringList &moreFields, QObject *parent)
        : QAbstractTableModel(parent), m_db(db), m_table(table), m_columns(columns)
    {
        QStringList wanted = moreFields;
        for (const SeekColumn &c : columns)
            if (!c.field.isEmpty())
                wanted << c.field;
        QStringList names{QStringLiteral("\"_id\"")};
        for (const db::FieldDef &f : table.fields)
            if (wanted.contains(f.name)) {
                m_fields << &f;
                names << db::quoteName(f.name);
            }
        m_select = names.join(QLatin1Char(','));
        for (const SeekColumn &c : columns) {
            int at = -1;
            for (int i = 0; i < m_fields.size() && at < 0; ++i)
                if (m_fields.at(i)->name == c.field)
                    at = i;
            m_columnField << at;
        }
    }

    // Called (from a read, never changing the rows there) when unplaced rows found where the
    // table starts or ends: place() is then due.
    std::function<void()> needsPlacing;

    void setOrder(const QString &field, int keyBytes, bool displayText = false)
    {
        beginResetModel();
        m_pages.clear();
        m_placed = true;
        m_knownPlace = -1;
        m_ends.clear();
        m_key = m_table.field(field);
        m_displayText = displayText && m_key && m_key->type == db::FieldType::Date;
        if (m_key && m_displayText) {
            // The shown text of the date (the store's datetext), in text order.
            QString code = app().dateFormatCode.left(1);
            if (code.isEmpty() || !code.at(0).isDigit())
                code = QStringLiteral("0");
            m_keyExpr = QStringLiteral("datetext(%1, '%2') COLLATE big5").arg(db::quoteName(m_key->name), code);
        } else if (m_key) {
            const QString col = db::quoteName(m_key->name);
            m_keyExpr = keyBytes > 0 ? QStringLiteral("big5left(%1, %2)").arg(col).arg(keyBytes) : col;
            if (m_key->type == db::FieldType::Char || m_key->type == db::FieldType::Memo)
                m_keyExpr += QStringLiteral(" COLLATE big5");
        } else {
            m_keyExpr.clear();
        }
        // The statements of this order, kept by the connection.
        const QString table = db::quoteName(m_table.name);
        const QString key = m_keyExpr.isEmpty() ? QStringLiteral("NULL") : m_keyExpr;
        const QString rows = QStringLiteral("SELECT %1, %2 FROM %3 ").arg(m_select, key, table);
        const QString up = QStringLiteral(" ORDER BY %1 LIMIT %2").arg(order()).arg(kPage);
        const QString down = QStringLiteral(" ORDER BY %1 DESC, \"_id\" DESC LIMIT %2").arg(key).arg(kPage);
        m_atSql = rows + up + QStringLiteral(" OFFSET ?");
        m_fromSql = rows + QStringLiteral("WHERE %1 >= ?").arg(key) + up;
        m_afterSql = rows + QStringLiteral("WHERE %1 >= ? AND (%1 > ? OR \"_id\" >= ?)").arg(key) + up
                     + QStringLiteral(" OFFSET ?");
        m_beforeSql = rows + QStringLiteral("WHERE %1 <= ? AND (%1 < ? OR \"_id\" < ?)").arg(key) + down
                      + QStringLiteral(" OFFSET ?");
        m_probeSql = QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 < ? LIMIT ?)").arg(table, key);
        m_firstSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT 1").arg(key, table, order());
        m_lastSql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 DESC, \"_id\" DESC LIMIT 1").arg(key, table);
        // The rows before a row: those of lower keys (one range of the sort index), then those of
        // its key before it.
        m_countSql = QStringLiteral("SELECT (SELECT count(*) FROM %1 WHERE %2 < ?) + (SELECT count(*) FROM %1 WHERE %2 = ? AND \"_id\" < ?)")
                         .arg(table, key);
        if (m_count < 0) {
            // The snapshot does not change: the rows are counted once.
            Statement q(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(db::quoteName(m_table.name)));
            m_count = 0;
            // A count always gives its row: none is a failure too.
            if (!q.prepareError().isEmpty())
                m_failure = q.prepareError();
            else if (!q->exec() || !q->next())
                m_failure = q->lastError().text();
            else
                m_count = q->value(0).toInt();
        }
        endResetModel();
    }
    const db::FieldDef *keyField() const { return m_key; }
    // The store's reason when the rows could not be counted (then there are none), else empty.
    const QString &failure() const { return m_failure; }
    bool byDisplayText() const { return m_displayText; }

    // The position, in the present order, of the first row whose `field` equals the value; -1
    // when none has it. The rows are placed first.
    int positionOf(const QString &field, const QVariant &value)
    {
        place();
        const db::FieldDef *f = m_table.field(field);
        if (!f)
            return -1;
        const QString order = m_keyExpr.isEmpty() ? QStringLiteral("NULL") : m_keyExpr;
        Statement q(m_db, QStringLiteral("SELECT %1, \"_id\" FROM %2 WHERE %3 = ? ORDER BY %4 LIMIT 1")
                              .arg(order, db::quoteName(m_table.name), db::quoteName(f->name), this->order()));
        q->bindValue(0, db::toStorage(*f, value));
        if (!q->exec() || !q->next())
            return -1;
        const QVariant v = q->value(0);
        const qint64 id = q->value(1).toLongLong();
        q->finish();
        if (m_keyExpr.isEmpty()) {
            Statement c(m_db, QStringLiteral("SELECT count(*) FROM %1 WHERE \"_id\" < ?").arg(db::quoteName(m_table.name)));
            c->bindValue(0, id);
            return c->exec() && c->next() ? c->value(0).toInt() : -1;
        }
        return rowsBefore(v, id);
    }

    // The row of the first row whose key is at or after the value, its page read from that key
    // on; -1 when none is. `shownTo`: the last row the grid can show from where it stands. A row
    // beyond it (and beyond the first page) gets an estimated place: the rows are unplaced.
    int firstAtOrAfter(const QVariant &value, int shownTo)
    {
        place();
        if (!m_key || m_count <= 0)
            return -1;
        const QVariant stored = m_displayText ? QVariant(value.toString()) : db::toStorage(*m_key, value);
        QList<Row> rows;
        {
            Statement p(m_db, m_fromSql);
            p->bindValue(0, stored);
            if (!p->exec())
                return -1;
            rows = readRows(*p);
        }
        if (rows.isEmpty())
            return -1;
        const qint64 id = rows.first().at(idColumn()).toLongLong();
        int at = loadedRowOf(id);
        if (at < 0 && rows.size() < kPage)
            at = m_count - int(rows.size());   // the last page: its place is known
        const int reach = qMax(0, shownTo) + kPage;
        if (at < 0) {
            // A count of the rows before it that stops where the rows would no longer be shown.
            Statement c(m_db, m_probeSql);
            c->bindValue(0, stored);
            c->bindValue(1, reach);
            if (!c->exec() || !c->next())
                return -1;
            const int before = c->value(0).toInt();
            if (before < reach || reach > m_count - kPage)
                at = before < reach ? before : rowsBefore(rows.first().at(keyColumn()), id);
        }
        if (at >= 0) {
            if (!loadedRow(at))
                m_pages.insert(at, rows);
            return at;
        }
        // Beyond the shown rows on either count: an estimated place, the count left to place().
        const int estimate = qBound(reach, estimatedRow(stored), m_count - kPage);
        Q_EMIT layoutAboutToBeChanged();
        const QModelIndexList was = persistentIndexList();
        changePersistentIndexList(was, QModelIndexList(was.size()));   // other rows, other places
        m_pages.clear();
        m_pages.insert(estimate, rows);
        m_placed = false;
        m_knownPlace = -1;
        m_anchorKey = rows.first().at(keyColumn());
        m_anchorId = id;
        m_anchorRow = estimate;
        Q_EMIT layoutChanged();
        return estimate;
    }

    // Whether every row stands at its place in the order (see firstAtOrAfter).
    bool placed() const { return m_placed; }
    // Moves unplaced rows to their places (the rows before them counted), with the current row
    // and the selection; the rows they moved by (0: none, or they were placed).
    int place()
    {
        if (m_placed)
            return 0;
        int at = m_knownPlace;
        if (at < 0)
            at = rowsBefore(m_anchorKey, m_anchorId);
        m_placed = true;
        m_knownPlace = -1;
        const int shift = at < 0 ? 0 : at - m_anchorRow;
        if (shift == 0)
            return 0;
        Q_EMIT layoutAboutToBeChanged();
        QMap<int, QList<Row>> moved;
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            moved.insert(it.key() + shift, it.value());
        m_pages.swap(moved);
        const QModelIndexList was = persistentIndexList();
        QModelIndexList now;
        for (const QModelIndex &i : was) {
            const int r = i.row() + shift;
            now << (r >= 0 && r < m_count ? index(r, i.column()) : QModelIndex());
        }
        changePersistentIndexList(was, now);
        Q_EMIT layoutChanged();
        return shift;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : qMax(0, m_count); }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (role == Qt::BackgroundRole)
            return mark.cell(index.column(), role);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const Row *row = rowAt(index.row());
        if (!row)
            return {};
        // Values are made from the stored ones only for the cells asked for.
        const SeekColumn &c = m_columns.at(index.column());
        QVariant v;
        if (c.rowValue) {
            QVariantHash values;
            for (int i = 0; i < m_fields.size(); ++i)
                values.insert(m_fields.at(i)->name, db::fromStorage(*m_fields.at(i), row->at(i)));
            v = c.rowValue(values);
        } else if (const int f = m_columnField.at(index.column()); f >= 0) {
            v = db::fromStorage(*m_fields.at(f), row->at(f));
        }
        return role == Qt::DisplayRole || v.metaType() == QMetaType::fromType<text::Decimal>() ? FieldBinding::shown(v) : v;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal) {
            // The record mark, no numbers; the grid fixes its size, so no row's text is measured.
            if (role == Qt::SizeHintRole)
                return QSize(0, 0);
            return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
        }
        const QVariant marked = mark.header(section, o, role);
        if (marked.isValid())
            return marked;
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns.at(section).caption;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    SortMark mark;

private:
    QString order() const
    {
        return m_keyExpr.isEmpty() ? QStringLiteral("\"_id\"") : m_keyExpr + QStringLiteral(", \"_id\"");
    }

    // A row as read: the values of m_fields in their order, then its _id and its sort key.
    using Row = QVector<QVariant>;
    int idColumn() const { return int(m_fields.size()); }
    int keyColumn() const { return int(m_fields.size()) + 1; }

    // A statement of the snapshot's connection, kept there for the next page or count when the
    // connection keeps statements; finished when it goes.
    class Statement
    {
    public:
        Statement(const QSqlDatabase &db, const QString &sql) : m_own(db)
        {
            m_q = db::keptQuery(db, sql);
            if (!m_q) {
                m_own.setForwardOnly(true);
                if (!m_own.prepare(sql))
                    m_prepareError = m_own.lastError().text();
                m_q = &m_own;
            }
        }
        ~Statement() { m_q->finish(); }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        QSqlQuery *operator->() const { return m_q; }
        QSqlQuery &operator*() const { return *m_q; }
        // The engine's reason when the statement could not be prepared.
        const QString &prepareError() const { return m_prepareError; }

    private:
        QSqlQuery m_own;
        QSqlQuery *m_q = nullptr;
        QString m_prepareError;
    };

    QList<Row> readRows(QSqlQuery &q) const
    {
        QList<Row> rows;
        while (q.next()) {
            Row r(m_fields.size() + 2);
            for (int i = 0; i < m_fields.size(); ++i)
                r[i] = q.value(i + 1);
            r[idColumn()] = q.value(0);
            r[keyColumn()] = q.value(int(m_fields.size()) + 1);
            rows << std::move(r);
        }
        return rows;
    }

    // The rows before the row with this key and _id in the present order; -1 when the count fails.
    int rowsBefore(const QVariant &key, qint64 id) const
    {
        Statement c(m_db, m_countSql);
        c->bindValue(0, key);
        c->bindValue(1, key);
        c->bindValue(2, id);
        return c->exec() && c->next() ? c->value(0).toInt() : -1;
    }

    // The row of a read row with this _id; -1 when none was read.
    int loadedRowOf(qint64 id) const
    {
        for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it)
            for (int i = 0; i < it->size(); ++i)
                if (it->at(i).at(idColumn()).toLongLong() == id)
                    return it.key() + i;
        return -1;
    }

    // A read row, or null.
    const Row *loadedRow(int row) const
    {
        auto it = m_pages.upperBound(row);
        if (it == m_pages.begin())
            return nullptr;
        --it;
        return row - it.key() < it->size() ? &it->at(row - it.key()) : nullptr;
    }

    // Where a key stands among the rows, estimated from the first and last keys of the order.
    int estimatedRow(const QVariant &key)
    {
        if (m_ends.isEmpty()) {
            for (const QString &sql : {m_firstSql, m_lastSql}) {
                Statement q(m_db, sql);
                m_ends << (q->exec() && q->next() ? q->value(0) : QVariant());
            }
        }
        const QVariant &lo = m_ends.at(0), &hi = m_ends.at(1);
        double f = 0.5;
        if (lo.typeId() == QMetaType::QString) {
            f = textFraction(lo.toString(), hi.toString(), key.toString());
        } else if (hi.toDouble() > lo.toDouble()) {
            f = (key.toDouble() - lo.toDouble()) / (hi.toDouble() - lo.toDouble());
        }
        return int(qBound(0.0, f, 1.0) * (m_count - 1));
    }

    // Where a text falls between two others (0 to 1) by the weights of its first characters after
    // those the two share, each place counted over the characters the three texts have there.
    static double textFraction(const QString &lo, const QString &hi, const QString &text)
    {
        const QList<uint> a = lo.toUcs4(), b = hi.toUcs4(), x = text.toUcs4();
        qsizetype from = 0;
        while (from < a.size() && from < b.size() && a.at(from) == b.at(from))
            ++from;
        double fa = 0, fb = 0, fx = 0, scale = 1;
        for (qsizetype i = from; i < from + 4; ++i) {
            // A text that has ended sorts before every character.
            const auto weight = [i](const QList<uint> &s) { return i < s.size() ? double(db::big5Weight(s.at(i))) + 1 : 0.0; };
            const double wa = weight(a), wb = weight(b), wx = weight(x);
            const double low = std::min({wa, wb, wx});
            scale /= std::max({wa, wb, wx}) - low + 1;
            fa += (wa - low) * scale;
            fb += (wb - low) * scale;
            fx += (wx - low) * scale;
        }
        return fb > fa ? (fx - fa) / (fb - fa) : 0.5;
    }

    const Row *rowAt(int row) const
    {
        if (row < 0 || row >= m_count)
            return nullptr;
        if (const Row *r = loadedRow(row))
            return r;
        if (!m_placed && m_knownPlace >= 0) {
            // The rows' true place is known: rows beyond the table's ends stay empty until placed.
            const int first = m_anchorRow - m_knownPlace;
            if (row < first || row >= first + m_count)
                return nullptr;
        }
        if (m_pages.size() > 50)
            m_pages.clear();
        if (m_placed) {
            const int start = row / kPage * kPage;
            Statement q(m_db, m_atSql);
            q->bindValue(0, start);
            if (q->exec())
                m_pages.insert(start, readRows(*q));
        } else if (row >= m_anchorRow) {
            // On from the sought row, as many rows on as the row is.
            const int skip = (row - m_anchorRow) / kPage * kPage;
            bool read = false;
            const QList<Row> rows = fromAnchor(m_afterSql, skip, &read);
            if (read) {
                m_pages.insert(m_anchorRow + skip, rows);
                if (rows.size() < kPage)
                    learnPlace(m_count - skip - int(rows.size()));
            }
        } else {
            // Back from the sought row.
            const int skip = (m_anchorRow - 1 - row) / kPage * kPage;
            bool read = false;
            QList<Row> rows = fromAnchor(m_beforeSql, skip, &read);
            if (read) {
                std::reverse(rows.begin(), rows.end());
                m_pages.insert(m_anchorRow - skip - int(rows.size()), rows);
                if (rows.size() < kPage)
                    learnPlace(skip + int(rows.size()));
            }
        }
        return loadedRow(row);
    }

    // A page on from the sought row or back from it (m_afterSql, m_beforeSql), past `skip` rows.
    QList<Row> fromAnchor(const QString &sql, int skip, bool *read) const
    {
        Statement q(m_db, sql);
        q->bindValue(0, m_anchorKey);
        q->bindValue(1, m_anchorKey);
        q->bindValue(2, m_anchorId);
        q->bindValue(3, skip);
        *read = q->exec();
        return *read ? readRows(*q) : QList<Row>();
    }

    // The unplaced rows' true place, found by a read that met an end of the table.
    void learnPlace(int place) const
    {
        if (m_placed || m_knownPlace >= 0)
            return;
        m_knownPlace = place;
        if (place == m_anchorRow)
            m_placed = true;   // the estimate was right: nothing moves
        else if (needsPlacing)
            needsPlacing();
    }

    QSqlDatabase m_db;
    const db::TableDef &m_table;
    QList<SeekColumn> m_columns;
    QList<const db::FieldDef *> m_fields;
    QList<int> m_columnField;   // per column, its field in m_fields (-1: none)
    QString m_select;
    const db::FieldDef *m_key = nullptr;
    QString m_keyExpr;
    QString m_atSql, m_fromSql, m_firstSql, m_lastSql, m_afterSql, m_beforeSql, m_probeSql, m_countSql;
    bool m_displayText = false;
    int m_count = -1;
    QString m_failure;
    mutable QMap<int, QList<Row>> m_pages;   // by the row each page starts at
    // Unplaced rows: the sought row (its key and _id) stands at m_anchorRow, the other pages
    // were read on from it or back from it.
    mutable bool m_placed = true;
    mutable int m_knownPlace = -1;   // the sought row's true place, when a read found it
    QVariant m_anchorKey;
    qint64 m_anchorId = 0;
    int m_anchorRow = 0;
    QVariantList m_ends;   // the first and last keys of the order, once an estimate needs them
};

inline SortMark *markOf(QAbstractItemModel *paged, QSortFilterProxyModel *sorted)
{
    if (paged)
        return &static_cast<PagedRows *>(paged)->mark;
    return sorted ? &static_cast<SortedRows *>(sorted)->mark : nullptr;
}

// The grid column showing a field (-1: none); derived columns show no field.
inline int columnOf(const QList<SeekColumn> &columns, const QString &field)
{
    int shown = -1;
    for (int c = 0; c < columns.size(); ++c)
        if (!field.isEmpty() && !columns.at(c).value && !columns.at(c).rowValue
            && columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            shown = c;
    return shown;
}

} // namespace vm
