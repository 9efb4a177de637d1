/*
 * Shows database rows in a grid for picking one, with a sort choice and a quick find box, and
 * keeps the answer in pkeyvalue. The controls have to be built before onInit runs, because onInit
 * hands its model to the grid. The rows come either from a paged model reading a table over a
 * connection of its own, or from a sorting proxy over a buffered view. Sorting, finding and going
 * back to the answer ask shownRows and markOf for whichever model is set, and branch only where
 * the two work differently.
 */
#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/browserows.h"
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
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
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
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

browsewindow::browsewindow(const BrowseDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
    // An empty script or an invalid size in the declaration leaves what the base class has set.
    if (!decl.script.isEmpty())
        pscrprg = decl.script;
    if (decl.size.isValid())
        resize(decl.size);
}

browsewindow::~browsewindow()
{
    closeSnapshot();
}

void browsewindow::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    auto *sortLabel = new slabel(this);
    sortLabel->setText(tr2("排序欄位", "Sort by"));
    m_sort = new combo(this);
    m_sort->setObjectName(QStringLiteral("combo1"));
    for (const BrowseSort &s : m_decl.sorts)
        m_sort->addItem(s.caption.text());
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("text1"));
    top->addWidget(sortLabel);
    top->addWidget(m_sort);
    if (!m_decl.findCaption.zh.isEmpty()) {
        auto *findLabel = new slabel(this);
        // The Chinese caption decides whether there is a label at all; the English interface then
        // shows a fixed text instead of the declared one.
        findLabel->setText(englishUi() ? QStringLiteral("Quick find") : m_decl.findCaption.text());
        findLabel->setVisible(!m_decl.sorts.isEmpty());
        top->addWidget(findLabel);
    }
    top->addWidget(m_find, 1);
    lay->addLayout(top);
    m_grid = new showgrid(this);
    m_grid->pickInAnyColumn = m_decl.pickInAnyColumn;
    // Nothing selected: the current row keeps its cells' colours (picks go by the current cell).
    if (!m_decl.highlightCurrentRow)
        m_grid->Grid1()->setSelectionMode(QAbstractItemView::NoSelection);
    lay->addWidget(m_grid, 1);
    sortLabel->setVisible(!m_decl.sorts.isEmpty());
    m_sort->setVisible(!m_decl.sorts.isEmpty());
    m_find->setVisible(!m_decl.sorts.isEmpty());

    // A caption may also be typed into the sort choice: every change of its text sorts anew.
    // Editable through a line edit of its own: the popup is made only when it is first opened.
    m_sort->setLineEdit(new QLineEdit(m_sort));
    m_sort->setInsertPolicy(QComboBox::NoInsert);
    m_sort->setCompleter(nullptr);   // a typed caption counts as typed, nothing completes it
    // Connected after the combo is filled, so adding the items does not sort anything.
    connect(m_sort, &QComboBox::currentTextChanged, this, [this](const QString &t) { sortByCaption(t); });
    if (m_decl.findOnLeave) {
        // Quick find when the box is left; Enter finds too and takes the focus into the rows.
        m_find->installEventFilter(this);
        // Moving the focus makes the box lose it, so the event filter runs the same find once
        // more. When nothing was found the current index is invalid and the focus stays in the box
        // for another try.
        connect(m_find, &QLineEdit::returnPressed, this, [this] {
            quickFind(m_find->text());
            if (m_grid->Grid1()->currentIndex().isValid())
                m_grid->Grid1()->setFocus();
        });
    } else {
        // textEdited comes only from the user's typing, not from text set by the program.
        connect(m_find, &QLineEdit::textEdited, this, [this](const QString &t) { quickFind(t); });
    }
    m_grid->Command1()->setVisible(m_decl.okButton);
    // With NOSHOW no cancel handler is set here. Any other value becomes the answer, stored before
    // release() is called.
    if (m_decl.cancelValue != QLatin1String("NOSHOW")) {
        m_grid->onCancel = [this] {
            pkeyvalue = m_decl.cancelValue;
            pshowmark = false;
            release();
        };
    }
    if (m_decl.blankOnEmptyOk)
        m_grid->okAnswersBlankWhenEmpty();
}

