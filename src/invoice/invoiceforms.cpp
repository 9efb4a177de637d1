/*
 * Implements the company, letter-track and purchased-range forms and the key search window that
 * two of them open. Each form is built from a declaration; its onOpened then hides commands and
 * hooks its own steps into the command bar, such as the work done before a save. Edits live in the
 * master view, but some steps read the input boxes, because the text being left is not in the view
 * yet. Names shown beside a code are display text, looked up again when the code or the row
 * changes. Search and browse windows answer with a key or NOSHOW, and moveTo turns a key into the
 * current row.
 */
#include "invoice/invoiceforms.h"

#include "common/appcontext.h"
#include "common/docnumbering.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/numbering.h"
#include "common/tablehelpers.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/leaveguard.h"
#include "framework/stextbox.h"
#include "invoice/invoicerules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::invoice {

namespace {

// The answer of a cancelled search window. Callers test it with startsWith, so blanks after it do
// not matter.
const QString kNoShow = QStringLiteral("NOSHOW");

QString trimmed(const QVariant &v)
{
    return v.toString().trimmed();
}

// A drop-down that lists code and name rows and still takes a typed code.
void makeCodeList(QComboBox *box, const QList<QPair<QString, QString>> &rows)
{
    // Signals stay blocked until the function returns, so replacing the list does not reach
    // currentTextChanged handlers as if the clerk had changed the code.
    const QSignalBlocker block(box);
    const QString shown = box->currentText();
    box->setEditable(true);
    followMode(box->lineEdit());
    auto *model = new QStandardItemModel(int(rows.size()), 2, box);
    for (int r = 0; r < rows.size(); ++r) {
        model->setItem(r, 0, new QStandardItem(rows.at(r).first));
        model->setItem(r, 1, new QStandardItem(rows.at(r).second));
    }
    auto *view = new QTableView(box);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    box->setModel(model);
    box->setView(view);
    box->setModelColumn(0);
    // Setting a model makes the combo select its first row. The selection is cleared and the saved
    // text put back; otherwise a box showing 07 would change to the first code of the list.
    box->setCurrentIndex(-1);
    box->setEditText(shown);
    view->resizeColumnsToContents();
    // The header length is the sum of both column widths, so it is read after the columns have
    // been fitted to their contents. Columns of 40 and 120 pixels give a list at least 164 wide.
    view->setMinimumWidth(view->horizontalHeader()->length() + 4);
}

// The two columns of a lookup table, in its order.
QList<QPair<QString, QString>> codeRows(const QSqlDatabase &db, const QString &table, const QString &code,
                                       const QString &name)
{
    // Stays empty when the query fails; the drop-down then has no rows but still takes a typed
    // code. Rows with equal codes keep a fixed order through _id.
    QList<QPair<QString, QString>> rows;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1, \"_id\"")
                   .arg(db::quoteName(code), db::quoteName(name), db::quoteName(table))))
        while (q.next())
            rows.append({trimmed(q.value(0)), trimmed(q.value(1))});
    return rows;
}

// The calendar button of a date input placed by the window itself (the shape's pickDate).
QToolButton *calendarButton(masterform *f, const QString &field)
{
    auto *button = new QToolButton(f);
    button->setObjectName(field + QStringLiteral("_calendar"));
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("萬年曆"));
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QToolButton::clicked, f, [f, field] { f->pickDate(field); });
    return button;
}

// For dates placed by the shape. The track dates of the range form stand in its own table and get
// their button from calendarButton instead.
FieldDecl dateWithButton(const QString &field, const Caption &caption)
{
    FieldDecl f = fields::of(field, caption, FieldKind::Date);
    f.calendarButton = true;
    return f;
}

void hideCommand(masterform *f, CmdButtons::Button b)
{
    f->commands()->buttons().hide(b);
    f->bar()->sync();
}

} // namespace

// ---- search windows ------------------------------------------------------------------------------

keysearch::keysearch(const QString &name, const QString &caption, const QString &picker, const QString &table,
                     const QString &key)
    : stdforms(name), m_caption(caption), m_picker(picker), m_table(table), m_keyField(key)
{
    setWindowTitle(caption);
}

