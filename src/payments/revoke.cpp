// The refund form revoke.

#include "payments/revoke.h"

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
#include "framework/stextbox.h"
#include "ledger/posting.h"
#include "payments/balances.h"
#include "payments/depositrules.h"
#include "payments/recordlock.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace vm::payments {

namespace {

// The booking's columns shown as they are stored, in the order of the first five boxes.
const char *const kShownOfBooking[] = {"ctmno", "ctmname", "datadate", "tel1", "mobtel"};

// Add, the check before saving and the save itself all ask this same numbering, so they agree on
// whether numbers are running.
const DocNumbering &numbering()
{
    return numberingOf(DocumentKind::Refund);
}

// Read afresh at each call. With a setting other than "1" a refund is saved without a voucher, and
// the check for the posting item is skipped too.
bool refundsPost()
{
    return settings::postRefunds.is("1");
}

// The companions of each outcome box.
const QStringList &companions(int outcome)
{
    // The index is the outcome, 0 to 4; at() allows no other value. Outcomes 0 and 1 have no
    // companions. The field names must match those in refundDecl, because applyCompanions looks
    // the inputs up by them.
    static const QList<QStringList> c{{}, {}, {L("hday"), L("hdate")}, {L("unrem")}, {L("retrate"), L("retamo")}};
    return c.at(outcome);
}

} // namespace

// Builds the declaration with or without a form. Without one the fields are the same but carry no
// steps. With one the lambdas keep the bare pointer, so the declaration's steps must not run after
// the form is gone.
FormDecl refundDecl(RefundForm *form)
{
    FormDecl d;
    d.name = L("revoke");
    d.title = "取消退款管理系統";
    d.table = L("revoke");
    d.order = {L("rvkno")};
    d.key = L("rvkno");
    d.keyCaption = "取消單號";
    // The lambda asks the numbering when it is called, not when the declaration is built, so a
    // change of the numbering setting is seen. The clerk types the number just when numbering is
    // not running.
    d.keyEntry = {KeyEntry::SetAtNew, [] { return !numbering().running(); }, L("datadate")};
    d.picker = L("seekrevoke");
    d.modal = true;
    d.session = SessionKind::Private;
    d.columns = 2;
    const int pricePlaces = settings::priceDecimals.value();
    FieldDecl date = fields::of(L("datadate"), "取消日期", FieldKind::Date);
    date.calendarButton = true;
    date.required = true;   // the voucher and the invoice take their date
    const fields::StaffFields staff = fields::staff("經辦人員");
    // An outcome box: a click of the clerk's while editing ticks it alone (clickOutcome).
    const auto check = [form](int n, const char *caption) {
        // The names backmk1 to backmk4 are built from the outcome number here and again in
        // onOpened, clickOutcome and writeEffects, so the numbers must stay in step.
        FieldDecl f = fields::of(QStringLiteral("backmk%1").arg(n), caption, FieldKind::Check);
        f.newLine = true;
        if (form)
            f.edited = [form, n] {
                if (form->editing())
                    form->clickOutcome(n);
            };
        return f;
    };
    FieldDecl hday = fields::of(L("hday"), "保留", FieldKind::Number);
    hday.after = "天，";
    FieldDecl hdate = fields::of(L("hdate"), "到", FieldKind::Date);
    FieldDecl unrem = fields::text(L("unrem"), "原因");
    unrem.phrases = true;
    unrem.wide = true;
    FieldDecl remark = fields::of(L("remark"), "退 訂 原 因", FieldKind::Memo, 0);
    remark.phrases = true;
    // The booking number shows the booking's figures; the rate proposes the amount.
    FieldDecl booking = fields::code(L("salcno"), "訂房單號", lookupIn(L("seekorsalc"), L("orsalc"), L("salcno")));
    FieldDecl rate = pricePicture(fields::of(L("retrate"), "％", FieldKind::Number), pricePlaces);
    if (form) {
        // Leaving the box reads the booking again from what was typed. Outside editing the row's
        // own booking is already on show, so nothing is read.
        booking.leave = [form] {
            if (form->editing())
                form->showBooking();
        };
        // No editing test is needed here, since rateToAmount makes its own.
        rate.leave = [form] { form->rateToAmount(); };
    }
    d.fields = {
        date,
        booking,
        staff.code,
        staff.name,
        fields::of(L("cashno"), "收支單號", FieldKind::Display),
        fields::of(L("label1"), "取 消 退 款", FieldKind::Label),
        check(1, "未付款，取消訂房"),
        check(2, "保留訂金"),
        hday,
        hdate,
        check(3, "沒收訂金"),
        unrem,
        check(4, "退還訂金"),
        rate,
        pricePicture(fields::of(L("retamo"), "金額", FieldKind::Number), pricePlaces),
        remark,
    };
    d.onNew = {newValues::today(L("datadate"))};
    d.queryWindow = L("revokesfmt");
    d.afterDelete = FormDecl::AfterDelete::Last;
    d.browseWindow = L("lookrevokebrs");
    d.size = {760, 640};
    return d;
}

