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

namespace vm {

QString Caption::text() const
{
    return en.isEmpty() ? zh : tr2(zh, en);
}

NewValue newValues::today(const QString &field)
{
    return NewValue{field, [] { return QVariant(app()._xtoday); }};
}

db::ViewDef copyView(const QString &name, const QString &table, const QList<JoinDecl> &joins,
                     const QStringList &order, const QString &where)
{
    db::ViewDef v;
    v.name = name.toLower();
    v.kind = db::ViewKind::Seek;
    const db::TableDef *t = db::SchemaRegistry::instance().table(table);
    if (!t)
        return v;
    v.database = t->database;
    v.sourceTables = {t->name};
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const db::FieldDef &f : t->fields)
        cols << db::quoteName(f.name.toLower());
    for (const JoinDecl &j : joins) {
        v.sourceTables << j.table;
        for (const QString &f : j.fields)
            cols << QStringLiteral("(SELECT j.%1 FROM %2 j WHERE j.%3 = %4.%5 ORDER BY j.\"_id\" LIMIT 1) AS %1")
                        .arg(db::quoteName(f.toLower()), db::quoteName(j.table.toLower()),
                             db::quoteName(j.foreignKey.toLower()), db::quoteName(t->name.toLower()),
                             db::quoteName(j.localKey.toLower()));
    }
    QStringList by;
    for (const QString &o : order)
        by << db::quoteName(o.toLower());
    by << QStringLiteral("\"_id\"");
    v.sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                .arg(cols.join(QStringLiteral(", ")), db::quoteName(t->name.toLower()),
                     where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, by.join(QStringLiteral(", ")));
    return v;
}

db::DataSession *shapeSession(SessionKind kind, const QVariantList &args, QObject *owner)
{
    if (kind == SessionKind::Opener) {
        for (const QVariant &a : args)
            if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
                return s;
    }
    if (!db::Store::current())
        return nullptr;
    auto session = privateSession(db::Store::current()->connection());
    session->setParent(owner);
    return session.release();
}

