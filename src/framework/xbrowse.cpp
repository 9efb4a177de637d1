#include "framework/xbrowse.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/bgetkey.h"
#include "framework/controls.h"
#include "framework/gridfit.h"
#include "framework/keptdrawing.h"
#include "framework/leaveguard.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCache>
#include <QFont>
#include <QHash>
#include <QPalette>
#include <QImage>
#include <QPaintEngine>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QRegion>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

namespace vm {

namespace {

bool numeric(const db::FieldDef &f)
{
    return f.type == db::FieldType::Numeric || f.type == db::FieldType::Integer;
}

// 10 to the power of digits: the first number that no longer fits them.
std::int64_t wholeLimit(int digits)
{
    std::int64_t limit = 1;
    for (int d = 0; d < digits && d < 18; ++d)
        limit *= 10;
    return limit;
}
} // namespace

// The grid's columns over the line view: column n of the grid is the view's field of column n.
class XColumnsModel : public QAbstractTableModel
{
public:
    XColumnsModel(xbrowse *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    void setView(db::BufferedView *v)
    {
        beginResetModel();
        if (m_view)
            disconnect(m_view, nullptr, this, nullptr);
        m_view = v;
        if (v) {
            connect(v, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
            connect(v, &QAbstractItemModel::modelReset, this, [this] {
                m_worked.clear();
                m_viewColumns.clear();
                endResetModel();
            });
            connect(v, &db::BufferedView::rowsReadAgain, this, [this] { rowsReadAgain(); });
            connect(v, &QAbstractItemModel::rowsAboutToBeInserted, this,
                    [this](const QModelIndex &, int a, int b) { beginInsertRows({}, a, b); });
            connect(v, &QAbstractItemModel::rowsInserted, this, [this] {
                m_worked.clear();
                endInsertRows();
            });
            connect(v, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                    [this](const QModelIndex &, int a, int b) { beginRemoveRows({}, a, b); });
            connect(v, &QAbstractItemModel::rowsRemoved, this, [this] {
                m_worked.clear();
                endRemoveRows();
            });
            connect(v, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { Q_EMIT layoutAboutToBeChanged(); });
            connect(v, &QAbstractItemModel::layoutChanged, this, [this] {
                m_worked.clear();
                Q_EMIT layoutChanged();
            });
            connect(v, &db::BufferedView::currentRowChanged, this, [this] {
                const int rows = rowCount();
                if (rows <= 0)
                    return;
                // The mark leaves one row for another; anything else (a reset, rows added or
                // removed before it) has laid the header out again already.
                const int from = m_view->currentRow(), was = m_markedRow;
                m_markedRow = from;
                if (was >= 0 && was < rows && from >= 0 && from < rows)
                    m_grid->Grid1()->verticalHeader()->headerDataChanged(Qt::Vertical, std::min(was, from), std::max(was, from));
                else
                    Q_EMIT headerDataChanged(Qt::Vertical, 0, rows - 1);
            });
            connect(v, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &a, const QModelIndex &b) {
                forgetWorked(a.row(), b.row());
                Q_EMIT dataChanged(index(a.row(), 0), index(b.row(), columnCount() - 1));
            });
        }
        m_worked.clear();
        m_viewColumns.clear();
        endResetModel();
    }
    // The view read its rows again and they came back as they were: the grid is left as a reset
    // leaves it (no current cell, nothing selected), without laying out and measuring it again.
    // An open cell editor is closed by a reset of its own.
    void rowsReadAgain()
    {
        m_worked.clear();   // a worked-out value may come from another table the save changed
        QTableView *t = m_grid->Grid1();
        const QObjectList children = t->viewport()->children();
        const bool editing = std::any_of(children.begin(), children.end(), [](QObject *o) {
            return o->isWidgetType() && static_cast<QWidget *>(o)->isVisible();
        });
        if (editing) {
            beginResetModel();
            endResetModel();
            return;
        }
        // Only the cells that lose their mark are drawn again: the rows show what they showed.
        QItemSelectionModel *sel = t->selectionModel();
        QRegion marked;
        const QModelIndexList selected = sel->selectedIndexes();
        for (const QModelIndex &i : selected)
            marked += t->visualRect(i);
        if (sel->currentIndex().isValid())
            marked += t->visualRect(sel->currentIndex());
        sel->reset();
        if (!marked.isEmpty())
            t->viewport()->update(marked);
    }
    void columnsChanged()
    {
        beginResetModel();
        m_worked.clear();
        m_viewColumns.clear();
        endResetModel();
    }

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() || !m_view ? 0 : m_view->rowCount(); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_grid->columns().size()); }