void keysearch::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_key = new fgetkey(this);
    m_key->setObjectName(QStringLiteral("fgetkey1"));
    m_key->setCaption(QStringLiteral("序  號"));
    m_key->pshowform = m_picker;
    m_key->pshowselect = m_table;
    m_key->pshowkey = m_keyField;
    m_key->pexitcond = [] { return true; };   // any text is accepted
    m_key->Text1()->setText(QString(15, QLatin1Char(' ')));
    m_key->Text1()->setToolTip(QStringLiteral("按滑鼠二下可瀏覽資料及按滑鼠右鍵可代入客貨代號"));
    lay->addWidget(m_key);
    auto *buttons = new QHBoxLayout;
    auto *okButton = new QToolButton(this);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto *cancelButton = new QToolButton(this);
    cancelButton->setObjectName(QStringLiteral("Command2"));
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    LeaveGuard::setFreeTarget(cancelButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    lay->addLayout(buttons);
    connect(okButton, &QToolButton::clicked, this, &keysearch::ok);
    connect(cancelButton, &QToolButton::clicked, this, &keysearch::cancel);
}

void keysearch::onInit(const QVariantList &)
{
    pgetkey = QStringLiteral("Form1.fgetkey1.Text1");
    setMode(FormMode::Editing);
    m_key->Text1()->setFocus();
    // What the clerk types goes in front of the blanks, as a code.
    m_key->Text1()->setCursorPosition(0);
}

void keysearch::ok()
{
    // The answer has exactly ten characters. A01 typed in front of the 15 blanks gives A01 and
    // seven blanks, an untouched box gives ten blanks, and a twelve-character code loses its last
    // two.
    pkeyvalue = m_key->Text1()->text().leftJustified(10, QLatin1Char(' '), true);
    release();
}

void keysearch::cancel()
{
    pkeyvalue = kNoShow;
    release();
}

// ---- seller company ------------------------------------------------------------------------------

namespace {

// One code drop-down of the company form: its input field, the lookup table with code and name
// columns, the object name of the name box, and that box's caption. The caption is not ASCII and
// has to be read as UTF-8; the other strings are read as Latin-1.
struct CodeList {
    const char *field, *table, *code, *name, *display, *caption;
};
const CodeList kCodeLists[] = {
    {"areano", "taxarea", "areano", "areaname", "areaname", "區域名稱"},
    {"busitypeno", "busitype", "busitypeno", "busitypena", "busitypena", "申報名稱"},
    {"tpayno", "tpay", "tpayno", "tpayname", "tpayname", "總繳名稱"},
};

// The read-only name of a code list with its own caption, right of the drop-down.
std::function<QWidget *(QWidget *parent)> namedCode(const CodeList &c)
{
    // Captures the entry by reference, which works because kCodeLists lives as long as the
    // program. An entry on the stack would be gone by the time the form builds the widget.
    return [&c](QWidget *parent) {
        auto *named = new QWidget(parent);
        auto *line = new QHBoxLayout(named);
        line->setContentsMargins(0, 0, 0, 0);
        // shownName returns a widget factory, called here at once with the new parent. The cast
        // relies on it making a QLineEdit, which onOpened later finds by the name in display.
        auto *name = static_cast<QLineEdit *>(fields::shownName(QString::fromLatin1(c.display))(named));
        auto *caption = new QLabel(QString::fromUtf8(c.caption), named);
        caption->setObjectName(QString::fromLatin1(c.display) + QStringLiteral("_caption"));
        caption->setBuddy(name);
        line->addWidget(caption);
        line->addWidget(name);
        return named;
    };
}

FormDecl companyDecl()
{
    FormDecl d;
    d.name = QStringLiteral("company");
    d.title = "公司資料建立系統";
    d.table = QStringLiteral("company");
    d.order = {QStringLiteral("titleno")};
    d.key = QStringLiteral("titleno");
    d.keyCaption = "公司代號";
    d.picker = QStringLiteral("seekcompany");
    // Captions and stored values are parallel lists. Row 0 is blank and stores 0; row 3 shows 3
    // with its text and stores 3. checkSave takes 0 as not chosen, so the blank row has to keep
    // that value. The form list below works the same way up to 10.
    QStringList methods{QString()}, methodValues{QStringLiteral("0")};
    for (int i = 1; i <= 5; ++i) {
        methods << QString::number(i) + QLatin1Char(' ') + checkMethodText(i);
        methodValues << QString::number(i);
    }
    QStringList forms{QString()}, formValues{QStringLiteral("0")};
    for (int i = 1; i <= 10; ++i) {
        forms << QString::number(i) + QLatin1Char(' ') + invoiceFormText(i);
        formValues << QString::number(i);
    }
    d.fields = {
        fields::text(QStringLiteral("titlename"), "公司名稱"),
        fields::text(QStringLiteral("president"), "負  責  人"),
        fields::text(QStringLiteral("idno"), "統一編號"),
        fields::text(QStringLiteral("taxno"), "稅籍編號"),
        fields::text(QStringLiteral("tel1"), "電        話"),
        fields::text(QStringLiteral("fax1"), "傳        真"),
        fields::text(QStringLiteral("addresss"), "住        址"),
        fields::of(QStringLiteral("areano"), "區域代號", FieldKind::Combo),
        fields::of(QStringLiteral("busitypeno"), "申報種類", FieldKind::Combo),
        fields::of(QStringLiteral("tpayno"), "總繳代號", FieldKind::Combo),
        dateWithButton(QStringLiteral("clsdate"), "進項關帳日期"),
        dateWithButton(QStringLiteral("clsdate1"), "銷項關帳日期"),
        dateWithButton(QStringLiteral("datadate"), "建立日期"),
        fields::choice(QStringLiteral("chkrpno"), "發票檢查碼", FieldKind::Combo, methods, methodValues),
        fields::choice(QStringLiteral("recpform"), "發 票 格 式", FieldKind::Combo, forms, formValues),
        fields::text(QStringLiteral("ap401no"), "申報書檔案編號"),
    };
    // Chosen by position: 0 is titlename and 6 is addresss. A field inserted ahead of them shifts
    // these indexes.
    d.fields[0].wide = true;
    d.fields[6].wide = true;
    for (FieldDecl &f : d.fields)
        for (const CodeList &c : kCodeLists)
            if (f.field == QLatin1String(c.field))
                f.besideWidget = namedCode(c);
    return d;
}


} // namespace

