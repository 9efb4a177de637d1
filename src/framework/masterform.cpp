#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/shapeparts.h"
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

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// The whole lines a line grid below a window's fields shows however low the window is.
constexpr int kLeastGridLines = 8;

} // namespace

// ---- master-data and document forms -------------------------------------------------------------

masterform::masterform(const FormDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

masterform::~masterform() = default;

db::BufferedView *masterform::lineView(int n) const
{
    return m_lineViews.value(n - 1);
}

namespace {

// Whether w shows once its page is in front: every widget from w up to the form is shown, the
// pages of a page frame aside.
bool shownOnItsPage(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w; p && p != form; p = p->parentWidget()) {
        const QWidget *parent = p->parentWidget();
        const bool page = parent && qobject_cast<const QStackedWidget *>(parent)
                          && qobject_cast<const QTabWidget *>(parent->parentWidget());
        if (p->isHidden() && !page)
            return false;
    }
    return true;
}

// A control the clerk types into or ticks: a box that is not read-only, a check box or an
// option, a drop-down, a spinner, a memo; the buttons beside a box are none.
bool takesEntry(const QWidget *c)
{
    if (!c->isEnabled() || !(c->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto *e = qobject_cast<const QLineEdit *>(c))
        return !e->isReadOnly();
    if (const auto *b = qobject_cast<const QAbstractButton *>(c))
        return b->isCheckable();
    return true;
}

// The control of a declared input that Tab puts the focus on: the input itself, else its
// checked option, else its first child that takes entry. Null when none does.
QWidget *tabTarget(QWidget *input, const QWidget *form)
{
    if (!input || !input->isEnabled() || !shownOnItsPage(input, form))
        return nullptr;
    if (takesEntry(input))
        return input;
    const auto children = input->findChildren<QWidget *>();
    for (QWidget *c : children)
        if (auto *r = qobject_cast<QRadioButton *>(c); r && r->isChecked() && takesEntry(r) && shownOnItsPage(r, form))
            return r;
    for (QWidget *c : children)
        if (takesEntry(c) && shownOnItsPage(c, form))
            return c;
    return nullptr;
}

// Brings the page that holds w to the front of its page frame.
void showPageOf(QWidget *w)
{
    for (QWidget *p = w; p && p->parentWidget(); p = p->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget());
        if (tabs && qobject_cast<QStackedWidget *>(p->parentWidget()) && tabs->indexOf(p) >= 0
            && tabs->currentWidget() != p)
            tabs->setCurrentWidget(p);
    }
}

} // namespace

void masterform::collectTabOrder()
{
    m_tabOrder.clear();
    if (m_key)
        m_tabOrder << m_key;
    for (const FieldDecl &f : m_decl.fields)
        if (f.kind != FieldKind::Label && f.kind != FieldKind::Display)
            if (QWidget *w = m_inputs.value(f.field))
                m_tabOrder << w;
}

// The page of a page frame that holds w; null when w is on no page.
QWidget *masterform::pageOf(const QWidget *w) const
{
    for (const QWidget *p = w; p && p != this && p->parentWidget(); p = p->parentWidget())
        if (qobject_cast<QStackedWidget *>(p->parentWidget())
            && qobject_cast<QTabWidget *>(p->parentWidget()->parentWidget()))
            return const_cast<QWidget *>(p);
    return nullptr;
}

// The stops of a page that are no declared input: its line grid while it takes input (Tab in
// its last cell goes on from it), then its buttons in the focus chain's order.
QList<QWidget *> masterform::pageControls(QWidget *page) const
{
    QList<QWidget *> out;
    for (xbrowse *g : m_grids)
        if (g && page->isAncestorOf(g) && g->open() && g->isEnabled() && g->Grid1()->isVisible())
            out << g->Grid1();
    for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!page->isAncestorOf(w) || qobject_cast<QAbstractItemView *>(w) || !w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        bool declared = false;
        for (const QPointer<QWidget> &d : m_tabOrder)
            declared = declared || (d && (d == w || d->isAncestorOf(w)));
        if (!declared)
            out << w;
    }
    return out;
}

QWidget *masterform::firstOnPage(QWidget *page) const
{
    // The page's first declared input, else its line grid while it takes input, else its first
    // button.
    for (const QPointer<QWidget> &w : m_tabOrder)
        if (w && pageOf(w) == page)
            if (QWidget *t = tabTarget(w, this))
                return t;
    for (xbrowse *g : m_grids)
        if (g && page->isAncestorOf(g) && g->open() && g->isEnabled())
            return g->Grid1();
    return pageControls(page).value(0);
}

void masterform::turnPage(int step)
{
    if (!m_pages || m_pages->count() < 2)
        return;
    int to = m_pages->currentIndex();
    for (int pass = 0; pass < m_pages->count(); ++pass) {
        to = (to + step + m_pages->count()) % m_pages->count();
        if (m_pages->isTabEnabled(to))
            break;
    }
    if (to == m_pages->currentIndex())
        return;
    m_pageFocusPending = true;
    // The focus leaves the page going to the back first, so that hiding it does not send the
    // focus on by Tab.
    QWidget *f = QApplication::focusWidget();
    if (f && m_pages->isAncestorOf(f))
        m_pages->tabBar()->setFocus(Qt::OtherFocusReason);
    m_pages->setCurrentIndex(to);
}

