/*
 * Declares the customer master form and runs its behaviour. customerDecl lays out fields, detail
 * line views and buttons; the form's constructor passes itself in, so that the button steps can
 * call back into it, and onOpened then hooks the command bar. Adding proposes a running number,
 * but beforeSave takes the real one and prepares the detail rows for that code. Deleting asks
 * first, then removes the talk products and the customer in one transaction. Windows are opened by
 * name through the form factory, and followMode greys the buttons whose window is not registered.
 * m_running and m_prefix are read once at opening and serve until the form closes.
 */
#include "customers/ctmform.h"
#include "common/settingentries.h"
#include "customers/addresswindows.h"

#include "common/appcontext.h"
#include "common/docnumbering.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "customers/customerrules.h"
#include "customers/customers.h"
#include "framework/fpointer.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace vm::customers {

using text::Decimal;

namespace {

// The key field of ctm_v. The declaration, the locate calls, the numbering and the delete go
// through this one name, so they cannot drift apart.
const QString kCode = QStringLiteral("ctmno");

FieldDecl withPhrases(FieldDecl f)
{
    f.phrases = true;
    return f;
}

FieldDecl textField(const char *field, const char *caption, int page, bool wide = false)
{
    FieldDecl f = withPhrases(fields::text(QString::fromUtf8(field), caption, page));
    f.wide = wide;
    return f;
}

// A combo filled from another table: table supplies the rows, listFieldName the value, show the
// displayed columns and order the sorting. The field's own name may differ from the list's:
// placeno takes its list from ctmarea.areaname.
FieldDecl listField(const char *field, const char *caption, const char *table, const char *listFieldName,
                    const QStringList &show, const QStringList &order, int page)
{
    FieldDecl f = fields::of(QString::fromUtf8(field), caption, FieldKind::Combo, page);
    f.listTable = QString::fromUtf8(table);
    f.listField = QString::fromUtf8(listFieldName);
    f.listShow = show;
    f.listOrder = order;
    return f;
}

// Describes a button that opens a window. The name in opens matters beyond the click: act tests it
// before running the step, and followMode disables the button while the factory has no such
// window.
ButtonDecl opener(const char *name, const char *caption, const char *opens, int page = 0)
{
    ButtonDecl b;
    b.name = QString::fromUtf8(name);
    b.caption = caption;
    b.opens = QString::fromUtf8(opens);
    b.page = page;
    return b;
}

} // namespace

