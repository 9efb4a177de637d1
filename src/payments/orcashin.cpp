// The settlement form orcashin and the payment remark windows.

#include "payments/orcashin.h"

#include "common/appcontext.h"
#include "common/docnumbering.h"
#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "ledger/posting.h"
#include "payments/balances.h"
#include "payments/settlementrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/datefmt.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

namespace vm::payments {

namespace {

QVariant dec(Decimal d)
{
    // Keeps the Decimal itself inside the QVariant, so decOf() gets it back without a detour
    // through text or double.
    return QVariant::fromValue(d);
}

Decimal decOf(const db::BufferedView *v, const char *field)
{
    // Reads the view's current row. A value that cannot be turned into a Decimal comes back as a
    // default Decimal, not as an error.
    return v->value(L(field)).value<Decimal>();
}

int amountDecimals()
{
    return settings::amountDecimals.value();
}

FieldDecl amountBox(const char *field, const Caption &caption, FieldKind kind = FieldKind::Number)
{
    // Gives the box the decimal places of amounts, which are set apart from the places of prices.
    return pricePicture(fields::of(L(field), caption, kind), amountDecimals());
}

FieldDecl shown(const char *field, const Caption &caption)
{
    FieldDecl f = fields::of(L(field), caption, FieldKind::Display);
    // Unbound: no column stands behind the box, so code has to fill and clear it, as
    // showCustomer(), showOpen and afterNew() do.
    f.unbound = true;
    return f;
}

// The payment boxes with their remark windows (cash has none).
struct PaymentBox {
    const char *field;
    const char *caption;
    // Null for a payment without a remark; settlementDecl() then adds no remark button.
    const char *window;
};
const QList<PaymentBox> &paymentBoxes()
{
    // The list drives both the payment boxes and their remark buttons, so a new way to pay starts
    // with a line here. Its window name has to match an entry of remarkDecls(), and paymentTotal()
    // has to know the field as well.
    static const QList<PaymentBox> boxes{
        {"cashpay", "現        金", nullptr},  {"tranpay", "轉        帳", "gettranrem"},
        {"spay", "劃        撥", "getsrem"},    {"ttpay", "匯        款", "getttrem"},
        {"crdpay", "信用卡", "getcardno"},       {"checkpay", "期　票", "getcheckno"},
        {"othpay", "其　他", "getothrem"},       {"dispay", "折　讓", "getdisrem"},
    };
    return boxes;
}

// In the calls below, the texts whose answer is compared with BoxYes begin with Y; those with W or
// S are shown without looking at the answer.
const char *const kModesOnly = "W新增或修改狀態下,方能執行";
const char *const kSaveFailed = "S存檔不成功,請重存!";

} // namespace

FormDecl settlementDecl(SettlementForm *form)
{
    // A null form gives the same declaration without the form's callbacks, so the fields and
    // buttons can be described with no window open.
    FormDecl d;
    d.name = L("orcashin");
    d.title = "付款沖帳管理系統";
    d.view = L("orcashin_v");
    d.key = L("cashino");
    d.keyCaption = "沖帳序號";
    // Asked through a function, so the answer follows the numbering in force at that moment, not
    // the one when the form was declared.
    d.keyEntry = {KeyEntry::UnlessNumbered, [] { return !numberingOf(DocumentKind::Settlement).running(); }};
    d.picker = L("seekcashin");
    d.modal = true;
    // The windows opened from here receive this session as an argument; without it they could not
    // reach the rows being edited.
    d.session = SessionKind::Private;
    d.columns = 3;

    FieldDecl datadate = fields::of(L("datadate"), "沖帳日期", FieldKind::Date);
    datadate.calendarButton = true;
    datadate.required = true;   // the voucher and the invoice take their date
    const fields::StaffFields staff = fields::staff();
    // The booking and the stay: entered, each enables the other box as the values allow; left or
    // looked up, the document takes the customer and the staff of the one given.
    FieldDecl booking = fields::code(L("salcno"), "訂房單號", lookupIn(L("seekorsalc"), L("orsalc"), L("salcno")));
    FieldDecl stayNo = fields::code(L("stayno"), "住宿單號", lookupIn(L("seekstay"), L("stay"), L("stayno")));
    if (form)
        for (FieldDecl *f : {&booking, &stayNo}) {
            // Copied into the callbacks by value. The loop pointer f must not be captured, because
            // booking and stayNo are locals that end with this function.
            const bool isBooking = f == &booking;
            const auto taken = [form, isBooking] { isBooking ? form->leaveBooking() : form->leaveStay(); };
            f->afterLookup = taken;
            f->enter = [form](Qt::FocusReason) {
                if (form->editing())
                    form->updateBoxes();
            };
            // Whatever fills one box (typing, a pick, a row shown) enables the other as it allows.
            f->changed = [form] { form->updateBoxes(); };
            // The step waits for the event loop, so the handling of the exit is over before the
            // customer is read and written. With form as the context, the call is dropped if the
            // form is destroyed first.
            f->exit = [form, taken] {
                if (form->editing())
                    QTimer::singleShot(0, form, taken);
            };
        }
    d.fields = {
        datadate,
        booking,
        stayNo,
        fields::of(L("ctmno"), "客戶代號", FieldKind::Display),
        shown("showname", "客戶名稱"),
        shown("showtel", "電        話"),
        shown("showmobile", "行        動"),
        staff.code,
        staff.name,
    };
    for (const PaymentBox &b : paymentBoxes()) {
        FieldDecl f = amountBox(b.field, QString::fromUtf8(b.caption));
        // Leaving a payment box adds all of them up again. prepareSave() does the same, so the
        // saved total does not hang on this step.
        if (form)
            f.leave = [form] {
                if (form->editing())
                    form->master()->setValue(L("totpay"), dec(paymentTotal(form->master())));
            };
        d.fields << f;
    }
    d.fields << amountBox("totpay", "沖帳總計", FieldKind::Display)
             << fields::text(L("idno"), "統一編號") << fields::text(L("recpno"), "發票號碼")
             << fields::choice(L("taxmark"), "稅    別", FieldKind::Options,
                               {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("零稅")})
             << amountBox("amount", "小計", FieldKind::Display) << amountBox("tax", "稅金", FieldKind::Display)
             << amountBox("tamount", "應沖總計", FieldKind::Display) << shown("openbox", "未繳")
             << fields::of(L("cashno"), "收支單號", FieldKind::Display)
             << fields::of(L("remark"), "備        註", FieldKind::Memo);
    const KeyInputProps stay = [] {
        KeyInputProps k = lookupIn(L("seekstay"), L("stay"), L("stayno"));
        k.pshowcol = 5;
        return k;
    }();
    // Columns 3 to 8: the stay's values each time the row is shown (empty and 0 when it is gone).
    const int pd = settings::priceDecimals.value();
    // These columns have no field of their own: stayDue() is called for each cell, so a shown line
    // reads its stay once per such column. They show what the stay owes now, not what it owed when
    // the line was entered.
    const auto stayColumn = [](const char *caption, std::function<QVariant(const StayDue &, const QString &)> show) {
        XColumn c{{}, QString::fromUtf8(caption)};
        c.value = [show](const db::BufferedView &v, int row) -> QVariant {
            const QString stayno = v.value(row, L("stayno")).toString();
            return show(stayDue(v.database(), stayno), stayno);
        };
        return c;
    };
    // Takes a pointer to a StayDue member, so one lambda serves the room amount, the consumption,
    // the tax and the total. The places are passed along because the first three use those of
    // prices and the total those of amounts.
    const auto money = [](int places, Decimal StayDue::*field) {
        return [places, field](const StayDue &s, const QString &) -> QVariant { return (s.*field).toString(places); };
    };
    const int ad = amountDecimals();
    // The amounts typed in the grid show with the amounts' places, as every other amount does.
    const auto amountColumn = [ad](const char *field, const char *caption) {
        XColumn c{L(field), QString::fromUtf8(caption)};
        c.decimals = ad;
        return c;
    };
    d.lines = {LineGridDecl{L("orcashtra_v"),
                            {{L("salcno"), QStringLiteral("訂房單號")},
                             {L("stayno"), QStringLiteral("住宿單號"), true, stay},
                             stayColumn("入住日期",
                                        [](const StayDue &s, const QString &) -> QVariant {
                                            return s.stdate.isValid() ? text::formatDate(s.stdate, app().dateFormatCode)
                                                                      : QString();
                                        }),
                             stayColumn("房價金額", money(pd, &StayDue::hamount)),
                             stayColumn("消費金額", money(pd, &StayDue::samount)),
                             stayColumn("稅金", money(pd, &StayDue::tax)),
                             stayColumn("應收總計", money(ad, &StayDue::tamount)),
                             stayColumn("目前未付",
                                        [ad](const StayDue &s, const QString &) -> QVariant { return s.unpaid().toString(ad); }),
                             amountColumn("tdis", "本次折讓"),
                             amountColumn("tpay", "本次沖帳(含折讓)")}}};
    // The buttons' steps: the searches put the picked number in and take it as left; the remark
    // windows edit the settlement shown in the form's mode.
    const auto act = [form](ButtonDecl b, std::function<void()> step) {
        // With a null form the step is dropped, so the lambdas below may capture form unchecked:
        // they are not attached and cannot run.
        if (form)
            b.onClick = std::move(step);
        return b;
    };
    const auto remark = [form, &act](ButtonDecl b) {
        // The window name is copied out first, since the callback outlives the declaration it
        // comes from.
        const QString window = b.opens;
        return act(b, [form, window] { form->openRemark(window); });
    };
    d.buttons = {
        act(ButtonDecl{L("cmdsalc"), QStringLiteral("....."), L("orcshsalcsfmt"), 0, "客戶資料查詢", L("salcno")},
            [form] { form->searchNumber(true); }),
        act(ButtonDecl{L("cmdstay"), QStringLiteral("....."), L("orcshstaysfmt"), 0, "客戶資料查詢", L("stayno")},
            [form] { form->searchNumber(false); }),
        remark(ButtonDecl{L("cmdrem"), QStringLiteral("....."), L("orcashrem"), 0, "客戶資料查詢", L("idno")}),
        act(ButtonDecl{L("cmdfill"), "代入未沖", {}, 0, "按左鍵,可自動抓取未沖帳資料"}, [form] { form->fill(); }),
        act(ButtonDecl{L("cmdauto"), "自動沖帳", {}, 0, "按左鍵,自動沖帳"}, [form] { form->allocate(); }),
        act(ButtonDecl{L("cmdinv"), "印發票", L("paytax")}, [form] { form->printInvoice(); }),
    };
    // The button is named after its field, so tranpay gets rem_tranpay, which opens gettranrem and
    // stands beside the tranpay box. Cash has no window and is passed over.
    for (const PaymentBox &b : paymentBoxes())
        if (b.window)
            d.buttons << remark(ButtonDecl{L("rem_") + L(b.field), QStringLiteral("…"), L(b.window), 0, {}, L(b.field)});
    d.onNew = {newValues::today(L("datadate"))};
    d.queryWindow = L("orcashinsfmt");
    d.browseWindow = L("lookorcashibrs");
    d.resultBlanks = 10;
    d.size = {980, 720};
    return d;
}

// The base is not built yet when this is handed over. settlementDecl() may store the pointer in
// callbacks but must not call through it.
SettlementForm::SettlementForm() : docform(settlementDecl(this)) {}

// Wires the form once it exists. Three flags keep code from being taken for typing: "copying"
// while a stay fills the document, "filling" while lines are written in bulk, and m_saving during
// a save. Any new code that writes rows has to set the fitting one, or the amounts are worked out
// again midway.
void SettlementForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->saveFailedText = QString::fromUtf8(kSaveFailed);
    b->continueText = QStringLiteral("Y存檔完成,是否繼續");
    // The delete step below asks its own question, so the bar must not ask a second time.
    b->pdelask = false;
    m_open = input<QLineEdit>(L("openbox"));
    m_name = input<QLineEdit>(L("showname"));
    m_tel = input<QLineEdit>(L("showtel"));
    m_mobile = input<QLineEdit>(L("showmobile"));
    // Any setting other than "0" shows the button, while the tax box below opens for "1" alone.
    if (QAbstractButton *inv = button(L("cmdinv")))
        inv->setVisible(!settings::invoiceEnabled.is("0"));
    // The tax box takes typing only where the site allows it.
    if (auto *tax = input<QLineEdit>(L("tax")))
        tax->setReadOnly(!settings::settlementTaxEditable.is("1"));

