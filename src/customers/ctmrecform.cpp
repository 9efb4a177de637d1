/*
 * Keeps one talk record per customer, a header in ctmrec with five grids of lines, and offers a
 * window to search these records. talkRecordDecl describes the layout; TalkRecordForm adds the
 * behaviour in onOpened by hanging steps on the command bar, the key box and the header view.
 * Entering a new code copies contact data from the customer table, and changes in the header view
 * refresh the partner's name and shorten the job title. Searching and browsing both open a window
 * by its registered name and go to the customer code it returns, so registerTalkRecords has to run
 * first.
 */
#include "customers/ctmrecform.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "customers/ctmdetails.h"
#include "customers/customers.h"
#include "framework/binding.h"
#include "framework/controls.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace vm::customers {

namespace {

// Keys the header, joins it to ctm and names the result column of both lists; one constant keeps
// these places in step.
const QString kCode = QStringLiteral("ctmno");

FieldDecl phrased(const char *field, const char *caption, int page)
{
    FieldDecl f = fields::text(QString::fromUtf8(field), caption, page);
    f.phrases = true;
    return f;
}

FieldDecl dated(const char *field, const char *caption, int page)
{
    FieldDecl f = fields::of(QString::fromUtf8(field), caption, FieldKind::Date, page);
    f.calendarButton = true;
    return f;
}

// A field of the header's customer, shown read-only.
FieldDecl customerField(const char *field, const char *caption)
{
    // The value is fetched through the code: source names ctmno, lookup finds that customer, and
    // the customer's column of this name is shown.
    FieldDecl f = fields::of(QString::fromUtf8(field), caption, FieldKind::Display);
    f.source = kCode;
    f.lookup = lookupCustomer();
    return f;
}

// A drop-down of a code list; `typed`: the clerk may also type a value that is not in the list.
FieldDecl listOf(const char *field, const char *caption, const char *table, const char *value,
                 const QStringList &show, const char *order, int page, bool typed = false)
{
    // value is the column that ends up in the field, show the columns seen in the list: the main
    // salesperson is shown as code and name but stored as the code.
    FieldDecl f = fields::of(QString::fromUtf8(field), caption, FieldKind::Combo, page);
    f.typed = typed;
    f.listTable = QString::fromUtf8(table);
    f.listField = QString::fromUtf8(value);
    f.listShow = show;
    f.listOrder = {QString::fromUtf8(order)};
    return f;
}

XColumn column(const char *field, const char *caption)
{
    return XColumn(QString::fromUtf8(field), QString::fromUtf8(caption));
}

// Shared by the competing and the existing products, so a column added here appears in both grids.
QList<XColumn> ownProductColumns()
{
    return {column("line_no", "項次"), column("goodno", "品項代號"), column("goodname", "品項名稱"),
            column("gnote", "品名說明")};
}

} // namespace

