#include "framework/gridfit.h"

#include "framework/keptdrawing.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionHeaderV2>
#include <QTableView>
#include <QTimer>

#include <limits>
#include <optional>
#include <unordered_map>

namespace vm {

FixedHeader::FixedHeader(Qt::Orientation o, QWidget *parent) : QHeaderView(o, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true);
}

QSize FixedHeader::sizeHint() const
{
    if (orientation() == Qt::Horizontal && minimumHeight() == maximumHeight())
        return QSize(length(), maximumHeight());
    if (orientation() == Qt::Vertical && minimumWidth() == maximumWidth())
        return QSize(maximumWidth(), length());
    return QHeaderView::sizeHint();
}

void FixedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    // The section's look as the header's own paint gives it; a section whose brushes are not
    // plain colours (drawn from an origin of their own) or that shows an icon is drawn in place.
    QStyleOptionHeaderV2 option;
    initStyleOption(&option);
    initStyleOptionForIndex(&option, logicalIndex);
    option.rect = rect;
    if (!option.icon.isNull() || option.palette.brush(QPalette::Button).style() != Qt::SolidPattern
        || option.palette.brush(QPalette::Window).style() != Qt::SolidPattern) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    DrawingLook look;
    look.text = option.text;
    look.font = painter->font();
    look.palette = option.palette;
    look.numbers = {qint64(option.state), qint64(option.section), qint64(option.textAlignment),
                    qint64(option.iconAlignment), qint64(option.position), qint64(option.selectedPosition),
                    qint64(option.sortIndicator), qint64(option.orientation), qint64(option.textElideMode),
                    qint64(option.isSectionDragTarget), qint64(option.direction), qint64(option.palette.currentColorGroup()),
                    qint64(quintptr(style())), qint64(rect.x()) << 32 | quint32(rect.y())};
    const auto drawIt = [this, &option](QPainter *p) { style()->drawControl(QStyle::CE_Header, &option, p, this); };
    if (!paintKept(painter, rect, look, drawIt))
        QHeaderView::paintSection(painter, rect, logicalIndex);
}

GridTable::GridTable(QWidget *parent) : QTableView(parent)
{
    // The view keeps its one-pixel gaps between the cells (the grid is shown) but draws nothing
    // in them: paintEvent does.
    setGridStyle(Qt::NoPen);
}

void GridTable::paintEvent(QPaintEvent *e)
{
    QTableView::paintEvent(e);
    if (!showGrid())
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    const QHeaderView *rows = verticalHeader(), *columns = horizontalHeader();
    const bool rightToLeft = isRightToLeft();
    // The lines stop after the last row and column, as the view's own do.
    const int lastX = columns->length() - columns->offset() - (rightToLeft ? 0 : 1);
    const int lastY = rows->length() - rows->offset() - 1;
    QPainter painter(viewport());
    for (QRect dirty : e->region()) {
        dirty.setBottom(qMin(dirty.bottom(), lastY));
        if (rightToLeft)
            dirty.setLeft(qMax(dirty.left(), viewport()->width() - lastX));
        else
            dirty.setRight(qMin(dirty.right(), lastX));
        if (!dirty.isValid())
            continue;
        int left = columns->visualIndexAt(dirty.left()), right = columns->visualIndexAt(dirty.right());
        if (rightToLeft)
            std::swap(left, right);
        if (left == -1)
            left = 0;
        if (right == -1)
            right = columns->count() - 1;
        int bottom = rows->visualIndexAt(dirty.bottom());
        if (bottom == -1)
            bottom = rows->count() - 1;
        const int top = rows->visualIndexAt(dirty.top());
        if (top == -1 || top > bottom)
            continue;
        while (bottom > top && rows->isSectionHidden(rows->logicalIndex(bottom)))
            --bottom;
        for (int v = top; v <= bottom; ++v) {
            const int row = rows->logicalIndex(v);
            if (rows->isSectionHidden(row))
                continue;
            painter.fillRect(QRect(dirty.left(), rowViewportPosition(row) + rowHeight(row) - 1, dirty.width(), 1), color);
        }
        for (int h = left; h <= right; ++h) {
            const int column = columns->logicalIndex(h);
            if (columns->isSectionHidden(column))
                continue;
            const int x = columnViewportPosition(column) + (rightToLeft ? 0 : columnWidth(column) - 1);
            painter.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
        }
    }
}