namespace {

void setCharWidth(QWidget *w, int chars)
{
    if (chars > 0)
        w->setFixedWidth(QFontMetrics(w->font()).averageCharWidth() * (chars + 2));
}

// The first index tag of a table whose first key field is `field` (the order of a key lookup).
QString tagOf(const QString &table, const QString &field)
{
    if (const db::TableDef *t = db::SchemaRegistry::instance().table(table))
        for (const db::IndexDef &i : t->indexes)
            if (!i.fields.isEmpty() && i.fields.first() == field)
                return i.tag;
    return {};
}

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

QWidget *makeFieldInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col,
                        int columns, QHash<QString, QLabel *> &labels,
                        const std::function<void(const QString &field)> &pickDate,
                        const std::function<QWidget *(QWidget *box)> &beside)
{
    const int pairs = qMax(1, columns);
    if (f.newLine && col > 0) {
        ++row;
        col = 0;
    }
    auto place = [&](QWidget *label, QWidget *box, bool whole) {
        if (whole && col > 0) {
            ++row;
            col = 0;
        }
        const int span = whole ? pairs * 2 - 1 : 1;
        if (label)
            grid->addWidget(label, row, col * 2);
        grid->addWidget(box, row, col * 2 + (label ? 1 : 0), 1, label ? span : span + 1);
        col = whole ? pairs : col + 1;
        if (col >= pairs) {
            ++row;
            col = 0;
        }
    };
    auto label = [&] {
        auto *l = new slabel(parent);
        l->setText(f.caption.text());
        labels.insert(f.field, l);
        return l;
    };
    auto withButtons = [&](QWidget *box) {
        QWidget *shown = beside ? beside(box) : box;
        if (f.after.zh.isEmpty())
            return shown;
        auto *holder = new QWidget(parent);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        shown->setParent(holder);
        h->addWidget(shown, 1);
        auto *words = new slabel(holder);
        words->setObjectName(f.field + QStringLiteral("_after"));
        words->setText(f.after.text());
        h->addWidget(words);
        return holder;
    };

    QWidget *w = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Number:
    case FieldKind::Date:
    case FieldKind::Display: {
        auto *box = new stextbox(parent);
        if (f.kind == FieldKind::Date)
            box->input()->penablecalendar = true;
        if (f.kind == FieldKind::Text && f.phrases)
            box->input()->penablephrase = true;
        if (f.kind == FieldKind::Display || !f.source.isEmpty() || f.unbound) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (f.kind == FieldKind::Number || (!f.source.isEmpty() && f.decimals >= 0))
            box->setAlignment(Qt::AlignRight);
        if (f.kind == FieldKind::Number && f.wholeDigits > 0) {
            // The picture: whole digits (each may be followed by a separator when the box shows
            // them), and a point with the places when there are any.
            const QString digits = f.thousands ? QStringLiteral("(?:\\d,?){0,%1}").arg(f.wholeDigits)
                                               : QStringLiteral("\\d{0,%1}").arg(f.wholeDigits);
            const QString re = f.decimals > 0 ? QStringLiteral("-?%1(\\.\\d{0,%2})?").arg(digits).arg(f.decimals)
                                              : QStringLiteral("-?%1").arg(digits);
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(re), box));
        }
        setCharWidth(box, f.width);
        QWidget *shown = box;
        if (f.calendarButton) {
            auto *holder = new QWidget(parent);
            auto *h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(box, 1);
            auto *cal = new QToolButton(holder);
            cal->setObjectName(f.field + QStringLiteral("_calendar"));
            cal->setText(QStringLiteral("..."));
            cal->setToolTip(englishUi() ? QStringLiteral("Calendar") : QStringLiteral("萬年曆"));
            cal->setFocusPolicy(Qt::NoFocus);
            h->addWidget(cal);
            QObject::connect(cal, &QToolButton::clicked, cal, [pickDate, field = f.field] {
                if (pickDate)
                    pickDate(field);
            });
            shown = holder;
        }
        place(label(), withButtons(shown), f.wide);
        w = box;
        break;
    }
    case FieldKind::Code: {
        auto *box = new fgetkey(parent);
        static_cast<KeyInputProps &>(*box) = f.lookup;
        if (box->pshoworder.isEmpty())
            box->pshoworder = tagOf(box->pshowselect, box->pshowkey);
        box->setCaption(f.caption.text());
        place(nullptr, withButtons(box), f.wide);
        w = box;
        break;
    }
    case FieldKind::Memo: {
        auto *box = new textget(parent);
        box->input()->penablephrase = f.phrases;
        place(label(), box, true);
        w = box;
        break;
    }
    case FieldKind::Check: {
        auto *box = new chkbox(parent);
        box->setText(f.caption.text());
        place(nullptr, box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Combo: {
        auto *box = new combo(parent);
        if (f.typed) {
            box->setEditable(true);
            box->setInsertPolicy(QComboBox::NoInsert);
        }
        box->addItems(f.items);
        setCharWidth(box, f.width);
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Options: {
        auto *box = new opkey(parent);
        // A form's choices stand side by side: the group is one input row high.
        const QList<QRadioButton *> made = box->findChildren<QRadioButton *>();
        delete box->layout();
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(2, 2, 2, 2);
        for (QRadioButton *b : made)
            row->addWidget(b);
        box->setButtonCount(int(f.items.size()));
        row->addStretch(1);
        for (int i = 0; i < f.items.size(); ++i)
            box->button(i + 1)->setText(f.items.at(i));
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Spin: {
        auto *box = new spin(parent);
        box->setRange(f.minimum, f.maximum);
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Picture: {
        auto *box = new getimage(parent);
        place(nullptr, box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Label: {
        auto *l = label();
        place(nullptr, l, true);
        w = l;
        break;
    }
    }
    w->setObjectName(f.field);
    return w;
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

// The buttons of a page that are no declared input and take the focus, in the focus chain's
// order (a line grid keeps Tab for its cells, so it is entered by its own key).
QList<QWidget *> masterform::pageControls(QWidget *page) const
{
    QList<QWidget *> out;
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

bool masterform::focusNextPrevChild(bool next)
{
    QWidget *f = QApplication::focusWidget();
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

QWidget *masterform::makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col)
{
    // The buttons declared beside this field stand right of its box.
    auto withButtons = [&](QWidget *box) -> QWidget * {
        QList<const ButtonDecl *> beside;
        for (const ButtonDecl &b : m_decl.buttons)
            if (!b.besideField.isEmpty() && b.besideField == f.field)
                beside << &b;
        if (beside.isEmpty())
            return box;
        auto *holder = new QWidget(parent);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        box->setParent(holder);
        h->addWidget(box, 1);
        for (const ButtonDecl *b : beside)
            h->addWidget(makeButton(*b, holder));
        return holder;
    };
    QWidget *w = makeFieldInput(
        f, parent, grid, row, col, m_decl.columns, m_labels,
        [this](const QString &field) { pickDate(field); }, withButtons);
    m_inputs.insert(f.field, w);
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
    lay->addLayout(head);
    m_blockIndex = lay->count();
    grids.insert(0, head);
    hosts.insert(0, this);
    if (!m_decl.pages.isEmpty()) {
        m_pages = new stdpage(this);
        m_pages->setObjectName(QStringLiteral("stdpage1"));
        m_pages->setPageCount(int(m_decl.pages.size()));
        for (int i = 0; i < m_decl.pages.size(); ++i) {
            m_pages->setTabText(i, m_decl.pages.at(i));
            auto *pageLayout = new QVBoxLayout(m_pages->page(i + 1));
            auto *g = new QGridLayout;
            pageLayout->addLayout(g);
            grids.insert(i + 1, g);
            hosts.insert(i + 1, m_pages->page(i + 1));
        }
        lay->addWidget(m_pages, 1);
    }
    // The inputs take the width; the captions keep theirs.
    for (QGridLayout *g : std::as_const(grids))
        for (int i = 0; i < qMax(1, m_decl.columns); ++i)
            g->setColumnStretch(i * 2 + 1, 1);
    for (const FieldDecl &f : m_decl.fields) {
        const int page = grids.contains(f.page) ? f.page : 0;
        auto &[row, col] = cursor[page];
        makeInput(f, hosts.value(page), grids.value(page), row, col);
    }
    // The declared buttons that stand in a row of their page (the others stand beside a field).
    QHash<int, QHBoxLayout *> buttonRows;
    for (const ButtonDecl &b : m_decl.buttons) {
        if (!b.besideField.isEmpty())
            continue;
        const int page = grids.contains(b.page) ? b.page : 0;
        QHBoxLayout *&row = buttonRows[page];
        if (!row) {
            row = new QHBoxLayout;
            if (page == 0)
                lay->insertLayout(lay->indexOf(head) + 1, row);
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
        QWidget *host = hosts.value(grids.contains(l.page) ? l.page : 0);
        gridHosts.insert(host);
        auto *g = new xbrowse(host);
        g->setObjectName(l.name.isEmpty() ? QStringLiteral("xbrowse%1").arg(i + 1) : l.name);
        g->pbrowselect = l.view;
        if (host == this)
            lay->addWidget(g, 1);
        else
            static_cast<QVBoxLayout *>(host->layout())->addWidget(g, 1);
        m_grids << g;
    }
    for (QWidget *host : hosts)
        if (host != this && host->layout() && !gridHosts.contains(host))
            static_cast<QVBoxLayout *>(host->layout())->addStretch(1);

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
    auto *btn = new scmdbtn(parent);
    btn->setObjectName(b.name);
    btn->setText(b.caption.text());
    if (!b.tip.zh.isEmpty())
        btn->setToolTip(b.tip.text());
    m_buttons.insert(b.name, btn);
    connect(btn, &QAbstractButton::clicked, this, [this, b] { buttonClicked(b); });
    return btn;
}

void masterform::buttonClicked(const ButtonDecl &b)
{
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
        m_listValues.insert(f.field, fillCodeList(box, m_session->database(), *t, f, false));
    }
}

QStringList fillCodeList(QComboBox *box, const QSqlDatabase &db, const db::TableDef &t, const FieldDecl &f,
                         bool trimShown)
{
    const QStringList show = f.listShow.isEmpty() ? QStringList{f.listField} : f.listShow;
    QStringList cols{db::quoteName(f.listField)};
    for (const QString &c : show)
        cols << db::quoteName(c);
    QStringList order;
    for (const QString &o : f.listOrder.isEmpty() ? QStringList{f.listField} : f.listOrder)
        order << db::quoteName(o);
    order << QStringLiteral("\"_id\"");
    QSqlQuery q(db);
    QStringList items{QString()}, values{QString()};
    if (q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                   .arg(cols.join(QLatin1Char(',')), db::quoteName(t.name), order.join(QLatin1Char(','))))) {
        while (q.next()) {
            QStringList parts;
            for (int i = 1; i < cols.size(); ++i)
                parts << (trimShown ? q.value(i).toString().trimmed() : q.value(i).toString());
            values << q.value(0).toString();
            items << parts.join(QLatin1Char(' '));
        }
    }
    box->clear();
    box->addItems(items);
    return values;
}

namespace {

// The layout below root that holds w directly.
QLayout *layoutHolding(QLayout *root, QWidget *w)
{
    if (!root)
        return nullptr;
    if (root->indexOf(w) >= 0)
        return root;
    for (int i = 0; i < root->count(); ++i)
        if (QLayout *found = layoutHolding(root->itemAt(i)->layout(), w))
            return found;
    return nullptr;
}

} // namespace

QWidget *masterform::takeInput(const QString &field)
{
    QWidget *w = m_inputs.value(field);
    if (!w)
        return nullptr;
    QWidget *host = w->parentWidget();
    if (QLayout *l = layoutHolding(host ? host->layout() : nullptr, w))
        l->removeWidget(w);
    if (QWidget *l = m_labels.value(field))
        l->hide();
    return w;
}

void masterform::addBeside(const QString &field, QWidget *extra)
{
    QWidget *w = m_inputs.value(field);
    QWidget *host = w ? w->parentWidget() : nullptr;
    auto *grid = qobject_cast<QGridLayout *>(layoutHolding(host ? host->layout() : nullptr, w));
    if (!grid)
        return;
    int row = 0, col = 0, rows = 1, cols = 1;
    grid->getItemPosition(grid->indexOf(w), &row, &col, &rows, &cols);
    grid->removeWidget(w);
    auto *cell = new QWidget(host);
    auto *h = new QHBoxLayout(cell);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(w, 1);
    h->addWidget(extra, 1);
    grid->addWidget(cell, row, col, rows, cols);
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
    else if (!m_decl.view.isEmpty())
        m_master = m_session->openView(m_decl.view);
    else
        m_master = m_session->openTable(m_decl.table, db::BufferedView::Buffering::Row, m_decl.order);
    if (!m_master) {
        qWarning("form %s: the registry has no %s", qPrintable(m_decl.name), qPrintable(m_decl.masterAlias()));
        return;
    }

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
            g->setView(v);
            g->setColumns(m_decl.lines.at(i).columns);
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
        if (!f.source.isEmpty() || f.kind == FieldKind::Label || f.unbound)
            continue;   // shows another table's value (refreshLookups), or only a caption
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
        lookups = lookups || !f.source.isEmpty();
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
    for (const FieldDecl &f : m_decl.fields) {
        if (f.source.isEmpty())
            continue;
        if (auto *box = qobject_cast<QLineEdit *>(m_inputs.value(f.field)))
            if (const auto text = sourceText(m_master->database(), f,
                                             m_master->value(f.source).toString().trimmed(), false))
                box->setText(*text);
    }
}

std::optional<QString> sourceText(const QSqlDatabase &db, const FieldDecl &f, const QString &code,
                                  bool trimmedKeys)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(f.lookup.pshowselect);
    const db::FieldDef *fd = t ? t->field(f.field) : nullptr;
    if (!fd)
        return std::nullopt;
    QVariant v = db::emptyValue(*fd);
    if (!code.isEmpty()) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT 1")
                      .arg(db::quoteName(fd->name.toLower()), db::quoteName(t->name.toLower()),
                           trimmedKeys
                               ? QStringLiteral("rtrim(%1)").arg(db::quoteName(f.lookup.pshowkey.toLower()))
                               : db::quoteName(f.lookup.pshowkey.toLower())));
        q.addBindValue(code);
        if (q.exec() && q.next())
            v = db::fromStorage(*fd, q.value(0));
    }
    db::FieldDef shown = *fd;
    if (f.decimals >= 0)
        shown.decimals = f.decimals;
    return FieldBinding::toText(shown, v);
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
    if (!m_master || m_master->eof() || (pcondflag() != 1 && pcondflag() != 3))
        return;
    const QDate d = calendarPicker()(this, m_master->value(field).toDate());
    if (d.isValid())
        m_master->setValue(field, d);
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

// ---- list forms ----------------------------------------------------------------------------------

listform::listform(const ListDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

void listform::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_bar = new cmdmenu2(this);
    m_bar->setObjectName(QStringLiteral("cmdmenu1"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_bar);
    top->addStretch(1);
    lay->addLayout(top);
    m_grid = new xbrowse(this);
    m_grid->setObjectName(QStringLiteral("xbrowse1"));
    m_grid->pbrowselect = m_decl.view;
    if (!m_decl.browmark.isEmpty())
        m_grid->pbrowmark = m_decl.browmark;
    lay->addWidget(m_grid, 1);
    if (!m_decl.helpTopic.isEmpty()) {
        auto *help = new fhelp(this);
        help->setObjectName(QStringLiteral("fhelp1"));
        help->ptopic = m_decl.helpTopic;
        top->addWidget(help);
    }
    for (int b : m_decl.hiddenButtons)
        m_bar->hideButton(cmdmenu2::Button(b));
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void listform::onInit(const QVariantList &args)
{
    m_session = shapeSession(m_decl.session, args, this);
    if (!m_session) {
        qWarning("form %s: no store to work on", qPrintable(m_decl.name));
        return;
    }
    m_view = m_session->openView(m_decl.view);
    if (!m_view) {
        qWarning("form %s: the registry has no view %s", qPrintable(m_decl.name), qPrintable(m_decl.view));
        return;
    }
    if (m_view->columnIndex(m_decl.key) < 0)
        qWarning("form %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(m_decl.key),
                 qPrintable(m_decl.view));
    for (const XColumn &c : m_decl.columns)
        if (m_view->columnIndex(c.field) < 0)
            qWarning("form %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(c.field),
                     qPrintable(m_decl.view));
    m_bar->ptablename = m_decl.view;
    m_bar->pdelkey = m_decl.key;
    m_bar->setView(m_view);
    m_grid->setView(m_view);
    m_grid->setColumns(m_decl.columns);
    setFormSession(this, m_session);
    if (m_decl.refuseRepeatedKeys)
        m_bar->replace(cmdmenu2::Save, [this] {
            if (!LeaveGuard::instance().checkFocused())
                return;
            QSet<QString> seen;
            for (int r = 0; m_view && r < m_view->rowCount(); ++r) {
                if (m_view->rowState(r) == db::BufferedView::RowState::Deleted)
                    continue;
                const QString key = m_view->value(r, m_decl.key).toString().trimmed();
                if (key.isEmpty())
                    continue;
                if (seen.contains(key)) {
                    msgbox(tr2(QStringLiteral("W%1 重複,不可存檔!").arg(key),
                               QStringLiteral("W%1 is repeated, the list cannot be saved!").arg(key)));
                    return;
                }
                seen.insert(key);
            }
            m_bar->save();
        });
    onOpened(args);
}

// ---- browse windows ------------------------------------------------------------------------------

namespace {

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

    void setOrder(const QString &field, int keyBytes, bool displayText = false)
    {
        beginResetModel();
        m_pages.clear();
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
        if (m_count < 0) {
            // The snapshot does not change: the rows are counted once.
            Statement q(m_db, QStringLiteral("SELECT count(*) FROM %1").arg(db::quoteName(m_table.name)));
            m_count = q->exec() && q->next() ? q->value(0).toInt() : 0;
        }
        endResetModel();
    }
    const db::FieldDef *keyField() const { return m_key; }
    bool byDisplayText() const { return m_displayText; }

    // The position, in the present order, of the first row whose `field` equals the value; -1
    // when none has it.
    int positionOf(const QString &field, const QVariant &value)
    {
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
        const bool byId = m_keyExpr.isEmpty();
        Statement c(m_db, byId ? QStringLiteral("SELECT count(*) FROM %1 WHERE \"_id\" < ?").arg(db::quoteName(m_table.name))
                               : QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < ? OR (%2 = ? AND \"_id\" < ?)")
                                     .arg(db::quoteName(m_table.name), m_keyExpr));
        if (byId) {
            c->bindValue(0, id);
        } else {
            c->bindValue(0, v);
            c->bindValue(1, v);
            c->bindValue(2, id);
        }
        if (!c->exec() || !c->next())
            return -1;
        return c->value(0).toInt();
    }

    // The position of the first row whose key is at or after the value (its page read from that
    // key on); -1 when none is.
    int firstAtOrAfter(const QVariant &value)
    {
        if (!m_key)
            return -1;
        const QVariant stored = m_displayText ? QVariant(value.toString()) : db::toStorage(*m_key, value);
        Statement q(m_db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < ?").arg(db::quoteName(m_table.name), m_keyExpr));
        q->bindValue(0, stored);
        if (!q->exec() || !q->next())
            return -1;
        const int at = q->value(0).toInt();
        q->finish();
        if (at >= m_count)
            return -1;
        if (!pageAt(at)) {
            Statement p(m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %4 LIMIT %5")
                                  .arg(m_select, db::quoteName(m_table.name), m_keyExpr, order())
                                  .arg(kPage));
            p->bindValue(0, stored);
            if (p->exec())
                m_pages.insert(at, readRows(*p));
        }
        return at;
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
        if (o != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, o, role);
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

    // A row as stored: the values of m_fields in their order.
    using Row = QVector<QVariant>;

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
                m_own.prepare(sql);
                m_q = &m_own;
            }
        }
        ~Statement() { m_q->finish(); }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        QSqlQuery *operator->() const { return m_q; }
        QSqlQuery &operator*() const { return *m_q; }

    private:
        QSqlQuery m_own;
        QSqlQuery *m_q = nullptr;
    };

    QList<Row> readRows(QSqlQuery &q) const
    {
        QList<Row> rows;
        while (q.next()) {
            Row r(m_fields.size());
            for (int i = 0; i < m_fields.size(); ++i)
                r[i] = q.value(i + 1);
            rows << std::move(r);
        }
        return rows;
    }

    // The page holding a row, when one was read.
    const QList<Row> *pageAt(int row) const
    {
        auto it = m_pages.upperBound(row);
        if (it == m_pages.begin())
            return nullptr;
        --it;
        return row - it.key() < it->size() ? &*it : nullptr;
    }

    const Row *rowAt(int row) const
    {
        if (row < 0 || row >= m_count)
            return nullptr;
        const QList<Row> *page = pageAt(row);
        int start = 0;
        if (page) {
            start = std::prev(m_pages.upperBound(row)).key();
        } else {
            if (m_pages.size() > 50)
                m_pages.clear();
            start = row / kPage * kPage;
            Statement q(m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4 OFFSET ?")
                                  .arg(m_select, db::quoteName(m_table.name), order())
                                  .arg(kPage));
            q->bindValue(0, start);
            if (q->exec())
                m_pages.insert(start, readRows(*q));
            page = pageAt(row);
            if (!page)
                return nullptr;
            start = std::prev(m_pages.upperBound(row)).key();
        }
        const int at = row - start;
        return at < page->size() ? &page->at(at) : nullptr;
    }

    QSqlDatabase m_db;
    const db::TableDef &m_table;
    QList<SeekColumn> m_columns;
    QList<const db::FieldDef *> m_fields;
    QList<int> m_columnField;   // per column, its field in m_fields (-1: none)
    QString m_select;
    const db::FieldDef *m_key = nullptr;
    QString m_keyExpr;
    bool m_displayText = false;
    int m_count = -1;
    mutable QMap<int, QList<Row>> m_pages;   // by the row each page starts at
};

SortMark *markOf(QAbstractItemModel *paged, QSortFilterProxyModel *sorted)
{
    if (paged)
        return &static_cast<PagedRows *>(paged)->mark;
    return sorted ? &static_cast<SortedRows *>(sorted)->mark : nullptr;
}

// The grid column showing a field (-1: none); derived columns show no field.
int columnOf(const QList<SeekColumn> &columns, const QString &field)
{
    int shown = -1;
    for (int c = 0; c < columns.size(); ++c)
        if (!field.isEmpty() && !columns.at(c).value && !columns.at(c).rowValue
            && columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            shown = c;
    return shown;
}

} // namespace

browsewindow::browsewindow(const BrowseDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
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
    connect(m_sort, &QComboBox::currentTextChanged, this, [this](const QString &t) { sortByCaption(t); });
    if (m_decl.findOnLeave) {
        // Quick find when the box is left; Enter finds too and takes the focus into the rows.
        m_find->installEventFilter(this);
        connect(m_find, &QLineEdit::returnPressed, this, [this] {
            quickFind(m_find->text());
            if (m_grid->Grid1()->currentIndex().isValid())
                m_grid->Grid1()->setFocus();
        });
    } else {
        connect(m_find, &QLineEdit::textEdited, this, [this](const QString &t) { quickFind(t); });
    }
    m_grid->Command1()->setVisible(m_decl.okButton);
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
    if (watched == m_find && event->type() == QEvent::FocusOut)
        quickFind(m_find->text());
    return stdforms::eventFilter(watched, event);
}

void browsewindow::onInit(const QVariantList &args)
{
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
    auto *columns = new SeekColumnModel(m_rows, m_decl.columns, this);
    auto *sorted = new SortedRows(m_rows, this);
    sorted->mark.on = m_decl.highlightSort;
    sorted->mark.color = m_decl.highlightColor;
    sorted->mark.headerColor = m_decl.sortHeaderColor;
    sorted->mark.otherHeaders = m_decl.headerColor;
    m_sorted = sorted;
    m_sorted->setSourceModel(columns);
    for (const BrowseSort &s : m_decl.sorts + m_decl.typedSorts)
        if (m_rows->columnIndex(s.field) < 0)
            qWarning("browse %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(m_decl.view));
    m_grid->setModel(m_sorted);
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

void browsewindow::closeSnapshot()
{
    if (m_snapshotName.isEmpty())
        return;
    --s_openSnapshots;
    if (!db::Store::current())
        return;
    {
        QSqlDatabase db = db::Store::current()->connection(m_snapshotName);
        if (m_snapshot) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("COMMIT"));
        }
    }
    m_snapshot = false;
    m_snapshotName.clear();
}

QAbstractItemModel *browsewindow::shownRows() const
{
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
    return m ? m->index(row, 0).data().toString().trimmed() : QString();
}

void browsewindow::sortBy(int n)
{
    const BrowseSort sort = m_decl.sorts.value(n);
    applySort(&sort);
}

void browsewindow::sortByCaption(const QString &caption)
{
    const QString wanted = QString(caption).remove(QLatin1Char(' '));
    const QList<BrowseSort> all = m_decl.sorts + m_decl.typedSorts;
    const BrowseSort *found = nullptr;
    for (const BrowseSort &o : all)
        if (o.caption.text().remove(QLatin1Char(' ')) == wanted) {
            found = &o;
            break;
        }
    applySort(found);
    // A sort chosen: the focus goes into the rows, in the column of the sort key.
    if (found && shownRows())
        m_grid->Grid1()->setFocus();
    if (found && m_decl.followAnswer && !pkeyvalue.trimmed().isEmpty())
        goToAnswer();
}

void browsewindow::goToAnswer()
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    const int shown = qMax(0, markOf(m_paged, m_sorted)->column);
    int row = -1;
    if (m_paged) {
        row = static_cast<PagedRows *>(m_paged)->positionOf(m_decl.key, pkeyvalue.trimmed());
    } else if (m_rows && m_rows->locate(m_decl.key, pkeyvalue.trimmed())) {
        auto *columns = static_cast<QSortFilterProxyModel *>(m_sorted)->sourceModel();
        row = m_sorted->mapFromSource(columns->index(m_rows->currentRow(), 0)).row();
    }
    QTableView *g = m_grid->Grid1();
    g->setCurrentIndex(model->index(qMax(0, row), shown));
    g->scrollTo(g->currentIndex());
}

void browsewindow::applySort(const BrowseSort *sort)
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    if (sort && m_paged)
        static_cast<PagedRows *>(m_paged)->setOrder(sort->field.isEmpty() ? m_decl.key : sort->field, sort->keyBytes,
                                                    sort->displayText);
    else if (sort)
        static_cast<SortedRows *>(m_sorted)->setField(sort->field, sort->keyBytes, sort->displayText);
    SortMark *mark = markOf(m_paged, m_sorted);
    mark->moveTo(model, sort ? columnOf(m_decl.columns, sort->field) : -1);
    m_grid->Grid1()->setCurrentIndex(model->index(0, qMax(0, mark->column)));
}

int browsewindow::highlightedColumn() const
{
    const SortMark *mark = markOf(m_paged, m_sorted);
    return mark && mark->on ? mark->column : -1;
}

void browsewindow::quickFind(const QString &typed)
{
    QAbstractItemModel *model = shownRows();
    if (!model)
        return;
    QTableView *g = m_grid->Grid1();
    const int shown = qMax(0, markOf(m_paged, m_sorted)->column);
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        g->setCurrentIndex(model->index(0, shown));
        return;
    }
    int found = -1;
    if (m_paged) {
        auto *p = static_cast<PagedRows *>(m_paged);
        bool ok = p->keyField() != nullptr;
        const QVariant wanted = !ok ? QVariant()
            : p->byDisplayText()    ? QVariant(text)
                                    : FieldBinding::fromText(*p->keyField(), text, &ok);
        found = ok ? p->firstAtOrAfter(wanted) : -1;
    } else {
        auto *s = static_cast<SortedRows *>(m_sorted);
        if (s->column() < 0)
            return;
        // The text as a value of the field; a text that is no value of the type finds nothing.
        const db::FieldDef &f = m_rows->column(s->column());
        bool ok = true;
        const QVariant wanted = s->byDisplayText() ? QVariant(text) : FieldBinding::fromText(f, text, &ok);
        for (int r = 0; ok && r < m_sorted->rowCount(); ++r) {
            const int src = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
            const QVariant v = s->key(src);
            const bool atOrAfter = f.type == db::FieldType::Char || f.type == db::FieldType::Memo || s->byDisplayText()
                ? db::compareBig5(v.toString().left(text.size()), text) >= 0
                : SortedRows::compare(f, v, wanted) >= 0;
            if (atOrAfter) {
                found = r;
                break;
            }
        }
    }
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

// ---- query windows and hit lists -----------------------------------------------------------------

QToolButton *textToolButton(QWidget *parent, const QString &name, const QString &zh, const QString &en)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(englishUi() ? en : zh);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

namespace {

QString padded(const QString &text, int width)
{
    return width > 0 ? text.leftJustified(width, QLatin1Char(' '), true) : text;
}

// The rows of a query written, in their order, to a table of their own in a temporary file
// attached to the connection; drop() (or the end of its life) detaches it and erases its files.
struct TempRows {
    QSqlDatabase conn;
    QString path;
    QString schema;
    QString error;

    bool fill(const QSqlDatabase &db, const QString &select, const QList<QPair<QString, QVariant>> &binds)
    {
        conn = db;
        path = tempfile(QStringLiteral("F"));
        schema = app()._xalias.toLower();
        QSqlQuery attach(conn);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(db::quoteName(schema)));
        attach.addBindValue(path + QStringLiteral(".db"));
        if (!attach.exec()) {
            error = attach.lastError().text();
            schema.clear();
            erasetemp(path);
            return false;
        }
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("CREATE TABLE %1.rows AS %2").arg(db::quoteName(schema), select));
        for (const auto &b : binds)
            q.bindValue(QLatin1Char(':') + b.first, b.second);
        if (!q.exec()) {
            error = q.lastError().text();
            drop();
            return false;
        }
        return true;
    }
    QString selectSql() const
    {
        return QStringLiteral("SELECT * FROM %1.rows ORDER BY rowid").arg(db::quoteName(schema));
    }
    void drop()
    {
        if (!schema.isEmpty()) {
            QSqlQuery q(conn);
            q.exec(QStringLiteral("DETACH DATABASE %1").arg(db::quoteName(schema)));
            schema.clear();
        }
        if (!path.isEmpty())
            erasetemp(path);
        path.clear();
    }
    ~TempRows() { drop(); }
};

} // namespace

querywindow::querywindow(const QueryDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

querywindow::~querywindow() = default;

void querywindow::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_key = new fgetkey(this);
    m_key->setObjectName(QStringLiteral("fgetkey1"));
    m_key->setCaption(m_decl.keyCaption.text());
    m_key->pshowform = m_decl.picker;
    m_key->pshowselect = m_decl.table;
    m_key->pshowkey = m_decl.key;
    m_key->pshoworder = tagOf(m_decl.table, m_decl.key);
    m_key->pkeepcase = m_decl.keyKeepsCase;
    // The box shows keyWidth characters and takes a key as long as the field holds; the answer is
    // cut to the result width, so a longer key passes the box and the caller does not find it.
    int keyLength = m_decl.keyWidth;
    if (const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table))
        if (const db::FieldDef *f = t->field(m_decl.key))
            keyLength = qMax(keyLength, f->width);
    m_key->Text1()->setMaxLength(qMax(1, keyLength));
    setCharWidth(m_key->Text1(), m_decl.keyWidth);
    lay->addWidget(m_key);
    auto *grid = new QGridLayout;
    for (int i = 0; i < m_decl.conditions.size(); ++i) {
        const QueryCondition &c = m_decl.conditions.at(i);
        auto *label = new slabel(this);
        label->setText(c.caption.text());
        QLineEdit *box = nullptr;
        QWidget *cell = nullptr;
        if (c.isCode()) {
            auto *key = new fgetkey(this);
            static_cast<KeyInputProps &>(*key) = c.code;
            if (key->pshoworder.isEmpty())
                key->pshoworder = tagOf(key->pshowselect, key->pshowkey);
            key->setObjectName(c.field);
            key->setCaption(QString());
            key->Label1()->hide();
            box = key->Text1();
            cell = key;
        } else if (!c.choices.isEmpty()) {
            auto *choice = new combo(this);
            choice->setObjectName(c.field);
            choice->setEditable(true);
            choice->addItem(QString());
            choice->addItems(c.choices);
            choice->setCurrentIndex(0);
            box = choice->lineEdit();
            cell = choice;
        } else {
            box = new QLineEdit(this);
            box->setObjectName(c.field);
            cell = box;
        }
        box->setMaxLength(qMax(1, c.width));
        setCharWidth(box, qMin(c.width, 40));
        grid->addWidget(label, i, 0);
        grid->addWidget(cell, i, 1);
        if (m_decl.onlyTypingDisables)
            connect(box, &QLineEdit::textEdited, this, [this] { updateEnabled(); });
        else
            connect(box, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
        m_conditions << box;
    }
    lay->addLayout(grid);
    if (m_decl.onlyTypingDisables)
        connect(m_key->Text1(), &QLineEdit::textEdited, this, [this] { updateEnabled(); });
    else
        connect(m_key->Text1(), &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    // Which inputs hold typed text: a value a picker put in does not count.
    for (QLineEdit *box : m_conditions + QList<QLineEdit *>{m_key->Text1()})
        connect(box, &QLineEdit::textEdited, this, [this, box](const QString &text) {
            if (text.trimmed().isEmpty())
                m_typed.remove(box);
            else
                m_typed.insert(box);
            updateEnabled();
        });
    auto *buttons = new QHBoxLayout;
    m_ok = textToolButton(this, QStringLiteral("command1"), QStringLiteral("確定"), QStringLiteral("OK"));
    m_cancel =
        textToolButton(this, QStringLiteral("command2"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    lay->addLayout(buttons);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    LeaveGuard::setFreeTarget(m_cancel);
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void querywindow::onInit(const QVariantList &args)
{
    // The opener's blank stands for nothing chosen until a key is answered.
    pkeyvalue = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            m_session = s;
    if (m_session)
        setFormSession(this, m_session);
    setPcondflag(3);
    m_key->Text1()->setFocus();
}

void querywindow::updateEnabled()
{
    if (m_decl.keysDisableOthers) {
        // The key first, then the coded conditions in the window's order.
        QWidget *filled = m_key->value().trimmed().isEmpty() ? nullptr : m_key->Text1();
        for (int i = 0; !filled && i < m_conditions.size(); ++i)
            if (m_decl.conditions.at(i).isCode() && !m_conditions.at(i)->text().trimmed().isEmpty())
                filled = m_conditions.at(i);
        m_key->Text1()->setEnabled(!filled || filled == m_key->Text1());
        for (QLineEdit *c : std::as_const(m_conditions))
            c->setEnabled(!filled || filled == c);
        return;
    }
    if (!m_decl.filledDisablesOthers)
        return;
    const auto counts = [this](const QLineEdit *box) {
        return !box->text().trimmed().isEmpty() && (!m_decl.onlyTypingDisables || m_typed.contains(box));
    };
    QWidget *filled = nullptr;
    if (counts(m_key->Text1()))
        filled = m_key->Text1();
    for (QLineEdit *c : std::as_const(m_conditions))
        if (!filled && counts(c))
            filled = c;
    m_key->Text1()->setEnabled(!filled || filled == m_key->Text1());
    for (QLineEdit *c : std::as_const(m_conditions))
        c->setEnabled(!filled || filled == c);
}

void querywindow::ok()
{
    if (!LeaveGuard::instance().checkFocused())
        return;
    const QString key = m_key->value();
    if (!key.trimmed().isEmpty() || m_decl.conditions.isEmpty()) {
        // A typed key is the answer; no query runs.
        pkeyvalue = padded(key, m_decl.resultWidth);
        release();
        return;
    }
    QStringList where;
    QList<QPair<QString, QVariant>> binds;
    QString orderField = m_decl.storedOrder ? QString() : m_decl.key;
    for (int i = 0; i < m_conditions.size(); ++i) {
        const QString text = m_conditions.at(i)->text().trimmed();
        if (text.isEmpty())
            continue;
        const QueryCondition &c = m_decl.conditions.at(i);
        const QString param = QStringLiteral("c%1").arg(i);
        if (!c.choices.isEmpty()) {
            const int n = int(c.choices.indexOf(text));
            if (n < 0)
                continue;   // a typed text that is no choice
            where << QStringLiteral("%1 = :%2").arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(n + 1));
        } else if (c.isCode()) {
            where << QStringLiteral("%1 = :%2").arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(text));
        } else if (m_decl.caseSensitive) {
            where << (c.beginsWith ? QStringLiteral("instr(%1, :%2) = 1") : QStringLiteral("instr(%1, :%2) > 0"))
                         .arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(text));
        } else {
            where << QStringLiteral("%1 LIKE %2 || :%3 || '%'")
                         .arg(db::quoteName(c.field.toLower()), c.beginsWith ? QStringLiteral("''") : QStringLiteral("'%'"), param);
            binds << qMakePair(param, QVariant(text));
        }
        if (m_decl.firstFilledOnly) {
            if (!m_decl.keyOrder)
                orderField = c.field;
            break;
        }
    }
    db::ViewDef def = copyView(m_decl.name + QStringLiteral("_rows"), m_decl.table, {},
                               orderField.isEmpty() ? QStringList() : QStringList{orderField},
                               where.join(QStringLiteral(" AND ")));
    const QSqlDatabase conn = m_session ? m_session->database()
                                        : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
    TempRows temp;
    if (m_decl.rowsInTempTable) {
        if (!temp.fill(conn, def.sql, binds)) {
            qWarning("query %s: %s", qPrintable(m_decl.name), qPrintable(temp.error));
            release();
            return;
        }
        def.sql = temp.selectSql();
        binds.clear();
    }
    auto rows = std::make_unique<db::BufferedView>(def, conn);
    for (const auto &b : std::as_const(binds))
        rows->setParam(b.first, b.second);
    if (!rows->isValid() || !rows->requery()) {
        qWarning("query %s: %s", qPrintable(m_decl.name), qPrintable(rows->lastError()));
    } else if (m_decl.alwaysHitList) {
        pkeyvalue = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(rows.get())});
    } else if (rows->rowCount() == 1) {
        pkeyvalue = rows->value(0, m_decl.key).toString();
    } else if (rows->rowCount() > 1) {
        pkeyvalue = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(rows.get())});
    }
    rows.reset();   // the query's rows are gone before the window closes
    temp.drop();
    release();
}

