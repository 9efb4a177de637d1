/*
 * Builds search windows from a declaration and supplies the base for lookup windows that return
 * one key. A searchwindow makes its inputs, list and buttons in buildControls; onInit then binds
 * the list to a view of the session, sets the starting values and calls onOpened last. Its window
 * code reads criteria by object name, fills the list and works on the ticked rows. A lookupwindow
 * keeps its answer in pkeyvalue, which starts as the caller's preset and goes back to it on
 * cancel. customersearch shows the whole path: a typed number is the answer at once, otherwise the
 * first filled criterion selects rows and a hit list picks among them.
 */
#include "framework/searchwindow.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/pchoice.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QDateEdit>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

// A date box refuses a text that is no date (an empty box is left alone: the search decides).
void guardDate(QLineEdit *box)
{
    // The text is parsed as a date field through a throwaway field definition, so the refusal has
    // the wording of a bound date field. The result of the parse is also the guard's answer.
    LeaveGuard::instance().guard(box, [box] {
        const db::FieldDef f{QStringLiteral("date"), db::FieldType::Date, 8, 0};
        bool ok = false;
        FieldBinding::fromText(f, box->text().trimmed(), &ok);
        if (!ok)
            msgbox(FieldBinding::badValueText(f));
        return ok;
    });
}

} // namespace

searchwindow::searchwindow(const SearchDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    pxytype = decl.pxytype;
}

// The inputs go into one grid in a fixed order: keys, numbers, ranges, dates, counts, option
// groups. They share the counter `row`, which must go up once per line, after the last widget of
// that line. Key lines, ranges and the counts take both columns; the others have their caption in
// column 0.
void searchwindow::buildControls()
{
    setWindowTitle(m_decl.title.text());
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    for (const KeyDecl &k : m_decl.keys)
        grid->addLayout(keyLine(this, k, m_keys, [this](const QString &name) { refreshName(name); }), row++,
                        0, 1, 2);
    for (const NumberDecl &n : m_decl.numbers) {
        auto *box = new stextbox(this);
        box->setObjectName(n.name);
        box->setMaxLength(n.digits);
        box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * (n.digits + 3));
        // The pattern accepts the empty text too, so the box can be cleared; numberValue() then
        // reads 0.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), box));
        box->setAlignment(Qt::AlignRight);
        m_numbers << box;
        grid->addWidget(new QLabel(n.caption.text(), this), row, 0);
        grid->addWidget(box, row++, 1, Qt::AlignLeft);
    }
    for (const RangeDecl &r : m_decl.ranges) {
        auto *c = new pchoice_x(this);
        // The number counts all ranges made so far, named ones included: an unnamed range after
        // one named range is pchoice2, not pchoice1.
        c->setObjectName(r.name.isEmpty() ? QStringLiteral("pchoice%1").arg(m_ranges.size() + 1) : r.name);
        if (!r.caption.zh.isEmpty())
            c->Slabel1->setText(r.caption.text());
        for (stextbox *end : {c->xbeginno, c->xendno}) {
            guardDate(end);
            end->input()->pdatebox = true;
        }
        m_ranges << c;
        grid->addWidget(c, row++, 0, 1, 2);
    }
    for (const NumberDecl &n : m_decl.dates) {
        auto *box = new stextbox(this);
        box->setObjectName(n.name);
        box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * 14);
        guardDate(box);
        box->input()->pdatebox = true;
        m_dates << box;
        grid->addWidget(new QLabel(n.caption.text(), this), row, 0);
        grid->addWidget(box, row++, 1, Qt::AlignLeft);
    }
    // The counts share one line and are disabled, since they are output written by setCount(). A
    // count of 5 digits gets a box 8 average characters wide.
    if (!m_decl.counts.isEmpty()) {
        auto *line = new QHBoxLayout;
        for (const NumberDecl &n : m_decl.counts) {
            auto *box = new QLineEdit(this);
            box->setObjectName(n.name);
            box->setEnabled(false);
            box->setAlignment(Qt::AlignRight);
            box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * (n.digits + 3));
            m_counts << box;
            line->addWidget(new QLabel(n.caption.text(), this));
            line->addWidget(box);
        }
        line->addStretch();
        grid->addLayout(line, row++, 0, 1, 2);
    }
    for (const ChoiceDecl &ch : m_decl.choices) {
        opkey *group = choiceGroup(this, ch, m_choices);
        if (!ch.caption.zh.isEmpty())
            grid->addWidget(new QLabel(ch.caption.text(), this), row, 0, Qt::AlignTop);
        grid->addWidget(group, row++, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);

    m_grid = new xbrowse(this);
    m_grid->setObjectName(QStringLiteral("xbrowse1"));
    m_grid->setFixedRows(true);
    // The list is ticked, not typed into: the arrows and the space bar work inside it, Tab goes
    // on to the window's next control.
    m_grid->Grid1()->setTabKeyNavigation(false);
    lay->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const ButtonDecl &b : m_decl.buttons) {
        auto *btn = new QPushButton(b.caption.text(), this);
        btn->setObjectName(b.name);
        if (!b.tip.zh.isEmpty())
            btn->setToolTip(b.tip.text());
        // The declared action wins. Only a button named exitbtn without an action closes the
        // window by itself, so an exitbtn with its own onClick has to do the closing there. A
        // button with neither does nothing.
        const std::function<void()> action = b.onClick;
        const bool exits = b.name == QLatin1String("exitbtn");
        connect(btn, &QPushButton::clicked, this, [this, action, exits] {
            // A bad value in the focused input is refused before any button acts.
            if (!LeaveGuard::instance().checkFocused())
                return;
            if (action)
                action();
            else if (exits)
                release();
        });
        m_buttons.insert(b.name, btn);
        buttons->addWidget(btn);
    }
    lay->addLayout(buttons);
    resize(m_decl.size.isValid() ? m_decl.size : QSize(900, 520));
}