// Built anew for each TalkRecordForm, so a changed number of price decimals takes effect the next
// time the form is opened.
FormDecl talkRecordDecl()
{
    FormDecl d;
    d.name = QStringLiteral("ctmrec");
    d.title = "客戶洽談記錄系統";
    d.modal = true;
    d.view = QStringLiteral("ctmrec_v");
    d.key = kCode;
    d.keyCaption = "客戶代號";
    d.picker = QStringLiteral("seekctm");
    d.helpTopic = QStringLiteral("ctmrec");
    d.columns = 2;
    // A field's page is its place in this list counted from 1, so 8 is the last tab, 備註. Page 0,
    // as for datadate, is outside the tabs.
    d.pages = {QStringLiteral("主要聯絡"), QStringLiteral("詳細資料"), QStringLiteral("聯絡資料"),
               QStringLiteral("洽談記錄"), QStringLiteral("推銷產品"), QStringLiteral("競爭產品"),
               QStringLiteral("原有產品"), QStringLiteral("備註")};
    d.blankKeyMessage = "S 客戶代號不可空白,請輸入";

    FieldDecl stop = fields::of(QStringLiteral("stopmark"), "暫停往來", FieldKind::Check);
    FieldDecl blood = fields::choice(QStringLiteral("blood"), "血       型", FieldKind::Options,
                                     {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("O"), QStringLiteral("AB")},
                                     {}, 1);
    // Follows the field salesno: the code there is looked up in sales, and the name of the row
    // found is shown.
    FieldDecl salesName = fields::of(QStringLiteral("salesname"), "業務名稱", FieldKind::Display, 1);
    salesName.source = QStringLiteral("salesno");
    salesName.lookup = lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno"));
    FieldDecl status = fields::choice(QStringLiteral("contype"), "處理狀況", FieldKind::Options,
                                      {QStringLiteral("成功"), QStringLiteral("失敗"), QStringLiteral("其他")}, {}, 2);
    FieldDecl partner = fields::code(QStringLiteral("supno"), "配合廠商", lookupCustomer(), 2);
    FieldDecl partnerName = fields::of(QStringLiteral("supname"), "", FieldKind::Display, 2);
    partnerName.unbound = true;   // the partner's name, shown by the form
    partnerName.besideField = QStringLiteral("supno");   // right of its code
    FieldDecl memo = fields::of(QStringLiteral("mctrem"), "重要記事", FieldKind::Memo, 1);
    memo.phrases = true;
    FieldDecl remark = fields::of(QStringLiteral("remark"), "備註", FieldKind::Memo, 8);
    remark.phrases = true;
    // Read once for both credit limits, so that they show the same number of decimals.
    const int places = settings::priceDecimals.value();
    FieldDecl next2 = dated("nextdate2", "下次聯絡日", 4);
    next2.unbound = true;   // a second input of nextdate, bound by the form
    next2.kind = FieldKind::Date;
    FieldDecl note = fields::of(QStringLiteral("marginnote"), "(毛利必須為零才會重新計算)", FieldKind::Label, 5);

    d.fields = {
        customerField("ctmname", "客戶名稱"),
        customerField("president", "負 責 人"),
        customerField("tel1", "電        話"),
        customerField("ctmname2", "公司名稱"),
        customerField("fax1", "傳        真"),
        customerField("addressc", "地        址"),
        customerField("email", "E - MAIL"),
        dated("datadate", "建檔日期", 0),
        stop,
        phrased("mcontact", "主聯絡人", 1),
        dated("birthday", "生        日", 1),
        phrased("sextype", "星        座", 1),
        phrased("mtel", "電        話", 1),
        phrased("mmobile", "行動電話", 1),
        phrased("mfax", "傳        真", 1),
        listOf("posin", "職        稱", "posin", "posiname", {}, "line_no", 1, true),
        phrased("memail", "E - MAIL", 1),
        blood,
        listOf("salesno", "主要業務", "sales", "salesno", {QStringLiteral("salesno"), QStringLiteral("salesname")},
               "salesno", 1, true),
        salesName,
        memo,
        phrased("ctmgrade", "客戶等級", 2),
        phrased("prigrade", "價格等級", 2),
        phrased("dts", "客戶來源", 2),
        phrased("wktype", "行 業 別", 2),
        phrased("contname", "洽談對象", 2),
        phrased("anstype", "應答方式", 2),
        dated("clsdate", "結案日期", 2),
        dated("pclsdate", "預計成交日", 2),
        dated("lastdate", "最近聯絡日", 2),
        dated("nextdate", "下次聯絡日", 2),
        status,
        partner,
        partnerName,
        listOf("areaname", "地  區  別", "ctmarea", "areaname", {}, "areano", 2, true),
        fields::of(QStringLiteral("limitcaption"), "額度設定", FieldKind::Label, 2),
        listOf("ckcur", "票據額度:", "currency", "curtype", {}, "curtype", 2),
        pricePicture(fields::of(QStringLiteral("ckdebt"), "", FieldKind::Number, 2), places),
        listOf("dbtcur", "帳款額度:", "currency", "curtype", {}, "curtype", 2),
        pricePicture(fields::of(QStringLiteral("debt"), "", FieldKind::Number, 2), places),
        next2,
        note,
        remark,
    };
    // The line grids, saved in this order after the header.
    struct L { const char *view; int page; };
    // Place in d.lines and page go hand in hand: index 0 is on page 3, index 4 on page 7. A view
    // put in between would shift the indexes used below and the grid numbers the form works with.
    for (const L &l : {L{"ctmcitem_v", 3}, L{"ctmritem_v", 4}, L{"ctmsitem_v", 5}, L{"ctmaitem_v", 6}, L{"ctmgitem_v", 7}}) {
        LineGridDecl g;
        g.view = QString::fromUtf8(l.view);
        g.page = l.page;
        d.lines << g;
    }
    // Index 0, the contacts, gets no columns here because contactColumns needs the session's
    // database; onOpened sets them.
    d.lines[1].columns = talkColumns();
    d.lines[2].columns = productColumns();
    d.lines[3].columns = ownProductColumns();
    d.lines[4].columns = ownProductColumns();
    d.onNew = {newValues::today(QStringLiteral("datadate")),
               NewValue{QStringLiteral("contype"), [] { return QVariant(1); }}};
    d.size = QSize(900, 660);
    return d;
}