// The base class is not yet built when refundDecl receives this pointer. That works because the
// declaration merely captures it in lambdas; calling a member of the form inside refundDecl would
// be too early.
RefundForm::RefundForm() : masterform(refundDecl(this)) {}

// The last chance to give the lock back when the form closes in the middle of an edit. The
// members, m_lockDb among them, still exist while this body runs.
RefundForm::~RefundForm()
{
    unlock();
}

// Builds the booking block, hooks the form's rules to the command buttons and shows the first row.
// The boxes must exist before the first showBooking, which fills them by position.
void RefundForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn);
    bar()->sync();
    // A copy of the connection handle is kept so that unlock can run from the destructor without
    // asking master() for it.
    m_lockDb = master()->database();

    // The booking's figures, shown only.
    auto *block = new QWidget(this);
    auto *grid = new QGridLayout(block);
    const QStringList captions{QStringLiteral("客戶代號"),     QStringLiteral("客戶名稱"),
                               QStringLiteral("訂房日期"),     QStringLiteral("電        話"),
                               QStringLiteral("行        動"), QStringLiteral("應收總計"),
                               QStringLiteral("目前已收訂金"), QStringLiteral("目前已收尾款"),
                               QStringLiteral("目前已退金額")};
    // Two caption and box pairs stand on each grid row. Box 5, for example, goes to row 2 with its
    // caption in column 2 and its box in column 3. The order of the captions is the order
    // showBooking fills, and finalPaid relies on index 7.
    for (int i = 0; i < captions.size(); ++i) {
        auto *box = new QLineEdit(block);
        box->setObjectName(QStringLiteral("booking%1").arg(i + 1));
        box->setReadOnly(true);
        grid->addWidget(new QLabel(captions.at(i), block), i / 2, (i % 2) * 2);
        grid->addWidget(box, i / 2, (i % 2) * 2 + 1);
        m_booking << box;
    }
    addBlock(block);

    // The box is appended even if no input is found, so that outcome n stays at index n - 1;
    // clickOutcome tests for the null.
    for (int n = 1; n <= 4; ++n) {
        auto *box = input<QCheckBox>(QStringLiteral("backmk%1").arg(n));
        m_outcomes << box;
    }

    // The number set here is a proposal for the screen. The save takes the real one in
    // writeEffects and writes it over this, so the two may differ when another station saved in
    // between.
    b->steps(CommandBar::Add).after = [this] {
        if (numbering().running())
            master()->setValue(L("rvkno"), numbering().propose(master()->database()));
        showBooking(true);
        applyCompanions();
    };
    // The refund being changed is held from Edit to Save or Undo.
    b->steps(CommandBar::Edit).before = [this] { return lockCurrent(); };
    // The lock was taken before the step. If the form did not get into editing after all, it is
    // given back here, or the row would stay held while it is merely being looked at.
    b->steps(CommandBar::Edit).after = [this] {
        if (!editing())
            unlock();
        applyCompanions();
    };
    // The lock comes before the question, so no other station can start editing the refund while
    // the clerk is deciding. Answering no gives it back; after yes it is held until the step after
    // Delete.
    b->steps(CommandBar::Delete).before = [this] {
        if (!lockCurrent())
            return false;
        const bool yes = msgbox(tr2("Y 是否確定要刪除？", "YDelete this refund?")) == BoxYes;
        if (!yes)
            unlock();
        commands()->pdelask = false;
        return yes;
    };
    b->steps(CommandBar::Save).before = [this] { return checkBeforeSave(); };
    // A save that was refused leaves the form editing, and then the lock must stay. Once editing
    // has ended the lock goes back and the booking is read again, since the save may have changed
    // its figures.
    for (CommandBar::Action a : {CommandBar::Save, CommandBar::Undo, CommandBar::Delete})
        b->steps(a).after = [this] {
            if (!editing()) {
                unlock();
                showBooking();
            }
            applyCompanions();
        };
    // Both checks return an empty string to let the work go on and a text to stop it.
    b->saveCheck = [this] { return writeEffects(); };
    b->deleteCheck = [this] { return removeEffects(); };
    b->saveFailedText = tr2("S 存檔不成功，請重存。", "SSave unsuccessful, please save again.");
    b->continueText = tr2("Y存檔完畢!是否繼續", "YSaved! Continue?");
    b->deleteFailedText = QStringLiteral("S 刪除不成功，請重新刪除");
    // While editing, the figures belong to the booking number being typed, so a row signal must
    // not replace them.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] {
        if (!editing())
            showBooking();
        applyCompanions();
    });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] {
        if (!editing())
            showBooking();
        applyCompanions();
    });
    // The signals were connected just above and may have fired for the first row before that, so
    // the first display is made by hand.
    showBooking();
    applyCompanions();

    // (3, 3, booking): a new refund for that booking, unless the add right is refused.
    if (args.size() >= 3 && !args.at(2).toString().trimmed().isEmpty()
        && !b->buttons().isRefused(CmdButtons::newbtn)) {
        // Add can be turned down, so the mode is tested before any value is set; otherwise the
        // booking number would be written into an existing refund.
        b->add();
        if (mode() == FormMode::Adding) {
            const QString no = args.at(2).toString().trimmed();
            master()->setValue(L("salcno"), no);
            const db::QueryResult booking = readBooking(master()->database(), no, L("salesno"));
            if (booking.found())
                master()->setValue(L("salesno"), booking.value(L("salesno")));
            shownAsFailed(L("orsalc"), booking);
            // The step after Add has already shown the booking, but at that time the row had no
            // booking number yet, so the figures are shown once more.
            showBooking(true);
            refreshLookups();
            focusNewEntry();
        }
    }
}

