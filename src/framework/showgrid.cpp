/*
 * Shows rows in a read-only pick grid and hands the chosen key back to the form that holds it.
 * Double click, Enter and the two buttons lead to pick(), ok() or cancel(), whose hooks may
 * replace the standard answer; the standard ones end in finish(), which writes the result and
 * releases the form. A seek window puts such a grid over its own view: the view is opened,
 * limited, positioned and read, and then wrapped in a column model that maps declared columns to
 * fields or derived values. The delegate paints plain one-line cells itself and leaves the others
 * to the style.
 */
#include "framework/showgrid.h"

#include "platform/text/big5.h"

#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/gridfit.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QPointer>
#include <QStyle>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// The buttons have no caption: without their picture they fall back on the style's own icon.
// The style's icons are read once for the style in use (every pick list makes its buttons).
QIcon pictureOr(const QString &picture, QStyle::StandardPixmap fallback)
{
    const QString file = pictureFile(picture);
    if (!file.isEmpty())
        return QIcon(file);
    static QPointer<QStyle> style;
    static QHash<int, QIcon> icons;
    // Icons belong to one style, so a change of style empties the cache. The QPointer turns null
    // when the old style is deleted, so a new style at the same address is not taken for it.
    if (style != QApplication::style()) {
        style = QApplication::style();
        icons.clear();
    }
    auto it = icons.find(int(fallback));
    if (it == icons.end())
        it = icons.insert(int(fallback), style->standardIcon(fallback));
    return *it;
}

} // namespace