// Works with or without a form. Given null it yields the plain layout: no button gets an onClick
// and the creation date gets no enter step, so the lambdas that dereference form are never run.
FormDecl customerDecl(CustomerForm *form)
{
    FormDecl d;
    d.name = QStringLiteral("ctm");
    d.title = "客戶資料管理系統";
    d.modal = true;
    d.view = QStringLiteral("ctm_v");
    d.key = kCode;
    d.keyCaption = "客戶代號";
    // Under running numbers a new customer's code is the proposed one (the form is modal: the
    // numbering read at opening stands while it is open).
    d.keyEntry = {KeyEntry::UnlessNumbered, [] { return !numberingOf(DocumentKind::Customer).running(); }};
    d.picker = QStringLiteral("seekctm");
    d.helpTopic = QStringLiteral("ctm");
    d.columns = 3;
    d.pages = {QStringLiteral("基本資料"), QStringLiteral("電話地址"), QStringLiteral("備註照片")};

    // The last argument of these helpers is the page. Pages 1 to 3 follow the order of the names
    // in d.pages, so a field moved to another tab needs only its number changed; 0 names none of
    // the three.
    FieldDecl sex = fields::choice(QStringLiteral("sex"), "性        別", FieldKind::Options,
                                   {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("公司")}, {}, 1);
    FieldDecl pay = fields::choice(QStringLiteral("paytype"), "付款方式", FieldKind::Options,
                                   {QStringLiteral("貨到"), QStringLiteral("月結")}, {}, 1);
    FieldDecl payday = fields::of(QStringLiteral("payday"), "天期票", FieldKind::Spin, 1);
    payday.maximum = 999;
    FieldDecl rem = withPhrases(fields::of(QStringLiteral("rem"), "備        註", FieldKind::Memo, 3));
    FieldDecl idno = textField("idno", "統一編號", 1);
    idno.after = "個人表身份證";
    // A blank creation date entered takes the working date.
    FieldDecl created = fields::of(QStringLiteral("datadate"), "建檔日期", FieldKind::Date);
    if (form)
        created.enter = [form](Qt::FocusReason) {
            if (form->editing() && !form->master()->value(QStringLiteral("datadate")).toDate().isValid())
                form->master()->setValue(QStringLiteral("datadate"), app()._xtoday);
        };

    d.fields = {
        listField("ckindno", "客戶類別", "ckind", "ckindno", {}, {QStringLiteral("ckindno")}, 0),
        created,
        textField("shortname", "簡稱", 0),
        textField("ctmname", "客戶名稱", 0, true),
        sex,
        fields::of(QStringLiteral("age"), "年齡", FieldKind::Number, 1),
        fields::of(QStringLiteral("birthdate"), "出生日期", FieldKind::Date, 1),
        listField("jobname", "行  業  別", "job", "jobname", {}, {QStringLiteral("line_no")}, 1),
        listField("posiname", "職        稱", "posin", "posiname", {}, {QStringLiteral("line_no")}, 1),
        listField("placeno", "區        別", "ctmarea", "areaname", {QStringLiteral("areaname"), QStringLiteral("areano")},
                  {QStringLiteral("areano")}, 1),
        textField("attention", "聯絡人(1)", 1),
        textField("attention2", "聯絡人(2)", 1),
        textField("president", "負責人", 1),
        textField("ctmname2", "公司名稱", 1, true),
        textField("taccount", "帳        號", 1),
        idno,
        pay,
        payday,
        textField("tel1", "電    話(1)", 2),
        textField("tel2", "電    話(2)", 2),
        textField("motel", "公司電話", 2),
        textField("fax1", "傳    真(1)", 2),
        textField("fax2", "傳    真(2)", 2),
        textField("motel2", "行動電話", 2),
        textField("email", " E-MAIL", 2, true),
        textField("areano", "郵遞區號", 2),
        textField("addressc", "地        址", 2, true),
        textField("addressr", "發票地址", 2, true),
        fields::text(QStringLiteral("sysfld01"), "備註說明一", 3),
        fields::text(QStringLiteral("sysfld02"), "備註說明二", 3),
        fields::text(QStringLiteral("sysfld03"), "備註說明三", 3),
        fields::text(QStringLiteral("sysfld04"), "備註說明四", 3),
        rem,
        fields::of(QStringLiteral("cphoto"), "照片檔名", FieldKind::Picture, 3),
    };

    // The customer's detail rows, saved with it; the detail windows edit them.
    for (const char *v : {"ctmitem_v", "ctmcitem_uv", "ctmritem_uv", "ctmsitem_uv", "ctmrec_uv"}) {
        // The order of these views must match CustomerForm::Line, which counts from 1: ctmitem_v
        // is Items (1), ctmcitem_uv Contacts (2), ctmritem_uv Talks (3), ctmsitem_uv Products (4)
        // and ctmrec_uv Header (5). Swapping two here would make lineView(Talks) answer the wrong
        // rows. They have no grid of their own on this form.
        LineGridDecl l;
        l.view = QString::fromUtf8(v);
        l.grid = false;
        d.lines << l;
    }

    // The buttons' steps; a button whose window is not there does nothing.
    const auto act = [form](ButtonDecl b, std::function<void(const QString &window)> step) {
        // The window name is copied into the click step, because b is a local copy that is gone
        // when the button is pressed. The factory is asked at each click, not when the declaration
        // is built.
        if (form)
            b.onClick = [window = b.opens, step] {
                if (FormFactory::instance().has(window))
                    step(window);
            };
        return b;
    };
    // act is captured by reference, which holds because detail is called only inside this
    // function. The step it stores captures form alone and so outlives both lambdas.
    const auto detail = [form, &act](ButtonDecl b) {
        return act(b, [form](const QString &window) { form->openDetail(window); });
    };
    // The customer shown: its code and name, as the windows it opens take them.
    const auto code = [form] { return form->master()->value(kCode).toString(); };
    // Like code, this reads the master row when called, so a button passes on the customer shown
    // at the click and not the one shown at opening.
    const auto name = [form] { return form->master()->value(QStringLiteral("ctmname")).toString(); };
    const QString customer = QStringLiteral("客戶");
    // Answers true, after showing the message, when the switch reads "0"; any other setting lets
    // the step go on. Callers test it first, so a switched-off feature explains itself even while
    // the form is in editing, where the text message and mail buttons otherwise do nothing.
    const auto refused = [](const settings::Switch &enabled, const char *text) {
        if (!enabled.is("0"))
            return false;
        msgbox(QString::fromUtf8(text));
        return true;
    };
    // The two address buttons share the getaddr window and differ in the flag alone: false fills
    // addressc, true addressr. besideField ties each to the input it serves. Their names must keep
    // the prefix cmdaddr, by which followMode recognises them.
    ButtonDecl addr1 = act(opener("cmdaddr1", "...", "getaddr"), [form](const QString &) { form->pickAddress(false); });
    addr1.besideField = QStringLiteral("addressc");
    addr1.tip = "按此鈕將出現地址輸入法";
    ButtonDecl addr2 = act(opener("cmdaddr2", "...", "getaddr"), [form](const QString &) { form->pickAddress(true); });
    addr2.besideField = QStringLiteral("addressr");
    addr2.tip = addr1.tip;
    d.buttons = {
        act(opener("cmdstay", "歷史住宿", "ctmstay"), [code, name](const QString &window) { showForm(window, {code(), name()}); }),
        detail(opener("cmdsetff", "專屬欄位", "ctmsetff")),
        detail(opener("cmdritem", "洽談記錄", "ctmritem")),
        detail(opener("cmdsitem", "推銷產品", "ctmsitem")),
        detail(opener("cmdcitem", "聯絡資料", "ctmcitem")),
        detail(opener("cmdrecrem", "洽談備註", "ctmrec_rem")),
        act(opener("cmdsms", "傳簡訊", "addmsg2"),
            [form, refused](const QString &window) {
                if (!refused(settings::smsEnabled, "S 請選購或啟動簡訊精靈") && !form->editing())
                    showForm(window, {form->master()->value(QStringLiteral("motel2")).toString()});
            }),
        act(opener("cmdmsg", "留言", "addmsg"),
            [refused, customer, code, name](const QString &window) {
                if (!refused(settings::callerIdEnabled, "S 請選購或啟動來電精靈"))
                    showForm(window, {customer, code(), name()});
            }),
        act(opener("cmddial", "撥號", "callout"),
            [form, refused](const QString &) {
                if (!refused(settings::callerIdEnabled, "S 請選購或啟動來電精靈"))
                    form->dial();
            }),
        act(opener("cmdmail", "傳郵件", "addmail"),
            [form, refused, customer, code, name](const QString &window) {
                if (!refused(settings::mailEnabled, "S 請選購或啟動郵件精靈") && !form->editing())
                    showForm(window, {customer, code(), name(), form->master()->value(QStringLiteral("email")).toString()});
            }),
        addr1,
        addr2,
    };
    d.size = QSize(900, 640);
    return d;
}