CompanyForm::CompanyForm() : masterform(companyDecl()) {}

QLineEdit *CompanyForm::nameDisplay(const QString &field) const
{
    return m_names.value(field);
}

void CompanyForm::onOpened(const QVariantList &)
{
    hideCommand(this, CmdButtons::prnbtn);
    const QSqlDatabase db = session()->database();
    // Comes before the loop because codeRows reads the lookup tables there. They are read once for
    // this opening, so later changes to the tables do not reach the open drop-downs.
    ensureDeliveredLookups(db);
    for (const CodeList &c : kCodeLists) {
        auto *box = input<QComboBox>(QString::fromLatin1(c.field));
        if (!box)
            continue;
        makeCodeList(box, codeRows(db, QString::fromLatin1(c.table), QString::fromLatin1(c.code),
                                   QString::fromLatin1(c.name)));
        box->setEditText(trimmed(master()->value(QString::fromLatin1(c.field))));
        auto *name = findChild<QLineEdit *>(QString::fromLatin1(c.display));
        if (!name)
            continue;
        // Widths follow the font: with digits 8 pixels wide the name gets at least 96 and the code
        // 80.
        const int digit = name->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        name->setMinimumWidth(digit * 12);
        box->setMinimumWidth(digit * 10);
        m_names.insert(QString::fromLatin1(c.field), name);
        const QString table = QString::fromLatin1(c.table), code = QString::fromLatin1(c.code),
                      nameField = QString::fromLatin1(c.name);
        // Looks up the name for the text in the box, typed or picked. The name box is the context
        // object of the connection, so the handler ends with it. The direct call after connecting
        // fills in the name for the code already shown, for which no signal comes.
        auto show = [this, name, box, table, code, nameField] {
            name->setText(lookupName(session()->database(), table, code, nameField, box->currentText()));
        };
        connect(box, &QComboBox::currentTextChanged, name, show);
        show();
    }
    commands()->steps(CommandBar::Save).before = [this] { return checkSave(); };
    // A cancelled search leaves the current company where it is, while a cancelled browse goes to
    // the first one.
    commands()->steps(CommandBar::Query).replace = [this] {
        const QString r = showForm(QStringLiteral("companysfmt"));
        if (!r.startsWith(kNoShow))
            moveTo(r);
    };
}