bool browsewindow::eventFilter(QObject *watched, QEvent *event)
{
    // The box has this filter only when findOnLeave is declared. The event is merely observed here
    // and still goes on to the base class, as do the grid events below.
    if (watched == m_find && event->type() == QEvent::FocusOut)
        quickFind(m_find->text());
    // Rows at an estimated place are placed before the user moves in them.
    if (m_paged && watched != m_find
        && (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress
            || event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::Wheel))
        placeRows();
    return stdforms::eventFilter(watched, event);
}

void browsewindow::onInit(const QVariantList &args)
{
    // The first argument is the key to start on. With three or more arguments, the second and
    // third give the position, and the converted point has its x and y swapped before the move.
    pkeyvalue = args.value(0).toString();
    if (args.size() >= 3)
        move(unitsToPixels(args.at(1).toDouble(), args.at(2).toDouble()).transposed());
    if (!m_decl.pagedTable.isEmpty()) {
        openPaged();
        return;
    }
    if (m_decl.rowsFromOpener) {
        // The opener's rows, shown as they are.
        for (const QVariant &a : args)
            if (auto *v = qobject_cast<db::BufferedView *>(a.value<QObject *>()))
                m_rows = v;
        if (!m_rows)
            return;
    } else {
        if (!db::Store::current())
            return;
        // A copy of its own: the opener's views stay where they were.
        if (m_decl.view.isEmpty() && !m_decl.table.isEmpty()) {
            // The copy is ordered by the first declared sort field, or by the key when no sorts
            // are declared. An empty SQL text leaves m_view null, which ends in the warning below.
            const db::ViewDef def = copyView(m_decl.name + QStringLiteral("_copy"), m_decl.table, m_decl.joins,
                                             m_decl.sorts.isEmpty() ? QStringList{m_decl.key}
                                                                    : QStringList{m_decl.sorts.first().field});
            if (!def.sql.isEmpty())
                m_view = std::make_unique<db::BufferedView>(def, db::Store::current()->connection());
        } else {
            m_view = db::BufferedView::open(m_decl.view, db::Store::current()->connection());
        }
        if (!m_view) {
            qWarning("browse %s: the registry has no view %s", qPrintable(m_decl.name), qPrintable(m_decl.view));
            return;
        }
        m_view->requery();
        m_rows = m_view.get();
    }
    // The chain is view, column model, sorting proxy, grid. Row numbers of the view are source
    // rows and must go through mapFromSource before the grid can use them.
    auto *columns = new SeekColumnModel(m_rows, m_decl.columns, this);
    auto *sorted = new SortedRows(m_rows, this);
    sorted->mark.on = m_decl.highlightSort;
    sorted->mark.color = m_decl.highlightColor;
    sorted->mark.headerColor = m_decl.sortHeaderColor;
    sorted->mark.otherHeaders = m_decl.headerColor;
    m_sorted = sorted;
    m_sorted->setSourceModel(columns);
    // A wrong field name is only logged; its sort stays in the list.
    for (const BrowseSort &s : m_decl.sorts + m_decl.typedSorts)
        if (m_rows->columnIndex(s.field) < 0)
            qWarning("browse %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(m_decl.view));
    m_grid->setModel(m_sorted);
    // Sorting comes before the search for the opening key, because applySort puts the cursor on
    // the first row and would undo the positioning. If the key is not found, the cursor simply
    // stays there.
    sortBy(0);
    if (!pkeyvalue.trimmed().isEmpty() && m_rows->locate(m_decl.key, pkeyvalue.trimmed())) {
        const QModelIndex i = m_sorted->mapFromSource(columns->index(m_rows->currentRow(), 0));
        m_grid->Grid1()->setCurrentIndex(i);
    }
    wireFollowAnswer();
    m_grid->Grid1()->setFocus();
}

int browsewindow::s_openSnapshots = 0;

void browsewindow::openPaged()
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.pagedTable);
    if (!t || !db::Store::current()) {
        qWarning("browse %s: the registry has no table %s", qPrintable(m_decl.name), qPrintable(m_decl.pagedTable));
        return;
    }
    // The snapshot: a connection of the window's own in a read transaction. A rollback journal
    // would hold other stations' saves back while the window is open: there the rows are read as
    // they stand when each page is read.
    // One connection per level of browse windows open at once, kept for the next opening.
    m_snapshotName = QStringLiteral("browse_%1").arg(++s_openSnapshots);
    QSqlDatabase db = db::Store::current()->connection(m_snapshotName);
    if (db::Store::current()->usesWal()) {
        QSqlQuery q(db);
        // BEGIN alone does not fix the snapshot in SQLite; the first read does. The count is there
        // only to make that read now, before any page is fetched.
        m_snapshot = q.exec(QStringLiteral("BEGIN")) && q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    }
    for (const SeekColumn &c : m_decl.columns)
        if (!c.value && !c.rowValue && !t->field(c.field))
            qWarning("browse %s: %s is not a field of table %s", qPrintable(m_decl.name), qPrintable(c.field),
                     qPrintable(t->name));
    for (const BrowseSort &s : m_decl.sorts + m_decl.typedSorts)
        if (!t->field(s.field))
            qWarning("browse %s: %s is not a field of table %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(t->name));
    // The snapshot ends with the window.
    connect(this, &stdforms::released, this, [this] { closeSnapshot(); });
    auto *paged = new PagedRows(db, *t, m_decl.columns, m_decl.rowFields, this);
    paged->mark.on = m_decl.highlightSort;
    paged->mark.color = m_decl.highlightColor;
    paged->mark.headerColor = m_decl.sortHeaderColor;
    paged->mark.otherHeaders = m_decl.headerColor;
    m_paged = paged;
    m_placing = new QTimer(this);
    m_placing->setSingleShot(true);
    // With an interval of zero the placing waits for the event loop instead of running inside the
    // model's call. Several requests before then end in one run.
    m_placing->setInterval(0);
    connect(m_placing, &QTimer::timeout, this, [this] { placeRows(); });
    paged->needsPlacing = [this] { m_placing->start(); };
    QTableView *g = m_grid->Grid1();
    // Keys arrive at the grid itself, clicks and wheel turns at its viewport, and drags at the
    // scroll bar, so all three have to be watched.
    for (QObject *o : {static_cast<QObject *>(g), static_cast<QObject *>(g->viewport()),
                       static_cast<QObject *>(g->verticalScrollBar())})
        o->installEventFilter(this);
    m_grid->setModel(m_paged);
    sortBy(0);
    if (!pkeyvalue.trimmed().isEmpty())
        goToAnswer();
    wireFollowAnswer();
    m_grid->Grid1()->setFocus();
}