    // One signal can cover several columns, so the test is whether the tax mark lies within the
    // range, not whether it is the first column.
    connect(master(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        const int tax = master()->columnIndex(L("taxmark"));
        if (tax >= from.column() && tax <= to.column() && editing() && !property("copying").toBool()
            && !m_saving)
            chooseTax();
    });
    if (db::BufferedView *l = lines())
        connect(l, &QAbstractItemModel::dataChanged, this, [this, l](const QModelIndex &from, const QModelIndex &to) {
            // The save rewrites every line (numbers, then the stored values): nothing was edited.
            if (!editing() || property("filling").toBool() || m_saving)
                return;
            const int stay = l->columnIndex(L("stayno"));
            const int tdis = l->columnIndex(L("tdis"));
            const int tpay = l->columnIndex(L("tpay"));
            for (int c = from.column(); c <= to.column(); ++c) {
                // leaveLineStay() writes into this same view, so it waits until the change being
                // signalled is over.
                if (c == stay)
                    QTimer::singleShot(0, this, [this] { leaveLineStay(); });
                // Writes to the master row and not to the lines, so it can run at once. A change
                // that covers both columns runs it twice with the same result.
                if (c == tdis || c == tpay)
                    leaveLineAmounts();
            }
        });
    // Moving to another row and reloading the view both change the settlement shown, and the
    // unbound customer boxes follow neither by themselves.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] { showCustomer(); });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] { showCustomer(); });

    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    // From the save's first step to its last, the rows change under the save's own hand: the
    // values it writes and reads back are not edits, and nothing recomputes the amounts due from
    // the balances the save has just moved (a question box of the save runs queued events).
    b->steps(CommandBar::Save).before = [this] {
        // Set before prepareSave(), which already deletes and rewrites lines. A refused save
        // clears it again, otherwise later typing would no longer recompute anything; an accepted
        // one keeps it until the after step.
        m_saving = true;
        if (prepareSave())
            return true;
        m_saving = false;
        return false;
    };
    // An empty text lets the save go on; anything else stops it.
    b->saveCheck = [this] { return saveInTransaction(); };
    // 未繳: what the stays on the lines of the settlement shown owe now.
    const auto showOpen = [this] {
        // Adds up the current unpaid amounts over the lines: stays owing 1200 and 300 show 1500.
        // It reads the store for each line, so it runs on opening and after a save, not while
        // typing.
        if (!m_open || !lines())
            return;
        Decimal open;
        for (int r = 0; r < lines()->rowCount(); ++r)
            open += stayDue(master()->database(), lines()->value(r, L("stayno")).toString()).unpaid();
        m_open->setText(open.toString(amountDecimals()));
    };
    b->steps(CommandBar::Save).after = [this, showOpen] {
        m_saving = false;
        // After the save the boxes show what the store holds, the balances it just moved too.
        if (!editing())
            showOpen();
        updateBoxes();
        showCustomer();
    };
    b->steps(CommandBar::Undo).after = [this] {
        updateBoxes();
        showCustomer();
    };
    b->steps(CommandBar::Delete).before = [this] {
        // Without a current row there is nothing to confirm, so no question is asked.
        if (master()->eof())
            return true;
        return msgbox(QStringLiteral("Y確定刪除本筆資料")) == BoxYes;
    };
    b->deleteCheck = [this] { return deleteInTransaction(); };
    b->steps(CommandBar::Delete).after = [this] {
        updateBoxes();
        showCustomer();
    };
    b->printprg = [this] {
        // The print window is opened if one is registered under this name; otherwise printing does
        // nothing.
        if (FormFactory::instance().has(L("pcashi")))
            showForm(L("pcashi"), {keyInput()->value().left(10)});
    };