// Draws a plain one-line text with a single QTextLayout that serves for both measuring and
// drawing. As soon as a cell turns out to need more, it goes to the style's own item drawing;
// nothing has been painted by then, so the two never overlap.
void ListCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    const auto standard = [&] { style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget); };
    // Features outside this set, such as a check box or an icon, need the style's full drawing, as
    // do empty texts, focused or edited cells and texts with line breaks.
    const QStyleOptionViewItem::ViewItemFeatures plain =
        QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::Alternate | QStyleOptionViewItem::WrapText;
    if (opt.text.isEmpty() || (opt.features & ~plain) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || (opt.decorationPosition != QStyleOptionViewItem::Left && opt.decorationPosition != QStyleOptionViewItem::Right)
        || opt.text.contains(QChar::LineSeparator) || opt.text.contains(QLatin1Char('\n'))) {
        standard();
        return;
    }
    const QStyle *proxy = style->proxy();
    // One layout of the text: its natural width places it, as the style's measure does. A text
    // that wraps must fit the cell's width within its margins, so that it is one line there too.
    const bool wraps = opt.features & QStyleOptionViewItem::WrapText;
    // The margin is the style's focus frame plus one pixel on both sides: with a frame of 2 it is
    // 3, and a cell 100 pixels wide leaves 94 for the text.
    const int measureMargin = proxy->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
    const int measureWidth = opt.rect.width() - 2 * measureMargin;
    if (measureWidth <= 0) {
        standard();
        return;
    }
    QTextOption textOption;
    textOption.setWrapMode(wraps ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(opt.direction);
    textOption.setAlignment(QStyle::visualAlignment(opt.direction, opt.displayAlignment));
    QTextLayout layout(opt.text, opt.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    // One line is laid out and then checked. With word wrap, a line that ends before the text does
    // means a second line is needed; without it the line takes the whole text, and a natural width
    // above the cell's shows that it would be cut.
    QTextLine line = layout.createLine();
    line.setLineWidth(measureWidth);
    const qreal natural = line.naturalTextWidth();
    if (line.textStart() + line.textLength() < opt.text.size() || natural > measureWidth) {
        layout.endLayout();
        standard();   // wrapped or cut
        return;
    }
    // The width is rounded up so that the fraction is not lost: a natural width of 40.3 with
    // margins of 3 gives a box of 47. Where the selection covers the whole cell, the cell itself
    // is the box.
    const QSize textSize(qCeil(natural) + 2 * measureMargin, qCeil(line.height()));
    const QRect textRect = opt.showDecorationSelected
                               ? opt.rect
                               : QStyle::alignedRect(opt.direction, opt.displayAlignment,
                                                     textSize.boundedTo(opt.rect.size()), opt.rect);
    const int margin = proxy->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect inner = textRect.adjusted(margin, 0, -margin, 0);
    // In the example above the box of 47 leaves 41 inside, enough for 40.3. A box that was cut
    // down to a narrow cell can fail here, and the style then draws the text with an ellipsis.
    if (natural > inner.width() || inner.width() <= 0) {
        layout.endLayout();
        standard();   // elided
        return;
    }
    // The line gets its final width before endLayout(), because the alignment inside the layout is
    // worked out against this width.
    line.setLineWidth(inner.width());
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    // Just the top of this rectangle is used, for the vertical place. The horizontal place comes
    // from the alignment within the line, so drawing starts at the left of the inner box; adding
    // placed.left() would shift the text twice.
    const QRect placed = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                             layout.boundingRect().size().toSize(), inner);

    painter->save();
    // An existing clip is narrowed, not replaced, so a partly visible cell does not paint outside
    // the region the view allowed. restore() brings the old clip back.
    if (painter->hasClipping())
        painter->setClipRect(opt.rect, Qt::IntersectClip);
    else
        painter->setClipRect(opt.rect);
    proxy->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    // The text colour follows the state of the view: disabled, enabled in an inactive window, or
    // normal. The selected state then chooses between the two text roles.
    QPalette::ColorGroup cg = (opt.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
    if (cg == QPalette::Normal && !(opt.state & QStyle::State_Active))
        cg = QPalette::Inactive;
    painter->setPen(opt.palette.color(cg, (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText
                                                                                 : QPalette::Text));
    layout.draw(painter, QPointF(inner.x(), placed.top()));
    painter->restore();
}

// Builds the table, its colours and the two buttons. The table allows no editing and selects one
// whole row, so the current row alone decides the answer.
showgrid::showgrid(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("showgrid1"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);

    m_grid = new GridTable(this);
    m_grid->setObjectName(QStringLiteral("Grid1"));
    m_grid->setHorizontalHeader(new FixedHeader(Qt::Horizontal, m_grid));
    m_grid->setVerticalHeader(new FixedHeader(Qt::Vertical, m_grid));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setItemDelegate(new ListCellDelegate(m_grid));
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_grid->horizontalHeader()->setFixedHeight(25);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->horizontalHeader()->setStretchLastSection(true);   // the name column takes the width
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(25);
    m_grid->verticalHeader()->setFixedWidth(16);   // the record mark, no numbers
    m_grid->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // The columns are fitted from the grid's first show on (see eventFilter).
    QPalette pal = m_grid->palette();
    // Both row bases are white, so alternating rows look alike even when a table turns alternation
    // on.
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::AlternateBase, Qt::white);
    pal.setColor(QPalette::Highlight, currentRowColor());
    pal.setColor(QPalette::HighlightedText, Qt::black);
    // The inactive group gets the same highlight, so the current row stays visible while its
    // window is not the active one.
    pal.setColor(QPalette::Inactive, QPalette::Highlight, currentRowColor());
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    m_grid->setPalette(pal);
    m_grid->installEventFilter(this);
    // Columns 0 and 1 pick on a double click, further ones just with pickInAnyColumn. A click
    // outside column 0 that picks first moves the current cell to column 0 of its row, the column
    // in which Enter picks too. Without the flag, a double click in column 2 picks nothing.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &idx) {
        if (!idx.isValid())
            return;
        if (idx.column() == 1 || (pickInAnyColumn && idx.column() > 1))
            m_grid->setCurrentIndex(idx.sibling(idx.row(), 0));
        if (idx.column() <= 1 || pickInAnyColumn)
            pick();
    });

    m_ok = new QToolButton(this);
    m_ok->setObjectName(QStringLiteral("Command1"));
    m_ok->setIcon(pictureOr(QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton));
    connect(m_ok, &QToolButton::clicked, this, [this] { ok(); });

    m_cancel = new QToolButton(this);
    m_cancel->setObjectName(QStringLiteral("Command2"));
    m_cancel->setIcon(pictureOr(QStringLiteral("vmquit.bmp"), QStyle::SP_DialogCancelButton));
    connect(m_cancel, &QToolButton::clicked, this, [this] { cancel(); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(2, 2, 2, 2);
    lay->addWidget(m_grid);
    lay->addLayout(buttons);
}

QColor showgrid::currentRowColor()
{
    return QColor(128, 255, 255);
}

// The view does not take ownership of the model, so the caller keeps it alive. The first row
// becomes current; a null or empty model leaves no current row, and standardPick() then does
// nothing.
void showgrid::setModel(QAbstractItemModel *model)
{
    m_grid->setModel(model);
    if (m_fitted)
        keepColumnsFitted(m_grid);   // fitted from now on over the new model
    if (model && model->rowCount() > 0)
        m_grid->setCurrentIndex(model->index(0, 0));
}

QAbstractItemModel *showgrid::model() const
{
    return m_grid->model();
}

// Reads column 0 of the current row whatever column is current, so a model shown here must have
// its key first. The key comes back trimmed, and empty when there is no current row.
QString showgrid::currentKey() const
{
    const QModelIndex cur = m_grid->currentIndex();
    if (!cur.isValid())
        return QString();
    return cur.sibling(cur.row(), 0).data(Qt::DisplayRole).toString().trimmed();
}

// A set hook replaces the standard answer completely, so it has to finish the form itself if the
// window is to close. ok() and cancel() work the same way with hooks of their own.
void showgrid::pick()
{
    if (onPick)
        onPick();
    else
        standardPick();
}

void showgrid::ok()
{
    if (onOk)
        onOk();
    else
        standardPick();
}

void showgrid::cancel()
{
    if (onCancel)
        onCancel();
    else
        standardCancel();
}

void showgrid::standardPick()
{
    if (!m_grid->currentIndex().isValid())
        return;
    // answerOf may reshape the key, for example pad it. The result is held in a local so that the
    // form and the picked signal carry the same answer.
    const QString key = answerOf ? answerOf(currentKey()) : currentKey();
    finish(key, true);
    Q_EMIT picked(key);
}

void showgrid::standardCancel()
{
    // The false mark sets a cancel apart from an answer, including the blank one that
    // okAnswersBlankWhenEmpty() gives with a true mark.
    finish(QStringLiteral("NOSHOW"), false);
    Q_EMIT cancelled();
}

// Takes the place of any onOk set before. With a current row it goes through pick(), so an onPick
// hook still applies; without one it answers an empty text instead of doing nothing.
void showgrid::okAnswersBlankWhenEmpty()
{
    onOk = [this] {
        if (m_grid->currentIndex().isValid())
            pick();
        else
            finish(QString(), true);
    };
}

// The value and mark are written before release(), so they are in place when the form lets go.
// Outside a stdforms the enclosing window is just closed and the value is not passed on; a grid
// that is itself the window stays open.
void showgrid::finish(const QString &value, bool shown)
{
    if (stdforms *form = formOf(this)) {
        form->pkeyvalue = value;
        form->pshowmark = shown;
        form->release();
    } else if (QWidget *w = window(); w && w != this) {
        w->close();
    }
}

bool showgrid::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's columns are kept fitted once it is first shown, and fitted then, once: as the
    // window is shown the viewport's size and show come before the grid's show, each with the
    // same width, and a fitter kept from the start measured the same rows for each of them.
    // Until then nothing is fitted (a fitter fits only a grid on screen).
    if (watched == m_grid && event->type() == QEvent::Show && !m_fitted) {
        // From here on setModel() attaches the fitter to a later model itself; before the first
        // show it leaves that to this step.
        m_fitted = true;
        keepColumnsFitted(m_grid);
        fitColumns(m_grid);
    }
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Enter picks only in the key column.
            if (m_grid->currentIndex().isValid() && m_grid->currentIndex().column() == 0)
                pick();
            // Enter is consumed in the other columns as well, so the table does not treat it as a
            // key of its own.
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// ---- seek windows ------------------------------------------------------------------------------

SeekColumnModel::SeekColumnModel(db::BufferedView *src, const QList<SeekColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_src(src)
{
    // The three lists run in step, with one entry for each declared column. A derived column
    // stores -1 and its function; an unknown field stores -1 and an empty function, so it shows
    // blank cells under its caption and the columns after it keep their places.
    for (const SeekColumn &c : columns) {
        const int col = c.value ? -1 : src->columnIndex(c.field);
        if (!c.value && col < 0)
            qWarning("%s is not a column of view %s", qPrintable(c.field), qPrintable(src->name()));
        m_cols << col;
        m_captions << c.caption;
        m_derived << c.value;
    }
    // Source rows map one to one onto rows here, so row numbers are passed on unchanged. Each
    // begin step must run before the source changes and its end step after, or attached views
    // would hold stale indexes.
    connect(src, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(src, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    // This signal has no counterpart that comes before it, so the reset is opened and closed at
    // once, which makes views read their cells again.
    connect(src, &db::BufferedView::rowsReadAgain, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(src, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int a, int b) { beginInsertRows({}, a, b); });
    connect(src, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(src, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int a, int b) { beginRemoveRows({}, a, b); });
    connect(src, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // Any change is widened to the whole table, because a derived column may depend on fields that
    // are not shown.
    connect(src, &QAbstractItemModel::dataChanged, this, [this] {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
}

int SeekColumnModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_src ? 0 : m_src->rowCount();
}

int SeekColumnModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_cols.size());
}

QVariant SeekColumnModel::data(const QModelIndex &index, int role) const
{
    if (!m_src || !index.isValid())
        return {};
    // value() gives a copy, and the const reference keeps it alive through the whole if statement.
    // A stored column has an empty function here and goes on below.
    if (const auto &derived = m_derived.value(index.column())) {
        // The display text goes through FieldBinding::shown(), while the edit role returns the raw
        // value. Other roles get nothing.
        if (role == Qt::DisplayRole)
            return FieldBinding::shown(derived(*m_src, index.row()));
        if (role == Qt::EditRole)
            return derived(*m_src, index.row());
        return {};
    }
    // A stored column hands the role on to the source, so whatever the view answers for roles
    // beyond the text reaches the grid too.
    const int c = m_cols.value(index.column(), -1);
    if (c < 0)
        return {};
    return m_src->data(m_src->index(index.row(), c), role);
}

QVariant SeekColumnModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    // A blank text keeps the base model's row numbers out of the narrow vertical header.
    if (o == Qt::Vertical && role == Qt::DisplayRole)
        return QString();
    return QAbstractTableModel::headerData(section, o, role);
}

// No cell gets the editable flag, so the rows stay read-only whatever the edit triggers of the
// view.
Qt::ItemFlags SeekColumnModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool SeekColumnModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_src && m_src->canFetchMore();
}

// Reading further is left to the source. This model announces no rows here: the insert signals
// forwarded in the constructor do that, and a second announcement would count them twice.
void SeekColumnModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid() && m_src)
        m_src->fetchMore();
}