void browsewindow::wireFollowAnswer()
{
    if (!m_decl.followAnswer)
        return;
    // A click on a row makes its key the answer so far.
    connect(m_grid->Grid1(), &QAbstractItemView::clicked, this,
            [this](const QModelIndex &i) { pkeyvalue = keyAt(i.row()); });
}

void browsewindow::placeRows()
{
    if (!m_paged)
        return;
    // The work is done now, so a run still waiting in the timer is dropped.
    m_placing->stop();
    QTableView *g = m_grid->Grid1();
    const int moved = static_cast<PagedRows *>(m_paged)->place();
    if (moved == 0)
        return;
    QScrollBar *bar = g->verticalScrollBar();
    // The bar counts rows in per-item mode and pixels otherwise. If the rows moved by 3 and a row
    // is 20 pixels high, the bar moves by 3 or by 60, which keeps the same rows in view.
    const int step = g->verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : g->verticalHeader()->defaultSectionSize();
    bar->setValue(bar->value() + moved * step);
}

void browsewindow::closeSnapshot()
{
    // The name is empty for a window without a paged table. It is also cleared at the end, so the
    // destructor does not count down again after the released signal has closed the snapshot.
    if (m_snapshotName.isEmpty())
        return;
    --s_openSnapshots;
    if (!db::Store::current())
        return;
    {
        QSqlDatabase db = db::Store::current()->connection(m_snapshotName);
        if (m_snapshot) {
            QSqlQuery q(db);
            // Ends the read transaction. The connection is reused under the same name, and SQLite
            // refuses a BEGIN while another transaction is still open on it.
            q.exec(QStringLiteral("COMMIT"));
        }
    }
    m_snapshot = false;
    m_snapshotName.clear();
}