    // The view's column of grid column c (-1: none), found by name once per view and columns.
    int viewColumn(int c) const
    {
        if (!m_view || c < 0 || c >= m_grid->columns().size())
            return -1;
        if (m_viewColumns.size() != m_grid->columns().size()) {
            m_viewColumns.clear();
            for (const XColumn &x : m_grid->columns())
                m_viewColumns << m_view->columnIndex(x.field);
        }
        return m_viewColumns.at(c);
    }
    bool isTick(int c) const { return c >= 0 && c < m_grid->columns().size() && m_grid->columns().at(c).tick; }
    const XColumn *col(int c) const { return c >= 0 && c < m_grid->columns().size() ? &m_grid->columns().at(c) : nullptr; }
    // A view asks for many roles of a cell at once (its font, colours, alignment, text, tick):
    // data() answers only the shown, edited and tick ones.
    void multiData(const QModelIndex &i, QModelRoleDataSpan roles) const override
    {
        for (QModelRoleData &r : roles) {
            const int role = r.role();
            if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::CheckStateRole)
                r.setData(data(i, role));
            else
                r.clearData();
        }
    }
    QVariant data(const QModelIndex &i, int role) const override
    {
        const XColumn *xc = col(i.column());
        if (xc && !xc->buttonText.isEmpty())
            return role == Qt::DisplayRole ? QVariant(xc->buttonText) : QVariant();
        if (i.column() < m_grid->columns().size() && m_grid->columns().at(i.column()).value) {
            if (!m_view || (role != Qt::DisplayRole && role != Qt::EditRole) || i.row() >= m_view->rowCount())
                return {};
            const XColumn &c = m_grid->columns().at(i.column());
            const QVariant v = worked(i.row(), i.column());
            if (c.decimals >= 0 && v.canConvert<text::Decimal>() && v.userType() == qMetaTypeId<text::Decimal>())
                return v.value<text::Decimal>().toString(c.decimals);
            return role == Qt::DisplayRole ? FieldBinding::shown(v) : v;
        }
        const int vc = viewColumn(i.column());
        if (vc >= 0 && isTick(i.column())) {
            if (role == Qt::CheckStateRole) {
                const QVariant v = m_view->value(i.row(), vc);
                const bool on = m_view->column(vc).type == db::FieldType::Numeric
                                    ? !v.value<text::Decimal>().isZero()
                                    : v.toBool();
                return on ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        if (vc < 0)
            return {};
        const QVariant v = m_view->value(i.row(), vc);
        const int places = m_grid->columns().at(i.column()).decimals;
        if (places >= 0 && numeric(m_view->column(vc)))
            return v.value<text::Decimal>().toString(places);
        // A line number is a whole number ("1", never "1.0"), whatever places its field has.
        const db::FieldDef &field = m_view->column(vc);
        if (numeric(field) && field.type == db::FieldType::Numeric
            && field.name.compare(m_grid->lineNumberField(), Qt::CaseInsensitive) == 0) {
            const auto n = v.value<text::Decimal>();
            if (n.trunc() == n)
                return n.toString(0);
        }
        return FieldBinding::toText(m_view->column(vc), v);
    }
    bool setData(const QModelIndex &i, const QVariant &value, int role) override
    {
        const int vc = viewColumn(i.column());
        if (vc >= 0 && isTick(i.column())) {
            if (role != Qt::CheckStateRole || !m_grid->columnEditable(i.column() + 1))
                return false;
            const XColumn &c = m_grid->columns().at(i.column());
            const bool on = value.toInt() == Qt::Checked;
            if (c.check) {
                const QString refusal = c.check(on ? QStringLiteral("1") : QStringLiteral("0"), i.row());
                if (!refusal.isEmpty()) {
                    msgbox(refusal);
                    return false;
                }
            }
            const bool set = m_view->column(vc).type == db::FieldType::Numeric
                                 ? m_view->setValue(i.row(), vc, QVariant::fromValue(text::Decimal(on ? 1 : 0)))
                                 : m_view->setValue(i.row(), vc, on);
            if (!set)
                return false;
            if (m_grid->cellCommitted)
                m_grid->cellCommitted(i.row(), c.field);
            return true;
        }
        if (vc < 0 || role != Qt::EditRole || !m_grid->open())
            return false;
        bool ok = false;
        const QVariant v = FieldBinding::fromText(m_view->column(vc), value.toString(), &ok);
        return ok && m_view->setValue(i.row(), vc, v);
    }
    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        if (o == Qt::Vertical)   // the record mark column: a mark on the current row
            return m_view && s == m_view->currentRow() ? QStringLiteral("\u25B8") : QString();
        return s >= 0 && s < m_grid->columns().size() ? m_grid->columns().at(s).caption : QString();
    }
    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (m_grid->columnEditable(i.column() + 1))
            f |= isTick(i.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
        return f;
    }

private:
    // A worked-out column's value of a row. A cell is asked for its text many times over while
    // it is shown (drawn, measured, its editor opened) and the value may take a read of another
    // table (a room's name by its code), so it is kept until the row changes or the rows are
    // read again.
    //
    // One missing value is worked out with those of the rows shown after it, their reads made
    // together: a grid is drawn or measured a screenful of rows at a time.
    QVariant worked(int row, int column) const
    {
        const quint64 key = workedKey(row, column);
        if (const auto it = m_worked.constFind(key); it != m_worked.constEnd())
            return it.value();
        db::ReadTogether together(m_view->database());
        const int last = std::min(m_view->rowCount(), row + kWorkedAhead) - 1;
        const QList<XColumn> &columns = m_grid->columns();
        for (int r = row; r <= last; ++r)
            for (int x = 0; x < columns.size(); ++x)
                if (columns.at(x).value && !m_worked.contains(workedKey(r, x)))
                    m_worked.insert(workedKey(r, x), columns.at(x).value(*m_view, r));
        return m_worked.value(key);   // data() asks only for the view's rows
    }
    static quint64 workedKey(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }
    static constexpr int kWorkedAhead = 24;
    void forgetWorked(int from, int to)
    {
        if (m_worked.isEmpty())
            return;
        if (from < 0 || to < from || to - from > 64) {
            m_worked.clear();
            return;
        }
        for (int r = from; r <= to; ++r)
            for (int c = 0; c < m_grid->columns().size(); ++c)
                m_worked.remove(workedKey(r, c));
    }

    xbrowse *m_grid;
    QPointer<db::BufferedView> m_view;
    int m_markedRow = -1;   // the row that shows the record mark
    mutable QHash<quint64, QVariant> m_worked;
    mutable QList<int> m_viewColumns;
};