// The declaration is built before the form itself is complete. That works because customerDecl
// only stores the pointer in lambdas and calls none of them while building.
CustomerForm::CustomerForm() : docform(customerDecl(this))
{
    pxytype = 2;
}

void CustomerForm::onOpened(const QVariantList &args)
{
    // The switch and the prefix are kept for the whole time the form is open, so the number
    // proposed on Add and the one taken on Save follow the same rule. Only the first character of
    // the prefix setting counts: "AB" gives "A".
    m_running = numberingOf(DocumentKind::Customer).running();
    m_prefix = settings::customerNumberPrefix.text().left(1);
    // The four remark fields sysfld01 to sysfld04 are declared with fixed captions; here the
    // labels get the captions that remarkCaption answers for 1 to 4.
    for (int n = 1; n <= 4; ++n)
        if (QLabel *l = label(QStringLiteral("sysfld0%1").arg(n)))
            l->setText(remarkCaption(n));

    CommandBar *b = commands();
    CmdButtons &state = b->buttons();
    // Query, print and adjust open windows that may not be there yet.
    const FormFactory &ff = FormFactory::instance();
    state.setUnavailable(CmdButtons::seabtn, !ff.has(QStringLiteral("ctmsfmt")));
    state.setUnavailable(CmdButtons::prnbtn, !ff.has(QStringLiteral("pctm")));
    state.setUnavailable(CmdButtons::showbtn, !ff.has(QStringLiteral("scr_ctm")));
    bar()->sync();

    // The query window gets this form's session and answers a customer code. "NOSHOW" is turned
    // into an empty code, with which goToCustomer goes to the first customer.
    b->seekprg = [this] {
        if (!FormFactory::instance().has(QStringLiteral("ctmsfmt")))
            return;
        const QString code = showForm(QStringLiteral("ctmsfmt"), {QVariant::fromValue<QObject *>(session())});
        goToCustomer(code == QLatin1String("NOSHOW") ? QString() : code);
    };
    b->printprg = [this] {
        if (FormFactory::instance().has(QStringLiteral("pctm")))
            showForm(QStringLiteral("pctm"));
    };
    // The steps run after the bar has started the new record, so they write into that record. The
    // number set here is a proposal for display; beforeSave replaces it with the one it takes.
    b->steps(CommandBar::Add).after = [this] {
        if (m_running) {
            const NumberResult r = CustomerNumbering(session()->database()).propose(m_prefix);
            if (!r.ok())
                msgbox(r.error);
            master()->setValue(kCode, r.code);
        }
        master()->setValue(QStringLiteral("datadate"), app()._xtoday);
        copyCaptions();
        followMode();
    };
    // Editing refreshes the stored captions as well, so an older customer picks up the present
    // settings when it is next edited and saved.
    b->steps(CommandBar::Edit).after = [this] {
        copyCaptions();
        followMode();
    };
    b->steps(CommandBar::Save).before = [this] { return beforeSave(); };
    b->steps(CommandBar::Save).after = [this] { followMode(); };
    b->steps(CommandBar::Undo).after = [this] { followMode(); };
    // The delete question is asked before the write lock is taken; the delete then removes the
    // competing and existing products of the customer's talk records in the same transaction.
    b->pdelask = false;
    b->steps(CommandBar::Delete).before = [this] { return beforeDelete(); };
    // Takes the place of the bar's own delete. deleteWithTalkProducts calls standardDelete itself,
    // inside its transaction.
    b->steps(CommandBar::Delete).replace = [this] { deleteWithTalkProducts(); };
    // Undoes the mark that onOpened sets to 1, so the application-wide status is 1 from the
    // opening of this form until its close step.
    b->steps(CommandBar::Close).before = [] {
        app()._xtelstatus = 0;
        return true;
    };

    connect(this, &stdforms::pcondflagChanged, this, [this] { followMode(); });
    connect(master(), &QAbstractItemModel::dataChanged, this, &CustomerForm::fieldChanged);
    // eventFilter recognises these boxes by object name, which must therefore equal the field
    // name. Without the filter F5 and F6 would not copy addresses.
    for (const char *f : {"addressc", "addressr"})
        if (QWidget *w = input(QString::fromUtf8(f)))
            w->installEventFilter(this);
    for (const char *f : {"addressc", "addressr"})
        if (QWidget *w = input(QString::fromUtf8(f)))
            w->setToolTip(QStringLiteral("按F5覆製地址,F6發票地址"));

    // The third argument, if given, is the customer to start on. value(2) answers an empty variant
    // when fewer arguments come, so opening without one leaves the master where it stands; a code
    // that is not found leads to the first customer.
    const QString code = args.value(2).toString().trimmed();
    if (!code.isEmpty() && !master()->locate(kCode, code))
        master()->first();
    // The detail views are read again only after the master has reached its row, because their
    // rows belong to the customer shown. goToCustomer keeps the same order.
    for (int n = Items; n <= Header; ++n)
        if (db::BufferedView *v = lineView(n))
            v->requery();
    app()._xtelstatus = 1;
    followMode();
}