    // 未繳 of the settlement shown first.
    showOpen();
    // Called here too, because the row shown first was already current before the signals above
    // were connected.
    showCustomer();
    // (pad, bar, 2, stay) and (pad, bar, 1, booking): a new settlement filled for it.
    if (args.size() >= 4) {
        // A kind other than 1 or 2, or a blank number, opens the form as usual. The start waits
        // for the event loop, so the window has finished opening before a new document begins.
        const int kind = args.at(2).toInt();
        const QString number = args.at(3).toString().trimmed();
        if ((kind == 1 || kind == 2) && !number.isEmpty())
            QTimer::singleShot(0, this, [this, kind, number] { startFor(kind, number); });
    }
}

// Does by code what a user would do by hand: add, enter the number, leave the box, fetch what is
// unpaid. The order matters, as fill() reads the booking and stay that the leave step has
// completed.
void SettlementForm::startFor(int kind, const QString &number)
{
    commands()->add();
    // The add can be refused; writing the number then would change the settlement on display.
    if (mode() != FormMode::Adding)
        return;
    auto *box = input<fgetkey>(kind == 2 ? L("stayno") : L("salcno"));
    if (!box)
        return;
    box->Text1()->setFocus();
    master()->setValue(kind == 2 ? L("stayno") : L("salcno"), number);
    // A number that fails the box's own check stops here, leaving the new document open with that
    // number in it.
    if (!box->input()->check())
        return;
    kind == 2 ? leaveStay() : leaveBooking();
    fill();
}