namespace {

const char kWanted[] = "vmWantedColumnWidths";
// Values up to this many characters wide are shown whole.
constexpr int kShortValueChars = 14;
const char kFitter[] = "vmColumnFitter";

struct Widths {
    QList<int> wanted;
    QList<int> least;
};

// Widths of texts measured before, per font: a grid shows the same names, dates and amounts over
// and over, and measuring a Chinese text lays it out. Bounded: past the limit it starts again.
class TextWidths
{
public:
    explicit TextWidths(const QFont &font) : m_metrics(font), m_widths(table(font)) {}
    int of(const QString &text)
    {
        auto it = m_widths.constFind(text);
        if (it == m_widths.constEnd()) {
            if (m_widths.size() >= 8192)
                m_widths.clear();
            it = m_widths.insert(text, m_metrics.horizontalAdvance(text));
        }
        return it.value();
    }
    int averageCharWidth() const { return m_metrics.averageCharWidth(); }

private:
    // The tables stay where they are while the program runs (a node map), so that two measures
    // at once, of the values and of a heading, may each hold theirs.
    static QHash<QString, int> &table(const QFont &font)
    {
        static std::unordered_map<QString, QHash<QString, int>> byFont;
        // A font's key is written out afresh each time it is asked for: the last font's table is
        // found by comparing the font itself.
        // (Never destroyed: a font let go after the application has gone may reach its engines.)
        static QFont *const lastFont = new QFont;
        static QHash<QString, int> *last = nullptr;
        if (last && font == *lastFont)
            return *last;
        if (byFont.size() > 64)
            for (auto &[key, widths] : byFont)
                widths.clear();
        *lastFont = font;
        last = &byFont[font.key()];
        return *last;
    }
    QFontMetrics m_metrics;
    QHash<QString, int> &m_widths;
};

int headingWidth(QTableView *grid, int c, TextWidths &widths)
{
    QHeaderView *h = grid->horizontalHeader();
    const QString text = grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    return widths.of(text) + 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 6;
}

// The widest of the first rows' texts in the column.
int valuesWidth(QTableView *grid, int c, TextWidths &widths)
{
    QAbstractItemModel *m = grid->model();
    const int pad = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 8;
    int widest = 0;
    for (int r = 0; r < qMin(m->rowCount(), 30); ++r) {
        const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            widest = qMax(widest, widths.of(text) + pad);
    }
    return widest;
}

Widths widthsOf(QTableView *grid)
{
    Widths w;
    QAbstractItemModel *m = grid->model();
    const QList<int> set = grid->property(kWanted).value<QList<int>>();
    const int n = m ? m->columnCount() : 0;
    const int floor = grid->horizontalHeader()->minimumSectionSize();
    TextWidths widths(grid->font());
    TextWidths headings(grid->horizontalHeader()->font());
    for (int c = 0; c < n; ++c) {
        if (grid->isColumnHidden(c)) {
            w.wanted << 0;
            w.least << 0;
            continue;
        }
        const int heading = headingWidth(grid, c, headings);
        int wanted = c < set.size() && set.at(c) > 0 ? set.at(c) : 0;
        const int values = valuesWidth(grid, c, widths);
        if (wanted == 0)
            wanted = qMax(heading, values);
        // No section is narrower than the header allows, whatever it is given; short values (a
        // date, an amount, a code) are never cut, only long texts give up their width.
        const int shortValues = values <= kShortValueChars * widths.averageCharWidth() ? values : 0;
        w.wanted << qMax(qMax(wanted, shortValues), floor);
        w.least << qMax(qMax(qMin(wanted, heading), shortValues), floor);
    }
    return w;
}

// The widths the window gave: those not at the header's default, taken once.
void rememberSetWidths(QTableView *grid)
{
    QAbstractItemModel *m = grid->model();
    const int n = m ? m->columnCount() : 0;
    QList<int> set = grid->property(kWanted).value<QList<int>>();
    if (set.size() == n)
        return;
    set.clear();
    QHeaderView *h = grid->horizontalHeader();
    for (int c = 0; c < n; ++c)
        set << (h->sectionSize(c) != h->defaultSectionSize() ? h->sectionSize(c) : 0);
    grid->setProperty(kWanted, QVariant::fromValue(set));
}

void giveWidths(QTableView *grid, const Widths &w);

class ColumnFitter : public QObject
{
public:
    explicit ColumnFitter(QTableView *grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QString::fromLatin1(kFitter));
        grid->installEventFilter(this);
        // The viewport narrows when a scroll bar comes.
        grid->viewport()->installEventFilter(this);
        connectModel();
    }