QAbstractItemModel *browsewindow::shownRows() const
{
    // Null until onInit has set one of the models, and still null if it returned early; callers
    // check for that.
    return m_paged ? m_paged : static_cast<QAbstractItemModel *>(m_sorted);
}

int browsewindow::rowCount() const
{
    const QAbstractItemModel *m = shownRows();
    return m ? m->rowCount() : 0;
}

QString browsewindow::keyAt(int row) const
{
    const QAbstractItemModel *m = shownRows();
    // The key is the trimmed text of the first column, so that column has to show the key field
    // for the answer to be found again by goToAnswer. A row outside the model gives an empty
    // string.
    return m ? m->index(row, 0).data().toString().trimmed() : QString();
}

void browsewindow::sortBy(int n)
{
    // A number past the end gives a default BrowseSort, so a window without sorts still gets
    // through applySort.
    const BrowseSort sort = m_decl.sorts.value(n);
    applySort(&sort);
}

void browsewindow::sortByCaption(const QString &caption)
{
    // Spaces do not count but case does: "Item No" matches "ItemNo", not "itemno". The combo lists
    // only the declared sorts; typedSorts can be reached only by typing. The first match wins.
    const QString wanted = QString(caption).remove(QLatin1Char(' '));
    const QList<BrowseSort> all = m_decl.sorts + m_decl.typedSorts;
    const BrowseSort *found = nullptr;
    for (const BrowseSort &o : all)
        if (o.caption.text().remove(QLatin1Char(' ')) == wanted) {
            found = &o;
            break;
        }
    // While a caption is half typed nothing matches: the null pointer keeps the row order, but
    // removes the sort mark and puts the cursor on the first row.
    applySort(found);
    // A sort chosen: the focus goes into the rows, in the column of the sort key.
    if (found && shownRows())
        m_grid->Grid1()->setFocus();
    // applySort has just moved to the first row, so the cursor is taken back to the answer in the
    // new order.
    if (found && m_decl.followAnswer && !pkeyvalue.trimmed().isEmpty())
        goToAnswer();
}

void browsewindow::goToAnswer()
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    // Without a marked column the mark holds -1, and the cursor goes to the first column.
    const int shown = qMax(0, markOf(m_paged, m_sorted)->column);
    int row = -1;
    if (m_paged) {
        // Estimated rows are settled first, so the scroll bar is corrected before the cursor
        // jumps.
        placeRows();
        row = static_cast<PagedRows *>(m_paged)->positionOf(m_decl.key, pkeyvalue.trimmed());
    } else if (m_rows && m_rows->locate(m_decl.key, pkeyvalue.trimmed())) {
        auto *columns = static_cast<QSortFilterProxyModel *>(m_sorted)->sourceModel();
        row = m_sorted->mapFromSource(columns->index(m_rows->currentRow(), 0)).row();
    }
    QTableView *g = m_grid->Grid1();
    // An answer that is not among the rows leaves row at -1, which becomes the first row.
    g->setCurrentIndex(model->index(qMax(0, row), shown));
    g->scrollTo(g->currentIndex());
}

void browsewindow::applySort(const BrowseSort *sort)
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    if (sort && m_paged) {
        auto *paged = static_cast<PagedRows *>(m_paged);
        // Remembers whether the model was free of failure before this call. Only a change from no
        // failure to failure shows the message, so sorting again while the same failure stands
        // stays quiet.
        const bool counted = paged->failure().isEmpty();
        // An empty sort field means order by the key.
        paged->setOrder(sort->field.isEmpty() ? m_decl.key : sort->field, sort->keyBytes, sort->displayText);
        // The rows are counted once: their failure is said when it happens.
        if (counted && !paged->failure().isEmpty())
            msgbox(readFailureText(m_decl.pagedTable, db::QueryResult::failed(paged->failure())));
    } else if (sort)
        static_cast<SortedRows *>(m_sorted)->setField(sort->field, sort->keyBytes, sort->displayText);
    SortMark *mark = markOf(m_paged, m_sorted);
    mark->moveTo(model, sort ? columnOf(m_decl.columns, sort->field) : -1);
    m_grid->Grid1()->setCurrentIndex(model->index(0, qMax(0, mark->column)));
    // At the top, as a shown grid scrolls to its current row: a seek then knows the rows shown.
    if (m_paged)
        m_grid->Grid1()->scrollTo(m_grid->Grid1()->currentIndex());
}

