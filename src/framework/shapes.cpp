#include "framework/shapes.h"

#include "common/settings.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace vm {

QString Caption::text() const
{
    return en.isEmpty() ? zh : tr2(zh, en);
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

QWidget *masterform::makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col)
{
    const int pairs = qMax(1, m_decl.columns);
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
        m_labels.insert(f.field, l);
        return l;
    };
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
        if (f.kind == FieldKind::Display) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (f.kind == FieldKind::Number)
            box->setAlignment(Qt::AlignRight);
        setCharWidth(box, f.width);
        place(label(), withButtons(box), f.wide);
        w = box;
        break;
    }
    case FieldKind::Code: {
        auto *box = new fgetkey(parent);
        static_cast<KeyInputProps &>(*box) = f.lookup;
        if (box->pshoworder.isEmpty())
            box->pshoworder = tagOf(box->pshowselect, box->pshowkey);
        box->setCaption(f.caption.text());
        place(nullptr, box, f.wide);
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
        box->addItems(f.items);
        setCharWidth(box, f.width);
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Options: {
        auto *box = new opkey(parent);
        box->setButtonCount(int(f.items.size()));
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
    }
    w->setObjectName(f.field);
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
    for (int i = 0; i < m_decl.lines.size(); ++i) {
        const LineGridDecl &l = m_decl.lines.at(i);
        if (!l.grid) {
            m_grids << nullptr;   // the view is opened and saved; the form's windows edit it
            continue;
        }
        QWidget *host = hosts.value(grids.contains(l.page) ? l.page : 0);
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
        if (host != this && host->layout())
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
        QStringList show = f.listShow.isEmpty() ? QStringList{f.listField} : f.listShow;
        QStringList cols{db::quoteName(f.listField)};
        for (const QString &c : std::as_const(show))
            cols << db::quoteName(c);
        QStringList order;
        for (const QString &o : f.listOrder.isEmpty() ? QStringList{f.listField} : f.listOrder)
            order << db::quoteName(o);
        order << QStringLiteral("\"_id\"");
        QSqlQuery q(m_session->database());
        QStringList items{QString()}, values{QString()};
        if (q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                       .arg(cols.join(QLatin1Char(',')), db::quoteName(t->name), order.join(QLatin1Char(','))))) {
            while (q.next()) {
                QStringList parts;
                for (int i = 1; i < cols.size(); ++i)
                    parts << q.value(i).toString();
                values << q.value(0).toString();
                items << parts.join(QLatin1Char(' '));
            }
        }
        box->clear();
        box->addItems(items);
        m_listValues.insert(f.field, values);
    }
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
    // The table whose rows Edit looks for: the master's own table, not the alias of its view.
    peoffile = !m_decl.table.isEmpty() ? m_decl.table
        : !m_master->def().updateTable.isEmpty() ? m_master->def().updateTable : m_decl.masterAlias();
    m_nav->browse = [this] { browse(); };
    setFormSession(this, m_session);
    for (const ButtonDecl &d : m_decl.buttons)
        if (!d.opens.isEmpty())
            if (QAbstractButton *btn = m_buttons.value(d.name))
                btn->setEnabled(FormFactory::instance().has(d.opens));

    fillLists();
    bindInputs();
    m_master->first();
    onOpened(args);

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
        ValueConversion c;
        c.checkedText = f.checkedText;
        c.uncheckedText = f.uncheckedText;
        c.comboValues = m_listValues.contains(f.field) ? m_listValues.value(f.field) : f.values;
        QString why;
        if (!bindInput(m_inputs.value(f.field), m_master, f.field, c, &why))
            m_bindErrors << why;
    }
    for (const QString &e : std::as_const(m_bindErrors))
        qWarning("form %s: %s", qPrintable(m_decl.name), qPrintable(e));
}

void masterform::browse()
{
    if (m_decl.picker.isEmpty() || !m_master)
        return;
    const QString start = m_key ? m_key->value() : QString();
    const QString key = showSeek(m_decl.picker, start, 5, 20, m_session);
    if (key != QLatin1String("NOSHOW"))
        m_master->locate(m_decl.key, key);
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
    onOpened(args);
}

// ---- browse windows ------------------------------------------------------------------------------

namespace {

// Rows of the browse copy in the order of one field of the view.
class SortedRows : public QSortFilterProxyModel
{
public:
    SortedRows(db::BufferedView *rows, QObject *parent) : QSortFilterProxyModel(parent), m_rows(rows) {}

