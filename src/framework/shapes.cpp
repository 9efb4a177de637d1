#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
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
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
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
        return l;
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
        if (f.kind == FieldKind::Display || !f.source.isEmpty()) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (f.kind == FieldKind::Number || (!f.source.isEmpty() && f.decimals >= 0))
            box->setAlignment(Qt::AlignRight);
        if (f.kind == FieldKind::Number && f.wholeDigits > 0) {
            // The picture: whole digits, and a point with the places when there are any.
            const QString re = f.decimals > 0 ? QStringLiteral("-?\\d{0,%1}(\\.\\d{0,%2})?").arg(f.wholeDigits).arg(f.decimals)
                                              : QStringLiteral("-?\\d{0,%1}").arg(f.wholeDigits);
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(re), box));
        }
        setCharWidth(box, f.width);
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
            connect(cal, &QToolButton::clicked, this, [this, field = f.field] { pickDate(field); });
            place(label(), holder, f.wide);
        } else {
            place(label(), box, f.wide);
        }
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
    case FieldKind::Label: {
        auto *l = label();
        place(nullptr, l, true);
        w = l;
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
    for (int i = 0; i < m_decl.lines.size(); ++i) {
        const LineGridDecl &l = m_decl.lines.at(i);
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

    bindInputs();
    m_master->first();
    onOpened(args);
    wireDeclaredSteps();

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
        if (!f.source.isEmpty() || f.kind == FieldKind::Label)
            continue;   // shows another table's value (refreshLookups), or only a caption
        ValueConversion c;
        c.checkedText = f.checkedText;
        c.uncheckedText = f.uncheckedText;
        c.comboValues = f.values;
        QString why;
        if (!bindInput(m_inputs.value(f.field), m_master, f.field, c, &why))
            m_bindErrors << why;
        else if (f.decimals >= 0)
            if (auto *box = qobject_cast<stextbox *>(m_inputs.value(f.field)); box && box->input()->binding())
                box->input()->binding()->setPlaces(f.decimals);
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
    if (!m_decl.onNew.isEmpty()) {
        auto own = b->steps(CommandBar::Add).after;
        b->steps(CommandBar::Add).after = [this, own] {
            for (const NewValue &v : m_decl.onNew)
                if (v.value && m_master && !m_master->eof())
                    m_master->setValue(v.field, v.value());
            if (own)
                own();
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
        auto *box = qobject_cast<QLineEdit *>(m_inputs.value(f.field));
        const db::TableDef *t = db::SchemaRegistry::instance().table(f.lookup.pshowselect);
        const db::FieldDef *fd = t ? t->field(f.field) : nullptr;
        if (!box || !fd)
            continue;
        QVariant v = db::emptyValue(*fd);
        const QString code = m_master->value(f.source).toString().trimmed();
        if (!code.isEmpty()) {
            QSqlQuery q(m_master->database());
            q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT 1")
                          .arg(db::quoteName(fd->name.toLower()), db::quoteName(t->name.toLower()),
                               db::quoteName(f.lookup.pshowkey.toLower())));
            q.addBindValue(code);
            if (q.exec() && q.next())
                v = db::fromStorage(*fd, q.value(0));
        }
        db::FieldDef shown = *fd;
        if (f.decimals >= 0)
            shown.decimals = f.decimals;
        box->setText(FieldBinding::toText(shown, v));
    }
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
    onOpened(args);
}

// ---- browse windows ------------------------------------------------------------------------------

namespace {

// Rows of the browse copy in the order of one field of the view.
class SortedRows : public QSortFilterProxyModel
{
public:
    SortedRows(db::BufferedView *rows, QObject *parent) : QSortFilterProxyModel(parent), m_rows(rows) {}

    void setField(const QString &field)
    {
        m_column = m_rows->columnIndex(field);
        invalidate();
        sort(m_column < 0 ? -1 : 0);
    }
    int column() const { return m_column; }

    // The grid column shown in light green (-1: none).
    void setHighlight(int column)
    {
        m_highlight = column;
        if (rowCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::BackgroundRole});
    }
    int highlight() const { return m_highlight; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::BackgroundRole && index.column() == m_highlight)
            return QColor(0xc8, 0xf0, 0xc8);
        return QSortFilterProxyModel::data(index, role);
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
        const int c = compare(m_rows->column(m_column), m_rows->value(l.row(), m_column),
                              m_rows->value(r.row(), m_column));
        return c != 0 ? c < 0 : l.row() < r.row();
    }

private:
    db::BufferedView *m_rows;
    int m_column = -1;
    int m_highlight = -1;
};

} // namespace