// Makes the outcomes exclude each other. Ticking box 3 while box 2 is set stores 0, 0, 1, 0 and
// leaves unrem alone enabled; unticking box 3 stores four zeros and enables all companions again.
// A number outside 1 to 4 or an empty table changes nothing.
void RefundForm::clickOutcome(int n)
{
    if (n < 1 || n > 4 || master()->eof())
        return;
    const QString field = QStringLiteral("backmk%1").arg(n);
    // The box's new state: a click on a ticked box unticks it.
    const bool ticked = m_outcomes.value(n - 1) ? m_outcomes.at(n - 1)->isChecked()
                                                : master()->value(field).toInt() == 0;
    // All four fields are written on each click, which also clears any second tick the row may
    // have come with.
    for (int i = 1; i <= 4; ++i)
        master()->setValue(QStringLiteral("backmk%1").arg(i), i == n && ticked ? 1 : 0);
    m_companionsOf = ticked ? n : 0;
    applyCompanions();
}

// Switches the inputs on or off and leaves their values alone. With outcome 4 retrate and retamo
// are open and hday, hdate and unrem are closed; with outcome 1 all five are closed. A closed
// input may therefore still hold an amount, which writeEffects has to ignore.
void RefundForm::applyCompanions()
{
    for (int n = 1; n <= 4; ++n)
        for (const QString &f : companions(n))
            if (QWidget *w = input(f))
                w->setEnabled(m_companionsOf == 0 || m_companionsOf == n);
}

// Proposes the refund from the deposit received: orpay 5000 at a rate of 80 gives 4000. The result
// is stored unrounded.
void RefundForm::rateToAmount()
{
    if (!editing() || master()->eof())
        return;
    // An amount already there is never replaced, whether typed or proposed earlier. To have it
    // worked out again after changing the rate, the clerk first sets it to 0.
    if (!master()->value(L("retamo")).value<Decimal>().isZero())
        return;
    const db::QueryResult booking = readBooking(master()->database(), master()->value(L("salcno")).toString(), L("orpay"));
    if (shownAsFailed(L("orsalc"), booking))
        return;
    // The store keeps amounts as whole numbers with four decimal places, so 50000000 is read as
    // 5000.
    const Decimal orpay = Decimal::fromScaled(booking.value(L("orpay")).toLongLong(), 4);
    // The box's text: the row takes the rate after this check.
    auto *box = input<stextbox>(L("retrate"));
    const Decimal rate = box ? Decimal::fromString(box->text()) : master()->value(L("retrate")).value<Decimal>();
    master()->setValue(L("retamo"), QVariant::fromValue(orpay * rate / Decimal(100)));
}

