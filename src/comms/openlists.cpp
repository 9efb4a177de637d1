/*
 * Two kinds of window over the message and to-do tables: a list of the records not yet closed, and
 * an editor for one of them. Both are built from declarations, so the two lists share one class
 * and the two editors another. Clicking the first column of a list row copies the record into an
 * OpenRow, opens the editor on it and queries again afterwards. The editor works on its own copy
 * of the values and notes which fields were touched; save() writes just those fields, found by the
 * row's id. The declarations at the end tie the lists, tables and editors together by name.
 */
#include "comms/openlists.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/staffname.h"
#include "framework/fgetkey.h"
#include "framework/formdecl.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/gridfit.h"
#include "framework/leaveguard.h"
#include "framework/shapes.h"
#include "framework/textget.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>

#include <memory>

namespace vm::comms {

namespace {

QString u(const char *s)
{
    return QString::fromUtf8(s);
}

// Without an open store this is an invalid connection, on which the queries fail and return no
// rows.
QSqlDatabase storeDb()
{
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

// Reads a mark or a small number whichever way the field arrives. A Decimal is cut towards zero,
// and an empty or non-numeric value gives 0, which counts as not ticked.
int wholeOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<text::Decimal>())
        return int(v.value<text::Decimal>().toDouble());
    return v.toInt();
}

} // namespace

// ---- the open lists ------------------------------------------------------------------------------

openlist::openlist(const OpenListDecl &decl, QWidget *parent) : stdforms(decl.name, parent), m_decl(decl)
{
    setMode(FormMode::Editing);
}

QSqlDatabase openlist::database() const
{
    return storeDb();
}

// Builds the filter boxes, the buttons and an empty table from the declaration. The two text boxes
// carry the names of the fields they search, so their object names differ between the message and
// the to-do list.
void openlist::buildControls()
{
    setWindowTitle(m_decl.title);
    auto *lay = new QVBoxLayout(this);
    auto *top = new QGridLayout;
    m_today = new QLineEdit(this);
    m_today->setObjectName(QStringLiteral("today"));
    m_today->setReadOnly(true);
    m_days = new QLineEdit(QStringLiteral("0"), this);
    m_days->setObjectName(QStringLiteral("days"));
    // The validator also admits zero and negative numbers; query() applies the day filter only
    // above zero.
    m_days->setValidator(new QIntValidator(-9999, 99999, m_days));
    m_staff = new QComboBox(this);
    m_staff->setObjectName(QStringLiteral("salesno"));
    m_staff->setEditable(true);
    // A typed code stays plain text in the box and does not become a new entry, so the entries
    // remain those read from the staff table.
    m_staff->setInsertPolicy(QComboBox::NoInsert);
    // Wide enough for a staff code and name before the list is read (an empty list would leave
    // it a bare arrow).
    m_staff->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_staff->setMinimumContentsLength(14);
    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(m_decl.text1Field);
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(m_decl.text2Field);
    top->addWidget(new QLabel(u("今天日期"), this), 0, 0);
    top->addWidget(m_today, 0, 1);
    top->addWidget(new QLabel(u("查詢天數"), this), 0, 2);
    top->addWidget(m_days, 0, 3);
    top->addWidget(new QLabel(m_decl.staffCaption.value(0), this), 0, 4);
    top->addWidget(m_staff, 0, 5);
    top->addWidget(new QLabel(m_decl.text1Caption, this), 1, 0);
    top->addWidget(m_text1, 1, 1);
    top->addWidget(new QLabel(m_decl.text2Caption, this), 1, 2);
    top->addWidget(m_text2, 1, 3);
    lay->addLayout(top);
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(u(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    connect(button("querybtn", "查詢資料"), &QPushButton::clicked, this, [this] { query(); });
    if (m_decl.dial)
        connect(button("dialbtn", "撥電話"), &QPushButton::clicked, this, [] { showForm(QStringLiteral("phonecall")); });
    m_adjust = button("adjbtn", "程式調整");
    // Like every adjust button: hidden under hide_adjust_buttons.
    m_adjust->setVisible(!settings::hideAdjustButtons.is("1"));
    // The adjusting window is looked up by name, "scr_registry" for the list "registry". Without
    // such a registration the click does nothing.
    connect(m_adjust, &QPushButton::clicked, this, [this] {
        const QString w = QStringLiteral("scr_") + m_decl.name;
        if (FormFactory::instance().has(w))
            showForm(w);
    });
    connect(button("exitbtn", "結束作業"), &QPushButton::clicked, this, [this] { release(); });
    buttons->addStretch();
    lay->addLayout(buttons);
    m_list = new QTableWidget(0, int(m_decl.columns.size()), this);
    m_list->setObjectName(QStringLiteral("grid1"));
    QStringList headers;
    for (const auto &c : m_decl.columns)
        headers << c.second;
    m_list->setHorizontalHeaderLabels(headers);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->verticalHeader()->hide();
    // Only a click in the tick column opens the editor. The tick itself does not change, because
    // its items are not user-checkable; it shows the stored state after the next query.
    connect(m_list, &QTableWidget::cellClicked, this, [this](int row, int col) {
        if (col == 0)
            closeRow(row);
    });
    lay->addWidget(m_list, 1);
    keepColumnsFitted(m_list);
    resize(1000, 560);
}

// The blank first entry stands for all staff, and query() relies on its being index 0. Each
// further entry shows code and name but carries the bare code as its data.
void openlist::onInit(const QVariantList &)
{
    m_today->setText(text::formatDate(app()._xtoday, app().dateFormatCode));
    m_staff->addItem(QString());
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SELECT \"salesno\", \"salesname\" FROM \"sales\" ORDER BY \"salesno\", \"_id\"")))
        while (q.next())
            m_staff->addItem(q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString(), q.value(0).toString());
    m_staff->setCurrentIndex(0);
    query();   // the per-form script has run: its colours count from the first query on
}