    void connectModel()
    {
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = m_grid->model();
        m_changedFrom = m_changedTo = -1;
        m_measured.reset();
        if (QAbstractItemModel *m = m_model) {
            // Whatever may change a text shown or a heading: the widths are measured again.
            const auto changed = [this] { m_measured.reset(); };
            connect(m, &QAbstractItemModel::modelReset, this, changed);
            connect(m, &QAbstractItemModel::layoutChanged, this, changed);
            connect(m, &QAbstractItemModel::rowsInserted, this, changed);
            connect(m, &QAbstractItemModel::rowsRemoved, this, changed);
            connect(m, &QAbstractItemModel::columnsInserted, this, changed);
            connect(m, &QAbstractItemModel::columnsRemoved, this, changed);
            connect(m, &QAbstractItemModel::rowsMoved, this, changed);
            connect(m, &QAbstractItemModel::columnsMoved, this, changed);
            connect(m, &QAbstractItemModel::dataChanged, this, changed);
            connect(m, &QAbstractItemModel::headerDataChanged, this, changed);
            connect(m, &QAbstractItemModel::modelReset, this, [this] { later(); });
            connect(m, &QAbstractItemModel::rowsInserted, this, [this] { later(); });
            // Rows removed move the changed ones up: from the first of them on, every row is looked at.
            connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &, int first, int) {
                if (m_changedFrom >= 0) {
                    m_changedFrom = qMin(m_changedFrom, first);
                    m_changedTo = std::numeric_limits<int>::max();
                }
            });
            // A value typed or filled in that its column cannot show whole: fitted again. A save
            // or a fill changes the rows several times over before anything is drawn, so the
            // changed rows are gathered and looked at once, as the window is about to be drawn.
            connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
                if (!m_grid || m_queued || !from.isValid() || !to.isValid())
                    return;
                m_changedFrom = m_changedFrom < 0 ? from.row() : qMin(m_changedFrom, from.row());
                m_changedTo = qMax(m_changedTo, to.row());
                watchWindow();
            });
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_window) {
            if (e->type() == QEvent::UpdateRequest)
                lookAtChangedRows();
            return false;
        }
        // At once as the grid shows or changes size, so clicks land on the columns drawn.
        if ((e->type() == QEvent::Resize || e->type() == QEvent::Show) && m_grid && m_grid->isVisible())
            fit();
        else if (watched == m_grid && (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange))
            m_measured.reset();
        return false;
    }