    void setField(const QString &field, int keyBytes = 0, int shownColumn = -1)
    {
        m_column = m_rows->columnIndex(field);
        m_keyBytes = keyBytes;
        m_shown = shownColumn;
        invalidate();
        sort(m_column < 0 ? -1 : 0);
        if (m_highlight)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    }
    int column() const { return m_column; }
    int shownColumn() const { return m_shown; }
    void setHighlight(bool on) { m_highlight = on; }
    // The sort key of a row of the copy (a text cut to its key bytes).
    QVariant key(int sourceRow) const
    {
        const QVariant v = m_rows->value(sourceRow, m_column);
        return m_keyBytes > 0 ? QVariant(text::big5Left(v.toString(), m_keyBytes)) : v;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (m_highlight && index.column() == m_shown && role == Qt::BackgroundRole)
            return QColor(255, 255, 192);
        return QSortFilterProxyModel::data(index, role);
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (m_highlight && o == Qt::Horizontal && section == m_shown) {
            if (role == Qt::BackgroundRole)
                return QColor(255, 255, 192);
            if (role == Qt::ForegroundRole)
                return QColor(Qt::darkBlue);
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
        }
        return QSortFilterProxyModel::headerData(section, o, role);
    }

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
        const int c = compare(m_rows->column(m_column), key(l.row()), key(r.row()));
        return c != 0 ? c < 0 : l.row() < r.row();
    }

private:
    db::BufferedView *m_rows;
    int m_column = -1;
    int m_keyBytes = 0;
    int m_shown = -1;
    bool m_highlight = false;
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
    }

    void setOrder(const QString &field, int keyBytes, int shownColumn)
    {
        beginResetModel();
        m_pages.clear();
        m_key = m_table.field(field);
        m_shown = shownColumn;
        if (m_key) {
            const QString col = db::quoteName(m_key->name);
            m_keyExpr = keyBytes > 0 ? QStringLiteral("big5left(%1, %2)").arg(col).arg(keyBytes) : col;
            if (m_key->type == db::FieldType::Char || m_key->type == db::FieldType::Memo)
                m_keyExpr += QStringLiteral(" COLLATE big5");
        } else {
            m_keyExpr.clear();
        }
        if (m_count < 0) {
            // The snapshot does not change: the rows are counted once.
            QSqlQuery q(m_db);
            m_count = q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(db::quoteName(m_table.name))) && q.next()
                ? q.value(0).toInt() : 0;
        }
        endResetModel();
        if (m_highlight)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    }
    void setHighlight(bool on) { m_highlight = on; }
    int shownColumn() const { return m_shown; }
    const db::FieldDef *keyField() const { return m_key; }

    // The position of the first row whose key is at or after the value (its page read from that
    // key on); -1 when none is.
    int firstAtOrAfter(const QVariant &value)
    {
        if (!m_key)
            return -1;
        const QVariant stored = db::toStorage(*m_key, value);
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT count(*) FROM %1 WHERE %2 < ?").arg(db::quoteName(m_table.name), m_keyExpr));
        q.addBindValue(stored);
        if (!q.exec() || !q.next())
            return -1;
        const int at = q.value(0).toInt();
        if (at >= m_count)
            return -1;
        if (!pageAt(at)) {
            QSqlQuery p(m_db);
            p.setForwardOnly(true);
            p.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= ? ORDER BY %4 LIMIT %5")
                          .arg(m_select, db::quoteName(m_table.name), m_keyExpr, order())
                          .arg(kPage));
            p.addBindValue(stored);
            if (p.exec())
                m_pages.insert(at, readRows(p));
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
        if (m_highlight && index.column() == m_shown && role == Qt::BackgroundRole)
            return QColor(255, 255, 192);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const QVariantHash *row = rowAt(index.row());
        if (!row)
            return {};
        const SeekColumn &c = m_columns.at(index.column());
        const QVariant v = c.rowValue ? c.rowValue(*row) : row->value(c.field);
        if (v.metaType() == QMetaType::fromType<text::Decimal>())
            return v.value<text::Decimal>().toString();
        return v;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal)
            return QAbstractTableModel::headerData(section, o, role);
        if (m_highlight && section == m_shown) {
            if (role == Qt::BackgroundRole)
                return QColor(255, 255, 192);
            if (role == Qt::ForegroundRole)
                return QColor(Qt::darkBlue);
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
        }
        if (role == Qt::DisplayRole && section >= 0 && section < m_columns.size())
            return m_columns.at(section).caption;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QString order() const
    {
        return m_keyExpr.isEmpty() ? QStringLiteral("\"_id\"") : m_keyExpr + QStringLiteral(", \"_id\"");
    }

    QList<QVariantHash> readRows(QSqlQuery &q) const
    {
        QList<QVariantHash> rows;
        while (q.next()) {
            QVariantHash r;
            for (int i = 0; i < m_fields.size(); ++i)
                r.insert(m_fields.at(i)->name, db::fromStorage(*m_fields.at(i), q.value(i + 1)));
            rows << r;
        }
        return rows;
    }

    // The page holding a row, when one was read.
    const QList<QVariantHash> *pageAt(int row) const
    {
        auto it = m_pages.upperBound(row);
        if (it == m_pages.begin())
            return nullptr;
        --it;
        return row - it.key() < it->size() ? &*it : nullptr;
    }

    const QVariantHash *rowAt(int row) const
    {
        if (row < 0 || row >= m_count)
            return nullptr;
        const QList<QVariantHash> *page = pageAt(row);
        int start = 0;
        if (page) {
            start = std::prev(m_pages.upperBound(row)).key();
        } else {
            if (m_pages.size() > 50)
                m_pages.clear();
            start = row / kPage * kPage;
            QSqlQuery q(m_db);
            q.setForwardOnly(true);
            if (q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3 LIMIT %4 OFFSET %5")
                           .arg(m_select, db::quoteName(m_table.name), order())
                           .arg(kPage)
                           .arg(start)))
                m_pages.insert(start, readRows(q));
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
    QString m_select;
    const db::FieldDef *m_key = nullptr;
    QString m_keyExpr;
    int m_count = -1;
    int m_shown = -1;
    bool m_highlight = false;
    mutable QMap<int, QList<QVariantHash>> m_pages;   // by the row each page starts at
};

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
        findLabel->setText(m_decl.findCaption.text());
        findLabel->setVisible(!m_decl.sorts.isEmpty());
        top->addWidget(findLabel);
    }
    top->addWidget(m_find, 1);
    lay->addLayout(top);
    m_grid = new showgrid(this);
    lay->addWidget(m_grid, 1);
    sortLabel->setVisible(!m_decl.sorts.isEmpty());
    m_sort->setVisible(!m_decl.sorts.isEmpty());
    m_find->setVisible(!m_decl.sorts.isEmpty());

    connect(m_sort, &QComboBox::currentIndexChanged, this, [this](int n) { sortBy(n); });
    // A typed caption chooses the sort whose caption it names.
    m_sort->setEditable(false);
    if (m_decl.findOnLeave)
        m_find->installEventFilter(this);
    else
        connect(m_find, &QLineEdit::textEdited, this, [this](const QString &t) { quickFind(t); });
    m_grid->Command1()->setVisible(m_decl.okButton);
    if (m_decl.cancelValue != QLatin1String("NOSHOW")) {
        m_grid->onCancel = [this] {
            pkeyvalue = m_decl.cancelValue;
            pshowmark = false;
            release();
        };
    }
    if (m_decl.blankOnEmptyOk) {
        m_grid->onOk = [this] {
            if (m_grid->Grid1()->currentIndex().isValid()) {
                m_grid->pick();
                return;
            }
            pkeyvalue.clear();
            pshowmark = true;
            release();
        };
    }
}