// The order matters: the session comes first, then the list's view, the grid over it, the starting
// values, and the window's own onOpened at the end, where it can override what was set here.
void searchwindow::onInit(const QVariantList &args)
{
    // The list's tick column and the option groups take input: the window works in mode 3.
    setMode(FormMode::Editing);
    m_session = shapeSession(m_decl.session, args, this);
    if (m_session) {
        setFormSession(this, m_session);
        db::BufferedView *v = m_session->view(m_decl.list);
        // A view of that alias without the grid's columns (another window's) is replaced.
        bool fits = v != nullptr;
        for (const XColumn &c : m_decl.columns)
            fits = fits && v->columnIndex(c.field) >= 0;
        if (v && !fits)
            m_session->close(m_decl.list);
        // This covers both a missing view and one just closed above. Without a listView hook
        // nothing is opened, and the list may stay null.
        if (!fits && m_decl.listView)
            m_session->openOwnView(
                m_decl.listView(), [](const QString &t) { return db::SchemaRegistry::instance().table(t); }, false,
                m_decl.list);
        // The view is fetched again because the steps above may have closed or opened it; the
        // earlier pointer must not be used from here on. The list is cleared so that rows left in
        // a shared session do not show.
        m_list = m_session->view(m_decl.list);
        if (m_list) {
            m_list->setBuffering(db::BufferedView::Buffering::Table);
            m_list->clear();
        }
    }
    m_grid->setView(m_list);
    if (m_list && !m_decl.tick.isEmpty()) {
        // A tick field the view does not have gives -1, which is below every changed column, so
        // the handler below then never acts.
        const int tickColumn = m_list->columnIndex(m_decl.tick);
        connect(m_list, &QAbstractItemModel::dataChanged, this,
                [this, tickColumn](const QModelIndex &a, const QModelIndex &b) {
                    // A change reports a block of cells. With the tick in column 0, a change of
                    // columns 0 to 3 passes and one of column 2 alone does not. Only rows ticked
                    // after the change are reported; taking a tick away calls nothing.
                    if (tickColumn < a.column() || tickColumn > b.column())
                        return;
                    for (int r = a.row(); r <= b.row(); ++r)
                        if (isTicked(r))
                            // After the cell's own change has finished.
                            QMetaObject::invokeMethod(this, [this, r] { ticked(r); }, Qt::QueuedConnection);
                });
    }
    // The grid's column number is used as an index into the declared columns, so both must stay in
    // the same order.
    connect(m_grid->Grid1(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid() && i.column() < m_decl.columns.size())
            cellDoubleClicked(i.row(), m_decl.columns.at(i.column()).field);
    });
    m_grid->setColumns(m_decl.columns);
    QString mask;
    // The mask has one digit per column, with 1 only where the column is marked as a tick and is
    // also the declared tick field. Three columns with the tick in front give "100".
    for (const XColumn &c : m_decl.columns)
        mask += c.tick && c.field == m_decl.tick ? QLatin1Char('1') : QLatin1Char('0');
    m_grid->pbrowmark = mask;
    for (int i = 0; i < m_decl.columns.size(); ++i)
        m_grid->Grid1()->setColumnWidth(i, m_decl.columns.at(i).tick ? 44 : 96);
    const QString today = text::formatDate(app()._xtoday, app().dateFormatCode);
    // m_ranges runs parallel to the declared ranges, because buildControls() adds exactly one
    // chooser for each in the same order. Skipping one there would shift the starting values here.
    for (int i = 0; i < m_ranges.size(); ++i) {
        m_ranges.at(i)->xbeginno->setText(m_decl.ranges.at(i).emptyStart ? QString() : today);
        m_ranges.at(i)->xendno->setText(today);
    }
    for (stextbox *n : m_numbers)
        n->setText(QStringLiteral("0"));
    for (stextbox *d : m_dates)
        d->setText(today);
    onOpened(args);
}