// A drawn cell kept as the pixels it came to: a grid shows the same few texts (room numbers,
// prices, dates) over and over, and laying a Chinese text out is most of what drawing a cell
// costs. The cell is drawn once into an image of the target's own format over the viewport's
// solid background, exactly as it is drawn in place (the row's panel, then the delegate's paint),
// and that image is put where the cell goes. A cell whose look the key does not hold (an icon,
// a brush that is no plain colour, a painter that is not a plain raster one moved by whole
// pixels) is drawn in place as before.
class CellImages
{
public:
    using Draw = std::function<void(QPainter *, const QStyleOptionViewItem &)>;

    // option: the cell's as the view gives it; shown: the same with the item's data taken in (its
    // text, check, alignment, font), which is what the cell looks like.
    static bool paint(QPainter *painter, const QStyleOptionViewItem &option, const QStyleOptionViewItem &shown,
                      const QWidget *view, const Draw &draw)
    {
        const QImage *target = plainRasterTarget(painter);
        if (!target || !view || !shown.icon.isNull())
            return false;
        const QWidget *viewport = painter->device() && painter->device()->devType() == QInternal::Widget
                                      ? static_cast<const QWidget *>(painter->device())
                                      : nullptr;
        if (!viewport || !viewport->autoFillBackground())
            return false;
        const QBrush ground = viewport->palette().brush(viewport->backgroundRole());
        if (ground.style() != Qt::SolidPattern || shown.backgroundBrush.style() > Qt::SolidPattern
            || option.rect.isEmpty() || option.rect.width() * option.rect.height() > 256 * 64)
            return false;
        // Everything the drawing reads. (Made with its font: a font made empty asks the application
        // for its own, under a lock, for every cell drawn.)
        Key key{shown.text, shown.font};
        key.palette = paletteNumber(shown.palette);   // another window's equal palette draws the same
        key.numbers = {option.rect.width(), option.rect.height(), qint64(shown.state), qint64(shown.features),
                       qint64(shown.displayAlignment), qint64(shown.checkState), qint64(shown.textElideMode),
                       qint64(shown.direction), qint64(shown.viewItemPosition), qint64(shown.showDecorationSelected),
                       qint64(shown.palette.currentColorGroup()),
                       shown.backgroundBrush.style() == Qt::NoBrush ? -1 : qint64(shown.backgroundBrush.color().rgba()),
                       qint64(ground.color().rgba()), qint64(target->format()), qint64(quintptr(view->style())),
                       qint64(painter->renderHints())};
        QImage *cell = cache().object(key);
        if (!cell) {
            auto image = std::make_unique<QImage>(option.rect.size(), target->format());
            image->fill(ground.color());
            {
                QPainter p(image.get());
                p.setFont(painter->font());
                p.setPen(painter->pen());
                p.setBrush(painter->brush());
                p.setRenderHints(painter->renderHints());
                p.setLayoutDirection(painter->layoutDirection());
                p.translate(-option.rect.topLeft());
                draw(&p, option);
            }
            const int bytes = int(image->sizeInBytes());
            cell = image.get();
            if (!cache().insert(key, image.release(), bytes))
                return false;
        }
        painter->drawImage(option.rect.topLeft(), *cell);
        return true;
    }

private:
    struct Key {
        QString text;
        QFont font;
        quint64 palette = 0;   // paletteNumber()
        std::array<qint64, 16> numbers{};
        bool operator==(const Key &o) const
        {
            return palette == o.palette && numbers == o.numbers && text == o.text && font == o.font;
        }
    };
    friend size_t qHash(const Key &k, size_t seed = 0)
    {
        // Not by the font: the same for a whole grid and dear to hash for every cell drawn, it is
        // compared by operator==.
        return qHashMulti(seed, k.palette, k.text, qHashRange(k.numbers.begin(), k.numbers.end()));
    }
    static QCache<Key, QImage> &cache()
    {
        static QCache<Key, QImage> images(8 * 1024 * 1024);
        return images;
    }
};