// Turns the urgency into a background colour. Marks 1 to 9 pick their own property, and 0 or
// anything outside that range picks prgb0. The text "255,255,0" gives yellow; a text without
// exactly three parts gives white.
QColor openlist::colourOf(int impmark) const
{
    const QString props[] = {prgb0, prgb1, prgb2, prgb3, prgb4, prgb5, prgb6, prgb7, prgb8, prgb9};
    const QString rgb = impmark >= 1 && impmark <= 9 ? props[impmark] : prgb0;
    const QStringList parts = rgb.split(QLatin1Char(','));
    if (parts.size() != 3)
        return Qt::white;
    return QColor(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt());
}

// Reads the open records in date and time order, filters them here in the program, then rebuilds
// the table. m_ids, m_rows and the table rows share one index, and closeRow() depends on that, so
// the table must not be sorted or filtered on its own.
void openlist::query()
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table);
    if (!t)
        return;
    // The staff box: a chosen entry's code, or the typed code; cut to 10 characters.
    QString staff = m_staff->currentIndex() > 0 && m_staff->currentText() == m_staff->itemText(m_staff->currentIndex())
        ? m_staff->currentData().toString()
        : m_staff->currentText();
    staff = text::big5Left(staff, 10).trimmed();
    const QString t1 = m_text1->text().trimmed(), t2 = m_text2->text().trimmed();
    const int days = m_days->text().trimmed().toInt();
    // "_id" is selected in front of the declared fields, which is why field i is read from column
    // i + 1 below.
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const db::FieldDef &f : t->fields)
        cols << db::quoteName(f.name);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 <> 1 ORDER BY \"tradedate\", \"tradetime\", \"_id\"")
                  .arg(cols.join(QLatin1Char(',')), db::quoteName(t->name), db::quoteName(m_decl.closedField)));
    m_ids.clear();
    m_rows.clear();
    if (q.exec()) {
        while (q.next()) {
            QVariantHash row;
            // The values are converted to the types of their fields here, so that the filters, the
            // table and later the editor can rely on dates being dates.
            for (int i = 0; i < t->fields.size(); ++i)
                row.insert(t->fields.at(i).name, db::fromStorage(t->fields.at(i), q.value(i + 1)));
            // The staff code has to match in full, while the two text filters accept their text
            // anywhere in the field, with upper and lower case kept apart.
            if (!staff.isEmpty() && row.value(QStringLiteral("salesno")).toString().trimmed() != staff)
                continue;
            if (!t1.isEmpty() && !row.value(m_decl.text1Field).toString().contains(t1, Qt::CaseSensitive))
                continue;
            if (!t2.isEmpty() && !row.value(m_decl.text2Field).toString().contains(t2, Qt::CaseSensitive))
                continue;
            const QDate d = row.value(QStringLiteral("tradedate")).toDate();
            // The days mean exactly that many days ago, not a span: with today the 10th, 3 shows
            // only records of the 7th. Zero or less shows all dates, including records without
            // one.
            if (days > 0 && (!d.isValid() || d.daysTo(app()._xtoday) != days))
                continue;
            m_ids << q.value(0).toLongLong();
            m_rows << row;
        }
    }
    // Going through zero rows drops the old items and selection before the new rows are made.
    m_list->setRowCount(0);
    m_list->setRowCount(int(m_rows.size()));
    const QString code = app().dateFormatCode;
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariantHash &row = m_rows.at(r);
        const QColor colour = colourOf(wholeOf(row.value(QStringLiteral("impmark"))));
        for (int c = 0; c < m_decl.columns.size(); ++c) {
            const QString source = m_decl.columns.at(c).first;
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The first declared column is always drawn as a tick, so a declaration has to begin
            // with its closing mark.
            if (c == 0) {
                // Setting a check state is what makes the box appear; the item gets no text of its
                // own.
                item->setCheckState(wholeOf(row.value(source)) == 1 ? Qt::Checked : Qt::Unchecked);
            } else if (source.startsWith(QLatin1String("@name:"))) {
                // Both prefixes are six characters long, so mid(6) leaves the field name:
                // "@name:tsalesno" gives "tsalesno". A new prefix of another length needs its own
                // cut.
                item->setText(staffNameOrBlank(database(), row.value(source.mid(6)).toString()));
            } else if (source.startsWith(QLatin1String("@memo:"))) {
                // The memo is cut to 100 Big5 bytes, at most 50 Chinese characters, for the list
                // only. The whole text stays in m_rows and is what the editor receives.
                item->setText(text::big5Left(row.value(source.mid(6)).toString(), 100));
            } else {
                const QVariant v = row.value(source);
                item->setText(v.metaType() == QMetaType::fromType<QDate>()
                                  ? (v.toDate().isValid() ? text::formatDate(v.toDate(), code) : QString())
                                  : v.toString());
            }
            item->setBackground(colour);
            m_list->setItem(r, c, item);
        }
    }
    if (!m_rows.isEmpty())
        m_list->setCurrentCell(0, 0);
}