TalkRecordForm::TalkRecordForm() : docform(talkRecordDecl())
{
    pxytype = 2;
}

// Wires what the declaration does not cover. Grids and named inputs are fetched by number or name
// and may come back null, so they are tested before use.
void TalkRecordForm::onOpened(const QVariantList &)
{
    settings::registerEntries(settings::talkRecordSettings);
    CommandBar *b = commands();
    // The refusal is set first; sync() then brings the bar in line with it.
    b->buttons().refuse(CmdButtons::prnbtn);   // the form prints nothing
    bar()->sync();
    if (xbrowse *g = lineGrid(Contacts))
        g->setColumns(contactColumns(session()->database()));
    for (int n = Contacts; n <= Existing; ++n)
        if (xbrowse *g = lineGrid(n))
            g->pnumberonenter = true;
    if (xbrowse *g = lineGrid(Talks))
        wireTalkGrid(this, g, QStringLiteral("recform"));
    if (xbrowse *g = lineGrid(Products))
        wireProductGrid(g);
    QString why;
    // Ties the second date box to the column of the first, so both stand for one date. A failed
    // binding is only logged, and the form opens all the same.
    if (QWidget *next = input(QStringLiteral("nextdate2")))
        if (!bindInput(next, master(), QStringLiteral("nextdate"), {}, &why))
            qWarning("ctmrec: %s", qPrintable(why));
    // Leaving datadate without a valid date fills in today, provided the mode takes input and
    // there is a record. The guard returns true in either case, so it never holds the clerk in the
    // box.
    if (auto *box = input<QLineEdit>(QStringLiteral("datadate")))
        LeaveGuard::instance().guard(box, [this] {
            if (modeTakesInput(mode()) && !master()->eof() && !master()->value(QStringLiteral("datadate")).toDate().isValid())
                master()->setValue(QStringLiteral("datadate"), app()._xtoday);
            return true;
        });

    // The session goes along as the first argument, so that the query window can work on it. If
    // recsfmt is not registered, the code passed on is empty.
    b->seekprg = [this] {
        const QString code = FormFactory::instance().has(QStringLiteral("recsfmt"))
                                 ? showForm(QStringLiteral("recsfmt"), {QVariant::fromValue<QObject *>(session())})
                                 : QString();
        goToKey(code);
    };
    // A new header must copy again even for the code copied last, so that code is forgotten here.
    b->steps(CommandBar::Add).after = [this] {
        m_lastCopied.clear();
        showPartnerName();
    };
    // mayChange has already told the clerk the reason when it answers false.
    b->steps(CommandBar::Edit).before = [this] { return mayChange(false); };
    b->steps(CommandBar::Delete).before = [this] { return mayChange(true); };
    // The step installed so far is kept and called first; without this copy the assignment below
    // would lose it. If it refuses, the save ends before any product line is dropped.
    auto blank = b->steps(CommandBar::Save).before;
    b->steps(CommandBar::Save).before = [this, blank] {
        if (blank && !blank())
            return false;
        dropBlankProducts();
        return true;
    };
    // A header for the code may have been saved by another station since the code was typed.
    b->saveCheck = [this]() -> QString {
        // Only a new header can collide with a saved one. An empty text lets the save go on.
        if (mode() != FormMode::Adding)
            return {};
        const db::QueryResult r = db::runQuery(session()->database(),
                                               QStringLiteral("SELECT count(*) AS n FROM \"ctmrec\" WHERE \"ctmno\" = ?"),
                                               {master()->value(kCode).toString().trimmed()});
        if (!r.ok)
            return readFailureText(QStringLiteral("ctmrec"), r);
        // The clerk gets the message here; refusalShown() is returned in place of a text so that
        // the save does not need to show one.
        if (r.value(QStringLiteral("n")).toInt() > 0) {
            stopBox(KeyInput::existsText());
            return DocSave::refusalShown();
        }
        return {};
    };
    // One signal can span several columns, so touched() asks whether the field lies inside the
    // range: a change of columns 4 to 9 touches a field in column 6. Rows other than the current
    // one are passed over, since both reactions work on the current header.
    connect(master(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        if (from.row() != master()->currentRow())
            return;
        auto touched = [&](const char *field) {
            const int c = master()->columnIndex(QString::fromLatin1(field));
            return c >= from.column() && c <= to.column();
        };
        if (touched("posin"))
            cutJobTitle();
        if (touched("supno"))
            showPartnerName();
    });
    // The code is taken when the box is left (or a pick closes), not while it is typed.
    connect(keyInput()->Text1(), &QLineEdit::editingFinished, this, [this] { codeChanged(); });
    // A pick need not end an edit in the box, so it calls codeChanged itself. If both happen,
    // m_lastCopied prevents a second copy.
    keyInput()->pafterlookup = [this] { codeChanged(); };
    // The name box is unbound and does not follow the header by itself, so a move to another row
    // or a reload has to refresh it. The call at the end serves the record that is already current
    // when the form opens.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] { showPartnerName(); });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] { showPartnerName(); });
    showPartnerName();
}