void SettlementForm::afterNew()
{
    const DocNumbering &numbering = numberingOf(DocumentKind::Settlement);
    // This number is a proposal for display. The one that counts is taken in saveInTransaction(),
    // so the two can differ when another station saves first.
    if (numbering.running())
        master()->setValue(L("cashino"), numbering.propose(master()->database()));
    // These boxes are unbound, so a new row does not empty them and the previous customer would
    // stay visible.
    for (QLineEdit *b : {m_name.data(), m_tel.data(), m_mobile.data(), m_open.data()})
        if (b)
            b->clear();
    updateBoxes();
}

// While editing, a number in one box locks the other: booking A1 with a blank stay keeps the
// booking open and disables the stay. Outside editing both are enabled, whatever they hold.
void SettlementForm::updateBoxes()
{
    auto *booking = input<fgetkey>(L("salcno"));
    auto *stay = input<fgetkey>(L("stayno"));
    if (!booking || !stay)
        return;
    const bool on = editing();
    booking->Text1()->setEnabled(!on || stay->value().trimmed().isEmpty());
    stay->Text1()->setEnabled(!on || booking->value().trimmed().isEmpty());
}

void SettlementForm::showCustomer()
{
    // Starting from blanks means that a missing row, a failed read or an empty view clears the
    // boxes instead of leaving the last customer in them.
    QString name, tel, mobile;
    if (!master()->eof()) {
        const QString salcno = master()->value(L("salcno")).toString().trimmed();
        const QString stayno = master()->value(L("stayno")).toString().trimmed();
        // The booking decides when both numbers are given; the stay is asked when there is no
        // booking.
        const db::QueryResult r =
            !salcno.isEmpty()
                // The number's range first (a stored number with blanks after it lies between the
                // number and the number with "!" after it), so the index finds the row.
                ? db::runQuery(master()->database(),
                               L("SELECT ctmname, tel1, mobtel FROM orsalc WHERE salcno >= ? AND salcno < ? || '!' "
                                 "AND rtrim(salcno) = ? ORDER BY \"_id\" LIMIT 1"),
                               {salcno, salcno, salcno})
                : db::runQuery(master()->database(),
                               L("SELECT ctmname, tel1, mobtel, salcno FROM stay WHERE stayno >= ? AND stayno < ? || '!' "
                                 "AND rtrim(stayno) = ? ORDER BY \"_id\" LIMIT 1"),
                               {stayno, stayno, stayno});
        // A failure is reported under the table that was read, and the method goes on to blank the
        // boxes.
        shownAsFailed(salcno.isEmpty() ? L("stay") : L("orsalc"), r);
        if (r.found()) {
            name = r.value(L("ctmname")).toString();
            tel = r.value(L("tel1")).toString();
            mobile = r.value(L("mobtel")).toString();
            // A settlement of a stay alone: its booking box shows the stay's booking (shown only,
            // the settlement keeps what it stores).
            if (salcno.isEmpty() && !editing())
                if (auto *booking = input<fgetkey>(L("salcno")))
                    booking->Text1()->setText(r.value(L("salcno")).toString());
        }
    }
    if (m_name)
        m_name->setText(name);
    if (m_tel)
        m_tel->setText(tel);
    if (m_mobile)
        m_mobile->setText(mobile);
}