// The record numbers in the order shown, taken from the rows behind the table.
QStringList openlist::numbers() const
{
    QStringList out;
    for (const QVariantHash &r : m_rows)
        out << r.value(QStringLiteral("tradeno")).toString();
    return out;
}

// Each cell of a row has the same background, so one cell is enough to read it. A row outside the
// list gives an invalid colour.
QColor openlist::rowColour(int row) const
{
    const QTableWidgetItem *it = m_list->item(row, 1);
    return it ? it->background().color() : QColor();
}

// Opens the editor on a copy of the record. The list is read again whether the clerk saved or
// cancelled, which drops a record closed meanwhile and puts the selection back on the first row.
void openlist::closeRow(int row)
{
    // No editor without a stored record behind the row.
    if (row < 0 || row >= m_rows.size())
        return;
    m_list->setCurrentCell(row, 0);
    // The shared row lives on this stack frame and the editor keeps a pointer to it. That holds
    // only while showForm() returns after the editor has finished, so the editors have to stay
    // modal.
    OpenRow shared;
    shared.id = m_ids.at(row);
    shared.values = m_rows.at(row);
    showForm(m_decl.editor, {QStringLiteral("EDI"), QVariant::fromValue<QObject *>(&shared)});
    query();
}

// ---- the row editors -----------------------------------------------------------------------------

roweditor::roweditor(const FormDecl &decl, QWidget *parent)
    : stdforms(QStringLiteral("newsvevent"), parent), m_decl(decl)
{
    setMode(FormMode::Editing);
}

// The session is made in onInit() and belongs to the editor. Without a store it is still null,
// which delete accepts.
roweditor::~roweditor()
{
    delete m_session;
}

QSqlDatabase roweditor::database() const
{
    return storeDb();
}

// A button's own handler goes before the window it names. A declaration can therefore give both:
// the customer search names "ctmsfmt" so that it is disabled while that window is not registered,
// yet its click runs pickCustomer().
QAbstractButton *roweditor::makeButton(const ButtonDecl &b, QWidget *parent)
{
    QAbstractButton *btn = makeDeclaredButton(b, parent, [this](const ButtonDecl &clicked) {
        if (clicked.onClick)
            clicked.onClick();
        else if (!clicked.opens.isEmpty() && FormFactory::instance().has(clicked.opens))
            showForm(clicked.opens);
    });
    // A button that names a window is off while no window of that name is registered.
    if (!b.opens.isEmpty())
        btn->setEnabled(FormFactory::instance().has(b.opens));
    m_buttons.insert(b.name, btn);
    return btn;
}

// Puts a field's companions to its right: first the declared widget, such as a staff name, then
// the buttons that name this field. A field without companions gets its input back unwrapped.
QWidget *roweditor::withBeside(const FieldDecl &f, QWidget *box)
{
    QList<const ButtonDecl *> beside;
    for (const ButtonDecl &b : m_decl.buttons)
        if (b.besideField == f.field)
            beside << &b;
    if (beside.isEmpty() && !f.besideWidget)
        return box;
    auto *holder = new QWidget(this);
    auto *h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    // The input becomes a child of the holder, and the holder is what goes into the grid. The
    // fields are still reached through the input itself.
    box->setParent(holder);
    h->addWidget(box, 1);
    if (f.besideWidget)
        h->addWidget(f.besideWidget(holder), 1);
    for (const ButtonDecl *b : beside)
        h->addWidget(makeButton(*b, holder));
    return holder;
}