// Runs before a save and returns false to refuse it. The blank company code is tested just when
// adding, the check method and invoice form in every mode. The first failing test ends the check,
// so one message appears at a time.
bool CompanyForm::checkSave()
{
    if (mode() == FormMode::Adding && trimmed(master()->value(QStringLiteral("titleno"))).isEmpty()) {
        msgbox(QStringLiteral("W公司代號 不可空白,請輸入"));
        keyInput()->Text1()->setFocus();
        return false;
    }
    const auto zero = [this](const char *f) {
        return master()->value(QString::fromLatin1(f)).value<text::Decimal>().isZero();
    };
    if (zero("chkrpno") || zero("recpform")) {
        msgbox(QStringLiteral("W發票格式 或 檢查碼 沒有選擇，請先選擇"));
        return false;
    }
    return true;
}

void CompanyForm::moveTo(const QString &code)
{
    // An empty code skips locate and goes straight to the first row, which is also where an
    // unknown code ends up.
    if (code.isEmpty() || !master()->locate(QStringLiteral("titleno"), code))
        master()->first();
}

void CompanyForm::browse()
{
    const QString r = showForm(QStringLiteral("lookcompanybrs"), {QString(), 3, 3});
    // NOSHOW becomes an empty code, so closing the browse window without a pick moves to the first
    // company.
    moveTo(r.startsWith(kNoShow) ? QString() : r);
}

// ---- letter tracks -------------------------------------------------------------------------------

namespace {

// The kind of a track: offered as "3" and "2", any typed value kept.
XColumn taxTypeColumn()
{
    XColumn c{QStringLiteral("taxtype"), QStringLiteral("稅別")};
    c.choices = {QStringLiteral("3"), QStringLiteral("2")};
    return c;
}

FormDecl trackDecl()
{
    FormDecl d;
    d.name = QStringLiteral("recphead");
    d.title = "發票字軌建立系統";
    d.view = QStringLiteral("rphead_v");
    d.key = QStringLiteral("monthno");
    d.keyCaption = "所屬年月";
    d.modal = true;
    d.fields = {
        dateWithButton(QStringLiteral("rpbdate"), "發票日期 從"),
        dateWithButton(QStringLiteral("rpedate"), "至"),
    };
    d.lines = {LineGridDecl{QStringLiteral("rphitem_v"),
                            {{QStringLiteral("line_no"), QStringLiteral("項次")},
                             taxTypeColumn(),
                             {QStringLiteral("recphead"), QStringLiteral("字軌")},
                             {QStringLiteral("rem"), QStringLiteral("備註")}}}};
    return d;
}

} // namespace

TrackForm::TrackForm() : docform(trackDecl()) {}

void TrackForm::onOpened(const QVariantList &)
{
    for (CmdButtons::Button b : {CmdButtons::seabtn, CmdButtons::prnbtn, CmdButtons::showbtn})
        commands()->buttons().hide(b);
    bar()->sync();
    if (QAbstractButton *b = navigator()->button(NavButtons::browbtn))
        b->hide();
    // This step tidies the lines and returns true, so it does not hold back a save.
    commands()->steps(CommandBar::Save).before = [this] {
        prepareLines();
        return true;
    };
}

void TrackForm::prepareLines()
{
    db::BufferedView *v = lineView(1);
    if (!v)
        return;
    // Only lines the clerk left empty are dropped; a line without a number gets its position.
    for (int r = v->rowCount() - 1; r >= 0; --r) {
        // Rows are visited from the last one up, so a deletion does not shift the rows still to be
        // tested.
        if (trackLineIsEmpty(*v, r))
            v->deleteRowAt(r);
    }
    // Follows the deletions so that positions count the remaining lines: of three unnumbered lines
    // with the second empty, the other two become 1 and 2. A number other than zero stays as
    // entered.
    for (int r = 0; r < v->rowCount(); ++r)
        if (v->value(r, QStringLiteral("line_no")).value<text::Decimal>().isZero())
            v->setValue(r, QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(r + 1)));
}

// ---- purchased ranges ----------------------------------------------------------------------------