void SettlementForm::leaveBooking()
{
    const QString salcno = master()->value(L("salcno")).toString().trimmed();
    // With a stay given, the customer and staff come from the stay. Without this test, leaving the
    // booking box would replace them with the booking's.
    if (!editing() || salcno.isEmpty() || !master()->value(L("stayno")).toString().trimmed().isEmpty())
        return;
    const db::QueryResult r = db::runQuery(
        master()->database(), L("SELECT ctmno, salesno FROM orsalc WHERE rtrim(salcno) = ? ORDER BY \"_id\" LIMIT 1"), {salcno});
    if (shownAsFailed(L("orsalc"), r))
        return;
    // An unknown booking keeps the customer and staff already in the document.
    if (r.found()) {
        master()->setValue(L("ctmno"), r.value(L("ctmno")).toString());
        master()->setValue(L("salesno"), r.value(L("salesno")).toString());
    }
    showCustomer();
    refreshLookups();
}

void SettlementForm::leaveStay()
{
    const QString stayno = master()->value(L("stayno")).toString().trimmed();
    if (!editing() || stayno.isEmpty())
        return;
    // The inner select fetches the booking's tax mark in the same read, and gives null when there
    // is no booking. Its test for a blank salcno keeps a stay without a booking from matching a
    // booking row whose number is blank.
    const db::QueryResult r = db::runQuery(
        master()->database(),
        L("SELECT s.salcno, s.ctmno, s.salesno, s.taxmark, "
          "(SELECT o.taxmark FROM orsalc o WHERE rtrim(o.salcno) = rtrim(s.salcno) AND rtrim(s.salcno) <> '' "
          "ORDER BY o.\"_id\" LIMIT 1) AS bookingtax FROM stay s WHERE rtrim(s.stayno) = ? ORDER BY s.\"_id\" LIMIT 1"),
        {stayno});
    if (shownAsFailed(L("stay"), r) || !r.found())
        return;
    // Setting the tax mark by code would otherwise run chooseTax(). The flag leaves tax and total
    // as they are; there must be no return before it is cleared below.
    setProperty("copying", true);
    master()->setValue(L("salcno"), r.value(L("salcno")).toString());
    master()->setValue(L("ctmno"), r.value(L("ctmno")).toString());
    master()->setValue(L("salesno"), r.value(L("salesno")).toString());
    // A mark of 0 on the stay counts as not chosen. Stay 1 and booking 2 give 1; stay 0 and
    // booking 2 give 2; stay 0 without a booking leaves the document's own mark.
    if (r.value(L("taxmark")).toInt() != 0)
        master()->setValue(L("taxmark"), r.value(L("taxmark")).toInt());
    else if (!r.value(L("bookingtax")).isNull())
        master()->setValue(L("taxmark"), r.value(L("bookingtax")).toInt());
    setProperty("copying", false);
    showCustomer();
    refreshLookups();
}

void SettlementForm::fill()
{
    if (!editing()) {
        msgbox(QString::fromUtf8(kModesOnly));
        return;
    }
    db::BufferedView *l = lines();
    // The first line stands for the whole grid: if it has a stay, the user is asked before the
    // lines are replaced, and anything but yes keeps them.
    if (l->rowCount() > 0 && !l->value(0, L("stayno")).toString().trimmed().isEmpty()
        && msgbox(QStringLiteral("Y此沖帳單已有資料,是否刪除重新抓入")) != BoxYes)
        return;
    // Keeps the grid's change handler quiet while the lines are written; the totals come from the
    // returned Dues in one go.
    setProperty("filling", true);
    const Dues d = fillLines(master()->database(), l, master()->value(L("salcno")).toString(),
                             master()->value(L("stayno")).toString());
    setProperty("filling", false);
    // A failed read returns before applyDues(), so the amounts in the master row stay as they
    // were.
    if (!d.error.isEmpty()) {
        msgbox(readFailureText(L("stay"), db::QueryResult::failed(d.error)));
        return;
    }
    applyDues(master(), d, true);
    if (m_open)
        m_open->setText(d.open.toString(amountDecimals()));
}