// Creates the inputs in declaration order; makeFieldInput() is handed the same row, column and
// label map for every field, so the order of the declaration decides the places. Each input is
// kept under its field name, which showValue(), eventFilter() and wireInput() work with.
void roweditor::buildControls()
{
    setWindowTitle(m_decl.title.text());
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0, col = 0;
    QHash<QString, QLabel *> labels;
    for (const FieldDecl &f : m_decl.fields) {
        QWidget *w = makeFieldInput(f, this, grid, row, col, m_decl.columns, labels,
                                    [this](const QString &field) { pickDate(field); },
                                    [this, &f](QWidget *input) { return withBeside(f, input); });
        m_boxes.insert(f.field, w);
        // A name box is recognised by its object name, the field name plus "name": the staff field
        // "salesno" has "salesnoname". Renaming one without the other stops the name from being
        // refreshed.
        if (auto *name = findChild<QLineEdit *>(f.field + QStringLiteral("name")))
            m_names.insert(f.field, name);
        wireInput(f, w);
    }
    lay->addLayout(grid);
    // The declared buttons, then the editor's own 存檔 and 取消.
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const ButtonDecl &b : m_decl.buttons)
        if (b.besideField.isEmpty())
            buttons->addWidget(makeButton(b, this));
    // The two closing buttons are made like declared ones, so they are also kept in m_buttons
    // under their names.
    ButtonDecl saveDecl{QStringLiteral("savebtn"), "存檔"};
    saveDecl.onClick = [this] { save(); };
    ButtonDecl cancelDecl{QStringLiteral("abortbtn"), "取消"};
    cancelDecl.onClick = [this] { cancel(); };
    buttons->addWidget(makeButton(saveDecl, this));
    QAbstractButton *cancelBtn = makeButton(cancelDecl, this);
    LeaveGuard::setFreeTarget(cancelBtn);
    setCloseStep(cancelBtn);
    buttons->addWidget(cancelBtn);
    lay->addLayout(buttons);
    resize(m_decl.size.isValid() ? m_decl.size : QSize(820, 640));
}

// Each input puts what the clerk changes into the row's copy, typed as the table's field.
void roweditor::wireInput(const FieldDecl &f, QWidget *w)
{
    // The table definition decides the type and the width limit. A field not found there is
    // treated as text without a limit.
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table);
    const db::FieldDef *fd = t ? t->field(f.field) : nullptr;
    const bool numeric = fd && fd->type == db::FieldType::Numeric;
    const int width = fd && fd->type == db::FieldType::Char ? fd->width : 0;
    const QString field = f.field;
    // A key input takes the focus in its inner box, so the filter has to sit there; on the outer
    // widget the enter and exit steps would miss it.
    if (!qobject_cast<fgetkey *>(w))
        w->installEventFilter(this);   // the field's enter and exit steps (a key input: its box)
    if (auto *key = qobject_cast<fgetkey *>(w)) {
        if (width > 0)
            key->Text1()->setMaxLength(width);
        key->Text1()->installEventFilter(this);
        // textEdited fires only for typing, not for setText(), so showing a value does not count
        // as an edit. Passing false for `show` keeps the box from being rewritten under the
        // clerk's cursor, here and in the other inputs.
        connect(key->Text1(), &QLineEdit::textEdited, this, [this, field](const QString &typed) { set(field, typed, false); });
    } else if (auto *m = qobject_cast<textget *>(w)) {
        // textChanged and the spin box's valueChanged also fire when the program sets a value.
        // That is why showValue() blocks the signals of these two.
        connect(m, &QPlainTextEdit::textChanged, this, [this, m, field] { set(field, m->toPlainText(), false); });
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        // A tick is taken at once; the field's leave step follows it.
        connect(c, &QCheckBox::clicked, this, [this, field, numeric, leave = f.leave](bool on) {
            set(field, numeric ? QVariant::fromValue(text::Decimal(on ? 1 : 0)) : QVariant(on ? 1 : 0), false);
            if (leave)
                leave();
        });
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        connect(s, &QSpinBox::valueChanged, this, [this, field](int v) { set(field, v, false); });
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // A read-only box reports nothing; its field changes only through set().
        if (e->isReadOnly())
            return;
        if (f.kind == FieldKind::Date) {
            guardDateBox(e, [this, field](const QDate &d) { set(field, d, false); });
            return;
        }
        connect(e, &QLineEdit::textEdited, this, [this, e, width, numeric, field](const QString &typed) {
            QString v = typed;
            // The width counts Big5 bytes: eleven Chinese characters take 22 bytes, so a field of
            // 20 keeps the first ten. The cut text is stored as well as shown.
            if (width > 0 && text::big5Width(v) > width) {
                v = text::big5Left(v, width);   // a text box takes no more than its field holds
                e->setText(v);
            }
            set(field, numeric ? QVariant::fromValue(text::Decimal(v.toInt())) : QVariant(v), false);
        });
    }
}

// An empty date is set to the working date before the calendar opens, so that the calendar has a
// day to start from. Cancelling then leaves the working date in the field, counted as edited; a
// date that was already there stays as it was.
void roweditor::pickDate(const QString &field)
{
    if (!m_values.value(field).toDate().isValid())
        set(field, app()._xtoday);
    const QDate d = masterform::calendarPicker()(this, m_values.value(field).toDate());
    if (d.isValid())
        set(field, d);
}