// Edit and delete with lock_talk_records '1': only the header's main salesperson, by user id.
bool TalkRecordForm::mayChange(bool deleting)
{
    // With the lock off, or with no header to protect, there is nothing to check.
    if (!settings::lockTalkRecords.is("1") || master()->eof())
        return true;
    // Blanks around the two ids do not count, but upper and lower case do.
    if (app()._xnowuser.trimmed() == master()->value(QStringLiteral("salesno")).toString().trimmed())
        return true;
    msgbox(deleting ? QStringLiteral("S 權限不足，您不是此單的主要業務，不可刪除")
                    : QStringLiteral("S 權限不足，您不是此單的主要業務，不可修改"));
    return false;
}

// Runs whenever the code box finishes an edit or a pick closes, so repeated calls for one code
// must not copy again. The code is read from the header, not from the box.
void TalkRecordForm::codeChanged()
{
    if (mode() != FormMode::Adding)
        return;
    const QString code = master()->value(kCode).toString().trimmed();
    // Copied once per code: leaving the box again keeps what the clerk typed since.
    if (code.isEmpty() || code == m_lastCopied)
        return;
    // Neither a failed read nor an existing header sets m_lastCopied, so the next time the box is
    // left the table is asked again.
    const db::QueryResult r = db::runQuery(
        session()->database(), QStringLiteral("SELECT count(*) AS n FROM \"ctmrec\" WHERE \"ctmno\" = ?"), {code});
    if (shownAsFailed(QStringLiteral("ctmrec"), r))
        return;
    if (r.value(QStringLiteral("n")).toInt() > 0)
        return;   // refused by the code check: the code has a header
    // Just the last code is remembered: going from A to B and back to A copies A anew. It is set
    // even if the customer turns out not to exist.
    m_lastCopied = code;
    copyFromCustomer(code);
}