browsewindow::browsewindow(const BrowseDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
    if (decl.size.isValid())
        resize(decl.size);
}

browsewindow::~browsewindow() = default;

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
    auto *findLabel = new slabel(this);
    findLabel->setText(englishUi() ? QStringLiteral("Quick find") : m_decl.findCaption.text());
    top->addWidget(sortLabel);
    top->addWidget(m_sort);
    top->addWidget(findLabel);
    top->addWidget(m_find, 1);
    lay->addLayout(top);
    m_grid = new showgrid(this);
    lay->addWidget(m_grid, 1);
    sortLabel->setVisible(!m_decl.sorts.isEmpty());
    m_sort->setVisible(!m_decl.sorts.isEmpty());
    m_find->setVisible(!m_decl.sorts.isEmpty());
    findLabel->setVisible(!m_decl.sorts.isEmpty());

    // A caption may also be typed into the sort choice: every change of its text sorts anew.
    m_sort->setEditable(true);
    m_sort->setInsertPolicy(QComboBox::NoInsert);
    m_sort->setCompleter(nullptr);   // a typed caption counts as typed, nothing completes it
    connect(m_sort, &QComboBox::currentTextChanged, this, [this](const QString &t) { sortByCaption(t); });
    // The quick find runs when the box is left (or Enter is pressed in it).
    connect(m_find, &QLineEdit::editingFinished, this, [this] { quickFind(m_find->text()); });
}