// Matches the object name exactly; the first match wins and an unknown name gives null, as in the
// other lookups by name below. The value readers turn that null into an empty value, a 0 or an
// invalid date.
fgetkey *searchwindow::key(const QString &name) const
{
    for (fgetkey *k : m_keys)
        if (k->objectName() == name)
            return k;
    return nullptr;
}

QLineEdit *searchwindow::nameBox(const QString &keyName) const
{
    return keyNameBox(this, m_decl.keys, keyName);
}

stextbox *searchwindow::number(const QString &name) const
{
    for (stextbox *n : m_numbers)
        if (n->objectName() == name)
            return n;
    return nullptr;
}

void searchwindow::keyPressEvent(QKeyEvent *event)
{
    // A plain Escape is handled here and not passed on to the base form, so it takes the
    // closeRequested() path. Escape with a modifier goes to the base like any other key.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        closeRequested();
        return;
    }
    stdforms::keyPressEvent(event);
}

pchoice_x *searchwindow::range(const QString &name) const
{
    for (pchoice_x *r : m_ranges)
        if (r->objectName() == name)
            return r;
    return nullptr;
}

opkey *searchwindow::choice(const QString &name) const
{
    for (opkey *c : m_choices)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

stextbox *searchwindow::dateBox(const QString &name) const
{
    for (stextbox *d : m_dates)
        if (d->objectName() == name)
            return d;
    return nullptr;
}

QDate searchwindow::dateValue(const QString &name) const
{
    stextbox *d = dateBox(name);
    return d ? text::parseDate(d->text().trimmed(), app().dateFormatCode) : QDate();
}

// An invalid date empties the box, and an unknown name is ignored.
void searchwindow::setDateValue(const QString &name, const QDate &date)
{
    if (stextbox *d = dateBox(name))
        d->setText(date.isValid() ? text::formatDate(date, app().dateFormatCode) : QString());
}

QLineEdit *searchwindow::countBox(const QString &name) const
{
    for (QLineEdit *c : m_counts)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

void searchwindow::setCount(const QString &name, int count)
{
    if (QLineEdit *c = countBox(name))
        c->setText(QString::number(count));
}

QString searchwindow::keyValue(const QString &name) const
{
    fgetkey *k = key(name);
    return k ? k->value().trimmed() : QString();
}

// An empty box, an unknown name and digits beyond the range of int all give 0, so the caller
// cannot tell them apart from a typed 0.
int searchwindow::numberValue(const QString &name) const
{
    stextbox *n = number(name);
    return n ? n->text().trimmed().toInt() : 0;
}

QDate searchwindow::dateFrom(const QString &name) const
{
    pchoice_x *r = range(name);
    return r ? text::parseDate(r->beginValue(), app().dateFormatCode) : QDate();
}

QDate searchwindow::dateTo(const QString &name) const
{
    pchoice_x *r = range(name);
    return r ? text::parseDate(r->endValue(), app().dateFormatCode) : QDate();
}

QString searchwindow::tickField() const
{
    return m_decl.tick;
}

// Replaces the rows: the list is cleared before the new ones are appended. Without a list the call
// does nothing.
void searchwindow::fillList(const QList<QVariantHash> &rows)
{
    if (!m_list)
        return;
    m_list->clear();
    m_list->appendRows(rows);
    showFirstRow();
}

void searchwindow::fillList(const QStringList &fields, const QList<QVariantList> &rows)
{
    if (!m_list)
        return;
    m_list->fillRows(fields, rows);
    showFirstRow();
}

// Moves both the view's own row pointer and the grid's current cell, which are set separately. The
// callers have already checked m_list. With no rows the grid is left alone, as there is no cell to
// go to.
void searchwindow::showFirstRow()
{
    m_list->first();
    if (m_grid && m_grid->Grid1()->model()->rowCount() > 0)
        m_grid->Grid1()->setCurrentIndex(m_grid->Grid1()->model()->index(0, 0));
}

void searchwindow::setAllTicks(bool on)
{
    const QString f = tickField();
    if (!m_list || f.isEmpty())
        return;
    // Ticks are written as Decimal 1 or 0, one of the two forms isTicked() reads.
    for (int r = 0; r < m_list->rowCount(); ++r)
        m_list->setValue(r, f, QVariant::fromValue(text::Decimal(on ? 1 : 0)));
}

bool searchwindow::isTicked(int row) const
{
    if (!m_list || m_decl.tick.isEmpty())
        return false;
    const QVariant v = m_list->value(row, m_decl.tick);
    // The tick may come as a Decimal or as another type, depending on how the row was filled.
    // Decimal 1 and integer 1 are ticked; Decimal 0, integer 0 and a null value are not.
    return v.userType() == qMetaTypeId<text::Decimal>() ? !v.value<text::Decimal>().isZero() : v.toInt() != 0;
}

QList<int> searchwindow::tickedRows() const
{
    QList<int> out;
    for (int r = 0; m_list && r < m_list->rowCount(); ++r)
        if (isTicked(r))
            out << r;
    return out;
}

// The ticked row numbers are collected before the first deletion, and rows go from the bottom up
// so that the numbers still to be visited stay valid. With rows 0 to 3 and only row 1 ticked, rows
// 3, 2 and 0 are deleted in that order; starting at the top would turn row 1 into row 0 and the
// kept numbers would point at the wrong rows.
void searchwindow::dropUnticked()
{
    if (!m_list)
        return;
    const QList<int> keep = tickedRows();
    for (int r = m_list->rowCount() - 1; r >= 0; --r)
        if (!keep.contains(r))
            m_list->deleteRowAt(r);
    m_list->first();
}

void searchwindow::refreshName(const QString &keyName)
{
    refreshKeyName(this, m_decl.keys, keyName, key(keyName), m_session);
}

// ---- lookup windows ---------------------------------------------------------------------------

db::QueryResult readFirstRow(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                             const QStringList &fields)
{
    // The columns are renamed by position, c0, c1 and so on, and valuesOf() reads them back under
    // those names, so both must number alike. The query trims the stored key on the right but not
    // the code, so the caller passes a code without trailing blanks. Where several rows have the
    // key, the one with the lowest _id is taken.
    QStringList cols;
    for (int i = 0; i < fields.size(); ++i)
        cols << QStringLiteral("%1 AS c%2").arg(db::quoteName(fields.at(i))).arg(i);
    // Bound as text, never as NULL: a blank code finds the rows of a blank key.
    return db::runQuery(db,
                        QStringLiteral("SELECT %1 FROM %2 WHERE rtrim(%3) = ? ORDER BY \"_id\" LIMIT 1")
                            .arg(cols.join(QStringLiteral(", ")), db::quoteName(table), db::quoteName(key)),
                        {code.isNull() ? QString(QLatin1String("")) : code});
}

namespace {

// Gives the values in the order of the fields asked for. The list is empty whenever no row was
// found, so it cannot tell the reason.
QVariantList valuesOf(const db::QueryResult &r, int count)
{
    QVariantList out;
    if (r.found())
        for (int i = 0; i < count; ++i)
            out << r.value(QStringLiteral("c%1").arg(i));
    return out;
}

} // namespace

// The silent form: a failed read looks the same as a missing row. shownFirstRow() is the one for
// reads whose failure the clerk should see.
QVariantList firstRowOf(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                        const QStringList &fields)
{
    return valuesOf(readFirstRow(db, table, key, code, fields), int(fields.size()));
}

QVariantList shownFirstRow(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                           const QStringList &fields)
{
    const db::QueryResult r = readFirstRow(db, table, key, code, fields);
    // The failure is dealt with while the query result is still at hand, because the list returned
    // below no longer carries it.
    shownAsFailed(table, r);
    return valuesOf(r, int(fields.size()));
}

// The result has exactly `width` characters, since the last argument also cuts: at width 4, "A1"
// becomes "A1" plus two blanks and "ABCDE" becomes "ABCD".
QString lookupwindow::padded(const QString &text, int width)
{
    return text.leftJustified(width, QLatin1Char(' '), true);
}

void lookupwindow::enableAll(const QList<QWidget *> &widgets, bool on)
{
    for (QWidget *w : widgets)
        w->setEnabled(on);
}

// The first argument is the preset only when it is a string. A data session may stand at any
// position, and the last one found is used. Setting pkeyvalue to the preset at once means that a
// window left without a choice hands back the value it was given.
void lookupwindow::onInit(const QVariantList &args)
{
    m_preset = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
    pkeyvalue = m_preset;
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            m_session = s;
    if (m_session)
        setFormSession(this, m_session);
    setMode(FormMode::Editing); // the inputs take typing
}

bool lookupwindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto step = m_leaveSteps.constFind(watched);
        // The step waits for the next turn of the event loop, when the focus change is over, so it
        // may show a message or move the focus itself. With this window as the timer's context,
        // the step is dropped if the window is destroyed first.
        if (step != m_leaveSteps.cend())
            QTimer::singleShot(0, this, *step);
    }
    return stdforms::eventFilter(watched, event);
}