// The form carries the name of its form set when one is declared, else its own. A centred window
// also ignores the position arguments in onInit().
seekwindow::seekwindow(const SeekDef &def, QWidget *parent)
    : stdforms(def.formSet.isEmpty() ? def.name : def.formSet, parent), m_def(def)
{
    setWindowTitle(def.caption);
    resize(def.width, def.height);
    if (def.centred)
        pxytype = 5;
}

// The session may be the opener's and live on, so this window's view is closed in it by alias.
// That happens before the window's own session is deleted, as the close needs it; with an opener's
// session that pointer is null and the delete does nothing.
seekwindow::~seekwindow()
{
    if (m_session && m_view)
        m_session->close(m_alias);
    delete m_ownSession;
}

void seekwindow::buildControls()
{
    m_grid = new showgrid(this);
    m_grid->pickInAnyColumn = m_def.pickInAnyColumn;
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(m_grid);
}

// The arguments go by position: start key, top, left and optionally the data session. Fewer than
// three leave the window where it is.
void seekwindow::onInit(const QVariantList &args)
{
    pkeyvalue = args.value(0).toString();
    // Top comes before left in the arguments, while move() wants the horizontal value first;
    // transposed() swaps the two.
    if (args.size() >= 3 && !m_def.centred)
        move(unitsToPixels(args.at(1).toDouble(), args.at(2).toDouble()).transposed());

    // Without a usable session in fourth place, the window opens one of its own on the current
    // store. With no store either, it stays open with an empty grid.
    auto *session = args.size() >= 4 ? qobject_cast<db::DataSession *>(args.at(3).value<QObject *>()) : nullptr;
    if (!session && db::Store::current()) {
        m_ownSession = new db::DataSession(db::Store::current()->connection());
        session = m_ownSession;
    }
    if (!session)
        return;
    // A seek view of its own under the window's name, so the opener's copy is left where it was.
    m_session = session;
    // The alias joins view and window name: a view "cust" in a window "pick" opens as "cust@pick".
    m_alias = m_def.view + QStringLiteral("@") + m_def.name;
    m_view = session->openView(m_def.view, false, m_alias);
    if (!m_view)
        return;
    // The limit and the start value must be set before requery(), which is the read they are meant
    // for. The model is attached after it, so that setModel() finds rows and can make the first
    // one current.
    m_view->setFetchLimit(m_def.fetchRows > 0 ? m_def.fetchRows : kFetchRows);
    m_view->setStartValue(pkeyvalue.trimmed());
    m_view->requery();
    m_columns = new SeekColumnModel(m_view, m_def.columns, this);
    m_grid->setModel(m_columns);
    if (m_def.blankOnEmptyOk)
        m_grid->okAnswersBlankWhenEmpty();
    // The width counts Big5 bytes, not characters: for 10 bytes, "A01" gets 7 bytes of padding,
    // and a Chinese character takes up two. The lambda copies the number, so it does not depend on
    // the definition.
    if (m_def.answerBytes > 0)
        m_grid->answerOf = [bytes = m_def.answerBytes](const QString &key) { return text::big5PadRight(key, bytes); };
    // With the focus in the grid, the arrow keys and Enter work at once.
    m_grid->Grid1()->setFocus();
}

void registerSeekWindow(const SeekDef &def)
{
    FormFactory::instance().registerForm(def.name, [def] { return new seekwindow(def); });
}

QString showSeek(const QString &name, const QString &startValue, double top, double left,
                 db::DataSession *session)
{
    // The order must match what onInit() reads by position. The session is added only when there
    // is one, so a call without it leads to a session of the window's own.
    QVariantList args{startValue, top, left};
    if (session)
        args << QVariant::fromValue<QObject *>(session);
    return showForm(name, args);
}

} // namespace vm
