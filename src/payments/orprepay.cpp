// The deposit form orprepay.

#include "payments/orprepay.h"

#include "common/appcontext.h"
#include "common/docnumbering.h"
#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/stextbox.h"
#include "ledger/posting.h"
#include "payments/balances.h"
#include "payments/depositrules.h"
#include "platform/db/bufferedview.h"
#include "platform/text/datefmt.h"
#include "platform/text/trim.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace vm::payments {

namespace {

// sumPayments() adds exactly these columns into totpay, and totpay is what moves the booking's
// balance and goes onto the voucher. A payment box added to the form must be listed here too, or
// its money is left out of both.
const char *const kPayments[] = {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay"};
// The booking's columns shown as they are stored, in the order of the first five boxes.
const char *const kShownOfBooking[] = {"datadate", "ctmno", "ctmname", "tel1", "mobtel"};
// showBooking() reads its values from this one result, so a column it shows has to be named here.
// The last five are money columns, stored as integers with four implied decimals.
const QString kShownFigures = QStringLiteral("datadate, ctmno, ctmname, tel1, mobtel, tamount, orpay, moneypay, discount, backpay");

// The declaration, the Add step, the save check and writeEffects() all ask here, so they agree on
// whether numbers are running or typed by the user.
const DocNumbering &numbering()
{
    return numberingOf(DocumentKind::Deposit);
}

} // namespace

// With a null form the result is a plain description: no leave step and no click is wired. With a
// form, the lambdas keep the bare pointer, so they may run only while that form lives.
FormDecl depositDecl(DepositForm *form)
{
    FormDecl d;
    d.name = L("orprepay");
    d.title = "預收訂金管理系統";
    d.table = L("orprepay");   // stored order
    d.key = L("orpno");
    d.keyCaption = "預收單號";
    // The number can be typed only while running numbers are off. The lambda asks when it is
    // called, not when the declaration is built.
    d.keyEntry = {KeyEntry::SetAtNew, [] { return !numbering().running(); }, L("datadate")};
    d.picker = L("seekorprepay");
    d.modal = true;
    d.session = SessionKind::Private;
    d.columns = 2;
    const int pricePlaces = settings::priceDecimals.value();
    const int amountPlaces = settings::amountDecimals.value();
    FieldDecl date = fields::of(L("datadate"), "預收日期", FieldKind::Date);
    date.calendarButton = true;
    date.required = true;   // the voucher and the invoice take their date
    const fields::StaffFields staff = fields::staff("經辦人員");
    // A payment box sums the payments when it is left; the booking number shows its figures.
    const auto pay = [pricePlaces, form](const char *field, const char *caption) {
        FieldDecl f = pricePicture(fields::of(L(field), caption, FieldKind::Number), pricePlaces);
        if (form)
            f.leave = [form] { form->sumPayments(); };
        return f;
    };
    FieldDecl booking = fields::code(L("salcno"), "訂房單號", lookupIn(L("seekorsalc"), L("orsalc"), L("salcno")));
    // Leaving the box rereads the booking only during entry; while browsing, the row and reset
    // signals connected in onOpened() do it.
    if (form)
        booking.leave = [form] {
            if (form->editing())
                form->showBooking(true);
        };
    FieldDecl total = pricePicture(fields::of(L("totpay"), "合計預收", FieldKind::Display), amountPlaces);
    d.fields = {
        date,
        booking,
        staff.code,
        staff.name,
        fields::of(L("payheading"), "訂 金 金 額", FieldKind::Label),
        pay("cashpay", "現        金"),
        pay("tranpay", "轉        帳"),
        pay("spay", "劃        撥"),
        pay("ttpay", "匯        款"),
        pay("crdpay", "信  用  卡"),
        pay("checkpay", "期        票"),
        pay("othpay", "其        他"),
        total,
        fields::text(L("idno"), "統一編號"),
        fields::text(L("rctmname"), "發票抬頭"),
        fields::text(L("recpno"), "發票號碼"),
        fields::of(L("csahno"), "收支單號", FieldKind::Display),
        fields::of(L("remark"), "備        註", FieldKind::Memo, 0),
    };
    d.onNew = {newValues::today(L("datadate"))};
    ButtonDecl invoice{L("printinvoice"), "印發票", L("spaytax")};
    if (form)
        invoice.onClick = [form] { form->printInvoice(); };
    d.buttons = {invoice};
    d.queryWindow = L("orprepaysfmt");
    d.afterDelete = FormDecl::AfterDelete::LastAlsoDeclined;
    d.browseWindow = L("lookorprepaybrs");
    d.size = {760, 620};
    return d;
}

// The pointer is handed over before the base class is constructed. depositDecl() may therefore
// test and capture it, but must not call through it while building the declaration.
DepositForm::DepositForm() : masterform(depositDecl(this)) {}

void DepositForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn);
    bar()->sync();
    if (QAbstractButton *inv = button(L("printinvoice")))
        inv->setVisible(!settings::invoiceEnabled.is("0"));

    // The booking's figures, shown only.
    auto *block = new QWidget(this);
    auto *grid = new QGridLayout(block);
    // The order is fixed: showBooking() fills the boxes by index, and m_final and m_unpaid are
    // taken from positions 7 and 9.
    const QStringList captions{QStringLiteral("訂房日期"),     QStringLiteral("客戶代號"),
                               QStringLiteral("客戶名稱"),     QStringLiteral("電        話"),
                               QStringLiteral("行        動"), QStringLiteral("應收總計"),
                               QStringLiteral("目前已收訂金"), QStringLiteral("目前已收尾款"),
                               QStringLiteral("目前已退金額"), QStringLiteral("目前未收金額")};
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QLineEdit(block);
        box->setObjectName(QStringLiteral("booking%1").arg(i + 1));
        box->setReadOnly(true);
        // Two captioned boxes stand in each grid row. For i = 7 the row is 3, the caption is in
        // column 2 and the box in column 3.
        grid->addWidget(new QLabel(captions.at(i), block), i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        m_booking << box;
    }
    m_final = m_booking.at(7);
    m_unpaid = m_booking.at(9);
    addBlock(block);

    // The number proposed here is only for display; writeEffects() takes the real one at save, and
    // it may differ. The zeros must follow showBooking(), which writes the same two boxes.
    b->steps(CommandBar::Add).after = [this] {
        if (numbering().running())
            master()->setValue(L("orpno"), numbering().propose(master()->database()));
        showBooking(false);
        m_final->setText(QStringLiteral("0"));
        m_unpaid->setText(QStringLiteral("0"));
    };
    b->steps(CommandBar::Save).before = [this] { return checkBeforeSave(); };
    // If the form is still editing after the command, the boxes keep the figures of the entry in
    // progress.
    for (CommandBar::Action a : {CommandBar::Save, CommandBar::Undo, CommandBar::Delete})
        b->steps(a).after = [this] {
            if (!editing())
                showBooking(false);
        };
    b->steps(CommandBar::Delete).before = [this] {
        commands()->pdelask = false;   // the form's own question
        return msgbox(tr2("Y確定刪除本筆資料", "YDelete this record?")) == BoxYes;
    };
    b->saveCheck = [this] { return writeEffects(); };
    b->deleteCheck = [this] { return removeEffects(); };
    b->saveFailedText = tr2("S存檔不成功,請重存!", "SSave unsuccessful, please save again!");
    b->continueText = tr2("Y存檔完成,是否繼續", "YSaved; continue?");
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] {
        if (!editing())
            showBooking(false);
    });
    // A reset can replace the rows while the current row number stays the same, so the row signal
    // alone would leave old figures on display.
    connect(master(), &QAbstractItemModel::modelReset, this, [this] {
        if (!editing())
            showBooking(false);
    });
    // Signals sent before the connections above reached nothing here, so the first record's
    // figures are filled in directly.
    showBooking(false);

    // (3, 1, booking): a new deposit for that booking, unless the add right is refused.
    if (args.size() >= 3 && !args.at(2).toString().trimmed().isEmpty()
        && !b->buttons().isRefused(CmdButtons::newbtn)) {
        b->add();
        // add() may leave the form in another mode; the booking is written only into a record that
        // is really being added.
        if (mode() == FormMode::Adding) {
            const QString no = args.at(2).toString().trimmed();
            master()->setValue(L("salcno"), no);
            // The deposit takes over the booking's staff code when the booking is found; otherwise
            // the code set by the new record stays.
            const db::QueryResult booking = readBooking(master()->database(), no, L("salesno"));
            if (booking.found())
                master()->setValue(L("salesno"), booking.value(L("salesno")));
            shownAsFailed(L("orsalc"), booking);
            showBooking(false);
            // The two figures of a new deposit stay 0 until the booking input is left.
            m_final->setText(QStringLiteral("0"));
            m_unpaid->setText(QStringLiteral("0"));
            refreshLookups();
        }
    }
}