// The range form's declaration; its field steps are wired when the form is given.
FormDecl rangeDecl(RangeForm *form)
{
    // With a null form the same fields are declared, but without the checks and the enter, leave
    // and change steps that need a form.
    FormDecl d;
    d.name = QStringLiteral("recpseq");
    d.title = "發票購買設定管理系統";
    d.table = QStringLiteral("recpseq");
    d.order = {QStringLiteral("tradeno")};
    d.key = QStringLiteral("tradeno");
    d.keyCaption = "序        號";
    // The key can be typed on a new range when numbers are not running. The test is made when the
    // lambda is called, and checkSave draws the same distinction.
    d.keyEntry = {KeyEntry::SetAtNew, [] { return !numberingOf(DocumentKind::InvoiceRange).running(); }};
    d.picker = QStringLiteral("seekrecpseq");
    KeyInputProps company = lookupIn(QStringLiteral("seekcompany"), QStringLiteral("company"), QStringLiteral("titleno"));
    company.pexitcond = [] { return true; };   // a code that no company has is kept as typed
    FieldDecl titleno = fields::code(QStringLiteral("titleno"), "公司代號", company);
    titleno.besideWidget = fields::shownName(QStringLiteral("titlename"));   // the company's name
    FieldDecl created = dateWithButton(QStringLiteral("datadate"), "建檔日期");
    FieldDecl firstMonth = fields::text(QStringLiteral("brecpmoth"), "始迄月份");
    FieldDecl lastMonth = fields::text(QStringLiteral("erecpmoth"), "~");
    lastMonth.besideWidget = [](QWidget *parent) { return new QLabel(QStringLiteral("(例如：90年10月，請輸入 9010)"), parent); };
    // A number or month refused keeps the focus in its box, with the reason; a first month taken
    // proposes the last. The company's name follows its code, a blank date entered takes today's.
    const auto checked = [form](FieldDecl f, RangeField kind, const QString &caption) {
        // The lambda copies the field name, since f is local to this helper. It tests the text in
        // the box, not the value in the record, and passes if the box is not found.
        if (form)
            f.check = [form, field = f.field, kind, caption] {
                auto *box = form->input<QLineEdit>(field);
                const QString why = box ? checkRangeField(kind, box->text(), caption) : QString();
                if (!why.isEmpty()) {
                    msgbox(why);
                    return false;
                }
                return true;
            };
        return f;
    };
    firstMonth = checked(firstMonth, RangeField::Month, QStringLiteral("始迄月份"));
    lastMonth = checked(lastMonth, RangeField::Month, QStringLiteral("始迄月份(迄)"));
    // These steps have to be set before d.fields is filled, because the list takes copies; a step
    // added to the local declarations afterwards would have no effect.
    if (form) {
        firstMonth.leave = [form] { form->proposeEndMonth(); };
        titleno.leave = [form] { form->showCompanyName(); };
        created.enter = [form](Qt::FocusReason) {
            if ((form->mode() == FormMode::Adding || form->mode() == FormMode::Editing)
                && !form->master()->value(QStringLiteral("datadate")).toDate().isValid())
                form->master()->setValue(QStringLiteral("datadate"), app()._xtoday);
        };
    }
    d.fields = {
        titleno,
        created,
        firstMonth,
        lastMonth,
    };
    // Adds five fields per kind with the kind as suffix, such as rphead3, init3, final3, nowcount3
    // and rpdate3. buildTrackTable and fillLetters rely on that suffix. The captions are empty
    // because the table has column headings; the names built here go into the check messages.
    for (const char *kind : {"3", "2"}) {
        const QString k = QString::fromLatin1(kind);
        const QString name = k == QLatin1String("3") ? QStringLiteral("三聯") : QStringLiteral("二聯");
        // The letters list is filled on entry; focus back from its own drop-down is no entry, so
        // the pick being made stays.
        FieldDecl letters = fields::of(QStringLiteral("rphead") + k, QString(), FieldKind::Combo);
        if (form)
            letters.enter = [form, field = letters.field](Qt::FocusReason) { form->fillLetters(field); };
        d.fields << letters
                 << checked(fields::text(QStringLiteral("init") + k, QString()), RangeField::EightDigits,
                            name + QStringLiteral("啟始號碼"))
                 << checked(fields::text(QStringLiteral("final") + k, QString()), RangeField::EightDigits,
                            name + QStringLiteral("終止號碼"))
                 << checked(fields::text(QStringLiteral("nowcount") + k, QString()), RangeField::Counter,
                            name + QStringLiteral("目前號碼"))
                 << fields::of(QStringLiteral("rpdate") + k, QString(), FieldKind::Date);
    }
    FieldDecl merge = fields::of(QStringLiteral("rfixmark"), "三聯合併二聯序號", FieldKind::Check);
    if (form)
        merge.changed = [form] { form->showDuplicateRow(); };
    d.fields << merge;
    // The tracks and the mark stand in the form's table of tracks (buildTrackTable).
    for (qsizetype i = 4; i < d.fields.size(); ++i)
        d.fields[i].ownBlock = true;
    return d;
}