void SettlementForm::allocate()
{
    if (!editing()) {
        msgbox(QString::fromUtf8(kModesOnly));
        return;
    }
    setProperty("filling", true);
    // Returns an empty text on success and the store's reason otherwise.
    const QString failed = autoAllocate(master()->database(), master(), lines(), amountDecimals());
    // Cleared before the message box, which runs events of its own and could otherwise swallow a
    // real edit.
    setProperty("filling", false);
    if (!failed.isEmpty()) {
        msgbox(readFailureText(L("stay"), db::QueryResult::failed(failed)));
        return;
    }
    if (xbrowse *g = lineGrid(1))
        g->Grid1()->setFocus();
}

void SettlementForm::chooseTax()
{
    if (!editing())
        return;
    // The current tax is passed in as well, so taxFor() can take it into account. The total
    // follows from the result: a subtotal of 1000 with tax 50 gives 1050.
    const Decimal subtotal = decOf(master(), "amount");
    const Decimal tax = taxFor(master()->value(L("taxmark")).toInt(), subtotal, decOf(master(), "tax"), amountDecimals());
    master()->setValue(L("tax"), dec(tax));
    master()->setValue(L("tamount"), dec(subtotal + tax));
}

void SettlementForm::leaveLineStay()
{
    db::BufferedView *l = lines();
    // This runs from a timer, so the mode or the current row may have changed since the stay was
    // typed.
    if (!editing() || !l || l->eof())
        return;
    const StayDue s = stayDue(master()->database(), l->value(L("stayno")).toString());
    // When the stay cannot be read, a Dues carrying just that error takes the place of the result,
    // and one test below handles both failures. The error is the last of its members here.
    const Dues dues = s.error.isEmpty() ? lineDues(master()->database(), l) : Dues{{}, {}, {}, {}, {}, s.error};
    if (!dues.error.isEmpty()) {
        msgbox(readFailureText(L("stay"), db::QueryResult::failed(dues.error)));
        return;
    }
    setProperty("filling", true);
    // Written when it differs, to avoid a needless change of the line.
    if (l->value(L("salcno")).toString() != s.salcno)
        l->setValue(L("salcno"), s.salcno);
    setProperty("filling", false);
    // The amounts are taken from all the lines, not from the one just left, so replacing a stay
    // also removes what the old one added.
    applyDues(master(), dues, false);
}

void SettlementForm::leaveLineAmounts()
{
    // tottpay is what the lines allocate and totpay what the payment boxes add up to. They are
    // kept apart so that the save can compare them.
    if (editing() && lines())
        master()->setValue(L("tottpay"), dec(allocatedTotal(lines(), amountDecimals())));
}