void browsewindow::onInit(const QVariantList &args)
{
    pkeyvalue = args.value(0).toString();
    if (args.size() >= 3)
        move(unitsToPixels(args.at(1).toDouble(), args.at(2).toDouble()).transposed());
    if (!db::Store::current())
        return;
    // A copy of its own: the opener's views stay where they were.
    if (m_decl.view.isEmpty() && !m_decl.table.isEmpty()) {
        const db::ViewDef def = copyView(m_decl.name + QStringLiteral("_copy"), m_decl.table, m_decl.joins,
                                         m_decl.sorts.isEmpty() ? QStringList{m_decl.key} : QStringList{m_decl.sorts.first().field});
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
    auto *columns = new SeekColumnModel(m_view.get(), m_decl.columns, this);
    m_sorted = new SortedRows(m_view.get(), this);
    m_sorted->setSourceModel(columns);
    for (const BrowseSort &s : m_decl.sorts + m_decl.typedSorts)
        if (m_view->columnIndex(s.field) < 0)
            qWarning("browse %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(s.field),
                     qPrintable(m_decl.view));
    m_grid->setModel(m_sorted);
    sortBy(0);
    if (!pkeyvalue.trimmed().isEmpty() && m_view->locate(m_decl.key, pkeyvalue.trimmed())) {
        const QModelIndex i = m_sorted->mapFromSource(columns->index(m_view->currentRow(), 0));
        m_grid->Grid1()->setCurrentIndex(i);
    }
    m_grid->Grid1()->setFocus();
}

void browsewindow::sortBy(int n)
{
    if (!m_sorted)
        return;
    auto *s = static_cast<SortedRows *>(m_sorted);
    const QString field = m_decl.sorts.value(n).field;
    s->setField(field);
    int shown = -1;
    for (int c = 0; c < m_decl.columns.size(); ++c)
        if (!field.isEmpty() && m_decl.columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            shown = c;
    s->setHighlight(shown);
    m_grid->Grid1()->setCurrentIndex(m_sorted->index(0, qMax(0, shown)));
}

void browsewindow::sortByCaption(const QString &caption)
{
    if (!m_sorted)
        return;
    auto *s = static_cast<SortedRows *>(m_sorted);
    s->setHighlight(-1);
    const QString wanted = caption.trimmed();
    const QList<BrowseSort> all = m_decl.sorts + m_decl.typedSorts;
    for (const BrowseSort &o : all) {
        if (o.caption.text().remove(QLatin1Char(' ')) != QString(wanted).remove(QLatin1Char(' ')))
            continue;
        s->setField(o.field);
        for (int c = 0; c < m_decl.columns.size(); ++c)
            if (m_decl.columns.at(c).field.compare(o.field, Qt::CaseInsensitive) == 0)
                s->setHighlight(c);
        break;
    }
    const int col = qMax(0, s->highlight());
    m_grid->Grid1()->setCurrentIndex(m_sorted->index(0, col));
    if (s->highlight() >= 0)
        m_grid->Grid1()->setFocus();
}

int browsewindow::highlightedColumn() const
{
    return m_sorted ? static_cast<SortedRows *>(m_sorted)->highlight() : -1;
}

void browsewindow::quickFind(const QString &typed)
{
    auto *s = static_cast<SortedRows *>(m_sorted);
    if (!s || s->column() < 0)
        return;
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        m_grid->Grid1()->setCurrentIndex(m_sorted->index(0, qMax(0, s->highlight())));
        return;
    }
    const db::FieldDef &f = m_view->column(s->column());
    // The text as a value of the field; a text that is no value of the type finds nothing.
    bool ok = true;
    const QVariant wanted = FieldBinding::fromText(f, text, &ok);
    int found = -1;
    if (ok) {
        for (int r = 0; r < m_sorted->rowCount(); ++r) {
            const int src = m_sorted->mapToSource(m_sorted->index(r, 0)).row();
            const QVariant v = m_view->value(src, s->column());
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
    g->setCurrentIndex(m_sorted->index(found, qMax(0, s->highlight())));
    g->scrollTo(g->currentIndex());
    g->setFocus();
}

// ---- query windows and hit lists -----------------------------------------------------------------

namespace {

QToolButton *pictureButton(QWidget *parent, const QString &name, const QString &zh, const QString &en)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(englishUi() ? en : zh);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

QString padded(const QString &text, int width)
{
    return width > 0 ? text.leftJustified(width, QLatin1Char(' '), true) : text;
}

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
    m_key->Text1()->setMaxLength(qMax(1, m_decl.keyWidth));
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
        connect(box, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
        m_conditions << box;
    }
    lay->addLayout(grid);
    connect(m_key->Text1(), &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    auto *buttons = new QHBoxLayout;
    m_ok = pictureButton(this, QStringLiteral("command1"), QStringLiteral("確定"), QStringLiteral("OK"));
    m_cancel = pictureButton(this, QStringLiteral("command2"), QStringLiteral("取消"), QStringLiteral("Cancel"));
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
    if (!m_decl.filledDisablesOthers)
        return;
    QWidget *filled = nullptr;
    if (!m_key->value().trimmed().isEmpty())
        filled = m_key->Text1();
    for (QLineEdit *c : std::as_const(m_conditions))
        if (!filled && !c->text().trimmed().isEmpty())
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
        } else {
            where << QStringLiteral("%1 LIKE %2 || :%3 || '%'")
                         .arg(db::quoteName(c.field.toLower()), c.beginsWith ? QStringLiteral("''") : QStringLiteral("'%'"), param);
            binds << qMakePair(param, QVariant(text));
        }
        if (m_decl.firstFilledOnly) {
            orderField = c.field;
            break;
        }
    }
    const db::ViewDef def = copyView(m_decl.name + QStringLiteral("_rows"), m_decl.table, {},
                                     orderField.isEmpty() ? QStringList() : QStringList{orderField},
                               where.join(QStringLiteral(" AND ")));
    const QSqlDatabase conn = m_session ? m_session->database()
                                        : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
    auto rows = std::make_unique<db::BufferedView>(def, conn);
    for (const auto &b : std::as_const(binds))
        rows->setParam(b.first, b.second);
    if (!rows->isValid() || !rows->requery()) {
        qWarning("query %s: %s", qPrintable(m_decl.name), qPrintable(rows->lastError()));
    } else if (rows->rowCount() == 1) {
        pkeyvalue = rows->value(0, m_decl.key).toString();
    } else if (rows->rowCount() > 1) {
        pkeyvalue = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(rows.get())});
    }
    rows.reset();   // the query's rows are gone before the window closes
    release();
}

void querywindow::cancel()
{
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