// The caller's session comes first, so that the lookup reads over the same connection. Next comes
// the store of the run, and without either an invalid connection is returned.
QSqlDatabase lookupwindow::database() const
{
    if (m_session)
        return m_session->database();
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

namespace {

void setChars(QWidget *w, int chars)
{
    // The width is two characters more than the text, for at most 40 characters: 10 gives 12 and
    // 100 gives 42. Longer text scrolls in the box.
    w->setFixedWidth(QFontMetrics(w->font()).averageCharWidth() * (qMin(chars, 40) + 2));
}

} // namespace

fgetkey *lookupwindow::codeInput(const QString &name, const QString &caption, const QString &picker,
                                 const QString &table, const QString &key, int width)
{
    auto *k = new fgetkey(this);
    k->setObjectName(name);
    k->setCaption(caption);
    k->pshowform = picker;
    k->pshowselect = table;
    k->pshowkey = key;
    // The order is the first index that begins with the key column. An index on ctmno and a second
    // field serves the key ctmno; one with ctmno in second place does not. Without such an index,
    // or for an unknown table, pshoworder is not touched.
    if (const db::TableDef *t = db::SchemaRegistry::instance().table(table))
        for (const db::IndexDef &i : t->indexes)
            if (!i.fields.isEmpty() && i.fields.first() == key) {
                k->pshoworder = i.tag;
                break;
            }
    k->Text1()->setMaxLength(width);
    setChars(k->Text1(), width);
    return k;
}

QLineEdit *lookupwindow::textInput(const QString &name, int width)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setMaxLength(width);
    setChars(box, width);
    return box;
}