// What depends on the mode besides the inputs: the address buttons and the buttons of windows
// that are not there yet.
void CustomerForm::followMode()
{
    const FormFactory &ff = FormFactory::instance();
    for (const ButtonDecl &d : decl().buttons) {
        QAbstractButton *btn = button(d.name);
        if (!btn)
            continue;
        // A button that opens nothing stays enabled; the others need their window in the factory.
        // The address buttons also need the form to be editing, matching the test at the start of
        // pickAddress.
        bool on = d.opens.isEmpty() || ff.has(d.opens);
        if (d.name.startsWith(QLatin1String("cmdaddr")))
            on = on && editing();
        btn->setEnabled(on);
    }
}

// Stores the twenty captions of the site's own fields in the customer record. The columns count
// from 1 and the settings from 0: udfcap1 takes customerFieldCaption[0], udfcap20 takes
// customerFieldCaption[19].
void CustomerForm::copyCaptions()
{
    for (int n = 1; n <= 20; ++n)
        master()->setValue(QStringLiteral("udfcap%1").arg(n), settings::customerFieldCaption[n - 1].text());
}

// Reads the master afresh before searching, so that a customer added or changed by the window just
// closed can be found. A blank or unknown code ends on the first customer; the detail views follow
// last.
void CustomerForm::goToCustomer(const QString &code)
{
    master()->requery();
    if (code.trimmed().isEmpty() || !master()->locate(kCode, code.trimmed()))
        master()->first();
    for (int n = Items; n <= Header; ++n)
        if (db::BufferedView *v = lineView(n))
            v->requery();
}