void querywindow::cancel()
{
    if (!m_decl.cancelKeepsBlank)
        pkeyvalue = m_decl.cancelResult;
    release();
}

hitlist::hitlist(const HitListDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
    if (decl.size.isValid())
        resize(decl.size);
}

void hitlist::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    m_grid = new showgrid(this);
    lay->addWidget(m_grid, 1);
    m_grid->onCancel = [this] {
        pkeyvalue = m_decl.cancelResult;
        release();
    };
    if (m_decl.blankOnEmptyOk)
        m_grid->onOk = [this] {
            if (m_grid->Grid1()->currentIndex().isValid()) {
                m_grid->pick();
                return;
            }
            pkeyvalue = QString(m_decl.cancelResult.size(), QLatin1Char(' '));
            release();
        };
}

void hitlist::onInit(const QVariantList &args)
{
    pkeyvalue = m_decl.cancelResult;
    db::BufferedView *rows = nullptr;
    for (const QVariant &a : args)
        if (auto *v = qobject_cast<db::BufferedView *>(a.value<QObject *>()))
            rows = v;
    if (!rows)
        return;   // opened on its own: nothing to show
    m_grid->setModel(new SeekColumnModel(rows, m_decl.columns, this));
    m_grid->Grid1()->setCurrentIndex(m_grid->model()->index(0, 0));
    m_grid->Grid1()->setFocus();
}

// ---- registration --------------------------------------------------------------------------------

void registerShape(const FormDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new masterform(decl); });
}

void registerShape(const ListDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new listform(decl); });
}

void registerShape(const BrowseDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new browsewindow(decl); });
}

void registerShape(const QueryDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new querywindow(decl); });
}

void registerShape(const HitListDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new hitlist(decl); });
}

} // namespace vm