void DepositForm::printInvoice()
{
    if (editing()) {
        msgbox(tr2("S列印發票須於查詢狀態方可使用", "SInvoices are printed only while browsing"));
        return;
    }
    const QString window = L("spaytax");
    if (!FormFactory::instance().has(window))
        return;
    // The run writes the invoice number onto the deposit: shown again afterwards. With no deposit
    // on file the printing opens on a blank number, as the settlement form's does.
    const QString key = master()->eof() ? QString() : master()->value(L("orpno")).toString();
    showForm(window, {6, 37, key});
    // The key was read before the print window opened because requery() reloads the rows;
    // goToKey() then returns to the same deposit.
    master()->requery();
    goToKey(key);
}

void DepositForm::sumPayments()
{
    // Writing totpay while browsing would change a record nobody is editing.
    if (!editing())
        return;
    // For example, cash 1000 and a transfer of 500 with the other boxes at 0 give totpay 1500.
    Decimal sum;
    for (const char *f : kPayments)
        sum += master()->value(L(f)).value<Decimal>();
    master()->setValue(L("totpay"), QVariant::fromValue(sum));
}

void DepositForm::showBooking(bool fromStoredOrpay)
{
    // The boxes are created in onOpened(); a call that comes earlier has nothing to fill.
    if (m_booking.size() < 10)
        return;
    const QString no = master()->eof() ? QString() : text::trimRight(master()->value(L("salcno")).toString());
    const db::QueryResult booking = readBooking(master()->database(), no, kShownFigures);
    shownAsFailed(L("orsalc"), booking);
    const int places = settings::priceDecimals.value();
    const int amountPlaces = settings::amountDecimals.value();
    // Amounts are stored multiplied by 10000: 12345000 is read as 1234.5. A missing value becomes
    // 0.
    const auto money = [&](const char *c) { return Decimal::fromScaled(booking.value(L(c)).toLongLong(), 4); };
    m_booking.at(0)->setText(text::formatDate(text::fromIso(booking.value(L(kShownOfBooking[0])).toString()),
                                              app().dateFormatCode));
    for (int i = 1; i < 5; ++i)
        m_booking.at(i)->setText(booking.value(L(kShownOfBooking[i])).toString());
    // A discount counts as final payment received. With tamount 10000, orpay 3000, moneypay 5000
    // and discount 500, box 7 shows 5500 and box 9 shows 1500 unpaid. backpay is displayed but
    // does not enter this sum.
    const Decimal tamount = money("tamount"), orpay = money("orpay"), finalPaid = money("moneypay") + money("discount");
    m_booking.at(5)->setText(tamount.toString(amountPlaces));
    m_booking.at(6)->setText(orpay.toString(places));
    m_booking.at(7)->setText(finalPaid.toString(places));
    m_booking.at(8)->setText(money("backpay").toString(places));
    // The unpaid amount is the booking's: every deposit of it taken off, not only the shown one.
    Q_UNUSED(fromStoredOrpay)
    m_booking.at(9)->setText((tamount - finalPaid - orpay).toString(places));
}