// rangeDecl receives this before the base class is constructed. That works because it merely
// stores the pointer in lambdas; it must not call the form while it builds the declaration.
RangeForm::RangeForm() : masterform(rangeDecl(this)) {}

bool RangeForm::runningNumbers() const
{
    return numberingOf(DocumentKind::InvoiceRange).running();
}

// Places the declared inputs in a grid: headings in row 0, kind 3 in row 1, kind 2 in row 2 and
// the merge mark across row 3. It has to run before showDuplicateRow, which works on the widgets
// collected here.
void RangeForm::buildTrackTable()
{
    auto *table = new QWidget(this);
    table->setObjectName(QStringLiteral("tracks"));
    auto *g = new QGridLayout(table);
    const QStringList heads{QStringLiteral("類別"), QStringLiteral("啟始字母"), QStringLiteral("啟始號碼"),
                            QStringLiteral("終止號碼"), QStringLiteral("目前號碼"), QStringLiteral("目前日期")};
    for (int c = 0; c < heads.size(); ++c)
        g->addWidget(new QLabel(heads.at(c), table), 0, c);
    int row = 1;
    for (const char *kind : {"3", "2"}) {
        const QString k = QString::fromLatin1(kind);
        auto *label = new QLabel(k == QLatin1String("3") ? QStringLiteral("三聯") : QStringLiteral("二聯"), table);
        g->addWidget(label, row, 0);
        QList<QWidget *> cells{label};
        int col = 1;
        for (const QString &f : {QStringLiteral("rphead"), QStringLiteral("init"), QStringLiteral("final"),
                                 QStringLiteral("nowcount"), QStringLiteral("rpdate")}) {
            if (QWidget *w = input(f + k)) {
                g->addWidget(w, row, col);
                cells << w;
            }
            // The column advances even when an input is missing, so the others stay under their
            // headings. The calendar button lands in column 6, one past the last heading.
            ++col;
        }
        QToolButton *dateButton = calendarButton(this, QStringLiteral("rpdate") + k);
        g->addWidget(dateButton, row, col);
        cells << dateButton;
        if (k == QLatin1String("2"))
            m_duplicateRow = cells;
        ++row;
    }
    if (QWidget *mark = input(QStringLiteral("rfixmark")))
        g->addWidget(mark, row, 0, 1, heads.size());
    addBlock(table);
}

void RangeForm::onOpened(const QVariantList &)
{
    hideCommand(this, CmdButtons::prnbtn);
    buildTrackTable();
    m_companyName = findChild<QLineEdit *>(QStringLiteral("titlename"));

    // Start and end take eight digits; dates are reached by the mouse or their calendar only.
    for (const char *kind : {"3", "2"}) {
        const QString k = QString::fromLatin1(kind);
        for (const QString &f : {QStringLiteral("init") + k, QStringLiteral("final") + k})
            if (auto *box = input<QLineEdit>(f))
                box->setMaxLength(8);
        if (auto *box = input<QLineEdit>(QStringLiteral("nowcount") + k))
            box->setMaxLength(8);
        if (QWidget *date = input(QStringLiteral("rpdate") + k))
            date->setFocusPolicy(Qt::ClickFocus);
        if (auto *box = input<QComboBox>(QStringLiteral("rphead") + k)) {
            // The list starts empty and fillLetters loads it when the box is entered. The stored
            // letters are put in as text, since there is no row to select yet.
            makeCodeList(box, {});
            box->setEditText(trimmed(master()->value(QStringLiteral("rphead") + k)));
        }
    }
    // A refresh, a model reset and a change of row can each bring in another company code or merge
    // mark, so the three signals run the same two updates.
    connect(commands(), &CommandBar::refreshRequested, this, [this] {
        showDuplicateRow();
        showCompanyName();
    });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] {
        showDuplicateRow();
        showCompanyName();
    });
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] {
        showDuplicateRow();
        showCompanyName();
    });

    CommandBar *b = commands();
    // Shows a provisional number. At save checkSave asks again with true and writes that result
    // over this one, so the saved number can differ from the one shown.
    b->steps(CommandBar::Add).after = [this] {
        if (!runningNumbers())
            return;
        const QString proposal = numberingOf(DocumentKind::InvoiceRange).runningOnStore(false);
        master()->setValue(QStringLiteral("tradeno"), proposal);
    };
    b->steps(CommandBar::Save).before = [this] { return checkSave(); };
    b->steps(CommandBar::Query).replace = [this] {
        const QString r = showForm(QStringLiteral("recpisfmt"));
        if (!r.startsWith(kNoShow))
            moveTo(r);
    };
    // The connections above serve later changes; the record already current needs this first call.
    showDuplicateRow();
    showCompanyName();
}