bool browsewindow::eventFilter(QObject *watched, QEvent *event)
{
    // Quick find when the find box is left: from the first row, the trimmed text; then the focus
    // goes into the column of the sort key.
    QAbstractItemModel *model = m_paged ? m_paged : static_cast<QAbstractItemModel *>(m_sorted);
    if (watched == m_find && event->type() == QEvent::FocusOut && model) {
        QTableView *g = m_grid->Grid1();
        g->setCurrentIndex(model->index(0, 0));
        const QString t = m_find->text().trimmed();
        if (!t.isEmpty())
            quickFind(t);
        const int col = qMax(0, m_paged ? static_cast<PagedRows *>(m_paged)->shownColumn()
                                        : static_cast<SortedRows *>(m_sorted)->shownColumn());
        if (g->currentIndex().isValid())
            g->setCurrentIndex(g->currentIndex().sibling(g->currentIndex().row(), col));
    }
    return stdforms::eventFilter(watched, event);
}

void browsewindow::onInit(const QVariantList &args)
{
    pkeyvalue = args.value(0).toString();
    if (args.size() >= 3)
        move(unitsToPixels(args.at(1).toDouble(), args.at(2).toDouble()).transposed());
    if (!m_decl.table.isEmpty()) {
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
        m_view = db::BufferedView::open(m_decl.view, db::Store::current()->connection());
        if (!m_view) {
            qWarning("browse %s: the registry has no view %s", qPrintable(m_decl.name), qPrintable(m_decl.view));
            return;
        }
        m_view->requery();
        m_rows = m_view.get();
    }
    auto *columns = new SeekColumnModel(m_rows, m_decl.columns, this);
    auto *sorted = new SortedRows(m_rows, this);
    sorted->setHighlight(m_decl.highlightSort);
    m_sorted = sorted;
    m_sorted->setSourceModel(columns);
    for (const BrowseSort &s : m_decl.sorts)
        if (m_rows->columnIndex(s.field) < 0)
            qWarning("browse %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(m_decl.view));
    m_grid->setModel(m_sorted);
    sortBy(0);
    if (!pkeyvalue.trimmed().isEmpty() && m_rows->locate(m_decl.key, pkeyvalue.trimmed())) {
        const QModelIndex i = m_sorted->mapFromSource(columns->index(m_rows->currentRow(), 0));
        m_grid->Grid1()->setCurrentIndex(i);
    }
    m_grid->Grid1()->setFocus();
}

int browsewindow::s_openSnapshots = 0;

void browsewindow::openPaged()
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table);
    if (!t || !db::Store::current()) {
        qWarning("browse %s: the registry has no table %s", qPrintable(m_decl.name), qPrintable(m_decl.table));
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
    for (const BrowseSort &s : m_decl.sorts)
        if (!t->field(s.field))
            qWarning("browse %s: %s is not a field of table %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(t->name));
    // The snapshot ends with the window.
    connect(this, &stdforms::released, this, [this] { closeSnapshot(); });
    auto *paged = new PagedRows(db, *t, m_decl.columns, m_decl.rowFields, this);
    paged->setHighlight(m_decl.highlightSort);
    m_paged = paged;
    m_grid->setModel(m_paged);
    sortBy(0);
    m_grid->Grid1()->setFocus();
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

int browsewindow::rowCount() const
{
    const QAbstractItemModel *m = m_paged ? m_paged : static_cast<QAbstractItemModel *>(m_sorted);
    return m ? m->rowCount() : 0;
}

QString browsewindow::keyAt(int row) const
{
    const QAbstractItemModel *m = m_paged ? m_paged : static_cast<QAbstractItemModel *>(m_sorted);
    return m ? m->index(row, 0).data().toString().trimmed() : QString();
}

void browsewindow::sortBy(int n)
{
    if (m_paged) {
        auto *p = static_cast<PagedRows *>(m_paged);
        const BrowseSort sort = m_decl.sorts.value(n);
        int shown = -1;
        for (int c = 0; c < m_decl.columns.size(); ++c)
            if (!m_decl.columns.at(c).value && !m_decl.columns.at(c).rowValue && m_decl.columns.at(c).field == sort.field)
                shown = c;
        p->setOrder(sort.field.isEmpty() ? m_decl.key : sort.field, sort.keyBytes, shown);
        m_grid->Grid1()->setCurrentIndex(m_paged->index(0, qMax(0, shown)));
        if (isVisible())
            m_grid->Grid1()->setFocus();   // into the column of the sort key
        return;
    }
    if (!m_sorted)
        return;
    auto *s = static_cast<SortedRows *>(m_sorted);
    const BrowseSort sort = m_decl.sorts.value(n);
    int shown = -1;
    for (int c = 0; c < m_decl.columns.size(); ++c)
        if (!m_decl.columns.at(c).value && m_decl.columns.at(c).field == sort.field)
            shown = c;
    s->setField(sort.field, sort.keyBytes, shown);
    // The first row, in the column of the sort key.
    m_grid->Grid1()->setCurrentIndex(m_sorted->index(0, qMax(0, shown)));
}

void browsewindow::quickFind(const QString &text)
{
    if (m_paged) {
        auto *p = static_cast<PagedRows *>(m_paged);
        bool ok = p->keyField() != nullptr;
        const QVariant wanted = ok ? FieldBinding::fromText(*p->keyField(), text, &ok) : QVariant();
        const int found = ok ? p->firstAtOrAfter(wanted) : -1;
        QTableView *g = m_grid->Grid1();
        if (found < 0) {
            g->clearSelection();
            g->setCurrentIndex({});
            return;
        }
        g->setCurrentIndex(m_paged->index(found, qMax(0, p->shownColumn())));
        g->scrollTo(g->currentIndex());
        return;
    }
    auto *s = static_cast<SortedRows *>(m_sorted);
    if (!s || s->column() < 0)
        return;
    const db::FieldDef &f = m_rows->column(s->column());
    // The text as a value of the field; a text that is no value of the type finds nothing.
    bool ok = true;
    const QVariant wanted = FieldBinding::fromText(f, text, &ok);
    int found = -1;
    if (ok) {
        for (int r = 0; r < m_sorted->rowCount(); ++r) {
            const int src = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
            const QVariant v = s->key(src);
            const bool atOrAfter = f.type == db::FieldType::Char || f.type == db::FieldType::Memo
                ? db::compareBig5(v.toString().left(text.size()), text) >= 0
                : SortedRows::compare(f, v, wanted) >= 0;
            if (atOrAfter) {
                found = r;
                break;
            }
        }
    }
    QTableView *g = m_grid->Grid1();
    if (found < 0) {
        g->clearSelection();
        g->setCurrentIndex({});
        return;
    }
    g->setCurrentIndex(m_sorted->index(found, qMax(0, s->shownColumn())));
    g->scrollTo(g->currentIndex());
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

} // namespace vm