private:
    void watchWindow()
    {
        QWidget *w = m_grid->window();
        if (w == m_window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = w;
        w->installEventFilter(this);
    }

    void lookAtChangedRows()
    {
        const int from = m_changedFrom, to = m_changedTo;
        m_changedFrom = m_changedTo = -1;
        if (from < 0 || !m_grid || !m_grid->isVisible() || m_queued || !m_grid->model())
            return;
        if (cutValue(from, qMin(to, m_grid->model()->rowCount() - 1)))
            fit();
    }

    // The columns fitted to the grid. A grid given rows often changes size at once (its scroll
    // bar comes): the texts measured for the rows are used again while the rows, the headings,
    // the columns shown and the widths the window set are as they were.
    void fit()
    {
        rememberSetWidths(m_grid);
        QList<bool> hidden;
        const int columns = m_grid->model() ? m_grid->model()->columnCount() : 0;
        for (int c = 0; c < columns; ++c)
            hidden << m_grid->isColumnHidden(c);
        const QList<int> set = m_grid->property(kWanted).value<QList<int>>();
        if (!m_measured || m_measured->model != m_grid->model() || m_measured->hidden != hidden || m_measured->set != set
            || m_measured->font != m_grid->font() || m_measured->headings != m_grid->horizontalHeader()->font())
            m_measured = Measured{m_grid->model(), hidden, set, m_grid->font(), m_grid->horizontalHeader()->font(),
                                  widthsOf(m_grid)};
        giveWidths(m_grid, m_measured->widths);
    }

    // Whether a shown value of the changed rows is wider than its column.
    bool cutValue(int from, int to)
    {
        QAbstractItemModel *m = m_grid->model();
        TextWidths widths(m_grid->font());
        const int pad = 2 * m_grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_grid) + 2;
        for (int r = from; r <= to && r - from < 30; ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                if (m_grid->isColumnHidden(c))
                    continue;
                const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
                if (!text.isEmpty() && widths.of(text) + pad > m_grid->columnWidth(c))
                    return true;
            }
        return false;
    }

    void later()
    {
        if (m_queued)
            return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            m_changedFrom = m_changedTo = -1;
            if (m_grid && m_grid->isVisible())
                fit();
        });
    }

    struct Measured {
        const QAbstractItemModel *model = nullptr;
        QList<bool> hidden;
        QList<int> set;
        QFont font, headings;
        Widths widths;
    };

    QPointer<QTableView> m_grid;
    QPointer<QAbstractItemModel> m_model;
    QPointer<QWidget> m_window;   // watched for the moment before it is drawn
    bool m_queued = false;
    int m_changedFrom = -1, m_changedTo = -1;   // rows changed since the window was last drawn
    std::optional<Measured> m_measured;   // the widths measured, until the rows change
};

// The columns given the widths they want, within the grid's room.
void giveWidths(QTableView *grid, const Widths &w)
{
    int wanted = 0, least = 0;
    for (int c = 0; c < w.wanted.size(); ++c) {
        wanted += w.wanted.at(c);
        least += w.least.at(c);
    }
    const int room = grid->viewport()->width();
    QHeaderView *h = grid->horizontalHeader();
    // Width to spare is shared by the columns in proportion to what they want, so that together
    // they fill the grid (the last shown column takes what the division leaves); a header that
    // stretches its last section fills the grid with that one.
    const int spare = wanted > 0 && !h->stretchLastSection() ? room - wanted : 0;
    int given = 0, last = -1;
    for (int c = 0; c < w.wanted.size(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        int width = w.wanted.at(c);
        if (wanted > room && wanted > least)
            width = w.least.at(c) + (w.wanted.at(c) - w.least.at(c)) * qMax(0, room - least) / (wanted - least);
        else if (spare > 0)
            width += int(qint64(spare) * w.wanted.at(c) / wanted);
        h->resizeSection(c, width);
        given += width;
        last = c;
    }
    if (spare > 0 && last >= 0 && given < room)
        h->resizeSection(last, h->sectionSize(last) + room - given);
}

} // namespace

void fitColumns(QTableView *grid)
{
    rememberSetWidths(grid);
    giveWidths(grid, widthsOf(grid));
}

int missingColumnWidth(QTableView *grid)
{
    rememberSetWidths(grid);
    const Widths w = widthsOf(grid);
    int least = 0;
    for (int l : w.least)
        least += l;
    return qMax(0, least - grid->viewport()->width());
}

void keepColumnsFitted(QTableView *grid)
{
    if (!grid)
        return;
    if (QObject *f = grid->findChild<QObject *>(QString::fromLatin1(kFitter), Qt::FindDirectChildrenOnly))
        static_cast<ColumnFitter *>(f)->connectModel();   // the grid may have another model now
    else
        new ColumnFitter(grid);
}

} // namespace vm