// Once the customer is found, all six contact fields are overwritten, with blanks too where the
// customer has none.
void TalkRecordForm::copyFromCustomer(const QString &code)
{
    QSqlQuery q(session()->database());
    q.prepare(QStringLiteral("SELECT attention, tel1, fax1, motel2, email, posiname FROM ctm WHERE ctmno = ? "
                             "ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return;   // no such customer: nothing copied
    // from is the position in the SELECT list above, so the two must be changed together: position
    // 3 is motel2 and goes to mmobile. bytes is a Big5 length, in which a Chinese character takes
    // two, so mcontact holds 20 letters or ten such characters.
    const struct { const char *to; int from; int bytes; } copies[] = {
        {"mcontact", 0, 20}, {"mtel", 1, 20}, {"mfax", 2, 20}, {"mmobile", 3, 20}, {"memail", 4, 50}, {"posin", 5, 10}};
    for (const auto &c : copies)
        master()->setValue(QString::fromLatin1(c.to), text::big5Left(q.value(c.from).toString(), c.bytes));
}

// Called on a change of posin and changes posin itself, which raises the signal again. That ends
// after one round, because a title cut to 10 bytes no longer passes the test. Six Chinese
// characters measure 12 and are cut to the first five.
void TalkRecordForm::cutJobTitle()
{
    const QString title = master()->value(QStringLiteral("posin")).toString();
    if (text::big5Width(title) > 10)
        master()->setValue(QStringLiteral("posin"), text::big5Left(title, 10));
}

// Looks the partner's code up in ctm and writes the name into the unbound box. With no current
// record or a blank code the name is empty, and it is written all the same, or the name from the
// record before would stay.
void TalkRecordForm::showPartnerName()
{
    auto *box = input<QLineEdit>(QStringLiteral("supname"));
    if (!box)
        return;
    QString name;
    const QString code = master()->eof() ? QString() : master()->value(QStringLiteral("supno")).toString().trimmed();
    if (!code.isEmpty()) {
        const db::QueryResult r = db::runQuery(
            session()->database(), QStringLiteral("SELECT ctmname FROM ctm WHERE ctmno = ? ORDER BY \"_id\" LIMIT 1"), {code});
        shownAsFailed(QStringLiteral("ctm"), r);
        name = r.value(QStringLiteral("ctmname")).toString();
    }
    box->setText(name);
}

// Product lines without a product code do not stay.
void TalkRecordForm::dropBlankProducts()
{
    for (int n : {Products, Competing, Existing}) {
        db::BufferedView *v = lineView(n);
        if (!v)
            continue;
        // Goes from the last row up, so that a deletion shifts no row still to be tested. Going
        // down with blanks in rows 1 and 2, deleting row 1 would bring the second blank into row 1
        // just as the loop moves on to row 2.
        for (int r = v->rowCount() - 1; r >= 0; --r)
            if (v->value(r, QStringLiteral("goodno")).toString().trimmed().isEmpty())
                v->deleteRowAt(r);
    }
}

void TalkRecordForm::browse()
{
    if (!FormFactory::instance().has(QStringLiteral("lookctmrecbrs")))
        return;
    const QString code = showForm(QStringLiteral("lookctmrecbrs"), {QString(), 5, 5});
    // The list's cancelValue is ten blanks, hence the trim before the test.
    if (code.trimmed().isEmpty() || code == QLatin1String("NOSHOW"))
        return;   // cancelled: the form stays on its header
    goToKey(code);
}

// ---- the query -----------------------------------------------------------------------------

TalkQueryResult runTalkQuery(const QSqlDatabase &db, const TalkQuery &in)
{
    // At most one search is run. A filled code means that a code was typed, a set hits that a list
    // was read; with neither, nothing was entered or the read failed, which is only logged.
    TalkQueryResult out;
    if (!in.code.trimmed().isEmpty()) {
        // Cut to ten characters, but neither padded nor checked against the table.
        out.code = in.code.left(10);
        return out;
    }
    struct S { QString text; const char *expr; bool begins; const char *order; };
    // The order of the rows is the priority: the first one with text is searched and the rest are
    // ignored. expr and order go into the SQL as they stand and must name columns of the statement
    // below, while the clerk's text is bound as :t. Blanks in the salesperson's code take part in
    // the match.
    const S searches[] = {
        {in.name.trimmed(), "c.\"ctmname\"", false, "ctmname"},
        {in.contact.trimmed(), "r.\"mcontact\"", false, "mcontact"},
        {in.sales.trimmed().isEmpty() ? QString() : in.sales, "r.\"salesno\"", false, "salesno"},   // untrimmed
        {in.phone.trimmed(), "c.\"tel1\"", true, "tel1"},
        {in.fax.trimmed(), "c.\"fax1\"", true, "fax1"},
        {in.company.trimmed(), "c.\"ctmname2\"", false, "ctmname2"},
        {in.address.trimmed(), "c.\"addressc\"", false, "addressc"},
    };
    for (const S &s : searches) {
        if (s.text.isEmpty())
            continue;
        db::ViewDef v;
        v.name = QStringLiteral("recsfmt_hits");
        v.kind = db::ViewKind::Seek;
        v.database = QStringLiteral("OR");
        v.sourceTables = {QStringLiteral("ctmrec"), QStringLiteral("ctm")};
        // Exact characters, case and all: instr, no wildcards.
        v.sql = QStringLiteral("SELECT r.\"_id\", r.\"ctmno\", coalesce(c.\"ctmname\", '') AS ctmname, r.\"mcontact\", "
                               "coalesce(c.\"tel1\", '') AS tel1, coalesce(c.\"fax1\", '') AS fax1, "
                               "coalesce(c.\"ctmname2\", '') AS ctmname2, coalesce(c.\"addressc\", '') AS addressc, r.\"salesno\" "
                               "FROM \"ctmrec\" r LEFT JOIN \"ctm\" c ON c.\"ctmno\" = r.\"ctmno\" "
                               "WHERE instr(coalesce(%1, ''), :t) %2 ORDER BY \"%3\", r.\"_id\"")
                    .arg(QLatin1String(s.expr), s.begins ? QStringLiteral("= 1") : QStringLiteral("> 0"),
                         QLatin1String(s.order));
        out.hits = std::make_unique<db::BufferedView>(v, db);
        out.hits->setParam(QStringLiteral("t"), s.text);
        if (!out.hits->isValid() || !out.hits->requery()) {
            qWarning("recsfmt: %s", qPrintable(out.hits->lastError()));
            out.hits.reset();
        }
        return out;
    }
    return out;
}

namespace {

// Answers with a customer code in pkeyvalue, which is empty after a cancel here or when nothing is
// found. The text boxes disable each other while one holds text; the salesperson list is not among
// them and stays open.
class TalkQueryWindow : public stdforms
{
public:
    TalkQueryWindow() : stdforms(QStringLiteral("stdforms")) { setWindowTitle(QStringLiteral("客戶洽談記錄查詢視窗")); }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *grid = new QGridLayout;
        int row = 0;
        m_code = new fgetkey(this);
        m_code->setObjectName(QStringLiteral("ctmno"));
        static_cast<KeyInputProps &>(*m_code) = lookupCustomer();
        m_code->setCaption(QStringLiteral("客戶代號"));
        m_code->Text1()->setMaxLength(10);
        grid->addWidget(m_code, row++, 0, 1, 2);
        // The limits are Big5 bytes, which setMaxLength cannot express because it counts
        // characters: 8 bytes hold eight letters or four Chinese characters. The cut uses setText,
        // which does not fire textEdited, so the handler does not call itself.
        auto text = [&](const char *name, const char *label, int bytes) {
            auto *l = new slabel(this);
            l->setText(QString::fromUtf8(label));
            auto *box = new stextbox(this);
            box->setObjectName(QString::fromUtf8(name));
            connect(box, &QLineEdit::textEdited, this, [box, bytes](const QString &t) {
                if (text::big5Width(t) > bytes)
                    box->setText(text::big5Left(t, bytes));
            });
            grid->addWidget(l, row, 0);
            grid->addWidget(box, row++, 1);
            return static_cast<QLineEdit *>(box);
        };
        m_name = text("ctmname", "客戶名稱", 8);
        m_contact = text("mcontact", "主聯絡人", 8);
        auto *sl = new slabel(this);
        sl->setText(QStringLiteral("主要業務"));
        m_sales = new combo(this);
        m_sales->setObjectName(QStringLiteral("salesno"));
        // Editable, so that part of a code can be typed as well as an entry chosen; salesText()
        // tells the two apart.
        m_sales->setEditable(true);
        grid->addWidget(sl, row, 0);
        grid->addWidget(m_sales, row++, 1);
        m_phone = text("tel1", "電        話", 20);
        m_fax = text("fax1", "傳        真", 20);
        m_company = text("ctmname2", "公司名稱", 50);
        m_address = text("addressc", "公司地址", 60);
        grid->setColumnStretch(1, 1);
        lay->addLayout(grid);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *ok = new scmdbtn(this);
        ok->setObjectName(QStringLiteral("Command1"));
        ok->setText(QStringLiteral("確定"));
        auto *cancel = new scmdbtn(this);
        cancel->setObjectName(QStringLiteral("Command2"));
        cancel->setText(QStringLiteral("取消"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        connect(ok, &QAbstractButton::clicked, this, [this] { search(); });
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            pkeyvalue.clear();
            release();
        });
        // Blanks alone do not count as filled, in line with runTalkQuery, which tests these inputs
        // trimmed. Emptying the box enables the others again.
        for (QLineEdit *e : texts())
            connect(e, &QLineEdit::textEdited, this, [this, e] {
                const bool filled = !e->text().trimmed().isEmpty();
                for (QLineEdit *other : texts())
                    if (other != e)
                        other->setEnabled(!filled);
            });
        resize(520, 360);
    }
    void onInit(const QVariantList &args) override
    {
        pkeyvalue.clear();
        m_session = shapeSession(SessionKind::Opener, args, this);
        if (m_session)
            setFormSession(this, m_session);
        setMode(FormMode::Editing);
        // Must stay the first entry, since salesText() takes index 0 for the blank choice.
        m_sales->addItem(QString(), QString());
        if (m_session) {
            QSqlQuery q(m_session->database());
            // The clerk sees code and name, while the item data keeps the code untrimmed, as
            // stored. If the read fails, the list has just its blank entry and a code can still be
            // typed.
            if (q.exec(QStringLiteral("SELECT salesno, salesname FROM sales ORDER BY salesno, \"_id\"")))
                while (q.next())
                    m_sales->addItem(q.value(0).toString().trimmed() + QLatin1Char(' ') + q.value(1).toString().trimmed(),
                                     q.value(0).toString());
        }
        m_code->Text1()->setFocus();
    }

private:
    QList<QLineEdit *> texts() const { return {m_code->Text1(), m_name, m_contact, m_phone, m_fax, m_company, m_address}; }

    // Turns the box's text into the text to search for. A chosen entry such as "S01 North" is
    // found in the list and gives its stored code S01; typed text that matches no entry, say S0,
    // is returned as it stands and finds the codes containing it.
    QString salesText() const
    {
        const int i = m_sales->findText(m_sales->currentText());
        return i > 0 ? m_sales->itemData(i).toString() : m_sales->currentText();
    }

    // Runs the query and closes the window whether or not something was found; only a refused
    // input check keeps it open.
    void search()
    {
        if (!LeaveGuard::instance().checkFocused())
            return;
        // Filled by position, so the order here must follow the order of the fields in TalkQuery.
        // They are texts alike, and the compiler would not notice a swap.
        TalkQuery in{m_code->value(), m_name->text(), m_contact->text(), salesText(),
                     m_phone->text(),  m_fax->text(),  m_company->text(), m_address->text()};
        const QSqlDatabase db = m_session ? m_session->database() : db::Store::current()->connection();
        TalkQueryResult r = runTalkQuery(db, in);
        pkeyvalue = r.code;
        if (r.hits) {
            // A single hit is taken without asking. For more, lookrec gets a bare pointer to the
            // view that r owns, so the view must live until showForm returns.
            const int n = r.hits->rowCount();
            if (n == 0)
                msgbox(QStringLiteral("S 查無資料"));
            else if (n == 1)
                pkeyvalue = r.hits->value(0, kCode).toString();
            else
                pkeyvalue = showForm(QStringLiteral("lookrec"), {QVariant::fromValue<QObject *>(r.hits.get())});
        }
        r.hits.reset();
        release();
    }

    db::DataSession *m_session = nullptr;
    fgetkey *m_code = nullptr;
    QLineEdit *m_name = nullptr, *m_contact = nullptr, *m_phone = nullptr, *m_fax = nullptr, *m_company = nullptr,
              *m_address = nullptr;
    QComboBox *m_sales = nullptr;
};

SeekColumn col(const char *field, const char *caption)
{
    return SeekColumn{QString::fromUtf8(field), QString::fromUtf8(caption)};
}

} // namespace

// Registers the names by which the windows open one another: recsfmt in seekprg, recform in the
// talk grid, lookctmrecbrs in browse() and lookrec in search(). A name changed here has to be
// changed there too.
void registerTalkRecords()
{
    registerShape<TalkRecordForm>(QStringLiteral("ctmrec"));
    FormFactory::instance().registerForm(QStringLiteral("recsfmt"), [] { return new TalkQueryWindow; });
    registerMemoWindow(QStringLiteral("recform"), QStringLiteral("ctmritem_v"));

    BrowseDecl brs;
    brs.name = QStringLiteral("lookctmrecbrs");
    brs.title = "客戶洽談記錄資料瀏覽";
    brs.table = QStringLiteral("ctmrec");
    // The header holds only the codes. The joins bring in ctmname and salesname, which the columns
    // and sorts below use like the header's own fields.
    brs.joins = {JoinDecl{QStringLiteral("ctm"), kCode, kCode, {QStringLiteral("ctmname")}},
                 JoinDecl{QStringLiteral("sales"), QStringLiteral("salesno"), QStringLiteral("salesno"),
                          {QStringLiteral("salesname")}}};
    brs.key = kCode;
    brs.columns = {col("ctmno", "客戶代號"), col("ctmname", "客戶名稱"),   col("datadate", "建檔日期"),
                   col("mcontact", "主聯絡人"), col("dts", "客戶來源"), col("supno", "配合廠商"),
                   col("pclsdate", "預計成交日"), col("salesno", "主要業務"), col("salesname", "業務名稱")};
    brs.sorts = {{"客戶代號", kCode},
                 {"客戶名稱", QStringLiteral("ctmname"), 99},
                 {"建檔日期", QStringLiteral("datadate")},
                 {"主聯絡人", QStringLiteral("mcontact")},
                 {"客戶來源", QStringLiteral("dts")},
                 {"配合廠商", QStringLiteral("supno")},
                 {"預計成交日", QStringLiteral("pclsdate")},
                 {"主要業務", QStringLiteral("salesno")},
                 {"業務名稱", QStringLiteral("salesname")}};
    // As long as a full customer code, but blank, so that browse() takes it for no choice.
    brs.cancelValue = QString(10, QLatin1Char(' '));
    brs.blankOnEmptyOk = true;
    brs.findCaption = "速        查";
    brs.script = QStringLiteral("Scr_stdforms");
    brs.size = QSize(960, 520);
    registerShape(brs);

    BrowseDecl hits;
    hits.name = QStringLiteral("lookrec");
    hits.title = "客戶洽談記錄瀏覽視窗";
    hits.key = kCode;
    // The rows are those of the view search() passes in, so no table or join is named here, and
    // the columns are ones that the SELECT in runTalkQuery returns.
    hits.rowsFromOpener = true;
    hits.columns = {col("ctmno", "客戶代號"), col("ctmname", "客戶名稱"), col("mcontact", "主要聯絡人"),
                    col("tel1", "電    話"),  col("fax1", "傳     真"),  col("ctmname2", "公司名稱"),
                    col("addressc", "公司住址"), col("salesno", "主要業務")};
    hits.cancelValue = QString(10, QLatin1Char(' '));
    hits.size = QSize(900, 420);
    registerShape(hits);
}

} // namespace vm::customers