// Takes the row to edit from the arguments, opens the editor's own session, and fills the inputs
// from a copy of the values. The row itself stays unchanged until a save succeeds.
void roweditor::onInit(const QVariantList &args)
{
    for (const QVariant &a : args)
        if (auto *r = qobject_cast<OpenRow *>(a.value<QObject *>()))
            m_row = r;
    if (db::Store::current()) {
        auto *s = new db::DataSession(db::Store::current()->connection());
        m_session = s;
        // The session is attached to the form before any value is shown.
        setFormSession(this, s);
    }
    if (m_row)
        m_values = m_row->values;
    for (const FieldDecl &f : std::as_const(m_decl.fields))
        showValue(f.field);
    // Editing starts here: whatever filling the inputs may have noted is dropped, so an untouched
    // record saves no fields.
    m_edited.clear();
}

// Puts the stored value of one field into its input, whatever kind that is. A field without an
// input matches none of the casts, so its value can be kept without being shown.
void roweditor::showValue(const QString &field)
{
    QWidget *w = m_boxes.value(field);
    const QVariant v = m_values.value(field);
    if (auto *key = qobject_cast<fgetkey *>(w)) {
        key->Text1()->setText(v.toString());
        refreshName(field);
    } else if (auto *m = qobject_cast<textget *>(w)) {
        const QSignalBlocker b(m);
        m->setPlainText(v.toString());
    } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
        // setChecked() does not emit clicked, so no signal has to be blocked and the leave step is
        // not run.
        c->setChecked(wholeOf(v) == 1);
    } else if (auto *s = qobject_cast<QSpinBox *>(w)) {
        const QSignalBlocker b(s);
        s->setValue(wholeOf(v));
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        // An empty date is shown as a blank box, and a Decimal as a whole number without its
        // fraction.
        if (v.metaType() == QMetaType::fromType<QDate>())
            e->setText(v.toDate().isValid() ? text::formatDate(v.toDate(), app().dateFormatCode) : QString());
        else if (v.metaType() == QMetaType::fromType<text::Decimal>())
            e->setText(QString::number(wholeOf(v)));
        else
            e->setText(v.toString());
    }
}

// The one place where a value enters the copy. A field counts as edited from here on, even if the
// new value equals the old one, and save() will write it.
void roweditor::set(const QString &field, const QVariant &value, bool show)
{
    m_values.insert(field, value);
    m_edited.insert(field);
    if (show)
        showValue(field);
}

// Sorted, because the set itself has no dependable order.
QStringList roweditor::edited() const
{
    QStringList out(m_edited.cbegin(), m_edited.cend());
    out.sort();
    return out;
}

// Does nothing for a field without a name box, so callers need not ask which fields hold staff
// codes.
void roweditor::refreshName(const QString &field)
{
    if (QLineEdit *name = m_names.value(field))
        name->setText(staffNameOrBlank(database(), m_values.value(field).toString()));
}

// Copies six customer values into the message by position: "addressc" goes to "address", "tel1" to
// "tel", "fax1" to "fax". They replace what was typed there and count as edited, so the next save
// writes them. A blank or unknown code leaves the message's values alone.
void roweditor::copyCustomer()
{
    const QString no = m_values.value(QStringLiteral("ctmno")).toString().trimmed();
    if (no.isEmpty())
        return;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT \"ctmname\", \"addressc\", \"tel1\", \"fax1\", \"attention\", \"email\" FROM \"ctm\" "
                             "WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(no);
    if (!q.exec() || !q.next())
        return;
    const char *fields[] = {"ctmname", "address", "tel", "fax", "attention", "email"};
    // The limits in Big5 bytes, in the same order as the fields; all three lists have to be
    // changed together.
    const int widths[] = {50, 60, 20, 20, 30, 50};
    for (int i = 0; i < 6; ++i)
        set(QString::fromLatin1(fields[i]), text::big5Left(q.value(i).toString(), widths[i]));
}