// Cell editors: a coded key input for key columns, a text box for the others.
class XbrowseDelegate : public QStyledItemDelegate
{
public:
    XbrowseDelegate(xbrowse *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &i) const override
    {
        if (i.column() < m_grid->columns().size() && !m_grid->columns().at(i.column()).buttonText.isEmpty()) {
            QStyleOptionButton b;
            b.rect = option.rect.adjusted(1, 1, -1, -1);
            b.text = m_grid->columns().at(i.column()).buttonText;
            b.state = QStyle::State_Enabled | QStyle::State_Raised;
            QWidget *w = m_grid->Grid1();
            w->style()->drawControl(QStyle::CE_PushButton, &b, painter, w);
            return;
        }
        // The view drew the row's panel under the cell before asking for it: the kept image
        // holds both, over the viewport's background.
        // The cell's look is worked out into an option kept for it: a new option starts as an empty
        // one (its font the application's, asked for under a lock) before it takes the view's.
        const QWidget *view = m_grid->Grid1();
        QStyleOptionViewItem &shown = m_shown;
        shown = option;
        initStyleOption(&shown, i);
        const bool kept = CellImages::paint(painter, option, shown, view, [this, view, &i](QPainter *p, const QStyleOptionViewItem &o) {
            view->style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &o, p, view);
            QStyledItemDelegate::paint(p, o, i);
        });
        if (!kept)
            QStyledItemDelegate::paint(painter, option, i);
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &i) const override
    {
        if (!m_grid->columnEditable(i.column() + 1))
            return nullptr;
        const XColumn &c = m_grid->columns().at(i.column());
        if (c.key) {
            auto *b = new bgetkey(parent);
            static_cast<KeyInputProps &>(*b) = c.keyProps;
            b->setWorkArea(m_grid->view());
            return b;
        }
        if (!c.choices.isEmpty()) {
            auto *box = new QComboBox(parent);
            box->setEditable(true);
            box->addItems(c.choices);
            box->setFrame(false);
            return box;
        }
        auto *e = new QLineEdit(parent);
        e->setFrame(false);
        // A number or date cell refuses a text that is none, with its message; the text stays.
        if (db::BufferedView *v = m_grid->view()) {
            const int vc = v->columnIndex(c.field);
            if (vc >= 0) {
                const db::FieldDef f = v->column(vc);
                const int whole = c.wholeDigits;
                const int places = c.decimals;
                if (places >= 0)
                    e->setAlignment(Qt::AlignRight);
                const auto check = c.check;
                const int row = i.row();
                LeaveGuard::instance().guard(e, [e, f, whole, check, row] {
                    bool ok = false;
                    const QVariant value = FieldBinding::fromText(f, e->text(), &ok);
                    if (ok && whole > 0 && numeric(f)
                        && value.value<text::Decimal>().abs().integerPart() >= wholeLimit(whole))
                        ok = false;
                    if (!ok) {
                        msgbox(FieldBinding::badValueText(f));
                        return false;
                    }
                    if (check) {
                        const QString refusal = check(e->text(), row);
                        if (!refusal.isEmpty()) {
                            msgbox(refusal);
                            return false;
                        }
                    }
                    return true;
                });
            }
        }
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &i) const override
    {
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            e->setText(i.data(Qt::EditRole).toString());
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            box->setEditText(i.data(Qt::EditRole).toString().trimmed());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &i) const override
    {
        bool taken = false;
        if (auto *e = qobject_cast<QLineEdit *>(editor))
            taken = model->setData(i, e->text(), Qt::EditRole);
        else if (auto *box = qobject_cast<QComboBox *>(editor))
            taken = model->setData(i, box->currentText(), Qt::EditRole);
        if (taken && m_grid->cellCommitted && i.column() < m_grid->columns().size())
            m_grid->cellCommitted(i.row(), m_grid->columns().at(i.column()).field);
        if (taken && i.column() < m_grid->columns().size())
            if (const auto &leave = m_grid->columns().at(i.column()).onLeave)
                leave(i.row());
    }

    // A tick cell ticks on a click anywhere in it, not only on its small box; the space bar ticks
    // the current one (the base's handling).
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &i) override
    {
        const Qt::ItemFlags f = i.flags();
        if (event->type() == QEvent::MouseButtonRelease && (f & Qt::ItemIsUserCheckable)
            && (f & Qt::ItemIsEnabled)) {
            const auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() == Qt::LeftButton && option.rect.contains(me->position().toPoint())) {
                const bool on = i.data(Qt::CheckStateRole).toInt() == Qt::Checked;
                return model->setData(i, int(on ? Qt::Unchecked : Qt::Checked), Qt::CheckStateRole);
            }
        }
        return QStyledItemDelegate::editorEvent(event, model, option, i);
    }