int browsewindow::highlightedColumn() const
{
    const SortMark *mark = markOf(m_paged, m_sorted);
    // Gives -1 when there is no model yet, when highlighting is off, or when no column is marked.
    return mark && mark->on ? mark->column : -1;
}

void browsewindow::quickFind(const QString &typed)
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    QTableView *g = m_grid->Grid1();
    if (m_paged)
        placeRows();
    const int shown = qMax(0, markOf(m_paged, m_sorted)->column);
    const QString text = typed.trimmed();
    // An emptied box goes back to the first row but leaves pkeyvalue as it was.
    if (text.isEmpty()) {
        g->setCurrentIndex(model->index(0, shown));
        return;
    }
    int found = -1;
    if (m_paged) {
        auto *p = static_cast<PagedRows *>(m_paged);
        bool ok = p->keyField() != nullptr;
        // When sorting by displayed text the typed text is compared as it is; otherwise it must
        // convert to the key field's type. If it does not, ok turns false and nothing is found.
        const QVariant wanted = !ok ? QVariant()
            : p->byDisplayText()    ? QVariant(text)
                                    : FieldBinding::fromText(*p->keyField(), text, &ok);
        // The last row the grid can show from where it stands.
        const int rowHeight = qMax(1, g->verticalHeader()->defaultSectionSize());
        // With row 40 at the top, a viewport 300 pixels high and rows of 20, this gives 40 + 15 +
        // 1 = 56. rowAt gives -1 when no row is there, hence the lower limit of 0.
        const int shownTo = qMax(0, g->rowAt(0)) + g->viewport()->height() / rowHeight + 1;
        found = ok ? p->firstAtOrAfter(wanted, shownTo) : -1;
        // If the seek left rows at an estimated place, they are settled from the event loop, after
        // the cursor has been set below.
        if (!p->placed())
            m_placing->start();
    } else {
        auto *s = static_cast<SortedRows *>(m_sorted);
        if (s->column() < 0)
            return;
        // The text as a value of the field; a text that is no value of the type finds nothing.
        const db::FieldDef &f = m_rows->column(s->column());
        bool ok = true;
        const QVariant wanted = s->byDisplayText() ? QVariant(text) : FieldBinding::fromText(f, text, &ok);
        // Walks the rows in the order shown and stops at the first hit, so it relies on the proxy
        // sorting upwards by the same key.
        for (int r = 0; ok && r < m_sorted->rowCount(); ++r) {
            const int src = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
            const QVariant v = s->key(src);
            // Text is compared only over the length typed: "AB" stops at "ABC", since its first
            // two characters are equal, and passes "AA9". Other types compare whole values: 7
            // among 5, 10 and 12 stops at 10.
            const bool atOrAfter = f.type == db::FieldType::Char || f.type == db::FieldType::Memo || s->byDisplayText()
                ? db::compareBig5(v.toString().left(text.size()), text) >= 0
                : SortedRows::compare(f, v, wanted) >= 0;
            if (atOrAfter) {
                found = r;
                break;
            }
        }
    }
    // Nothing at or after the text: no row stays current, while pkeyvalue keeps the last answer.
    if (found < 0) {
        g->clearSelection();
        g->setCurrentIndex({});
        return;
    }
    g->setCurrentIndex(model->index(found, shown));
    g->scrollTo(g->currentIndex());
    if (m_decl.followAnswer)
        pkeyvalue = keyAt(found);
}

} // namespace vm