// Opens the customer query and takes over the chosen code. A blank answer or "NOSHOW" changes
// nothing.
void roweditor::pickCustomer()
{
    const QString answer = showForm(QStringLiteral("ctmsfmt"), {QString(10, QLatin1Char(' '))});
    if (answer.trimmed().isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    auto *key = qobject_cast<fgetkey *>(box(QStringLiteral("ctmno")));
    // setText() does not emit textEdited, so the code is also stored by hand below.
    if (key)
        key->Text1()->setText(answer.trimmed());
    set(QStringLiteral("ctmno"), answer.trimmed(), false);
    // With the focus back in the code box, leaving it runs the field's exit step, and that step
    // copies the customer's data.
    if (key)
        key->Text1()->setFocus();
}

// The fields' enter and exit steps, and the staff name beside a code shown again on each leave.
// The focus moving to or back from a popup (a drop-down, the edit menu) is neither.
bool roweditor::eventFilter(QObject *watched, QEvent *event)
{
    // Compares the watched object with the inner box of a key input or with the input itself,
    // matching what wireInput() put the filter on. The event is then passed on to the base class,
    // so the focus moves as usual.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        for (const FieldDecl &f : std::as_const(m_decl.fields)) {
            auto *key = qobject_cast<fgetkey *>(m_boxes.value(f.field));
            QObject *input = key ? static_cast<QObject *>(key->Text1()) : m_boxes.value(f.field);
            if (watched != input || reason == Qt::PopupFocusReason)
                continue;
            if (event->type() == QEvent::FocusIn) {
                if (f.enter)
                    f.enter(reason);
            } else {
                // The name is refreshed before the exit step runs.
                refreshName(f.field);
                if (f.exit)
                    f.exit();
            }
        }
    }
    return stdforms::eventFilter(watched, event);
}

// Writes the edited fields back and closes the window. Each refusal shows a message, returns false
// and leaves the editor open with the entries intact.
bool roweditor::save()
{
    // The field that still has the focus has not been left yet, so its check is run here before
    // anything is written.
    if (!LeaveGuard::instance().checkFocused())
        return false;
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table);
    const QString gone = tr2("S 此筆記錄已不在檔內,未存檔", "S This record is no longer stored; nothing was saved");
    if (!t || !m_row || m_row->id < 0) {
        msgbox(gone);
        return false;
    }
    QVariantHash changes;
    // The record's number is left out even if something put it among the edited fields.
    for (const QString &f : m_edited)
        if (f != m_decl.key)
            changes.insert(f, m_values.value(f));
    {
        // Only the fields edited here, found by the row's id, in one write transaction: what
        // another station changed in the other fields stays; on these the last writer wins.
        db::WriteTransaction tx(database());
        if (!tx.isActive()) {
            msgbox(tr2("S目前檔案被鎖定,請重試", "SThe file is locked, please try again"));
            return false;
        }
        QSqlQuery q(database());
        q.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE \"_id\" = ?").arg(db::quoteName(t->name)));
        q.addBindValue(m_row->id);
        // Another station may have deleted the record since the list was read. This is asked
        // inside the transaction, so the answer still holds when the update runs.
        if (!q.exec() || !q.next()) {
            msgbox(gone);
            return false;
        }
        // Ends the reading statement before the update and the commit run on the same connection.
        q.finish();
        db::StoreError error;
        // With nothing edited the update is skipped, but the record must still exist, and the
        // clerk gets the same closing message.
        if (!changes.isEmpty() && !db::updateRow(database(), *t, m_row->id, changes, &error)) {
            msgbox(error);
            return false;
        }
        if (!tx.commit()) {
            msgbox(tr2("S存檔不成功,請重存!", "SSave failed, please save again!"));
            return false;
        }
    }
    // The opener's row takes over the values only after the commit, so it never holds something
    // that was not stored.
    m_row->values = m_values;
    msgbox(QStringLiteral("S 處理完成"));
    release();
    return true;
}

void roweditor::cancel()
{
    release();   // the list reads the stored rows again
}

// Shows the stored messages whose customer name begins with the name in the editor: "ABC" finds
// "ABC Trading" but not "New ABC". A blank name fulfils the first half of the condition and lists
// every message.
void roweditor::history()
{
    const QString name = m_values.value(QStringLiteral("ctmname")).toString().trimmed();
    db::ViewDef def = copyView(QStringLiteral("newsvevent_history"), QStringLiteral("svevent"), {}, {QStringLiteral("ctmname")},
                               QStringLiteral("(:n = '' OR instr(\"ctmname\", :n) = 1)"));
    auto rows = std::make_unique<db::BufferedView>(def, database());
    rows->setParam(QStringLiteral("n"), name);
    if (!rows->isValid() || !rows->requery() || rows->rowCount() == 0) {
        msgbox(QStringLiteral("S 無此留言記錄"));
        return;
    }
    // The view is lent to the window as a bare pointer and destroyed when this method ends, so the
    // window must not outlive the call.
    showForm(QStringLiteral("looksvev1"), {QString(), 1, 1, QVariant::fromValue<QObject *>(rows.get())});
}

// ---- declarations --------------------------------------------------------------------------------