protected:
    // Enter commits the cell and moves on: it is a leave like Tab, so the cell's check runs
    // first and a refusal keeps the editor open with what was typed.
    bool eventFilter(QObject *editor, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            const bool ctrl = static_cast<QKeyEvent *>(event)->modifiers() & Qt::ControlModifier;
            if (key == Qt::Key_Tab && !ctrl && editor->isWidgetType() && m_grid->atLastCell()) {
                // Tab in the last cell of the last line leaves the grid as Tab leaves an input.
                auto *w = static_cast<QWidget *>(editor);
                if (!LeaveGuard::instance().check(w))
                    return true;
                Q_EMIT commitData(w);
                Q_EMIT closeEditor(w, QAbstractItemDelegate::NoHint);
                m_grid->tabOut();
                return true;
            }
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && ctrl && editor->isWidgetType()) {
                // Out of the grid: the cell is left as by Tab, its check first.
                auto *w = static_cast<QWidget *>(editor);
                if (!LeaveGuard::instance().check(w))
                    return true;
                Q_EMIT commitData(w);
                Q_EMIT closeEditor(w, QAbstractItemDelegate::NoHint);
                m_grid->leaveGrid(key == Qt::Key_Tab && !(static_cast<QKeyEvent *>(event)->modifiers() & Qt::ShiftModifier));
                return true;
            }
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && editor->isWidgetType()
                && !LeaveGuard::instance().check(static_cast<QWidget *>(editor)))
                return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick && editor->isWidgetType()) {
            const QModelIndex i = m_grid->Grid1()->currentIndex();
            if (i.isValid() && i.column() < m_grid->columns().size())
                if (const auto pick = m_grid->columns().at(i.column()).onDoubleClick) {
                    auto *w = static_cast<QWidget *>(editor);
                    Q_EMIT commitData(w);
                    Q_EMIT closeEditor(w);
                    pick(i.row());
                    return true;
                }
        }
        return QStyledItemDelegate::eventFilter(editor, event);
    }