// Returning false stops the save before any balance or voucher is touched. A new deposit under
// running numbers skips the blank check, since writeEffects() assigns its number later.
bool DepositForm::checkBeforeSave()
{
    if (!numbering().running() || mode() != FormMode::Adding) {
        if (text::trimRight(master()->value(L("orpno")).toString()).isEmpty()) {
            msgbox(numbering().blankNumberText());
            return false;
        }
    }
    if (depositsPost()) {
        if (const QString refusal = ledger::checkPosting(ledger::PostingKind::Deposit); !refusal.isEmpty()) {
            msgbox(refusal);
            return false;
        }
        // The voucher line's cheque amount holds at most 99999.9999.
        if (master()->value(L("checkpay")).value<Decimal>().abs() >= Decimal(100000)) {
            msgbox(tr2("S 期票金額超過收支單欄位寬度,故不可存檔", "S The cheque amount does not fit the voucher; nothing is saved"));
            return false;
        }
    }
    sumPayments();   // the total is summed at save, whatever the box shows
    return true;
}

// Takes the number, moves the balances, then posts the voucher, in that order. An empty result
// means success; otherwise it is the text to show, or refusalShown() when the user has already
// seen a message.
QString DepositForm::writeEffects()
{
    QSqlDatabase db = master()->database();
    const bool adding = mode() == FormMode::Adding;
    if (adding && numbering().running()) {
        const QString no = numbering().take(db);
        if (no.isEmpty())
            return DocSave::refusalShown();
        master()->setValue(L("orpno"), no);
    }
    const QString failed = tr2("S存檔不成功,請重存!", "SSave unsuccessful, please save again!");
    // The old state is read from the store because the edited row already holds the new values. A
    // new deposit has no stored row, so 0 is passed as its row id.
    DepositState before;
    if (const db::QueryResult r = storedDeposit(db, adding ? 0 : master()->rowId(master()->currentRow()), &before); !r.ok)
        return withReason(failed, r);
    const DepositState after{master()->value(L("salcno")).toString(), master()->value(L("totpay")).value<Decimal>()};
    // Both states are needed because the booking and the amount can change in one edit. Moving a
    // deposit of 1000 on booking A to 1500 on booking B passes {A, 1000} and {B, 1500}.
    if (const db::QueryResult r = moveDeposit(db, before, after); !r.ok)
        return withReason(failed, r);
    if (depositsPost()) {
        // The voucher names the customer of the booking being saved, so this reads after.salcno
        // and not the earlier booking.
        const db::QueryResult booking = readBooking(db, after.salcno, L("ctmno, ctmname"));
        if (!booking.ok)
            return withReason(failed, booking);
        ledger::Posting p;
        p.kind = ledger::PostingKind::Deposit;
        p.date = master()->value(L("datadate")).toDate();
        p.total = after.totpay;
        p.chequeAmount = master()->value(L("checkpay")).value<Decimal>();
        p.customerCode = booking.value(L("ctmno")).toString();
        p.text = booking.value(L("ctmname")).toString();
        // A changed deposit hands over the voucher number it already has; a new one hands over a
        // blank.
        p.voucherNo = adding ? QString() : master()->value(L("csahno")).toString();
        const ledger::PostingResult r = ledger::postVoucher(db, p);
        if (!r.ok) {
            msgbox(QStringLiteral("S") + r.error);
            return DocSave::refusalShown();
        }
        // Kept on the deposit so that a later save passes the same voucher and removeEffects() can
        // find it.
        master()->setValue(L("csahno"), r.voucherNo);
    }
    return QString();
}

// The counterpart of writeEffects(), with the same meaning of the result. It uses the stored
// booking and total, and an empty state as the new one, so the full deposit comes off the booking.
QString DepositForm::removeEffects()
{
    QSqlDatabase db = master()->database();
    const QString failed = tr2("S存檔不成功,請重存!", "SSave unsuccessful, please save again!");
    DepositState before;
    if (const db::QueryResult r = storedDeposit(db, master()->rowId(master()->currentRow()), &before); !r.ok)
        return withReason(failed, r);
    if (const db::QueryResult r = moveDeposit(db, before, DepositState{}); !r.ok)
        return withReason(failed, r);
    // The voucher the deposit names goes with it while deposits post; with the posting off the
    // ledger is kept by hand and its vouchers are left alone.
    const QString voucher = text::trimRight(master()->value(L("csahno")).toString());
    QString error;
    if (depositsPost() && !voucher.isEmpty() && !ledger::removeVoucher(db, voucher, &error)) {
        msgbox(QStringLiteral("S") + error);
        return DocSave::refusalShown();
    }
    return QString();
}

} // namespace vm::payments