// Fills the nine boxes by position from one read of the booking. The row is not changed, so it may
// be called at any time.
void RefundForm::showBooking(bool newRefund)
{
    // Until onOpened has made all nine boxes there is nothing to fill, and at() below would go out
    // of range.
    if (m_booking.size() < 9)
        return;
    QString no = master()->eof() ? QString() : text::trimRight(master()->value(L("salcno")).toString());
    // While typing, the booking input holds the number before the row does.
    if (editing())
        if (auto *k = input<fgetkey>(L("salcno")))
            no = k->value().trimmed();
    const db::QueryResult booking = readBooking(
        master()->database(), no, L("ctmno, ctmname, datadate, tel1, mobtel, tamount, orpay, moneypay, discount, backpay"));
    shownAsFailed(L("orsalc"), booking);
    const int places = settings::priceDecimals.value();
    const int amountPlaces = settings::amountDecimals.value();
    const auto money = [&](const char *c) { return Decimal::fromScaled(booking.value(L(c)).toLongLong(), 4); };
    for (int i = 0; i <= 4; ++i)
        m_booking.at(i)->setText(booking.value(L(kShownOfBooking[i])).toString());
    m_booking.at(5)->setText(money("tamount").toString(amountPlaces));
    m_booking.at(6)->setText(money("orpay").toString(places));
    // The final payment box adds the discount to the money paid, so 3000 paid and 200 discount
    // show as 3200. A new refund starts with 0 here.
    m_booking.at(7)->setText(newRefund ? Decimal().toString(places) : (money("moneypay") + money("discount")).toString(places));
    m_booking.at(8)->setText(money("backpay").toString(places));
}

// Runs before the save begins, so a refusal here leaves no number taken and nothing written.
bool RefundForm::checkBeforeSave()
{
    // A blank number is accepted in one case, a new refund under running numbering, because
    // writeEffects fills it in. A changed refund must already have its number.
    if (!numbering().running() || mode() != FormMode::Adding) {
        if (text::trimRight(master()->value(L("rvkno")).toString()).isEmpty()) {
            msgbox(numbering().blankNumberText());
            return false;
        }
    }
    // A pay-back posts a voucher line: its item must be set before anything is taken.
    if (refundsPost() && master()->value(L("backmk4")).toInt() == 1
        && ledger::postingItem(ledger::PostingKind::Refund).isEmpty()) {
        msgbox(tr2("S 沖帳轉收支單的科目未設定 , 請至系統參數設定中設定",
                   "S The ledger item of the posting is not set; set it in the system settings"));
        return false;
    }
    return true;
}