private:
    xbrowse *m_grid;
    mutable QStyleOptionViewItem m_shown;   // paint(): the look of the cell being drawn
};

// ---- xbrowse -----------------------------------------------------------------------------------

xbrowse::xbrowse(QWidget *parent)
    : QFrame(parent), m_grid(new GridTable(this)), m_insert(new KeptToolButton(this)),
      m_delete(new KeptToolButton(this)), m_copy(new KeptToolButton(this)), m_delegate(new XbrowseDelegate(this))
{
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_insert->setObjectName(QStringLiteral("Scmdbtn1"));
    m_delete->setObjectName(QStringLiteral("Scmdbtn2"));
    m_copy->setObjectName(QStringLiteral("Scmdbtn3"));
    struct B { QToolButton *b; const char *pic; const char *zh; const char *en; };
    for (const B &b : {B{m_insert, "vminst.bmp", "插入一行", "Insert a row"},
                       B{m_delete, "vmcutter.bmp", "刪除一行", "Delete a row"},
                       B{m_copy, "vmcopy.bmp", "覆製一行", "Copy a row"}}) {
        const QString pic = pictureFile(QString::fromLatin1(b.pic));
        if (!pic.isEmpty())
            b.b->setIcon(QIcon(pic));
        else
            b.b->setText(tr2(b.zh, b.en));
        b.b->setToolTip(tr2(b.zh, b.en));
        b.b->setFocusPolicy(Qt::TabFocus);
    }
    m_grid->setHorizontalHeader(new FixedHeader(Qt::Horizontal, m_grid));
    m_grid->setVerticalHeader(new FixedHeader(Qt::Vertical, m_grid));
    auto *model = new XColumnsModel(this);
    m_grid->setModel(model);
    m_grid->setItemDelegate(m_delegate);
    keepColumnsFitted(m_grid);
    m_grid->horizontalHeader()->setFixedHeight(25);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(25);
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setFixedWidth(14);   // the record mark column
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    m_grid->installEventFilter(this);
    m_grid->viewport()->installEventFilter(this);
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { cellChanged(); });

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_insert);
    buttons->addWidget(m_delete);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    l->addWidget(m_grid, 1);
    l->addLayout(buttons);

    connect(m_insert, &QToolButton::clicked, this, [this] { insertLine(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { deleteLine(); });
    connect(m_copy, &QToolButton::clicked, this, [this] { copyLine(); });
}

xbrowse::~xbrowse() = default;

void xbrowse::setView(db::BufferedView *view)
{
    m_view = view;
    static_cast<XColumnsModel *>(m_grid->model())->setView(view);
    if (view)
        connect(view, &db::BufferedView::currentRowChanged, this, [this](int row) {
            if (m_grid->currentIndex().row() != row && row >= 0 && row < m_grid->model()->rowCount())
                m_grid->setCurrentIndex(m_grid->model()->index(row, qMax(0, m_grid->currentIndex().column())));
        });
}

db::BufferedView *xbrowse::view() const
{
    if (m_view)
        return m_view;
    if (db::DataSession *s = formSession(this)) {
        if (db::BufferedView *v = s->view(pbrowselect)) {
            const_cast<xbrowse *>(this)->setView(v);
            return v;
        }
    }
    return nullptr;
}

void xbrowse::setColumns(const QList<XColumn> &columns)
{
    m_columns = columns.mid(0, 19);
    static_cast<XColumnsModel *>(m_grid->model())->columnsChanged();
}

QString xbrowse::lineNumberField() const
{
    db::BufferedView *v = view();
    if (!v)
        return QString();
    // Asked for every numeric cell drawn: the names are not copied, and a missing one is told at once.
    for (const QString &name : {QStringLiteral("line_no"), QStringLiteral("no")}) {
        const int c = v->columnIndex(name);
        if (c >= 0 && numeric(v->column(c)))
            return name;
    }
    return QString();
}

bool xbrowse::open() const
{
    return modeTakesInput(inputMode(this));
}

bool xbrowse::columnEditable(int n) const
{
    if (!open())
        return false;
    if (n >= 1 && n <= m_columns.size()
        && (m_columns.at(n - 1).readOnly || m_columns.at(n - 1).value
            || !m_columns.at(n - 1).buttonText.isEmpty()))
        return false;
    return n > pbrowmark.size() || pbrowmark.at(n - 1) != QLatin1Char('0');
}

int xbrowse::viewColumn(int n) const
{
    db::BufferedView *v = view();
    return v && n >= 1 && n <= m_columns.size() ? v->columnIndex(m_columns.at(n - 1).field) : -1;
}

void xbrowse::attachForm()
{
    stdforms *f = formOf(this);
    if (!f || m_formConnected == f)
        return;
    m_formConnected = f;
    connect(f, &stdforms::pcondflagChanged, this, [this] { applyMode(); });
}

void xbrowse::applyMode()
{
    const bool on = open();
    for (QToolButton *b : {m_insert, m_delete, m_copy})
        b->setEnabled(on);
    m_grid->setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (!on) {
        // An open cell editor loses the focus (which closes it): nothing more is typed in.
        if (m_grid->hasFocus() || m_grid->isAncestorOf(QApplication::focusWidget()))
            m_grid->clearFocus();
    }
}

void xbrowse::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    view();
    attachForm();
    applyMode();
}

