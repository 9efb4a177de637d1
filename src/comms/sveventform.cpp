/*
 * Declares the message record form and adds the behaviour that needs a live form. sveventDecl()
 * describes the fields, buttons and windows and ties callbacks to the form it gets; onOpened()
 * hooks the steps of the command bar. A new record is filled by afterNew() according to the
 * numbering scheme, and a save goes through prepareSave() and takeNumber(). Customer data are
 * copied into the record when the code is left, while staff names are only shown and are read
 * again when the row changes.
 */
#include "comms/sveventform.h"

#include "common/readfailure.h"
#include "common/shorthand.h"
#include "common/staffname.h"
#include "comms/messagenumbering.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/big5.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTime>

namespace vm::comms {

namespace {

// A staff code with the staff name (the box `name`) that the form shows right of it.
FieldDecl staffCode(const char *field, const Caption &caption, const char *name)
{
    FieldDecl f = fields::code(L(field), caption, lookupIn(L("seeksales"), L("sales"), L("salesno")));
    // onOpened() looks the name box up by this widget name, so the names given here and there must
    // match.
    f.besideWidget = fields::shownName(L(name));
    return f;
}

QString clockTime()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

// form may be null: the declaration then has the same fields and buttons but no callbacks.
FormDecl sveventDecl(SveventForm *form)
{
    FormDecl d;
    d.name = L("svevent");
    d.title = "留言記錄管理系統";
    d.table = L("svevent");
    d.order = {L("tradeno")};
    d.key = L("tradeno");
    d.keyCaption = "留言單號";
    // The number is typed only under typed numbering, and a saved message keeps its number.
    d.keyEntry = {KeyEntry::NewNumberOnly, [] { return MessageNumbering::messages().scheme() == NumberScheme::Typed; },
                  L("tradedate")};
    d.picker = L("seeksvevent");
    d.session = SessionKind::Private;
    d.modal = false;
    d.columns = 2;
    d.helpTopic = L("CH11");
    FieldDecl date = fields::of(L("tradedate"), "留言日期", FieldKind::Date);
    date.calendarButton = true;
    FieldDecl time = fields::text(L("tradetime"), "留言時間");
    FieldDecl customer = fields::code(L("ctmno"), "客戶代號", lookupCustomer());
    FieldDecl tsales = staffCode("tsalesno", "建檔人員", "tsalesname");
    FieldDecl sales = staffCode("salesno", "轉交人員", "salesname");
    ButtonDecl search{L("ctmsearch"), ".....", {}, 0, "按右鍵可查詢客戶資料", L("ctmno")};
    if (form) {
        // Leaving the date proposes the number; a blank date or time entered takes today's, the
        // clock's; every leave of the customer code copies the customer's data as they stand.
        date.check = [form] { return form->leaveDate(); };
        date.enter = [form](Qt::FocusReason) {
            if (form->editing() && !form->master()->eof() && !form->master()->value(L("tradedate")).toDate().isValid())
                form->master()->setValue(L("tradedate"), app()._xtoday);
        };
        time.enter = [form](Qt::FocusReason) {
            if (form->editing() && !form->master()->eof()
                && form->master()->value(L("tradetime")).toString().trimmed().isEmpty())
                form->master()->setValue(L("tradetime"), clockTime());
        };
        customer.exit = [form] { form->copyCustomer(); };
        // A staff code left in its box shows the staff names again.
        for (FieldDecl *staff : {&tsales, &sales})
            staff->exit = [form, code = staff->field] {
                // code is a copy of the field name, because staff points to a local of
                // sveventDecl() that is gone when this runs.
                if (!form->master()->eof() && !form->master()->value(code).toString().trimmed().isEmpty())
                    form->refreshStaffNames();
            };
        search.onClick = [form] { form->searchCustomer(); };
    }
    FieldDecl ask = fields::of(L("askmemo"), "留        言", FieldKind::Memo);
    ask.phrases = true;
    FieldDecl reply = fields::of(L("wksos"), "回　　覆", FieldKind::Memo);
    reply.phrases = true;
    FieldDecl address = fields::text(L("address"), "公司地址");
    address.wide = true;
    FieldDecl closed = fields::of(L("clsmark"), "已結案", FieldKind::Check);
    if (form)
        closed.edited = [form] { form->closedClicked(); };
    d.fields = {
        date,
        time,
        customer,
        fields::text(L("ctmname"), "名　　稱"),
        fields::text(L("attention"), "聯   絡  人"),
        fields::text(L("tel"), "電        話"),
        fields::text(L("fax"), "傳        真"),
        fields::text(L("email"), "E-MAIL"),
        address,
        tsales,
        sales,
        fields::of(L("svokdate"), "預計回覆日期", FieldKind::Date),
        fields::of(L("clsdate"), "結案日期", FieldKind::Date),
        closed,
        fields::text(L("clsdata"), ""),
        ask,
        reply,
    };
    d.buttons = {search};
    d.queryWindow = L("svevsfmt");
    d.resultBlanks = 10;
    d.size = {820, 640};
    return d;
}

// The pointer is passed before the base class is built, so sveventDecl() may store it in callbacks
// but must not call the form while it puts the declaration together.
SveventForm::SveventForm() : masterform(sveventDecl(this)) {}

QAbstractButton *SveventForm::customerSearchButton() const
{
    return button(L("ctmsearch"));
}

QLineEdit *SveventForm::staffName(const QString &field) const
{
    return field == QLatin1String("tsalesno") ? m_tsalesname : m_salesname;
}

void SveventForm::onOpened(const QVariantList &)
{
    CommandBar *b = commands();
    // The print window opens on the number shown; unavailable while it is not there.
    b->buttons().setUnavailable(CmdButtons::prnbtn, !FormFactory::instance().has(L("psvevent")));
    b->printprg = [this] {
        if (FormFactory::instance().has(L("psvevent")))
            showForm(L("psvevent"), {master()->value(L("tradeno")).toString(), QVariant::fromValue<QObject *>(session())});
    };
    bar()->sync();

    for (const char *f : {"tsalesno", "salesno"})
        (L(f) == QLatin1String("tsalesno") ? m_tsalesname : m_salesname) =
            findChild<QLineEdit *>(L(f) == QLatin1String("tsalesno") ? L("tsalesname") : L("salesname"));
    // A model reset is followed as well as a row change, because it can bring in other rows
    // without a change of the current row being signalled.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] { refreshStaffNames(); });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] { refreshStaffNames(); });
    refreshStaffNames();

    setSearchEnabled(false);

    // The customer search is open from Add or Edit until the record is saved or undone. After a
    // save it is closed only if editing has ended, so a save that did not go through leaves it
    // usable.
    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    b->steps(CommandBar::Edit).after = [this] { setSearchEnabled(true); };
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->saveCheck = [this] { return takeNumber(); };
    b->steps(CommandBar::Save).after = [this] {
        if (!editing())
            setSearchEnabled(false);
    };
    b->steps(CommandBar::Undo).before = [this] {
        setSearchEnabled(false);
        return true;
    };
}

// Ticking the box while editing sets the closing date to today, even over a date already there.
// Unticking leaves clsdate as it stands.
void SveventForm::closedClicked()
{
    auto *closed = input<QAbstractButton>(L("clsmark"));
    if (editing() && closed && closed->isChecked())
        master()->setValue(L("clsdate"), app()._xtoday);
}

void SveventForm::setSearchEnabled(bool on)
{
    if (QAbstractButton *s = customerSearchButton())
        s->setEnabled(on && FormFactory::instance().has(L("ctmsfmt")));
}

// Typed numbering gets neither date nor number here. Running numbering gets today's date and a
// proposed number at once. Any other scheme gets the date alone, and its number waits until the
// date is left, through leaveDate(). The time is set in each case, and takeNumber() settles the
// number at save.
void SveventForm::afterNew()
{
    const MessageNumbering n = MessageNumbering::messages();
    const NumberScheme s = n.scheme();
    if (s != NumberScheme::Typed) {
        master()->setValue(L("tradedate"), app()._xtoday);
        if (s == NumberScheme::Running)
            master()->setValue(L("tradeno"), n.propose(master()->database(), {}));
    }
    master()->setValue(L("tradetime"), clockTime());
    setSearchEnabled(true);
}

bool SveventForm::leaveDate()
{
    return MessageNumbering::messages().leaveDate(*master(), mode(), QStringLiteral("X服務日期未輸入"));
}

bool SveventForm::prepareSave()
{
    return MessageNumbering::messages().checkSave(*this);
}

// The answer is the reason for a refusal, so an empty string means there is none. When a number
// has been taken, the customer search is closed at this point already, before the step after the
// save.
QString SveventForm::takeNumber()
{
    const MessageNumbering::SaveNumber taken = MessageNumbering::messages().takeInto(*master(), mode());
    if (taken == MessageNumbering::SaveNumber::Refused)
        return DocSave::refusalShown();
    if (taken == MessageNumbering::SaveNumber::Taken)
        setSearchEnabled(false);
    return QString();
}

// Overwrites six fields with the customer's present data. A blank code, an unknown one or a failed
// read leaves them as they are, whereas customerContacts() gives blanks for an unknown code. If
// several rows share the code, the one with the lowest _id is used.
void SveventForm::copyCustomer()
{
    if (!editing() || master()->eof())
        return;
    auto *ctm = input<fgetkey>(L("ctmno"));
    const QString no = ctm ? ctm->value().trimmed() : QString();
    if (no.isEmpty())
        return;
    QSqlQuery q(master()->database());
    q.prepare(L("SELECT ctmname, addressc, tel1, fax1, attention, email FROM ctm WHERE ctmno = ? "
                "ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(no);
    if (!q.exec() || !q.next())
        return;
    // In the order of the SELECT, since the values are taken by position: i = 1 puts addressc into
    // address, cut to 60.
    const char *fields[] = {"ctmname", "address", "tel", "fax", "attention", "email"};
    const int widths[] = {50, 60, 20, 20, 30, 50};
    for (int i = 0; i < 6; ++i)
        master()->setValue(L(fields[i]), text::big5Left(q.value(i).toString(), widths[i]));
}

void SveventForm::searchCustomer()
{
    if (!editing() || !FormFactory::instance().has(L("ctmsfmt")))
        return;
    const QString answer =
        showForm(L("ctmsfmt"), {QString(10, QLatin1Char(' ')), QVariant::fromValue<QObject *>(session())});
    if (answer.trimmed().isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    if (auto *ctm = input<fgetkey>(L("ctmno"))) {
        master()->setValue(L("ctmno"), answer.trimmed());
        // The box is set as well as the record, because copyCustomer() reads the code from the
        // box. With the focus there, leaving it runs copyCustomer() and fills in the customer's
        // data.
        ctm->Text1()->setText(answer.trimmed());
        ctm->Text1()->setFocus();
    }
}

void SveventForm::browse()
{
    if (!FormFactory::instance().has(L("looksvevbrs")))
        return;
    const QString current = master()->eof() ? QString() : master()->value(L("tradeno")).toString();
    goToKey(showForm(L("looksvevbrs"), {current, 1, 1}));
}

// Reads both names afresh on each call. With no current row the codes count as blank. A failed
// read is shown, and the loop still goes on to the other code.
void SveventForm::refreshStaffNames()
{
    for (const char *f : {"tsalesno", "salesno"}) {
        QLineEdit *box = staffName(L(f));
        if (!box)
            continue;
        const QString no = master()->eof() ? QString() : master()->value(L(f)).toString().trimmed();
        const db::QueryResult r = readStaffName(master()->database(), no);
        shownAsFailed(L("sales"), r);
        box->setText(r.value(L("salesname")).toString());
    }
}

} // namespace vm::comms