// Order matters here: the number is taken first, the code is then checked for blank, and the
// details are prepared last, because they are given the final code. Each failure shows its message
// and answers false before the details are touched.
bool CustomerForm::beforeSave()
{
    const bool adding = mode() == FormMode::Adding;
    // Only a new customer takes a number; a changed one keeps its code. The code taken overwrites
    // the proposal in the master, so it may differ from the one displayed since Add.
    if (adding && m_running) {
        const NumberResult r = CustomerNumbering(session()->database()).take(m_prefix);
        if (!r.ok()) {
            msgbox(r.error);
            return false;
        }
        master()->setValue(kCode, r.code);
    }
    const QString code = master()->value(kCode).toString();
    if (code.trimmed().isEmpty()) {
        msgbox(tr2("W客戶代號不可空白,請輸入", "WThe customer code (客戶代號) must not be blank"));
        // The cursor goes back to the key box only when that box exists and accepts input; under
        // running numbers the user may be unable to type there.
        if (keyInput() && keyInput()->isEnabled())
            keyInput()->Text1()->setFocus();
        return false;
    }
    CustomerDetails d{lineView(Items), lineView(Contacts), lineView(Talks), lineView(Products), lineView(Header)};
    prepareDetails(d, code, master()->value(QStringLiteral("ctmname")).toString(),
                   master()->value(QStringLiteral("shortname")).toString(),
                   master()->value(QStringLiteral("datadate")).toDate());
    return true;
}