bool xbrowse::enter(bool toRemembered)
{
    attachForm();
    applyMode();
    db::BufferedView *v = view();
    if (!open() || !v)
        return false;
    // The cell last used, relative to the visible part of the grid. (The pointer is not sent to
    // the first row on the way: a row-buffered view would write its pending row on that move.)
    const int wantRow = pactiverow, wantCol = pactivecol;
    const int top = qMax(0, m_grid->rowAt(0));
    const int left = qMax(0, m_grid->columnAt(0));
    const bool blankAdded = v->rowCount() == 0 && !pfixedrows;
    if (blankAdded)
        v->append();
    const int row = qBound(0, top + wantRow - 1, qMax(0, m_grid->model()->rowCount() - 1));
    const int col = qBound(0, left + wantCol - 1, qMax(0, int(m_columns.size()) - 1));
    if (toRemembered && m_grid->model()->rowCount() > 0 && m_grid->currentIndex() != m_grid->model()->index(row, col))
        m_grid->setCurrentIndex(m_grid->model()->index(row, col));
    // The blank line entering gave, as it stands: Tab on through the grid takes it away again.
    if (blankAdded && v->rowCount() == 1) {
        QVariantList blank;
        for (int c = 0; c < v->columnCountOf(); ++c)
            blank << v->value(0, c);
        m_grid->setProperty("vmBlankLine", blank);
    }
    return true;
}

void xbrowse::cellChanged()
{
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid())
        return;
    pactivecol = i.column() - qMax(0, m_grid->columnAt(0)) + 1;
    pactiverow = i.row() - qMax(0, m_grid->rowAt(0)) + 1;
    pnowrecno = i.row() + 1;
    if (m_view && m_view->currentRow() != i.row())
        m_view->goTo(i.row());
    if (pnumberonenter && m_view && open() && i.column() < m_columns.size()) {
        const QString no = lineNumberField();
        if (!no.isEmpty() && m_columns.at(i.column()).field == no && m_view->value(i.row(), no).value<text::Decimal>().toDouble() == 0)
            m_view->setValue(i.row(), no, i.row() + 1);
    }
}

void xbrowse::focusFirstColumn(int row)
{
    if (row >= 0 && row < m_grid->model()->rowCount())
        m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
    m_grid->setFocus(Qt::OtherFocusReason);
}

void xbrowse::setFixedRows(bool fixed)
{
    pfixedrows = fixed;
    for (QToolButton *b : {m_insert, m_delete, m_copy})
        b->setVisible(!fixed);
}

bool xbrowse::insertLine()
{
    db::BufferedView *v = view();
    if (pfixedrows || !open() || !v || v->eof())
        return false;
    const int at = v->insertAfter();
    if (at < 0)
        return false;
    const QString no = lineNumberField();
    if (!no.isEmpty())
        v->renumber(no);
    v->goTo(at);
    focusFirstColumn(at);
    return true;
}

bool xbrowse::deleteLine()
{
    db::BufferedView *v = view();
    if (pfixedrows || !open() || !v || v->eof())
        return false;
    const int p = v->currentRow();
    if (!v->deleteRow())
        return false;
    const QString no = lineNumberField();
    if (!no.isEmpty() && settings::keepLineNumbers.is("0"))
        v->renumber(no);
    // The row before the deleted one (the new first row when the first was deleted).
    if (v->rowCount() > 0)
        v->goTo(qMax(0, p - 1));
    focusFirstColumn(v->currentRow());
    if (lineDeleted)
        lineDeleted();
    return true;
}