void RangeForm::proposeEndMonth()
{
    // The inputs as they stand: the one being left has not been written yet.
    auto *first = input<QLineEdit>(QStringLiteral("brecpmoth"));
    auto *last = input<QLineEdit>(QStringLiteral("erecpmoth"));
    auto *company = input<fgetkey>(QStringLiteral("titleno"));
    if (!first || !last || !company)
        return;
    // The proposal goes into the record, and an empty one leaves the last month as it is.
    const QString end = endMonthProposal(session()->database(), first->text(), last->text(), company->value());
    if (!end.isEmpty())
        master()->setValue(QStringLiteral("erecpmoth"), end);
}

void RangeForm::fillLetters(const QString &field)
{
    auto *box = input<QComboBox>(field);
    if (!box)
        return;
    // The last character of the field name is the kind, so rphead2 gives 2.
    const QString kind = field.right(1);
    QList<QPair<QString, QString>> rows;
    // The last month is read from the record at each entry, so a changed period brings up its own
    // letters.
    for (const QString &letters : trackLetters(session()->database(), kind,
                                               master()->value(QStringLiteral("erecpmoth")).toString()))
        rows.append({letters, QString()});
    const QString shown = trimmed(master()->value(field));
    makeCodeList(box, rows);
    box->setEditText(shown);
    // Has to follow makeCodeList, which installs a new view at each call. The name column is blank
    // here, so it is hidden.
    if (auto *view = qobject_cast<QTableView *>(box->view()))
        view->hideColumn(1);
}

void RangeForm::showDuplicateRow()
{
    // The check box writes the mark at once, so the row follows the mark of the current range.
    const bool hide = master() && master()->value(QStringLiteral("rfixmark")).toInt() == 1;
    // Changes visibility alone: the values of the row stay in the record, and checkSave still
    // passes init2 and final2 on.
    for (QWidget *w : std::as_const(m_duplicateRow))
        w->setVisible(!hide);
}

void RangeForm::showCompanyName()
{
    if (!m_companyName)
        return;
    auto *company = input<fgetkey>(QStringLiteral("titleno"));
    // Uses the code standing in the input, so the name is right even before that code is written
    // to the record.
    m_companyName->setText(lookupName(session()->database(), QStringLiteral("company"), QStringLiteral("titleno"),
                                      QStringLiteral("titlename"), company ? company->value() : QString()));
}

bool RangeForm::checkSave()
{
    db::BufferedView *m = master();
    // The ends are tested before a number is drawn, so a refused range never reaches
    // runningOnStore(true).
    const QString why = checkRangeEnds(m->value(QStringLiteral("init3")).toString(), m->value(QStringLiteral("final3")).toString(),
                                       m->value(QStringLiteral("init2")).toString(), m->value(QStringLiteral("final2")).toString());
    if (!why.isEmpty()) {
        msgbox(why);
        return false;
    }
    // With running numbers a new range gets its key here, replacing whatever tradeno held; without
    // them a blank key is refused. A range being edited skips both branches and keeps its key.
    if (mode() == FormMode::Adding && runningNumbers()) {
        const QString taken = numberingOf(DocumentKind::InvoiceRange).runningOnStore(true);
        if (taken.isEmpty())
            return false;   // the numbering has said why
        m->setValue(QStringLiteral("tradeno"), taken);
    } else if (mode() == FormMode::Adding && trimmed(m->value(QStringLiteral("tradeno"))).isEmpty()) {
        msgbox(QStringLiteral("W序號 不可空白,請輸入"));
        keyInput()->Text1()->setFocus();
        return false;
    }
    return true;
}

void RangeForm::moveTo(const QString &tradeno)
{
    // An empty or unknown number ends at the first range, so a browse closed without a pick moves
    // there too.
    if (tradeno.isEmpty() || !master()->locate(QStringLiteral("tradeno"), tradeno))
        master()->first();
}

void RangeForm::browse()
{
    const QString r = showForm(QStringLiteral("lookrecpbrs"), {QString(), 3, 3});
    moveTo(r.startsWith(kNoShow) ? QString() : r);
}

} // namespace vm::invoice