// Answers true only after a yes. With no current row there is nothing to delete. A customer with
// bookings or stays gets an extra question first, and a no there skips the second one. Both boxes
// default to No, so a hasty Enter deletes nothing.
bool CustomerForm::beforeDelete()
{
    if (master()->eof())
        return false;
    const QString code = master()->value(kCode).toString();
    if (documentsOfCustomer(session()->database(), code) > 0
        && plainBox(tr2("此客戶已有訂房或住宿資料,是否確定刪除?",
                        "Bookings or stays carry this customer code. Delete the customer?"),
                    PlainIcon::Question, {BoxYes, BoxNo}, BoxNo)
               != BoxYes)
        return false;
    return plainBox(tr2("是否確定刪除?", "Are you sure you deleted?"), PlainIcon::Question, {BoxYes, BoxNo}, BoxNo)
        == BoxYes;
}

void CustomerForm::deleteWithTalkProducts()
{
    const QString code = master()->value(kCode).toString();
    // The transaction opens before the talk products are removed and spans the customer's own
    // delete. If it cannot start, or the products cannot be removed, it is rolled back and
    // standardDelete is not reached.
    db::WriteTransaction tx(session()->database());
    QString error;
    if (!tx.isActive() || !deleteTalkProducts(session()->database(), code, &error)) {
        tx.rollback();
        msgbox(tr2("S存檔不成功!請重存!", "SSave unsuccessful re-deposit!"));
        return;
    }
    commands()->standardDelete();
    // standardDelete returns no result here, so the outcome is asked of the bar. A failed delete
    // rolls back the removal of the talk products too, leaving the customer with all its rows.
    if (commands()->lastWriteOk())
        tx.commit();
    else
        tx.rollback();
}

void CustomerForm::browse()
{
    if (!FormFactory::instance().has(QStringLiteral("lookctmbrs")))
        return;
    const QString code = showForm(QStringLiteral("lookctmbrs"), {QString(), 5, 5});
    goToCustomer(code == QLatin1String("NOSHOW") ? QString() : code);
}

void CustomerForm::openDetail(const QString &name)
{
    // The talk remark window and the talk records' next contact date edit the talk header.
    if ((name == QLatin1String("ctmrec_rem") || name == QLatin1String("ctmritem")) && editing())
        ensureTalkHeader(lineView(Header));
    // The mode travels as its number, as windows hand it to one another.
    showForm(name, {pcondflagOf(mode()), QVariant::fromValue<QObject *>(session())});
}

void CustomerForm::dial()
{
    // Four fields can supply numbers: the two telephones, the mobile in motel2 and tellist. The
    // company telephone motel and the fax numbers are left out.
    const QStringList numbers = dialNumbers(master()->value(QStringLiteral("tel1")).toString(),
                                            master()->value(QStringLiteral("tel2")).toString(),
                                            master()->value(QStringLiteral("motel2")).toString(),
                                            master()->value(QStringLiteral("tellist")).toString());
    if (numbers.isEmpty()) {
        msgbox(QStringLiteral("S 未輸入任何電話可以撥號"));
        return;
    }
    QString error;
    const QString alias = makeDialTable(session()->database(), numbers, &error);
    if (alias.isEmpty()) {
        msgbox(QStringLiteral("W暫存檔無法建立(%1)").arg(error));
        return;
    }
    showForm(QStringLiteral("callout"), {alias, QVariant::fromValue<QObject *>(session())});
    // The temporary table is dropped only after showForm has returned, because callout works on it
    // through the alias.
    dropDialTable(session()->database(), alias);
}

void CustomerForm::pickAddress(bool invoice)
{
    if (!editing())
        return;
    // A cancelled input answers "": the address still loses its surrounding blanks.
    const QString picked = showForm(QStringLiteral("getaddr"), {QVariant::fromValue<QObject *>(session())});
    // "NOSHOW" leaves the field untouched, unlike an empty answer, which still passes through
    // applyPickedAddress.
    if (picked == QLatin1String("NOSHOW"))
        return;
    const QString field = invoice ? QStringLiteral("addressr") : QStringLiteral("addressc");
    const AddressPick r = applyPickedAddress(master()->value(field).toString(),
                                             master()->value(QStringLiteral("areano")).toString(), picked, !invoice);
    master()->setValue(field, r.address);
    // The postal code belongs to the customer's address, so an invoice address never changes it.
    // It is written only when it differs, which spares a needless change on the record.
    if (!invoice && r.postal != master()->value(QStringLiteral("areano")).toString())
        master()->setValue(QStringLiteral("areano"), r.postal);
    if (auto *box = input<QLineEdit>(field)) {
        // Puts the cursor behind the inserted text without selecting it, so the user can go on
        // typing the house number or floor.
        box->setFocus();
        box->end(false);
    }
}