// Holds the refusals and questions of a save and brings the rows into their final shape. It
// returns false to stop the save, having told the user why or asked. The checks come before the
// first change to the lines, so a refusal leaves them as typed.
bool SettlementForm::prepareSave()
{
    if (master()->value(L("cashino")).toString().trimmed().isEmpty()) {
        msgbox(numberingOf(DocumentKind::Settlement).blankNumberText());
        return false;
    }
    // The ledger is asked whether it can take the voucher just when settlements post at all;
    // otherwise the text stays empty and nothing is refused.
    const bool posts = ledger::postingInForce(ledger::PostingKind::Settlement);
    if (const QString refused = posts ? ledger::checkPosting(ledger::PostingKind::Settlement) : QString();
        !refused.isEmpty()) {
        msgbox(refused);
        return false;
    }
    // The voucher line keeps the cheque in an amount of five whole places.
    if (posts && decOf(master(), "checkpay").abs() >= Decimal(100000)) {
        msgbox(QStringLiteral("S 期票金額超過收支單可存的金額(99999.9999),故不可存檔"));
        return false;
    }
    db::BufferedView *l = lines();
    // repeatedStay() names the stay found twice, or gives an empty text when there is none.
    if (const QString twice = repeatedStay(l); !twice.isEmpty()) {
        msgbox(QStringLiteral("S 同一住宿單不可有兩筆沖帳資料:") + twice);
        return false;
    }
    // Worked out afresh, because the save may start while the cursor is still in a payment box.
    // Lines of 3000 against payments of 2800 then bring the question, and yes saves them all the
    // same.
    master()->setValue(L("totpay"), dec(paymentTotal(master())));
    if (allocatedTotal(l, amountDecimals()) != decOf(master(), "totpay")
        && msgbox(QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔")) != BoxYes)
        return false;
    // Goes from the last row to the first, since a deletion moves the rows after it up and a
    // forward loop would skip one. A line without a stay or with a tpay of zero goes, even if it
    // holds an allowance in tdis.
    for (int r = l->rowCount() - 1; r >= 0; --r)
        if (l->value(r, L("stayno")).toString().trimmed().isEmpty() || l->value(r, L("tpay")).value<Decimal>().isZero())
            l->deleteRowAt(r);
    // The lines repeat the number, date and customer of the document, which may have changed after
    // the lines were entered.
    for (int r = 0; r < l->rowCount(); ++r) {
        l->setValue(r, L("cashino"), master()->value(L("cashino")));
        l->setValue(r, L("datadate"), master()->value(L("datadate")));
        l->setValue(r, L("ctmno"), master()->value(L("ctmno")));
    }
    const QString card = master()->value(L("cardno")).toString();
    // The full card number is replaced before anything is written, so the store receives the
    // masked form. One that is already masked, or blank, is not written again.
    if (maskedCard(card) != card.trimmed() && !card.trimmed().isEmpty())
        master()->setValue(L("cardno"), maskedCard(card));
    return true;
}

// Runs as the save's check on the master's connection: number first, then balances, then voucher,
// since the later steps use the number and the amounts are settled by then. An empty text means
// success.
QString SettlementForm::saveInTransaction()
{
    const QSqlDatabase db = master()->database();
    const bool adding = mode() == FormMode::Adding;
    if (const DocNumbering &numbering = numberingOf(DocumentKind::Settlement); adding && numbering.running()) {
        // The number proposed by afterNew() is replaced by one taken now. The lines got the
        // proposal in prepareSave(), so they have to be numbered again or they would belong to
        // another document.
        const QString n = numbering.take(db);
        if (n.isEmpty())
            return DocSave::refusalShown();
        master()->setValue(L("cashino"), n);
        for (int r = 0; r < lines()->rowCount(); ++r)
            lines()->setValue(r, L("cashino"), n);
    }
    const QString cashino = master()->value(L("cashino")).toString();
    // A new settlement passes an empty number, as it has nothing stored yet; a changed one passes
    // its own, so that its earlier amounts can be found.
    if (const db::QueryResult r = moveBalances(db, adding ? QString() : cashino, master(), lines()); !r.ok)
        return withReason(QString::fromUtf8(kSaveFailed), r);
    if (ledger::postingInForce(ledger::PostingKind::Settlement)) {
        ledger::Posting p;
        p.kind = ledger::PostingKind::Settlement;
        p.date = master()->value(L("datadate")).toDate();
        p.total = decOf(master(), "totpay"); // the allowance is inside the total
        p.chequeAmount = decOf(master(), "checkpay");
        p.chequeNo = master()->value(L("checkno")).toString();
        p.customerCode = master()->value(L("ctmno")).toString();
        // Tells a failed read of the name from a customer who has none; the failure stops the
        // save.
        QString unread;
        p.text = customerName(db, p.customerCode, &unread);
        if (!unread.isEmpty())
            return withReason(QString::fromUtf8(kSaveFailed), db::QueryResult::failed(unread));
        // A new settlement has no voucher yet and passes none; a changed one names the voucher it
        // already has. The number that comes back is kept in cashno, where deleteInTransaction()
        // finds it.
        p.voucherNo = adding ? QString() : master()->value(L("cashno")).toString();
        const ledger::PostingResult r = ledger::postVoucher(db, p);
        if (!r.ok)
            return QString::fromUtf8(kSaveFailed) + r.error;
        master()->setValue(L("cashno"), r.voucherNo);
    }
    return QString();
}

QString SettlementForm::deleteInTransaction()
{
    const QSqlDatabase db = master()->database();
    // Uses the stored document number to undo the balances first, then removes the voucher. Either
    // failure gives a text, which stops the delete.
    if (const db::QueryResult r = takeOffBalances(db, master()->value(L("cashino")).toString()); !r.ok)
        return withReason(QString::fromUtf8(kSaveFailed), r);
    QString why;
    // Does not ask whether posting is in force: a voucher posted earlier has to go even if posting
    // was switched off since.
    if (!ledger::removeVoucher(db, master()->value(L("cashno")).toString(), &why))
        return withReason(QString::fromUtf8(kSaveFailed), db::QueryResult::failed(why));
    return QString();
}

void SettlementForm::openRemark(const QString &window)
{
    // Passes the mode and the session, so the window edits the same row and follows whether the
    // form is being edited or just shown.
    if (FormFactory::instance().has(window))
        showForm(window, {pcondflag(), QVariant::fromValue<QObject *>(session())});
}

void SettlementForm::printInvoice()
{
    if (editing()) {
        msgbox(QStringLiteral("S列印發票須於查詢狀態方可使用"));
        return;
    }
    if (!FormFactory::instance().has(L("paytax")))
        return;
    // Read before the window opens, because requery() below can lose the current row and the key
    // is needed to return to it.
    const QString key = master()->value(L("cashino")).toString();
    showForm(L("paytax"), {6, 36, key});
    // The invoice window may have changed the stored settlement, so it is read again.
    master()->requery();
    goToKey(key);
}

void SettlementForm::searchNumber(bool booking)
{
    const QString window = booking ? L("orcshsalcsfmt") : L("orcshstaysfmt");
    if (!editing() || !FormFactory::instance().has(window))
        return;
    const QString answer = showForm(window, {QString(15, QLatin1Char(' ')), QVariant::fromValue<QObject *>(session())});
    // Blank and NOSHOW both mean that nothing was picked; the document then stays as it is.
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW")) {
        master()->setValue(booking ? L("salcno") : L("stayno"), answer.trimmed());
        // The number was set by code, so the leave step is run here to bring in the customer and
        // staff.
        booking ? leaveBooking() : leaveStay();
        updateBoxes();
    }
}

void SettlementForm::query()
{
    const QString answer = showForm(L("orcashinsfmt"), {QString(), QVariant::fromValue<QObject *>(session())});
    goToKey(answer);
    showCustomer();
}

void SettlementForm::browse()
{
    const QString answer = showForm(L("lookorcashibrs"), {QString(10, QLatin1Char(' ')), 1, 1});
    if (answer.trimmed().isEmpty() || answer == QLatin1String("NOSHOW"))
        return;
    // Reads the view again before looking for the key, so a settlement stored since the last read
    // can be found.
    master()->requery();
    goToKey(answer);
    showCustomer();
}

// ---- remark windows -------------------------------------------------------------------------------

namespace {

struct RemarkDecl {
    const char *name;
    const char *caption;
    // The field is a column of orcashin_v, and the name of its input box too.
    QList<QPair<const char *, const char *>> inputs;   // label, field
};

// A small window over one or two columns of the settlement being shown. It has no save of its own:
// the boxes are bound to the opener's view, so what is typed is stored, or undone, with the
// settlement.
class RemarkWindow : public stdforms
{
public:
    explicit RemarkWindow(const RemarkDecl &d) : stdforms(QString::fromLatin1(d.name)), m_decl(d)
    {
        setWindowTitle(QString::fromUtf8(d.caption));
        // Without the title bar buttons the window is left through its own close button, which
        // ends in release().
        setWindowFlags(windowFlags() & ~(Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                                         | Qt::WindowMinimizeButtonHint));
    }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *grid = new QGridLayout;
        int row = 0;
        for (const auto &[label, field] : m_decl.inputs) {
            auto *box = new stextbox(this);
            box->setObjectName(QString::fromLatin1(field));
            box->input()->penablephrase = m_decl.inputs.size() > 1;
            grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
            // The row moves on after the box is placed, so the label and its box share one row.
            grid->addWidget(box, row++, 1);
            m_boxes << box;
        }
        lay->addLayout(grid);
        // A window with one input closes through a bare icon; one with more inputs has a button
        // with text.
        auto *close = new QPushButton(m_decl.inputs.size() > 1 ? QStringLiteral("離開") : QString(), this);
        close->setObjectName(L("command1"));
        if (m_decl.inputs.size() == 1)
            close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(close);
        lay->addLayout(buttons);
        connect(close, &QPushButton::clicked, this, [this] { release(); });
        setCloseStep(close);
    }
    // args: the opener's mode, its data session.
    void onInit(const QVariantList &args) override
    {
        // A missing or zero mode becomes 2.
        setPcondflag(args.value(0).toInt() == 0 ? 2 : args.value(0).toInt());
        db::DataSession *session = nullptr;
        // The session is recognised by its type, not its place among the arguments; if several are
        // passed, the last one counts.
        for (const QVariant &a : args)
            if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
                session = s;
        db::BufferedView *v = session ? session->view(L("orcashin_v")) : nullptr;
        // Without a session or this view in it, the window opens with unbound boxes and keeps
        // nothing that is typed.
        if (!v)
            return;
        setFormSession(this, session);
        // Boxes and inputs pair up by index, which holds because buildControls() adds one box per
        // input in the same order.
        for (int i = 0; i < m_boxes.size(); ++i)
            bindInput(m_boxes.at(i), v, QString::fromLatin1(m_decl.inputs.at(i).second));
    }

private:
    RemarkDecl m_decl;
    QList<stextbox *> m_boxes;
};

const QList<RemarkDecl> &remarkDecls()
{
    // The names are the ones paymentBoxes() and the cmdrem button open. The window orcashrem edits
    // idno, which the settlement form shows as well, so both write to one column.
    static const QList<RemarkDecl> decls{
        {"gettranrem", "轉帳備註輸入視窗", {{"轉帳備註", "tranrem"}}},
        {"getsrem", "劃撥備註輸入視窗", {{"劃撥備註", "srem"}}},
        {"getttrem", "匯款資料輸入視窗", {{"匯款單號", "ttno"}}},
        {"getcardno", "信用卡號輸入視窗", {{"信用卡號", "cardno"}}},
        {"getcheckno", "支票號碼輸入視窗", {{"支票號碼", "checkno"}}},
        {"getothrem", "其他資料輸入視窗", {{"其他備註", "othrem"}}},
        {"getdisrem", "折讓資料輸入視窗", {{"折讓備註", "disrem"}}},
        {"orcashrem", "發票抬頭輸入視窗", {{"發票抬頭", "rctmname"}, {"統一編號", "idno"}}},
    };
    return decls;
}

} // namespace

void registerRemarkWindows()
{
    // The lambda copies the declaration, and the window copies it once more, so neither depends on
    // the loop variable.
    for (const RemarkDecl &d : remarkDecls())
        FormFactory::instance().registerForm(QString::fromLatin1(d.name), [d] { return new RemarkWindow(d); });
}

} // namespace vm::payments