// The order matters: the number is settled first because the booking's mark carries it, and the
// voucher comes last because its number is written back into the refund. A text returned at any
// step stops the save.
QString RefundForm::writeEffects()
{
    QSqlDatabase db = master()->database();
    const bool adding = mode() == FormMode::Adding;
    if (adding && numbering().running()) {
        const QString no = numbering().take(db);
        if (no.isEmpty())
            return DocSave::refusalShown();
        master()->setValue(L("rvkno"), no);
    }
    const QString rvkno = master()->value(L("rvkno")).toString();
    const QString salcno = text::trimRight(master()->value(L("salcno")).toString());
    // The first ticked box wins if a row holds several: with backmk2 and backmk4 both 1 the
    // outcome is 2, so nothing is paid back.
    int outcome = 0;
    for (int n = 1; n <= 4 && !outcome; ++n)
        if (master()->value(QStringLiteral("backmk%1").arg(n)).toInt() == 1)
            outcome = n;
    // Only a pay-back (or no outcome) refunds the amount typed; the amount left in a disabled
    // companion of a hold, forfeit or plain cancel is not money paid back.
    const Decimal amount = outcome == 0 || outcome == 4 ? master()->value(L("retamo")).value<Decimal>() : Decimal();

    const QString failed = tr2("S 存檔不成功，請重存。", "SSave unsuccessful, please save again.");
    const db::QueryResult booking = readBooking(db, salcno, L("_id, ctmno"));
    // A failed read stops the save, whereas a booking that is simply not there does not: its mark
    // is skipped and the customer code stays empty.
    if (!booking.ok)
        return withReason(failed, booking);
    const QString ctmno = booking.value(L("ctmno")).toString();
    if (booking.found()) {
        RefundMark mark;
        mark.backpay = amount;
        // A held deposit gives 2, outcomes 1, 3 and 4 give 3, and a refund without an outcome puts
        // the mark back to 0.
        mark.clsmark = outcome == 2 ? 2 : outcome != 0 ? 3 : 0;
        if (outcome == 2)
            mark.holdDate = master()->value(L("hdate")).toDate();
        mark.paidBack = outcome == 4;
        mark.refundNo = rvkno.left(10);
        if (const db::QueryResult r = markRefund(db, booking.value(L("_id")).toLongLong(), mark); !r.ok)
            return withReason(failed, r);
    }

    const QString voucher = text::trimRight(master()->value(L("cashno")).toString());
    if (refundsPost() && outcome == 4) {
        ledger::Posting p;
        p.kind = ledger::PostingKind::Refund;
        p.date = master()->value(L("datadate")).toDate();
        p.total = master()->value(L("retamo")).value<Decimal>();
        p.customerCode = ctmno;
        p.text = ctmno;
        // A new refund asks for a new voucher. A changed one passes the number it already has,
        // which is blank if it was not a pay-back until now.
        p.voucherNo = adding ? QString() : voucher;
        const ledger::PostingResult r = ledger::postVoucher(db, p);
        if (!r.ok) {
            msgbox(QStringLiteral("S") + r.error);
            return DocSave::refusalShown();
        }
        // The row must keep the voucher's number, since a later change or delete finds the voucher
        // through it.
        master()->setValue(L("cashno"), r.voucherNo);
    } else if (!adding && !voucher.isEmpty() && outcome != 4) {
        // The pay-back was taken away: its voucher goes too.
        QString error;
        // This branch does not ask refundsPost, so a voucher written while posting was on is still
        // removed after posting has been turned off.
        if (!ledger::removeVoucher(db, voucher, &error)) {
            msgbox(QStringLiteral("S") + error);
            return DocSave::refusalShown();
        }
        // Cleared once the voucher is gone, so that a later save or delete does not try to remove
        // it again.
        master()->setValue(L("cashno"), QString());
    }
    return QString();
}

// Goes by the voucher number stored in the refund and not by the posting setting. If the voucher
// cannot be removed, the delete is refused and the refund stays.
QString RefundForm::removeEffects()
{
    // The booking stays as the refund left it; only the refund's voucher goes with it.
    const QString voucher = text::trimRight(master()->value(L("cashno")).toString());
    QString error;
    if (!voucher.isEmpty() && !ledger::removeVoucher(master()->database(), voucher, &error)) {
        msgbox(QStringLiteral("S") + error);
        return DocSave::refusalShown();
    }
    return QString();
}

// Holds at most one row at a time. An empty table has nothing to lock and counts as success; false
// means the clerk gave up waiting for another holder, and the caller must then not go on.
bool RefundForm::lockCurrent()
{
    if (master()->eof())
        return true;
    // The key is the row's id and not the refund number, so it stays the same if the number field
    // is changed.
    const QString key = QString::number(master()->rowId(master()->currentRow()));
    if (key == m_lockedKey)
        return true;
    unlock();
    if (!RecordLock::take(m_lockDb, L("revoke"), key))
        return false;
    // Remembered after the lock is really ours, so unlock never tries to give back one that was
    // refused.
    m_lockedKey = key;
    return true;
}

// May be called any number of times: the key is cleared after the first release, and an empty key
// means there is nothing to do.
void RefundForm::unlock()
{
    if (m_lockedKey.isEmpty())
        return;
    RecordLock::release(m_lockDb, L("revoke"), m_lockedKey);
    m_lockedKey.clear();
}

} // namespace vm::payments