// The rules that follow an input: the identity number sets the sex, a birth date the age.
void CustomerForm::fieldChanged(const QModelIndex &from, const QModelIndex &to)
{
    // Changes to other rows, and those made while the form is only showing or loading a customer,
    // must not recalculate anything; otherwise browsing would alter stored data.
    if (!editing() || from.row() != master()->currentRow())
        return;
    const int idno = master()->columnIndex(QStringLiteral("idno"));
    const int birth = master()->columnIndex(QStringLiteral("birthdate"));
    // One signal can cover a range of columns, so the test asks whether idno lies within it. With
    // idno at column 12, a change of columns 10 to 15 counts and one of 13 to 15 does not.
    if (idno >= from.column() && idno <= to.column()) {
        const int sex = master()->value(QStringLiteral("sex")).value<Decimal>().toDouble();
        const int now = sexFromIdentity(master()->value(QStringLiteral("idno")).toString(), sex);
        // Written only when the value differs. Setting sex raises dataChanged again, and the
        // nested call normally finds neither idno nor birthdate in its range, so it ends there.
        if (now != sex)
            master()->setValue(QStringLiteral("sex"), QVariant::fromValue(Decimal(now)));
    }
    if (birth >= from.column() && birth <= to.column()) {
        const int age = master()->value(QStringLiteral("age")).value<Decimal>().toDouble();
        // The age is reckoned against the working date _xtoday, not the computer's clock. The
        // present age goes in as well, and nothing is written when the answer equals it.
        const int now = ageFromBirthDate(master()->value(QStringLiteral("birthdate")).toDate(), app()._xtoday, age);
        if (now != age)
            master()->setValue(QStringLiteral("age"), QVariant::fromValue(Decimal(now)));
    }
}

bool CustomerForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && editing()) {
        const QString field = box->objectName();
        if (field == QLatin1String("addressc") || field == QLatin1String("addressr")) {
            // F5 copies the address, F6 the invoice address, into the box the key is pressed in.
            if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
                // Qt sends ShortcutOverride before the key itself. Accepting it claims F5 and F6
                // for the box, so a shortcut on the same key does not fire; the copy waits for
                // KeyPress and so happens once. F5 in addressr copies addressc there, while F6 in
                // addressr is swallowed without a change.
                const int key = static_cast<QKeyEvent *>(event)->key();
                if (key == Qt::Key_F5 || key == Qt::Key_F6) {
                    event->accept();
                    if (event->type() == QEvent::KeyPress) {
                        const QString from = key == Qt::Key_F5 ? QStringLiteral("addressc") : QStringLiteral("addressr");
                        if (from != field)
                            master()->setValue(field, master()->value(from));
                    }
                    return true;
                }
            }
        }
    }
    return docform::eventFilter(watched, event);
}

// Makes the form available under the name "ctm", the same name its declaration carries.
void registerCustomerForm()
{
    registerShape<CustomerForm>(QStringLiteral("ctm"));
}

} // namespace vm::customers

namespace vm {

// Enters the customer windows of this module in one call. The customer form looks its windows up
// by name when it opens or a button is clicked, so this must have run before the form is first
// opened.
void registerCustomers()
{
    customers::registerCodeLists();
    customers::registerPickers();
    customers::registerCustomerForm();
    customers::registerCustomerImport();
    customers::registerDetailWindows();
    customers::registerCustomerQuery();
    customers::registerAddressWindows();
    customers::registerTalkRecords();
    customers::registerCustomerPrints();
}

} // namespace vm