bool xbrowse::copyLine()
{
    db::BufferedView *v = view();
    if (pfixedrows || !open() || !v)
        return false;
    const int from = v->currentRow();
    const int at = v->copyToEnd();
    if (at < 0)
        return false;
    const QString no = lineNumberField();
    if (!no.isEmpty())
        v->renumber(no);
    if (lineCopied)
        lineCopied(at);
    const int current = copyKeepsCurrent && from >= 0 && from < v->rowCount() ? from : at;
    v->goTo(current);
    focusFirstColumn(current);
    return true;
}

bool xbrowse::atLastCell() const
{
    const QAbstractItemModel *m = m_grid->model();
    const QModelIndex at = m_grid->currentIndex();
    if (!m || m->rowCount() == 0)
        return true;
    if (!at.isValid() || at.row() != m->rowCount() - 1)
        return false;
    for (int c = m->columnCount() - 1; c > at.column(); --c)
        if (!m_grid->isColumnHidden(c))
            return false;
    return true;
}

void xbrowse::tabOut()
{
    // Passed through by Tab: the blank line that entering gave goes again when nothing was typed
    // into it (its line number aside).
    const QVariantList blank = m_grid->property("vmBlankLine").toList();
    m_grid->setProperty("vmBlankLine", QVariant());
    if (db::BufferedView *v = view(); v && open() && v->rowCount() == 1 && blank.size() == v->columnCountOf()) {
        const QString no = lineNumberField();
        bool untouched = true;
        for (int c = 0; untouched && c < v->columnCountOf(); ++c)
            untouched = v->column(c).name.compare(no, Qt::CaseInsensitive) == 0 || v->value(0, c) == blank.at(c);
        if (untouched)
            v->deleteRowAt(0);
    }
    // The window's own Tab order goes on from the grid (its next input or button).
    if (stdforms *f = formOf(this)) {
        f->tabFrom(m_grid);
        return;
    }
    leaveGrid(true);
}

void xbrowse::leaveGrid(bool next)
{
    QWidget *from = m_grid;
    for (QWidget *w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w == m_grid || m_grid->isAncestorOf(w) || w->window() != window())
            continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

bool xbrowse::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!enter(reason != Qt::MouseFocusReason))
            QTimer::singleShot(0, this, [this] {
                if (m_grid->hasFocus() && !open())
                    m_grid->clearFocus();
            });
        return false;
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) && (ke->modifiers() & Qt::ControlModifier)) {
            leaveGrid(ke->key() == Qt::Key_Tab && !(ke->modifiers() & Qt::ShiftModifier));
            return true;
        }
        if (ke->key() == Qt::Key_Tab && ke->modifiers() == Qt::NoModifier && atLastCell()) {
            tabOut();
            return true;
        }
        db::BufferedView *v = view();
        if (ke->key() == Qt::Key_Down && open() && v && !pfixedrows
            && m_grid->currentIndex().row() == v->rowCount() - 1) {
            // Moving down from the last row appends a blank row (the form numbers it).
            const int col = m_grid->currentIndex().column();
            const int at = v->append();
            if (at >= 0)
                m_grid->setCurrentIndex(m_grid->model()->index(at, qMax(0, col)));
            return true;
        }
    }
    if (watched == m_grid->viewport()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        const QModelIndex i = m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        const XColumn *c = i.isValid() && i.column() < m_columns.size() ? &m_columns.at(i.column()) : nullptr;
        if (c && !c->buttonText.isEmpty()) {
            if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                if (m_view && m_view->currentRow() != i.row())
                    m_view->goTo(i.row());
                Q_EMIT buttonClicked(i.row(), c->field);
            }
            return true;
        }
        if (c && c->onDoubleClick && open() && event->type() == QEvent::MouseButtonDblClick) {
            m_grid->setCurrentIndex(i);
            c->onDoubleClick(i.row());
            return true;
        }
    }
    if (watched == m_grid->viewport() && !open()
        && (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress))
        return event->type() == QEvent::MouseButtonDblClick;
    if (watched == m_grid->viewport() && open() && cellDoubleClicked && event->type() == QEvent::MouseButtonDblClick) {
        const QModelIndex at = m_grid->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        if (at.isValid() && at.column() < m_columns.size()) {
            m_grid->setCurrentIndex(at);
            if (cellDoubleClicked(at.row(), m_columns.at(at.column()).field))
                return true;
        }
    }
    return false;
}

} // namespace vm