// Makes both boxes and hands them back through the pointer references. They are read-only and stay
// empty until the window fills them.
void lookupwindow::addCustomerLine(QBoxLayout *into, QLineEdit *&code, QLineEdit *&name)
{
    auto *line = new QHBoxLayout;
    code = textInput(QStringLiteral("ctmno"), 10);
    name = textInput(QStringLiteral("ctmname"), 100);
    for (QLineEdit *b : {code, name})
        b->setReadOnly(true);
    line->addWidget(new QLabel(QStringLiteral("客戶代號"), this));
    line->addWidget(code);
    line->addWidget(new QLabel(QStringLiteral("客戶名稱"), this));
    line->addWidget(name, 1);
    into->addLayout(line);
}

// Hands back two date boxes without setting a date in either, so the caller has to give them their
// starting values.
void lookupwindow::addDateRange(QBoxLayout *into, const QString &caption, QDateEdit *&from, QDateEdit *&to)
{
    auto *dates = new QHBoxLayout;
    from = new QDateEdit(this);
    from->setObjectName(QStringLiteral("date1"));
    to = new QDateEdit(this);
    to->setObjectName(QStringLiteral("date2"));
    for (QDateEdit *d : {from, to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    }
    dates->addWidget(new QLabel(caption, this));
    dates->addWidget(new QLabel(QStringLiteral("從:"), this));
    dates->addWidget(from);
    dates->addWidget(new QLabel(QStringLiteral("至:"), this));
    dates->addWidget(to);
    dates->addStretch(1);
    into->addLayout(dates);
}

void lookupwindow::addButtons(QBoxLayout *into)
{
    auto *row = new QHBoxLayout;
    m_ok = textToolButton(this, QStringLiteral("command1"), QStringLiteral("確定"), QStringLiteral("OK"));
    m_cancel =
        textToolButton(this, QStringLiteral("command2"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    row->addStretch(1);
    row->addWidget(m_ok);
    row->addWidget(m_cancel);
    into->addLayout(row);
    // OK acts only when the focused input passes its check. Cancel skips that check and is
    // registered with the guard as a free target, since it discards the input anyway.
    connect(m_ok, &QAbstractButton::clicked, this, [this] {
        if (LeaveGuard::instance().checkFocused())
            ok();
    });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    LeaveGuard::setFreeTarget(m_cancel);
}

void lookupwindow::whenLeft(fgetkey *input, const std::function<void()> &step)
{
    // The step is stored under the inner text box, because that is the object which gets the focus
    // events; eventFilter() looks it up by the same pointer.
    m_leaveSteps.insert(input->Text1(), step);
    input->Text1()->installEventFilter(this);
}

void lookupwindow::showRow(const QString &table, const QString &key, const QString &code,
                           const QStringList &fields, const QList<QLineEdit *> &boxes)
{
    // A blank code is not looked up, because the query would match a row whose key is blank. Boxes
    // and fields pair by position. QList::value() gives an empty value past the end, so a code
    // without a row clears all the boxes instead of leaving the previous row's text.
    const QVariantList row =
        code.isEmpty() ? QVariantList() : shownFirstRow(database(), table, key, code, fields);
    for (int i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setText(row.value(i).toString());
}

void lookupwindow::cancel()
{
    // Puts the preset back, in case a step of the window has already changed pkeyvalue.
    pkeyvalue = m_preset;
    release();
}

// Opens a view over the rows matching `where`, with `binds` as its named parameters; these must be
// set before requery() runs. The window is the view's parent and so owns it. The result is never
// null: a failed read is only logged, and the view is returned all the same.
db::BufferedView *lookupwindow::rows(const QString &table, const QString &where, const QVariantHash &binds,
                                     const QStringList &order)
{
    const db::ViewDef def = copyView(formName() + QStringLiteral("_rows"), table, {}, order, where);
    auto *v = new db::BufferedView(def, database(), this);
    for (auto it = binds.cbegin(); it != binds.cend(); ++it)
        v->setParam(it.key(), it.value());
    if (!v->isValid() || !v->requery())
        qWarning("%s: %s", qPrintable(formName()), qPrintable(v->lastError()));
    m_rows << v;
    return v;
}

// Only the first filter with a non-blank value is used, and the later ones are ignored, not
// combined, so the order of the list is the order of precedence. The condition must name its
// parameter :v. Null means that all values were blank.
db::BufferedView *lookupwindow::rowsOfFirstFilled(const QString &table, const QList<LookupFilter> &filters)
{
    for (const LookupFilter &f : filters) {
        const QString value = f.value.trimmed();
        if (!value.isEmpty())
            return rows(table, f.where, {{QStringLiteral("v"), value}}, f.order);
    }
    return nullptr;
}

void lookupwindow::pickFrom(const QString &hitList, db::BufferedView *hits, int width)
{
    if (!hits)
        return;
    // The hit list gets the view as a QObject argument and returns the picked key. A blank answer
    // or "NOSHOW" is no pick and leaves pkeyvalue as it was, normally the preset.
    const QString picked = showForm(hitList, {QVariant::fromValue<QObject *>(hits)});
    if (!picked.trimmed().isEmpty() && picked != QLatin1String("NOSHOW"))
        pkeyvalue = padded(picked, width);
}

customersearch::customersearch(const CustomerSearchDecl &decl) : lookupwindow(decl.formSet), m_decl(decl)
{
    setWindowTitle(decl.title.text());
    if (decl.fixedSize)
        setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
}

void customersearch::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    // The declared key serves both as the input's object name and as the column looked up in the
    // table.
    m_key =
        codeInput(m_decl.key, m_decl.keyCaption, m_decl.picker, m_decl.table, m_decl.key, m_decl.keyWidth);
    m_customer = codeInput(QStringLiteral("ctmno"), QStringLiteral("客戶編號"), QStringLiteral("seekctm"),
                           QStringLiteral("ctm"), QStringLiteral("ctmno"), 10);
    lay->addWidget(m_key);
    lay->addWidget(m_customer);
    m_phone = textInput(QStringLiteral("tel1"), 20);
    m_name = textInput(QStringLiteral("ctmname"), 100);
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("客戶電話"), this), 0, 0);
    grid->addWidget(m_phone, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("客戶名稱"), this), 1, 0);
    grid->addWidget(m_name, 1, 1);
    lay->addLayout(grid);
    addButtons(lay);
}

// A typed number is taken without a lookup: "H12" at width 10 becomes "H12" plus seven blanks.
// Otherwise customer code, name and phone are tried in that order, so with both a name and a phone
// filled only the name counts. A disabled phone box is treated as blank. The window closes in
// every case, and with nothing picked the preset is the answer.
void customersearch::ok()
{
    const QString number = m_key->value().trimmed();
    if (!number.isEmpty())
        pkeyvalue = padded(number, m_decl.keyWidth);
    else
        pickFrom(m_decl.hitList,
                 rowsOfFirstFilled(m_decl.table,
                                   {{m_customer->value(), QStringLiteral("rtrim(ctmno) = :v")},
                                    {m_name->text(),
                                     QStringLiteral("ctmname LIKE '%' || :v || '%'"),
                                     {QStringLiteral("ctmname")}},
                                    {m_phone->isEnabled() ? m_phone->text() : QString(),
                                     QStringLiteral("(tel1 LIKE :v || '%' OR mobtel LIKE :v || '%')"),
                                     {QStringLiteral("tel1"), QStringLiteral("mobtel")}}}),
                 m_decl.keyWidth);
    release();
}

} // namespace vm