namespace {

FieldDecl shown(const char *field, const Caption &caption)
{
    return fields::of(QString::fromLatin1(field), caption, FieldKind::Display);
}

FieldDecl text(const char *field, const Caption &caption)
{
    return fields::text(QString::fromLatin1(field), caption);
}

FieldDecl memo(const char *field, const Caption &caption)
{
    return fields::of(QString::fromLatin1(field), caption, FieldKind::Memo);
}

// The tick stands in the input column, in line with the boxes of the other fields.
FieldDecl check(const char *field, const Caption &caption)
{
    FieldDecl f = fields::of(QString::fromLatin1(field), caption, FieldKind::Check);
    f.inputColumn = true;
    return f;
}

// A coded key input in the input column, its caption in the label column.
FieldDecl code(const char *field, const Caption &caption, const KeyInputProps &lookup)
{
    FieldDecl f = fields::code(QString::fromLatin1(field), caption, lookup);
    f.inputColumn = true;
    return f;
}

// A date typed or picked with the calendar button beside it.
FieldDecl date(const char *field, const Caption &caption, FieldKind kind = FieldKind::Date)
{
    FieldDecl f = fields::of(QString::fromLatin1(field), caption, kind);
    f.calendarButton = true;
    return f;
}

// A staff code with the staff member's name beside it.
FieldDecl staff(const char *field, const Caption &caption)
{
    FieldDecl f = code(field, caption, lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno")));
    f.besideWidget = fields::shownName(f.field + QStringLiteral("name"));
    return f;
}

// What both editors have in common: a modal window of two columns, keyed by the record's number.
FormDecl editorDecl(const char *name, const Caption &title, const char *table)
{
    FormDecl d;
    d.name = QString::fromLatin1(name);
    d.title = title;
    d.table = QString::fromLatin1(table);
    d.key = QStringLiteral("tradeno");   // the record's number: shown, never written
    d.modal = true;
    d.columns = 2;
    d.size = {820, 640};
    return d;
}

// newsvevent: a message, its customer copied from the customer file on each leave of the code
// (the customer query window "....." beside it), ticking 已結案 dates it when it has no date.
FormDecl messageEditorDecl(roweditor *form)
{
    FormDecl d = editorDecl("newsvevent", "客服記錄單建立系統", "svevent");
    FieldDecl customer = code("ctmno", "客戶代號", lookupCustomer());
    customer.exit = [form] { form->copyCustomer(); };   // every leave: the customer as stored now
    FieldDecl closed = check("clsmark", "已結案");
    // Runs right after wireInput() has stored the tick, so the mark read here is the new one. A
    // closing date already present is kept, and removing the tick does not clear it.
    closed.leave = [form] {
        if (wholeOf(form->value(QStringLiteral("clsmark"))) == 1 && !form->value(QStringLiteral("clsdate")).toDate().isValid())
            form->set(QStringLiteral("clsdate"), app()._xtoday);
    };
    // The fields fill the grid in this order, so moving an entry moves its input on screen and in
    // the tab order.
    d.fields = {shown("tradeno", "服務單號"),          customer,
                text("ctmname", "客戶名稱"),           text("address", "公司地址"),
                date("tradedate", "留言日期", FieldKind::Display), shown("tradetime", "留言時間"),
                text("attention", "聯   絡  人"),       text("tel", "電         話"),
                text("fax", "傳         真"),          text("email", "E-MAIL"),
                closed,                                text("clsdata", Caption(QString())),
                date("clsdate", "結案日期"),           date("svokdate", "預計回覆日期"),
                staff("tsalesno", "建檔人員"),         staff("salesno", "轉交人員"),
                memo("askmemo", "留        言"),       memo("wksos", "回　　覆")};
    ButtonDecl search{QStringLiteral("ctmsearch"), QStringLiteral("....."), QStringLiteral("ctmsfmt"), 0,
                      "按右鍵可查詢客戶資料", QStringLiteral("ctmno")};
    search.toolButton = true;
    // Used instead of simply opening "ctmsfmt", because the answer has to come back into the
    // customer code.
    search.onClick = [form] { form->pickCustomer(); };
    ButtonDecl history{QStringLiteral("histbtn"), "留言記錄", {}, 0, "依客戶名稱參考服務記錄"};
    history.onClick = [form] { form->history(); };
    d.buttons = {search, history};
    return d;
}

class MessageEditor : public roweditor
{
public:
    // `this` is handed over before the base class is constructed. That works because the
    // declaration only stores the pointer in its handlers, and those run once the window is in
    // use; calling a method of the form while declaring would not be allowed.
    MessageEditor() : roweditor(messageEditorDecl(this)) {}
};

// An empty date or time that its input's entry fills: the working date, the time now.
FieldDecl today(FieldDecl f, roweditor *form)
{
    // The field name is captured by value because `f` is a copy that ends with this call. The step
    // runs on every entry, so merely tabbing into an empty field fills it and marks it as edited;
    // a date already there is left alone.
    f.enter = [form, field = f.field](Qt::FocusReason) {
        if (!form->value(field).toDate().isValid())
            form->set(field, app()._xtoday);
    };
    return f;
}

// The same for a time kept as text, for example "09:05:00". A text of blanks counts as empty.
FieldDecl now(FieldDecl f, roweditor *form)
{
    f.enter = [form, field = f.field](Qt::FocusReason) {
        if (form->value(field).toString().trimmed().isEmpty())
            form->set(field, QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    };
    return f;
}

// newwkmsg: the receipt, the planned and the closing date and time fill on entry when empty.
FormDecl todoEditorDecl(roweditor *form)
{
    FormDecl d = editorDecl("newwkmsg", "待辦事項建立系統", "wkmsg");
    FieldDecl urgency = fields::of(QStringLiteral("impmark"), "急迫度 (0~9)", FieldKind::Spin);
    // The limits match the ten row colours that colourOf() knows.
    urgency.minimum = 0;
    urgency.maximum = 9;
    FieldDecl minutes = fields::of(QStringLiteral("wkhour"), "處理時數 (分)", FieldKind::Number);
    minutes.decimals = 0;
    minutes.wholeDigits = 6;
    // Ticking "okmark" does not date the closing by itself; "okdate" and "oktime" fill when the
    // clerk enters them.
    d.fields = {shown("tradeno", "待辦單號"),                 shown("tradedate", "建檔日期"),
                shown("tradetime", "建檔時間"),               text("wksub", "待辦主旨"),
                text("kindno", "待辦類別"),                   text("msgtype", "處理狀況"),
                urgency,                                      today(date("rcdate", "接單日期"), form),
                now(text("rctime", "接單時間"), form),        today(date("pshipdate", "預計完成"), form),
                now(text("pshiptime", "預計時間"), form),     check("okmark", "已結案"),
                today(date("okdate", "結案日期"), form),      now(text("oktime", "結案時間"), form),
                minutes,                                      staff("tsalesno", "建檔人員"),
                staff("salesno", "處理人員"),                 staff("chsalesno", "轉交人員"),
                memo("wkmemo", "待辦內容"),                   memo("ntflister", "通知人員"),
                memo("keepmemo", "處理說明"),                 memo("okmemo", "結案說明")};
    return d;
}

class TodoEditor : public roweditor
{
public:
    TodoEditor() : roweditor(todoEditorDecl(this)) {}
};

} // namespace

// Ties each list to its table, its closing mark and its editor. The editor names given here have
// to be the ones registered at the end, since closeRow() opens them by name.
void registerOpenLists()
{
    OpenListDecl msgs;
    msgs.name = QStringLiteral("registry");
    msgs.title = u("電話留言查詢系統");
    msgs.table = QStringLiteral("svevent");
    msgs.closedField = QStringLiteral("clsmark");
    msgs.editor = QStringLiteral("newsvevent");
    msgs.staffCaption = {u("轉交人員")};
    msgs.text1Field = QStringLiteral("ctmname");
    msgs.text1Caption = u("客戶名稱");
    msgs.text2Field = QStringLiteral("tel");
    msgs.text2Caption = u("電話號碼");
    msgs.dial = true;
    // The first entry is the closing mark, which query() draws as the tick and whose cells open
    // the editor. The other entries are plain fields or carry the "@name:" or "@memo:" prefix.
    msgs.columns = {{"clsmark", u("結案")},       {"datatype", u("處理狀況")},   {"tradedate", u("日    期")},
                    {"tradetime", u("時間")},     {"tradeno", u("留言單號")},    {"@name:tsalesno", u("建檔人員")},
                    {"@name:psalesno", u("留言人員")}, {"ctmname", u("來電客戶")}, {"tel", u("來電電話")},
                    {"@memo:askmemo", u("留  言  內  容")}};
    // The factory keeps its own copy of the declaration, so changing a variable afterwards does
    // not alter windows opened later.
    FormFactory::instance().registerForm(msgs.name, [msgs] { return new openlist(msgs); });

    // The to-do list starts as a copy of the message list. A setting added to `msgs` above applies
    // here too unless it is overridden below, as `dial` is.
    OpenListDecl todos = msgs;
    todos.name = QStringLiteral("wkregistry");
    todos.title = u("待辦事項查詢系統");
    todos.table = QStringLiteral("wkmsg");
    todos.closedField = QStringLiteral("okmark");
    todos.editor = QStringLiteral("newwkmsg");
    todos.staffCaption = {u("處理人員")};
    todos.text1Field = QStringLiteral("wksub");
    todos.text1Caption = u("待辦主旨");
    todos.text2Field = QStringLiteral("kindno");
    todos.text2Caption = u("待辦類別");
    todos.dial = false;
    todos.columns = {{"okmark", u("結案")},         {"msgtype", u("處理狀況")},    {"tradedate", u("日    期")},
                     {"tradetime", u("時間")},       {"tradeno", u("待辦單號")},    {"@name:tsalesno", u("建檔人員")},
                     {"@name:salesno", u("處理人員")}, {"wksub", u("待辦主旨")},   {"@memo:wkmemo", u("待辦內容")}};
    FormFactory::instance().registerForm(todos.name, [todos] { return new openlist(todos); });

    FormFactory::instance().registerForm(QStringLiteral("newsvevent"), [] { return new MessageEditor; });
    FormFactory::instance().registerForm(QStringLiteral("newwkmsg"), [] { return new TodoEditor; });
}

} // namespace vm::comms