bool masterform::focusNextPrevChild(bool next)
{
    QWidget *f = QApplication::focusWidget();
    if (QWidget *hidden = f && m_pages && m_pages->isVisible() ? pageOf(f) : nullptr; hidden && !hidden->isVisible()) {
        // The page that holds the focus went to the back (its tab was clicked): the page in
        // front takes the focus once it shows.
        m_pageFocusPending = true;
        m_pages->tabBar()->setFocus(Qt::OtherFocusReason);
        return true;
    }
    qsizetype at = -1;
    for (qsizetype i = 0; f && i < m_tabOrder.size(); ++i) {
        QWidget *w = m_tabOrder.at(i);
        if (w && (w == f || w->isAncestorOf(f))) {
            at = i;
            break;
        }
    }
    QWidget *page = next && f ? pageOf(f) : nullptr;
    if (page && at < 0) {
        // On a page's grid or button Tab goes on through the page, then to the declared input
        // after the page's last one.
        const QList<QWidget *> controls = pageControls(page);
        qsizetype i = 0;
        while (i < controls.size() && !(controls.at(i) == f || controls.at(i)->isAncestorOf(f)))
            ++i;
        if (i + 1 < controls.size()) {
            controls.at(i + 1)->setFocus(Qt::TabFocusReason);
            return true;
        }
        for (qsizetype d = 0; d < m_tabOrder.size(); ++d)
            if (m_tabOrder.at(d) && pageOf(m_tabOrder.at(d)) == page)
                at = d;
    }
    if (at >= 0) {
        const qsizetype step = next ? 1 : -1;
        for (qsizetype i = at + step; i >= 0 && i < m_tabOrder.size(); i += step) {
            if (QWidget *t = tabTarget(m_tabOrder.at(i), this)) {
                // Leaving the page in front by Tab: its grid and buttons come first.
                if (page && pageOf(t) != page
                    && (m_tabOrder.at(at) == f || m_tabOrder.at(at)->isAncestorOf(f))) {
                    const QList<QWidget *> controls = pageControls(page);
                    if (!controls.isEmpty()) {
                        controls.first()->setFocus(Qt::TabFocusReason);
                        return true;
                    }
                }
                showPageOf(t);
                t->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        if (page && (m_tabOrder.at(at) == f || m_tabOrder.at(at)->isAncestorOf(f))) {
            const QList<QWidget *> controls = pageControls(page);
            if (!controls.isEmpty()) {
                controls.first()->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return stdforms::focusNextPrevChild(next);
}

QWidget *masterform::firstInput() const
{
    if (mode() == FormMode::Adding || mode() == FormMode::Editing)
        for (const QPointer<QWidget> &w : m_tabOrder)
            if (QWidget *t = tabTarget(w, this))
                return t;
    return stdforms::firstInput();
}

namespace {

// The enter and exit steps of a field on the box that takes the focus. Installed after the
// input's own watchers, it sees the focus first.
class FocusSteps : public QObject
{
public:
    FocusSteps(QWidget *box, std::function<void(Qt::FocusReason)> enter, std::function<void()> exit)
        : QObject(box), m_enter(std::move(enter)), m_exit(std::move(exit))
    {
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::FocusIn && e->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(e)->reason();
        if (reason == Qt::PopupFocusReason)
            return false;
        if (e->type() == QEvent::FocusIn && m_enter)
            m_enter(reason);
        else if (e->type() == QEvent::FocusOut && m_exit)
            m_exit();
        return false;
    }

private:
    std::function<void(Qt::FocusReason)> m_enter;
    std::function<void()> m_exit;
};

// A field's declared steps on its input: check and leave on leaving a text input, leave when a
// coded key input's editing finishes, the step after its lookup, and the enter and exit steps.
void wireFieldSteps(const FieldDecl &f, QWidget *w)
{
    auto *key = qobject_cast<fgetkey *>(w);
    if (f.check || f.leave) {
        TextInput *in = nullptr;
        if (auto *s = qobject_cast<stextbox *>(w))
            in = s->input();
        else if (auto *g = qobject_cast<getkey *>(w))
            in = g->input();
        if (in)
            in->pvalid = [check = f.check, leave = f.leave] {
                if (check && !check())
                    return false;
                if (leave)
                    leave();
                return true;
            };
        else if (key && f.leave)
            // The value is taken first, whichever of the two was connected first.
            QObject::connect(key->Text1(), &QLineEdit::editingFinished, key, [key, leave = f.leave] {
                if (FieldBinding *b = key->input()->binding())
                    b->commit();
                leave();
            });
    }
    if (f.afterLookup && key)
        key->pafterlookup = f.afterLookup;
    if (f.enter || f.exit) {
        QWidget *box = w;
        if (key)
            box = key->Text1();
        else if (auto *g = qobject_cast<getkey *>(w))
            box = g->Text1();
        new FocusSteps(box, f.enter, f.exit);
    }
}

// A field's change steps on its input's box: `changed` on every change of the value, `edited` on
// a change the clerk made (typing or a pick, a click, an item chosen). Connected after the input's
// binding, so a check box's step sees its value in the row.
void wireChangeSteps(const FieldDecl &f, QWidget *w)
{
    if (!w || (!f.changed && !f.edited))
        return;
    QWidget *box = w;
    if (auto *key = qobject_cast<fgetkey *>(w))
        box = key->Text1();
    else if (auto *g = qobject_cast<getkey *>(w))
        box = g->Text1();
    const auto run = [](const std::function<void()> &step) { return [step] { step(); }; };
    if (auto *line = qobject_cast<QLineEdit *>(box)) {
        if (f.changed)
            QObject::connect(line, &QLineEdit::textChanged, line, run(f.changed));
        if (f.edited)
            QObject::connect(line, &QLineEdit::textEdited, line, run(f.edited));
    } else if (auto *button = qobject_cast<QAbstractButton *>(box)) {
        if (f.changed)
            QObject::connect(button, &QAbstractButton::toggled, button, run(f.changed));
        if (f.edited)
            QObject::connect(button, &QAbstractButton::clicked, button, run(f.edited));
    } else if (auto *list = qobject_cast<QComboBox *>(box)) {
        if (f.changed)
            QObject::connect(list, &QComboBox::currentIndexChanged, list, run(f.changed));
        if (f.edited)
            QObject::connect(list, &QComboBox::activated, list, run(f.edited));
    } else if (auto *group = qobject_cast<opkey *>(box)) {
        // An option group tells only the clerk's pick (valueChanged): it has no `changed`.
        Q_ASSERT(!f.changed);
        if (f.edited)
            QObject::connect(group, &opkey::valueChanged, group, run(f.edited));
    }
}

} // namespace

QWidget *masterform::makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col)
{
    // What is declared beside this field stands right of its box, in its cell: the window's own
    // widget and the inputs of other fields, as wide as the box, then the buttons.
    auto withButtons = [&](QWidget *box) -> QWidget * {
        QList<const FieldDecl *> fieldsBeside;
        for (const FieldDecl &o : m_decl.fields)
            if (!o.besideField.isEmpty() && o.besideField == f.field)
                fieldsBeside << &o;
        QList<const ButtonDecl *> beside;
        for (const ButtonDecl &b : m_decl.buttons)
            if (!b.besideField.isEmpty() && b.besideField == f.field)
                beside << &b;
        if (beside.isEmpty() && fieldsBeside.isEmpty() && !f.besideWidget)
            return box;
        auto *holder = new QWidget(parent);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        box->setParent(holder);
        h->addWidget(box, 1);
        if (f.besideWidget)
            h->addWidget(f.besideWidget(holder), 1);
        for (const FieldDecl *o : fieldsBeside) {
            QWidget *shown = makeInput(*o, holder, grid, row, col);
            while (shown->parentWidget() && shown->parentWidget() != holder)
                shown = shown->parentWidget();
            h->addWidget(shown, 1);
        }
        for (const ButtonDecl *b : beside)
            h->addWidget(makeButton(*b, holder));
        // A box of a fixed width keeps what stands beside it next to it.
        if (box->minimumWidth() == box->maximumWidth())
            h->addStretch(1);
        return holder;
    };
    QWidget *w = makeFieldInput(
        f, parent, grid, row, col, m_decl.columns, m_labels,
        [this](const QString &field) { pickDate(field); }, withButtons);
    m_inputs.insert(f.field, w);
    wireFieldSteps(f, w);
    return w;
}

void masterform::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    m_bar = new cmdmenu(this);
    m_nav = new fpointer(this);
    top->addWidget(m_bar);
    top->addWidget(m_nav);
    top->addStretch(1);
    lay->addLayout(top);

    if (!m_decl.key.isEmpty()) {
        m_key = new fgetkey(this);
        m_key->setObjectName(QStringLiteral("fgetkey1"));
        m_key->setCaption(m_decl.keyCaption.text());
        m_key->pmainkey = true;
        m_key->pshowform = m_decl.picker;
        m_key->pshowkey = m_decl.key;
        lay->addWidget(m_key);
        pgetkey = QStringLiteral("Form1.fgetkey1.Text1");
    }

    // Fields above the pages, then the page frame with the fields and grids of each page.
    QHash<int, QGridLayout *> grids;
    QHash<int, QPair<int, int>> cursor;
    QHash<int, QWidget *> hosts;
    auto *head = new QGridLayout;
    // Fields above a line grid of the window itself lie in a scroll area: when the window is
    // lower than they are they scroll, and the grid keeps its lines in sight below them.
    const auto onOwnPage = [this](int page) { return page >= 1 && page <= m_decl.pages.size(); };
    bool headOverGrid = false;
    for (const LineGridDecl &l : m_decl.lines)
        headOverGrid = headOverGrid || (l.grid && !onOwnPage(l.page));
    if (headOverGrid) {
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("rows0"));
        auto *rowsLayout = new QVBoxLayout(rows);
        rowsLayout->setContentsMargins(0, 0, 0, 0);
        rowsLayout->addLayout(head);
        lay->addWidget(new ScrollPage(rows, this));
        hosts.insert(0, rows);
    } else {
        lay->addLayout(head);
        hosts.insert(0, this);
    }
    int headIndex = lay->count() - 1;   // the fields above the pages (or their scroll area)
    m_blockIndex = lay->count();
    grids.insert(0, head);
    if (!m_decl.pages.isEmpty()) {
        m_pages = new stdpage(this);
        m_pages->setObjectName(QStringLiteral("stdpage1"));
        m_pages->setPageCount(int(m_decl.pages.size()));
        for (int i = 0; i < m_decl.pages.size(); ++i) {
            m_pages->setTabText(i, m_decl.pages.at(i));
            // The page's rows scroll when the window is lower than they are; the command bar
            // and the fields above the pages stay in sight.
            auto *rows = new QWidget;
            rows->setObjectName(QStringLiteral("rows%1").arg(i + 1));
            auto *frame = new QVBoxLayout(m_pages->page(i + 1));
            frame->setContentsMargins(0, 0, 0, 0);
            frame->addWidget(new ScrollPage(rows, m_pages->page(i + 1)));
            auto *pageLayout = new QVBoxLayout(rows);
            auto *g = new QGridLayout;
            pageLayout->addLayout(g);
            grids.insert(i + 1, g);
            hosts.insert(i + 1, rows);
        }
        lay->addWidget(m_pages, 1);
        connect(m_pages, &QTabWidget::currentChanged, this, [this](int i) {
            if (!m_pageFocusPending)
                return;
            m_pageFocusPending = false;
            if (QWidget *page = m_pages->widget(i))
                if (QWidget *t = firstOnPage(page))
                    t->setFocus(Qt::TabFocusReason);
        });
        for (const QKeySequence &keys : {QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)}) {
            auto *sc = new QShortcut(keys, this);
            sc->setContext(Qt::WidgetWithChildrenShortcut);
            const int step = keys[0].keyboardModifiers() & Qt::ShiftModifier ? -1 : 1;
            connect(sc, &QShortcut::activated, this, [this, step] { turnPage(step); });
        }
    }
    // The inputs take the width; the captions keep theirs.
    for (QGridLayout *g : std::as_const(grids))
        for (int i = 0; i < qMax(1, m_decl.columns); ++i)
            g->setColumnStretch(i * 2 + 1, 1);
    for (const FieldDecl &f : m_decl.fields) {
        const int page = grids.contains(f.page) ? f.page : 0;
        auto &[row, col] = cursor[page];
        if (!f.besideField.isEmpty()) {
            // Made with the input it stands beside; its own cell stays blank.
            if (++col >= qMax(1, m_decl.columns)) {
                ++row;
                col = 0;
            }
            continue;
        }
        makeInput(f, hosts.value(page), grids.value(page), row, col);
    }
    // The declared buttons that stand in a row of their page (the others stand beside a field).
    QHash<int, QHBoxLayout *> buttonRows;
    QHBoxLayout *keyRow = nullptr;
    for (const ButtonDecl &b : m_decl.buttons) {
        if (!b.besideField.isEmpty())
            continue;
        if (b.keyRow) {
            if (!keyRow) {
                keyRow = new QHBoxLayout;
                keyRow->addStretch(1);
                lay->insertLayout(headIndex++, keyRow);
                ++m_blockIndex;   // the window's own blocks still follow the fields
            }
            keyRow->addWidget(makeButton(b, this));
            continue;
        }
        const int page = grids.contains(b.page) ? b.page : 0;
        QHBoxLayout *&row = buttonRows[page];
        if (!row) {
            row = new QHBoxLayout;
            if (page == 0)
                lay->insertLayout(headIndex + 1, row);
            else
                static_cast<QVBoxLayout *>(hosts.value(page)->layout())->addLayout(row);
        }
        row->addWidget(makeButton(b, hosts.value(page)));
    }
    for (QHBoxLayout *row : std::as_const(buttonRows))
        row->addStretch(1);
    // A page with a grid gives the grid all the height it has over its fields.
    QSet<QWidget *> gridHosts;
    for (int i = 0; i < m_decl.lines.size(); ++i) {
        const LineGridDecl &l = m_decl.lines.at(i);
        if (!l.grid) {
            m_grids << nullptr;   // the view is opened and saved; the form's windows edit it
            continue;
        }
        // A grid of the window itself stands below its fields, outside their scroll area.
        QWidget *host = onOwnPage(l.page) ? hosts.value(l.page) : this;
        gridHosts.insert(host);
        auto *g = new xbrowse(host);
        g->setObjectName(l.name.isEmpty() ? QStringLiteral("xbrowse%1").arg(i + 1) : l.name);
        g->pbrowselect = l.view;
        if (host == this) {
            lay->addWidget(g, 1);
            // However low the window, a few whole lines show; the height there is over the
            // fields goes to the grid.
            QTableView *t = g->Grid1();
            t->setMinimumHeight(t->horizontalHeader()->height() + kLeastGridLines * t->verticalHeader()->defaultSectionSize()
                                + 2 * t->frameWidth());
        } else
            static_cast<QVBoxLayout *>(host->layout())->addWidget(g, 1);
        m_grids << g;
    }
    for (QWidget *host : hosts)
        if (host != this && host->layout() && !gridHosts.contains(host))
            static_cast<QVBoxLayout *>(host->layout())->addStretch(1);
    // Beside a line grid a memo is a few lines high: the grid takes the height there is.
    for (QWidget *host : std::as_const(gridHosts))
        for (textget *memo : host->findChildren<textget *>()) {
            const QMargins m = memo->contentsMargins();
            memo->setMaximumHeight(4 * memo->fontMetrics().lineSpacing() + 2 * memo->frameWidth() + m.top() + m.bottom()
                                   + int(2 * memo->document()->documentMargin()));
        }
    // A window with pages or line grids is as tall as the main window's area lets it be, up to
    // what it needs (its pages scroll below that).
    setProperty("vmTallAsArea", !m_decl.pages.isEmpty() || !gridHosts.isEmpty());

    if (!m_decl.helpTopic.isEmpty()) {
        m_help = new fhelp(this);
        m_help->setObjectName(QStringLiteral("fhelp1"));
        m_help->ptopic = m_decl.helpTopic;
        lay->addWidget(m_help);
    }
    if (m_decl.pages.isEmpty() && m_decl.lines.isEmpty())
        lay->addStretch(1);
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

QAbstractButton *masterform::makeButton(const ButtonDecl &b, QWidget *parent)
{
    QAbstractButton *btn = makeDeclaredButton(b, parent, [this](const ButtonDecl &clicked) { buttonClicked(clicked); });
    m_buttons.insert(b.name, btn);
    return btn;
}

void masterform::buttonClicked(const ButtonDecl &b)
{
    if (b.onClick) {
        b.onClick();
        return;
    }
    if (!b.opens.isEmpty() && FormFactory::instance().has(b.opens))
        showForm(b.opens);
}

// Combos whose items come from a code list: read when the window opens, a blank entry first.
void masterform::fillLists()
{
    for (const FieldDecl &f : m_decl.fields) {
        if (f.listTable.isEmpty())
            continue;
        auto *box = qobject_cast<QComboBox *>(m_inputs.value(f.field));
        const db::TableDef *t = db::SchemaRegistry::instance().table(f.listTable);
        if (!box || !t || !t->field(f.listField)) {
            qWarning("form %s: no list %s.%s for %s", qPrintable(m_decl.name), qPrintable(f.listTable),
                     qPrintable(f.listField), qPrintable(f.field));
            continue;
        }
        const CodeList list = fillCodeList(box, m_session->database(), *t, f, false);
        if (!list.failure.isEmpty())
            msgbox(list.failure);
        m_listValues.insert(f.field, list.values);
    }
}

void masterform::addBlock(QWidget *block)
{
    auto *lay = qobject_cast<QVBoxLayout *>(layout());
    if (!lay)
        return;
    lay->insertWidget(m_blockIndex < 0 ? lay->count() : m_blockIndex++, block);
}

void masterform::onInit(const QVariantList &args)
{
    m_session = shapeSession(m_decl.session, args, this);
    if (!m_session) {
        qWarning("form %s: no store to work on", qPrintable(m_decl.name));
        return;
    }
    if (m_decl.table.isEmpty() && m_decl.view.isEmpty())
        qWarning("form %s: no table or view declared", qPrintable(m_decl.name));
    // The master's rows are read as they are shown or moved to: a window over years of
    // documents opens as fast as over a few.
    else if (!m_decl.view.isEmpty())
        m_master = m_session->openView(m_decl.view, true, {}, db::BufferedView::Reading::OnDemand);
    else
        m_master = m_session->openTable(m_decl.table, db::BufferedView::Buffering::Row, m_decl.order, true, {},
                                        db::BufferedView::Reading::OnDemand);
    if (!m_master) {
        qWarning("form %s: the registry has no %s", qPrintable(m_decl.name), qPrintable(m_decl.masterAlias()));
        return;
    }
    // A page of the master that could not be read is said so, once the painting or the move
    // that asked for it is over, instead of showing as empty records.
    connect(m_master, &db::BufferedView::readFailed, this, [this](const QString &reason) {
        const QString table = m_decl.table.isEmpty() ? m_master->def().updateTable : m_decl.table;
        msgbox(readFailureText(table.isEmpty() ? m_decl.masterAlias() : table, db::QueryResult::failed(reason)));
    }, Qt::QueuedConnection);

    if (m_key) {
        // A new document key must not be stored yet: it is looked for in the table itself.
        m_key->pshowselect = m_decl.table.isEmpty() ? m_master->def().updateTable : m_decl.table;
        m_key->pshoworder = tagOf(m_key->pshowselect, m_decl.key);
    }

    CommandBar *b = commands();
    b->ptablename = m_decl.masterAlias();
    b->pmainfield = m_decl.key;
    QString *itemSlots[] = {&b->pitemtable, &b->pitemtable2, &b->pitemtable3, &b->pitemtable4, &b->pitemtable5,
                        &b->pitemtable6, &b->pitemtable7, &b->pitemtable8, &b->pitemtable9, &b->pitemtablea};
    for (QString *slot : itemSlots)
        slot->clear();
    for (int i = 0; i < m_decl.lines.size() && i < 10; ++i) {
        db::BufferedView *v = m_session->openView(m_decl.lines.at(i).view);
        if (!v)
            qWarning("form %s: the registry has no line view %s", qPrintable(m_decl.name),
                     qPrintable(m_decl.lines.at(i).view));
        m_lineViews << v;
        *itemSlots[i] = m_decl.lines.at(i).view;
        if (xbrowse *g = m_grids.value(i)) {
            const LineGridDecl &l = m_decl.lines.at(i);
            g->setView(v);
            g->setColumns(l.columns);
            g->lineCopied = l.onCopied;
            g->copyKeepsCurrent = l.copyKeepsCurrent;
            g->lineDeleted = l.onDeleted;
            if (const auto entered = l.onRowEntered)
                connect(g->Grid1()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                        [entered](const QModelIndex &cur) {
                            if (cur.isValid())
                                entered(cur.row());
                        });
        }
    }
    b->potom = !m_decl.lines.isEmpty();
    b->bindViews(m_session);
    b->setForm(this);
    b->setNavigator(m_nav->nav());
    m_nav->nav()->setMaster(m_master);
    m_nav->nav()->pmainkey = m_decl.key;
    m_nav->nav()->potom = b->potom;
    // ...and re-reads the lines of each document it moves to.
    QList<db::BufferedView *> lines;
    for (const QPointer<db::BufferedView> &v : std::as_const(m_lineViews))
        lines << v.data();
    m_nav->nav()->setLineViews(lines);
    // Edit looks for rows in the stored table (a view's own table, not the view's name).
    peoffile = m_decl.table.isEmpty() ? m_master->def().updateTable : m_decl.table;
    m_nav->browse = [this] { browse(); };
    setFormSession(this, m_session);
    for (const ButtonDecl &d : m_decl.buttons)
        if (!d.opens.isEmpty())
            if (QAbstractButton *btn = m_buttons.value(d.name))
                btn->setEnabled(FormFactory::instance().has(d.opens));

    fillLists();
    bindInputs();
    m_master->first();
    for (const FieldDecl &f : m_decl.fields)
        wireChangeSteps(f, m_inputs.value(f.field));
    // The key input follows the mode from the start, an add that the opening asks for included.
    if (m_key && m_decl.keyEntry.policy != KeyEntry::AnyMode) {
        connect(this, &stdforms::pcondflagChanged, this, [this] { applyKeyEntry(); });
        applyKeyEntry();
    }
    // Set before the window's own steps, so an add that the opening itself asks for gets them too.
    if (!m_decl.onNew.isEmpty())
        b->newValues = [this] {
            for (const NewValue &v : m_decl.onNew)
                if (v.value && m_master && !m_master->eof())
                    m_master->setValue(v.field, v.value());
        };
    onOpened(args);
    wireDeclaredSteps();
    collectTabOrder();

    // Lines carry their document's key: before the window's own save steps are done, every line
    // gets the header's value of each field its view is linked by.
    if (!m_lineViews.isEmpty()) {
        auto own = b->steps(CommandBar::Save).before;
        b->steps(CommandBar::Save).before = [this, own] {
            if (own && !own())
                return false;
            linkLines();
            return true;
        };
    }
}

void masterform::applyKeyEntry()
{
    const KeyEntryDecl &k = m_decl.keyEntry;
    if (!m_key || k.policy == KeyEntry::AnyMode)
        return;
    bool on = false;
    switch (mode()) {
    case FormMode::Adding:
        on = k.policy != KeyEntry::Never && (!k.typed || k.typed());
        break;
    case FormMode::Editing:
        if (k.policy == KeyEntry::SetAtNew)
            return;
        on = k.policy == KeyEntry::UnlessNumbered;
        break;
    default:   // idle, deleting, undoing
        if (k.policy == KeyEntry::SetAtNew)
            return;
        on = k.policy == KeyEntry::UnlessNumbered || k.policy == KeyEntry::NewNumberOnly;
        break;
    }
    m_key->setEnabled(on);
}

void masterform::focusNewEntry()
{
    if (m_key && m_key->isEnabled()) {
        m_key->Text1()->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString &otherwise = m_decl.keyEntry.otherwise;
    if (!otherwise.isEmpty()) {
        if (QWidget *w = input(otherwise))
            w->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The first declared input that takes the focus (also while the window is still opening).
    for (const FieldDecl &f : m_decl.fields)
        if (f.kind != FieldKind::Label && f.kind != FieldKind::Display)
            if (QWidget *t = tabTarget(m_inputs.value(f.field), this)) {
                t->setFocus(Qt::OtherFocusReason);
                return;
            }
}

void masterform::linkLines()
{
    for (db::BufferedView *v : std::as_const(m_lineViews)) {
        if (!v)
            continue;
        for (const db::ViewParam &p : v->def().params) {
            if (p.source != db::ViewParam::Source::HeaderRow
                || p.headerView.compare(m_decl.masterAlias(), Qt::CaseInsensitive) != 0
                || v->columnIndex(p.headerField) < 0)
                continue;
            const QVariant key = m_master->value(p.headerField);
            for (int r = 0; r < v->rowCount(); ++r)
                if (v->value(r, p.headerField) != key)
                    v->setValue(r, p.headerField, key);
        }
    }
}

void masterform::bindInputs()
{
    if (m_key) {
        QString why;
        if (!bindInput(m_key, m_master, m_decl.key, {}, &why))
            m_bindErrors << why;
    }
    for (const FieldDecl &f : m_decl.fields) {
        if (!f.source.isEmpty() || f.kind == FieldKind::Label || f.unbound || f.value)
            continue;   // shows another table's value or a worked-out one (refreshLookups), or only a caption
        ValueConversion c;
        c.checkedText = f.checkedText;
        c.uncheckedText = f.uncheckedText;
        c.comboValues = m_listValues.contains(f.field) ? m_listValues.value(f.field) : f.values;
        QString why;
        if (!bindInput(m_inputs.value(f.field), m_master, f.field, c, &why))
            m_bindErrors << why;
        else if (f.decimals >= 0 || f.thousands)
            if (auto *box = qobject_cast<stextbox *>(m_inputs.value(f.field)); box && box->input()->binding()) {
                box->input()->binding()->setPlaces(f.decimals);
                box->input()->binding()->setThousands(f.thousands);
            }
    }
    for (const QString &e : std::as_const(m_bindErrors))
        qWarning("form %s: %s", qPrintable(m_decl.name), qPrintable(e));
}

void masterform::wireDeclaredSteps()
{
    CommandBar *b = commands();
    if (m_key && m_decl.keyEntry.policy != KeyEntry::AnyMode) {
        // A New that follows a save stays in adding (no mode change): the key input is set again.
        auto own = b->steps(CommandBar::Add).after;
        b->steps(CommandBar::Add).after = [this, own] {
            applyKeyEntry();
            if (own)
                own();
            if (mode() == FormMode::Adding)
                focusNewEntry();
        };
    }
    // Delete on an empty table, or past the last row, only says so.
    {
        auto own = b->steps(CommandBar::Delete).before;
        b->steps(CommandBar::Delete).before = [this, own] {
            if (!m_master || m_master->rowCount() == 0 || m_master->eof()) {
                msgbox(englishUi() ? QStringLiteral("S No data") : QStringLiteral("S 已無資料"));
                return false;
            }
            return !own || own();
        };
    }
    if (m_decl.afterDelete != FormDecl::AfterDelete::Next) {
        // The last document, its lines re-read; the navigator's first and previous only.
        auto toLast = [this] {
            if (!m_master)
                return;
            m_master->last();
            for (db::BufferedView *v : std::as_const(m_lineViews))
                if (v)
                    v->requery();
            if (m_master->rowCount() > 0)
                commands()->onoffpor({QStringLiteral("T1"), QStringLiteral("B1"), QStringLiteral("N0"),
                                      QStringLiteral("E0")});
        };
        auto ownBefore = b->steps(CommandBar::Delete).before;
        b->steps(CommandBar::Delete).before = [this, ownBefore, toLast] {
            if (!ownBefore || ownBefore())
                return true;
            if (m_decl.afterDelete == FormDecl::AfterDelete::LastAlsoDeclined)
                toLast();
            return false;
        };
        auto ownAfter = b->steps(CommandBar::Delete).after;
        b->steps(CommandBar::Delete).after = [ownAfter, toLast] {
            toLast();
            if (ownAfter)
                ownAfter();
        };
    }
    for (const FieldDecl &f : m_decl.fields) {
        if (!f.required)
            continue;
        auto own = b->steps(CommandBar::Save).before;
        b->steps(CommandBar::Save).before = [this, own, f] {
            const QVariant v = m_master->eof() ? QVariant() : m_master->value(f.field);
            const bool blank = f.kind == FieldKind::Date ? !v.toDate().isValid() : v.toString().trimmed().isEmpty();
            if (blank) {
                msgbox(QStringLiteral("S ") + QString(f.caption.text()).remove(QLatin1Char(' '))
                       + tr2("不可為空白", " cannot be blank"));
                if (QWidget *t = tabTarget(m_inputs.value(f.field), this)) {
                    showPageOf(t);
                    t->setFocus(Qt::OtherFocusReason);
                }
                return false;
            }
            return !own || own();
        };
    }
    if (!m_decl.blankKeyMessage.zh.isEmpty()) {
        auto own = b->steps(CommandBar::Save).before;
        b->steps(CommandBar::Save).before = [this, own] {
            const QString key = m_key ? m_key->value() : m_master->value(m_decl.key).toString();
            if (key.trimmed().isEmpty()) {
                msgbox(m_decl.blankKeyMessage.text());
                if (m_key)
                    m_key->Text1()->setFocus();
                return false;
            }
            return !own || own();
        };
    }
    if (!m_decl.queryWindow.isEmpty() && !b->seekprg)
        b->seekprg = [this] { query(); };
    if (!m_decl.printWindow.isEmpty() && !b->printprg)
        b->printprg = [this] {
            if (FormFactory::instance().has(m_decl.printWindow))
                showForm(m_decl.printWindow, {QVariant::fromValue<QObject *>(m_session)});
        };
    bool lookups = false;
    for (const FieldDecl &f : m_decl.fields)
        lookups = lookups || !f.source.isEmpty() || f.value;
    if (lookups) {
        connect(m_master, &db::BufferedView::currentRowChanged, this, [this] { refreshLookups(); });
        connect(m_master, &QAbstractItemModel::dataChanged, this, [this] { refreshLookups(); });
        connect(m_master, &QAbstractItemModel::modelReset, this, [this] { refreshLookups(); });
        connect(b, &CommandBar::refreshRequested, this, [this] { refreshLookups(); });
        refreshLookups();
    }
}

void masterform::refreshLookups()
{
    if (!m_master)
        return;
    QString failure;   // the first read that failed, shown once
    for (const FieldDecl &f : m_decl.fields) {
        auto *box = qobject_cast<QLineEdit *>(m_inputs.value(f.field));
        // A box already showing its text is left alone (no new layout for every change notice).
        const auto show = [box](const QString &text) {
            if (box->text() != text)
                box->setText(text);
        };
        if (box && f.value) {
            const QVariant v = m_master->eof() ? QVariant() : f.value(*m_master);
            show(!v.isValid() ? QString()
                 : f.decimals >= 0 && v.userType() == qMetaTypeId<text::Decimal>()
                     ? v.value<text::Decimal>().toString(f.decimals)
                     : FieldBinding::shown(v).toString());
        }
        if (f.source.isEmpty())
            continue;
        if (box)
            if (const auto text = sourceText(m_master->database(), f,
                                             m_master->value(f.source).toString().trimmed(), false, &failure))
                show(*text);
    }
    if (!failure.isEmpty())
        msgbox(failure);
}

std::function<QDate(QWidget *, const QDate &)> &masterform::calendarPicker()
{
    static std::function<QDate(QWidget *, const QDate &)> picker = [](QWidget *parent, const QDate &shown) {
        QDialog d(parent);
        d.setWindowTitle(englishUi() ? QStringLiteral("Calendar") : QStringLiteral("萬年曆"));
        auto *lay = new QVBoxLayout(&d);
        auto *cal = new QCalendarWidget(&d);
        if (shown.isValid())
            cal->setSelectedDate(shown);
        lay->addWidget(cal);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        lay->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        QObject::connect(cal, &QCalendarWidget::activated, &d, &QDialog::accept);
        return d.exec() == QDialog::Accepted ? cal->selectedDate() : QDate();
    };
    return picker;
}

void masterform::pickDate(const QString &field)
{
    if (!m_master || m_master->eof() || !editing())
        return;
    const QDate d = calendarPicker()(this, m_master->value(field).toDate());
    if (d.isValid())
        m_master->setValue(field, d);
    // The calendar button takes no focus: the clerk goes on from the date it belongs to.
    focusAfterPick(input(field));
}

void masterform::focusAfterPick(QWidget *box)
{
    if (box && box->isEnabled() && box->isVisible() && (box->focusPolicy() & Qt::TabFocus))
        box->setFocus(Qt::OtherFocusReason);
}

void masterform::goToKey(const QString &key)
{
    if (!m_master)
        return;
    if (key.trimmed().isEmpty() || !m_master->locate(m_decl.key, key.trimmed()))
        m_master->first();
    // The lines follow their document.
    for (db::BufferedView *v : std::as_const(m_lineViews))
        if (v)
            v->requery();
}

void masterform::query()
{
    if (!m_master)
        return;
    const QString blank(m_decl.resultBlanks, QLatin1Char(' '));
    const QString answer = showForm(m_decl.queryWindow, {blank, QVariant::fromValue<QObject *>(m_session)});
    if (m_decl.queryTestsNoShow && answer.startsWith(QLatin1String("NOSHOW")))
        return;
    goToKey(answer);
}

void masterform::browse()
{
    if (!m_decl.browseWindow.isEmpty()) {
        if (!m_master)
            return;
        const QString blank(m_decl.resultBlanks, QLatin1Char(' '));
        goToKey(showForm(m_decl.browseWindow, {blank, 1, 1}));
        return;
    }
    if (m_decl.picker.isEmpty() || !m_master)
        return;
    const QString start = m_key ? m_key->value() : QString();
    const QString key = showSeek(m_decl.picker, start, 5, 20, m_session);
    if (key != QLatin1String("NOSHOW") && m_master->locate(m_decl.key, key)) {
        // The lines follow their document, as after a move of the navigator: a delete or save
        // must never meet the lines of the document shown before.
        for (db::BufferedView *v : std::as_const(m_lineViews)) {
            if (v) {
                v->requery();
                v->first();
            }
        }
    }
}

} // namespace vm
