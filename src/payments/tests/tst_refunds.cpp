// The refund form through its widgets and its effects on the store: the four outcomes on the
// booking, the rate and the amount, the pay-back voucher, the record lock of the refund being
// changed; the deposit and refund search windows as one table over both pairs; two stations
// depositing on one booking.

#include "booking/booking.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "payments/docsearch.h"
#include "payments/orprepay.h"
#include "payments/payments.h"
#include "payments/recordlock.h"
#include "payments/revoke.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QTableView>
#include <QLabel>
#include <QtTest>

using namespace vm;
using namespace vm::test;
using namespace vm::payments;
using vm::text::Decimal;

namespace {

// Gives a test a store with two bookings and one staff record, fixed settings and a fixed today.
// Tests override single settings after construction and before opening the form, and read the
// effects back from the tables instead of asking the form.
class RefundSite : public StoreSite
{
public:
    RefundSite()
    {
        registerBooking();
        registerPayments();
        // These settings are the baseline the expected values rest on. With refund_numbering at 0
        // the tests type the refund number themselves; those that set it to 1 see New offer
        // R00001, built on the prefix R. The ledger prefix V is what the voucher number is later
        // checked for.
        setSetting(L("no_continue_prompt"), L("1"));
        setSetting(L("refund_numbering"), L("0"));
        setSetting(L("refund_number_prefix"), L("R"));
        setSetting(L("amount_decimals"), L("0"));
        setSetting(L("price_decimals"), L("0"));
        setSetting(L("post_refunds"), L("0"));
        setSetting(L("login_required"), L("0"));
        setSetting(L("ledger_number_prefix"), L("V"));
        // A fixed date keeps the expected default dates and the day offsets of the searches the
        // same on whatever day the tests run.
        app()._xtoday = QDate(2026, 12, 21);
        // A1 is the booking the refunds work on: state 1, a deposit of 800 for the rate to work
        // from, and staff S1, which a form opened for this booking has to pick up.
        add(L("orsalc"), {{L("salcno"), L("A1")}, {L("ctmno"), L("C1")}, {L("ctmname"), QStringLiteral("王小明")},
                          {L("tamount"), QVariant::fromValue(Decimal(5000))}, {L("salesno"), L("S1")},
                          {L("orpay"), QVariant::fromValue(Decimal(800))}, {L("clsmark"), 1},
                          {L("datadate"), QDate(2026, 12, 1)}});
        // B1 has neither deposit nor staff. It serves as the second customer in the searches and
        // as a booking without earlier deposits for the two stations, so their sum stands alone.
        add(L("orsalc"), {{L("salcno"), L("B1")}, {L("ctmno"), L("C2")}, {L("ctmname"), QStringLiteral("李小華")},
                          {L("clsmark"), 1}});
        add(L("sales"), {{L("salesno"), L("S1")}, {L("salesname"), QStringLiteral("陳經辦")}});
    }
    // A derived destructor runs before that of its base, so the forms are closed while StoreSite
    // and its store still exist.
    ~RefundSite() override { closeOpenForms(); }
    // Returns null both for a name the factory doesn't know and for a form that is not a W, so
    // callers check the result before using it. A window that is not exposed in time only gives a
    // warning and the test goes on.
    template <class W>
    W *open(const QString &name, const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(name);
        if (!f)
            return nullptr;
        f->open(args, name);
        // Set again once the form has opened, so the tests go on from 2026-12-21 whatever the
        // opening did to the date.
        app()._xtoday = QDate(2026, 12, 21);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("%s not exposed", qPrintable(name));
        return qobject_cast<W *>(f);
    }
    RefundForm *form(const QVariantList &args = {}) { return open<RefundForm>(L("revoke"), args); }
    // clsmark, holddate, btradeno, backpay of a booking.
    QString booking(const QString &no) const
    {
        // Amounts are stored times 10000, so a backpay of 300 is 3000000 in the table and is
        // divided back here. In SQL one NULL part makes the whole joined text NULL, so an expected
        // "1|||300" also shows that the empty parts are empty texts and not NULL.
        return column(L("SELECT clsmark || '|' || holddate || '|' || btradeno || '|' || (backpay / 10000) "
                        "FROM orsalc WHERE salcno = ?"),
                      {no})
            .value(0);
    }
};

// Types over a box and leaves it with Tab, as the clerk does.
void enter(QLineEdit *box, const QString &text)
{
    // Both steps are needed: the text alone is not yet an entry, since the checks that follow look
    // at what the form did once the box was left.
    retype(box, text);
    leave(box);
}

// Lets a test name the field without knowing its kind. A key field wraps its line edit in Text1,
// so that is tried first; other names are taken as an stextbox, and a field of neither kind has no
// handling here.
void enter(RefundForm *f, const char *field, const QString &text)
{
    if (auto *k = f->input<fgetkey>(L(field)))
        enter(k->Text1(), text);
    else
        enter(f->input<stextbox>(L(field)), text);
}

// Maps the outcome numbers 1 to 4 used by the tests to the form's check boxes: outcome(f, 2) is
// backmk2, the hold until a date.
QCheckBox *outcome(RefundForm *f, int n)
{
    return f->input<QCheckBox>(QStringLiteral("backmk%1").arg(n));
}

} // namespace

// QtTest runs the private slots in the order declared and repeats a slot for each row of its _data
// partner. Every test builds its own RefundSite, so records left by one row don't reach the next.
class TestRefunds : public QObject
{
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void companionsAndRate();
    void blankNumber();
    void payBackVoucher();
    void recordLock();
    void failedDelete();
    void deleteShowsTheLast_data();
    void deleteShowsTheLast();
    void openedForABooking_data();
    void openedForABooking();
    void search_data();
    void search();
    void browse_data();
    void browse();
    void twoStationsDeposit();
};

void TestRefunds::outcomes_data()
{
    // A value of 0 means no box is ticked; 1 to 4 are passed to outcome(). The same 300 and the
    // same hold date are entered in every row, so the differences between the expected bookings
    // come from the tick alone.
    QTest::addColumn<int>("ticked");
    QTest::addColumn<QString>("booking");   // clsmark|holddate|btradeno|backpay
    QTest::newRow("none: state kept, amount recorded") << 0 << "1|||300";
    QTest::newRow("unpaid cancel: the amount left aside is no refund") << 1 << "3|||0";
    QTest::newRow("hold until the date") << 2 << "2|2026-12-31||0";
    QTest::newRow("forfeit") << 3 << "3|||0";
    QTest::newRow("pay back: the number cut to 10") << 4 << "3||RV12345678|300";
}

void TestRefunds::outcomes()
{
    QFETCH(int, ticked);
    QFETCH(QString, booking);
    RefundSite site;
    RefundForm *f = site.form();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    // The state flag as these tests see it: 1 while a new refund is being entered, 3 while one is
    // being changed, 2 when neither is going on. A refused save therefore shows as the flag
    // staying at 1.
    QCOMPARE(f->pcondflag(), 1);
    // Thirteen characters on purpose: the pay back row expects RV12345678 on the booking, the
    // first ten.
    enter(f->keyInput()->Text1(), L("RV1234567890X"));
    enter(f, "salcno", L("A1"));
    // The customer name was not typed. It shows that leaving the booking number made the form look
    // up A1 and fill its boxes.
    QCOMPARE(f->bookingBoxes().at(1)->text(), QStringLiteral("王小明"));
    // An amount typed while every companion is open, then the outcome ticked.
    enter(f, "retamo", L("300"));
    // Put straight into the record for every row, yet only the hold row may carry it to the
    // booking. The others expect an empty holddate, which shows that a date left in the record is
    // not passed on without its tick.
    f->master()->setValue(L("hdate"), QDate(2026, 12, 31));
    if (ticked)
        click(outcome(f, ticked));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.booking(L("A1")), booking);
    // The four marks are read as one text, and the expected one is made by setting a single digit:
    // ticked 3 replaces position 2 and gives 0010. This also catches a second box being saved
    // along with the first.
    QCOMPARE(site.column(L("SELECT backmk1 || backmk2 || backmk3 || backmk4 FROM revoke")).value(0),
             ticked ? QString(L("0000")).replace(ticked - 1, 1, L("1")) : L("0000"));
    // A delete leaves the booking as the save left it.
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QVERIFY(site.messenger().texts().contains(QStringLiteral("Y 是否確定要刪除？")));
    QCOMPARE(site.count(L("revoke")), 0);
    QCOMPARE(site.booking(L("A1")), booking);
}

void TestRefunds::companionsAndRate()
{
    RefundSite site;
    RefundForm *f = site.form();
    click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->master()->value(L("datadate")).toDate(), QDate(2026, 12, 21));
    enter(f->keyInput()->Text1(), L("R1"));
    enter(f, "salcno", L("A1"));
    click(outcome(f, 2));
    QVERIFY(f->input(L("hday"))->isEnabled() && f->input(L("hdate"))->isEnabled());
    // "保留" [days] "天，" "到" [date]: the words right of the days, before the date.
    {
        auto *words = f->findChild<QLabel *>(L("hday_after"));
        QVERIFY(words && words->isVisible());
        QCOMPARE(words->text(), QStringLiteral("天，"));
        // Takes the middle of a widget's left edge in the form's coordinates, so widgets with
        // different parents and heights can be compared.
        const auto at = [f](QWidget *w) { return w->mapTo(f, QPoint(0, w->height() / 2)); };
        const QPoint days = at(f->input(L("hday"))), said = at(words), date = at(f->input(L("hdate")));
        // Same line means the middles differ by less than the height of the words. The date may
        // either follow on that line or wrap to a lower one, so the check holds for both layouts.
        QVERIFY(qAbs(said.y() - days.y()) < words->height() && said.x() > days.x());
        QVERIFY(date.y() > said.y() + words->height() / 2 || (qAbs(date.y() - said.y()) < words->height() && date.x() > said.x()));
    }
    QVERIFY(!f->input(L("unrem"))->isEnabled() && !f->input(L("retamo"))->isEnabled());
    click(outcome(f, 4));   // ticking another clears the first
    QVERIFY(!outcome(f, 2)->isChecked());
    QVERIFY(!f->input(L("hday"))->isEnabled() && f->input(L("retrate"))->isEnabled());
    // Rate 50 on a deposit of 800 while the amount is 0: 400; a later rate leaves it.
    enter(f, "retrate", L("50"));
    QCOMPARE(f->master()->value(L("retamo")).value<Decimal>(), Decimal(400));
    // A rate of 40 on 800 would give 320. The 400 staying shows that the rate fills only an amount
    // that is still 0 and never overwrites one already there.
    enter(f, "retrate", L("40"));
    QCOMPARE(f->master()->value(L("retamo")).value<Decimal>(), Decimal(400));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // The enabled states stay as the last click left them, also on New.
    click(f->bar()->button(CmdButtons::newbtn));
    // Outcome 4 was the last one clicked, so unrem is still closed and retamo open although the
    // new record has no tick yet.
    QVERIFY(!f->input(L("unrem"))->isEnabled() && f->input(L("retamo"))->isEnabled());
    QCOMPARE(f->finalPaid()->text(), L("0"));
    click(outcome(f, 4));
    click(outcome(f, 4));   // unticking opens every companion again
    QVERIFY(!outcome(f, 4)->isChecked());
    QVERIFY(f->input(L("unrem"))->isEnabled() && f->input(L("hday"))->isEnabled());
    click(f->bar()->button(CmdButtons::abortbtn));
}

void TestRefunds::blankNumber()
{
    RefundSite site;
    RefundForm *f = site.form();
    click(f->bar()->button(CmdButtons::newbtn));
    // Only the refund number is left out, so the refusal can have no other cause; refund_numbering
    // is 0 here and New supplies none. The last check makes sure the refused save did not clear
    // the booking already entered.
    enter(f, "salcno", L("A1"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 取消單號不可為空白"));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(L("revoke")), 0);
    QCOMPARE(f->input<fgetkey>(L("salcno"))->Text1()->text().trimmed(), L("A1"));
}

void TestRefunds::payBackVoucher()
{
    RefundSite site;
    // Set before the form opens. Numbering makes New offer R00001, and post_refunds makes a saved
    // pay-back write a voucher: a head in cash, its lines in cashi, and its number in the refund's
    // cashno.
    setSetting(L("refund_numbering"), L("1"));
    setSetting(L("post_refunds"), L("1"));
    setSetting(L("refund_ledger_item"), QString());
    RefundForm *f = site.form();
    click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), L("R00001"));
    enter(f, "salcno", L("A1"));
    click(outcome(f, 4));
    enter(f, "retamo", L("400"));
    // No item: refused before a number is taken, the input kept.
    click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("科目未設定")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(L("revoke")), 0);
    QCOMPARE(site.count(L("cash")), 0);
    // Changed while the form stays open on the same input, so the second save must read the
    // setting afresh. It still stores R00001, so the refused attempt used up no number.
    setSetting(L("refund_ledger_item"), L("502"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(L("SELECT rvkno FROM revoke")), QStringList{L("R00001")});
    const QStringList voucher = site.column(L("SELECT cashno FROM revoke"));
    QVERIFY(voucher.value(0).startsWith(L("V")));
    // cashno of the refund is the tradeno of both voucher tables, which is how the lines and the
    // head are found.
    const QString line = L("SELECT itemno || '|' || rem || '|' || ctmno || '|' || tpriceb FROM cashi WHERE tradeno = ?");
    const QString head = L("SELECT tpricea || '|' || tpriceb FROM cash WHERE tradeno = ?");
    QCOMPARE(site.column(line, {voucher.first()}).size(), 1);
    // The expected start reads item 502, remark C1, customer C1. The amount behind it is left
    // open; the change of amount is checked on the head further down.
    QVERIFY(site.column(line, {voucher.first()}).first().startsWith(L("502|C1|C1|")));
    // Kept for comparison with the head after the second save. Only a difference is asked for,
    // together with an unchanged number and a count of 1, so rewriting must replace the voucher
    // and not add another.
    const QStringList first = site.column(head, {voucher.first()});
    // Saved again: the same number, written anew with the new amount.
    click(f->bar()->button(CmdButtons::editbtn));
    enter(f, "retamo", L("500"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(L("SELECT cashno FROM revoke")), voucher);
    QCOMPARE(site.count(L("cash")), 1);
    QVERIFY2(site.column(head, {voucher.first()}) != first, qPrintable(first.join(L(","))));
    // The pay-back taken away: its voucher and number go.
    click(f->bar()->button(CmdButtons::editbtn));
    // The box was ticked by the first save, so this click unticks it. The next round clicks the
    // same box to tick it again, so the clicks depend on the state the save before them left.
    click(outcome(f, 4));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(L("SELECT cashno FROM revoke")), QStringList{QString()});
    QCOMPARE(site.count(L("cash")), 0);
    QCOMPARE(site.count(L("cashi")), 0);
    // Ticked again and deleted: the voucher goes with the refund, the booking stays cancelled.
    click(f->bar()->button(CmdButtons::editbtn));
    click(outcome(f, 4));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.count(L("cash")), 1);
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.count(L("cash")), 0);
    QCOMPARE(site.count(L("cashi")), 0);
    QVERIFY(site.booking(L("A1")).startsWith(L("3|")));
}

// A delete the store refuses says so in the form's words; the refund stays.
void TestRefunds::failedDelete()
{
    RefundSite site;
    site.add(L("revoke"), {{L("rvkno"), L("R1")}, {L("salcno"), L("A1")}});
    // The trigger aborts the DELETE inside the database, so the form meets a real refusal by the
    // store. It is made before the form opens, and the refund inserted above is what has to
    // survive.
    QVERIFY(site.exec(L("CREATE TRIGGER keep_revoke BEFORE DELETE ON revoke BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    RefundForm *f = site.form();
    QCOMPARE(f->master()->value(L("rvkno")).toString().trimmed(), L("R1"));
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 刪除不成功，請重新刪除"));
    QCOMPARE(site.count(L("revoke")), 1);
}

void TestRefunds::deleteShowsTheLast_data()
{
    // With R1 on show, the next record would be R2 and the last is R3, so the first row tells the
    // two apart. A failed delete moves to R3 as well; only a declined one stays on R1.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("shown");
    const QStringList all{L("R1"), L("R2"), L("R3")};
    QTest::newRow("deleted: the last") << int(BoxYes) << false << QStringList{L("R2"), L("R3")} << L("R3");
    QTest::newRow("failed: the last") << int(BoxYes) << true << all << L("R3");
    QTest::newRow("declined: where it stood") << int(BoxNo) << false << all << L("R1");
}

void TestRefunds::deleteShowsTheLast()
{
    QFETCH(int, answer);
    QFETCH(bool, fails);
    QFETCH(QStringList, left);
    QFETCH(QString, shown);
    RefundSite site;
    // Stored out of number order: the last is the highest number.
    for (const char *no : {"R3", "R1", "R2"})
        site.add(L("revoke"), {{L("rvkno"), L(no)}, {L("salcno"), L("A1")}});
    if (fails)
        QVERIFY(site.exec(L("CREATE TRIGGER keep_revoke BEFORE DELETE ON revoke BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    RefundForm *f = site.form();
    QCOMPARE(f->master()->value(L("rvkno")).toString().trimmed(), L("R1"));
    site.messenger().answer(answer);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.column(L("SELECT rtrim(rvkno) FROM revoke ORDER BY rvkno")), left);
    // Record and number box are compared separately, since the form could move to another record
    // and still show the old number.
    QCOMPARE(f->master()->value(L("rvkno")).toString().trimmed(), shown);
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), shown);
}

void TestRefunds::recordLock()
{
    RefundSite site;
    site.add(L("revoke"), {{L("rvkno"), L("R1")}, {L("salcno"), L("A1")}});
    RefundForm *f = site.form();
    QVERIFY(f);
    // The lock names its row by table and _id, not by the refund number, so the key is read from
    // the store.
    const QString key = site.column(L("SELECT _id FROM revoke")).value(0);
    // Another station holds the refund: Edit asks, Cancel gives up.
    QSqlDatabase other = site.otherStation();
    RecordLock::holder(other, L("revoke"), key);   // the lock table is there
    QVERIFY(site.exec(L("INSERT INTO reclock (tbl, rowkey, station, pid, taken) VALUES ('revoke', ?, 'desk2', 1, '')"), {key}));
    // Cancel is the answer to the question whether to try again. The flag then stays at 2: without
    // the lock the form doesn't go into editing.
    site.messenger().answer(BoxCancel);
    click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("R目前記錄被鎖定,請重試"));
    QCOMPARE(f->pcondflag(), 2);
    // Freed: Edit holds it until Undo.
    QVERIFY(site.exec(L("DELETE FROM reclock")));
    click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(f->pcondflag(), 3);
    // A holder is written as station/process. Reading it over the other connection shows that the
    // lock is in the store, where a second station can see it, and not just in this program.
    const QString ours = RecordLock::station() + L("/") + QString::number(RecordLock::process());
    QCOMPARE(RecordLock::holder(other, L("revoke"), key), ours);
    click(f->bar()->button(CmdButtons::abortbtn));
    QCOMPARE(RecordLock::holder(other, L("revoke"), key), QString());
    // Held at close: the closing gives it back.
    click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(RecordLock::holder(other, L("revoke"), key), ours);
    // The form is given up while its edit is still open, with neither Save nor Undo. The pointer f
    // is dead after the delete, so the rest of the test works on the lock table alone.
    f->release();
    delete f;
    QCOMPARE(RecordLock::holder(other, L("revoke"), key), QString());
    // A lock this station left from a run that has ended is free.
    QProcess gone;
    // A process that ends at once stands in for the earlier run. The row carries this station's
    // own name, unlike the desk2 row above.
    gone.start(L("true"), {});
    QVERIFY(gone.waitForFinished());
    QVERIFY(site.exec(L("INSERT INTO reclock (tbl, rowkey, station, pid, taken) VALUES ('revoke', ?, ?, ?, '')"),
                      {key, RecordLock::station(), gone.processId() ? gone.processId() : 999999}));
    RecordLock::freeStale(other);
    QCOMPARE(RecordLock::holder(other, L("revoke"), key), QString());
}

void TestRefunds::openedForABooking_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestRefunds::openedForABooking()
{
    QFETCH(bool, english);
    RefundSite site;
    setSetting(L("english_ui"), english ? L("!") : L("0"));
    setSetting(L("refund_numbering"), L("1"));
    // No New is clicked: these arguments open the form already entering a refund for A1, with the
    // number drawn. The staff S1 checked below was never typed and comes from the booking.
    RefundForm *f = site.form({3, 3, L("A1")});
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("取消退款管理系統"));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), L("R00001"));
    QCOMPARE(f->input<fgetkey>(L("salcno"))->Text1()->text().trimmed(), L("A1"));
    QCOMPARE(f->master()->value(L("salesno")).toString().trimmed(), L("S1"));
    QCOMPARE(f->finalPaid()->text(), L("0"));
    click(f->bar()->button(CmdButtons::abortbtn));
    // The search windows open in either language with their own texts.
    for (const QString &name : {L("orprepaysfmt"), L("revokesfmt")}) {
        auto *w = site.open<DocumentSearch>(name, {QString(15, QLatin1Char(' '))});
        QVERIFY(w);
        QVERIFY(w->windowTitle().endsWith(QStringLiteral("單據查詢")));
        w->cancel();
        // Cancel gives this word padded to ten characters, unlike a document number or a blank
        // answer, which search() expects at fifteen. Whoever compares it has to count the blanks.
        QCOMPARE(w->pkeyvalue, L("NOSHOW    "));
        delete w;
    }
}

void TestRefunds::search_data()
{
    QTest::addColumn<bool>("refunds");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("booking");
    QTest::addColumn<int>("fromDays");
    QTest::addColumn<QStringList>("hits");   // number/customer; "-": no list opened
    QTest::addColumn<QString>("answer");
    // Four cases for each of the two windows. N1 is three days old, and N2 and N3 are of today; N1
    // and N2 belong to A1. From today on gives N2 and N3; A1 from five days back gives N1 and N2.
    for (bool refunds : {false, true}) {
        const char *kind = refunds ? "refunds: " : "deposits: ";
        // N1 lies before the from date of today and is answered all the same, without a list, so a
        // typed number goes before the date limit.
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + L("typed number at once")))
            << refunds << "N1" << "" << 0 << QStringList{"-"} << "N1";
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + L("the day's documents")))
            << refunds << "" << "" << 0 << QStringList{QStringLiteral("N2/王小明"), QStringLiteral("N3/李小華")} << "N2";
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + L("one booking's")))
            << refunds << "" << "A1" << -5 << QStringList{QStringLiteral("N1/王小明"), QStringLiteral("N2/王小明")} << "N1";
        // An empty list of hits is not the same as "-": the list does open, with no rows, and
        // choosing from it gives the blank answer.
        QTest::newRow(qPrintable(QString::fromLatin1(kind) + L("none: blank answer")))
            << refunds << "" << "" << 5 << QStringList{} << "";
    }
}

void TestRefunds::search()
{
    QFETCH(bool, refunds);
    QFETCH(QString, number);
    QFETCH(QString, booking);
    QFETCH(int, fromDays);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    RefundSite site;
    const DocumentSearchDecl d = refunds ? refundSearchDecl() : depositSearchDecl();
    const QDate today = app()._xtoday;
    // Table and key field come from the declaration, so the same three documents serve deposits
    // and refunds. N3 is stored first, and the expected N2 before N3 therefore shows sorting and
    // not order of entry.
    const auto doc = [&](const char *no, const QDate &day, const char *salcno) {
        site.add(d.table, {{d.key, L(no)}, {L("datadate"), day}, {L("salcno"), L(salcno)}});
    };
    doc("N3", today, "B1");
    doc("N1", today.addDays(-3), "A1");
    doc("N2", today, "A1");
    auto *w = site.open<DocumentSearch>(d.search, {QString(15, QLatin1Char(' '))});
    QVERIFY(w);
    QCOMPARE(w->fromDate()->date(), today);
    w->numberInput()->Text1()->setText(number);
    w->bookingInput()->Text1()->setText(booking);
    w->fromDate()->setDate(fromDays > 0 ? today.addDays(fromDays) : today.addDays(fromDays));
    QStringList got{L("-")};
    // Registered before ok(), which doesn't return until the list is closed. If no list opens the
    // handler never runs and got keeps its "-".
    onNextModal<hitlist>([&](hitlist *h) {
        got.clear();
        QAbstractItemModel *m = h->grid()->Grid1()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            got << m->index(r, 0).data().toString().trimmed() + QLatin1Char('/') + m->index(r, 3).data().toString();
        // Chooses with the first row current, which is why each answer in the table is the first
        // of its hits.
        click(h->grid()->Command1());
    });
    w->ok();
    QCOMPARE(got, hits);
    // The answer is padded to fifteen: N2 comes with thirteen blanks, and no choice is fifteen
    // blanks.
    QCOMPARE(w->pkeyvalue, answer.leftJustified(15, QLatin1Char(' ')));
    delete w;
}

void TestRefunds::browse_data()
{
    QTest::addColumn<bool>("refunds");
    QTest::newRow("deposits") << false;
    QTest::newRow("refunds") << true;
}

void TestRefunds::browse()
{
    QFETCH(bool, refunds);
    RefundSite site;
    setSetting(L("date_format"), L("1"));   // month-day-year
    // The running program keeps its own copy of the code, so it is set along with the setting,
    // before the window opens.
    app().dateFormatCode = L("1");
    const DocumentSearchDecl d = refunds ? refundSearchDecl() : depositSearchDecl();
    site.add(d.table, {{d.key, L("N1")}, {L("datadate"), QDate(2026, 2, 1)}, {L("salcno"), L("A1")}, {L("salesno"), L("S1")}});
    // No booking GONE exists. The document must still be listed, with an empty customer name, and
    // not drop out for lack of a match.
    site.add(d.table, {{d.key, L("N2")}, {L("datadate"), QDate(2025, 12, 1)}, {L("salcno"), L("GONE")}});
    site.add(d.table, {{d.key, L("N3")}, {L("datadate"), QDate(2026, 1, 15)}, {L("salcno"), L("B1")}});
    auto *w = site.open<browsewindow>(d.browse, {QString(15, QLatin1Char(' ')), 1, 1});
    QVERIFY(w);
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(keys(m), (QStringList{"N1", "N2", "N3"}));
    QCOMPARE(keys(m, 3), (QStringList{QStringLiteral("王小明"), QString(), QStringLiteral("李小華")}));
    QCOMPARE(w->sortChoice()->count(), 7);
    // As shown, the dates begin 01-15 for N3, 02-01 for N1 and 12-01 for N2, and that is the order
    // expected. By calendar N2 of 2025 would come first.
    w->sortBy(1);   // by the shown date, month first
    QCOMPARE(keys(m), (QStringList{"N3", "N1", "N2"}));
    // Only N1 has staff. N2 and N3 are equal without a name, so just the last place is checked.
    w->sortBy(6);   // by staff name: none first
    QCOMPARE(keys(m).last(), L("N1"));
    delete w;
}

void TestRefunds::twoStationsDeposit()
{
    RefundSite site;
    site.add(L("orsitem"), {{L("salcno"), L("B1")}, {L("pkno"), 1}, {L("saleprice"), QVariant::fromValue(Decimal(1000))},
                            {L("tradeqty"), QVariant::fromValue(Decimal(1))}});
    site.add(L("orsitem"), {{L("salcno"), L("B1")}, {L("pkno"), 2}, {L("saleprice"), QVariant::fromValue(Decimal(2000))},
                            {L("tradeqty"), QVariant::fromValue(Decimal(1))}});
    const QString program = QCoreApplication::applicationDirPath() + L("/deposit_station");
    QVERIFY2(QFile::exists(program), qPrintable(program));
    const QString go = site.site.filePath(L("go"));
    QProcess a, b;
    int n = 0;
    for (QProcess *p : {&a, &b}) {
        // A braced list is evaluated from left to right, so n is raised before the amount is
        // worked out: the first station deposits D1 of 100, the second D2 of 200.
        p->start(program, {site.store->filePath(), go, QStringLiteral("D%1").arg(++n), L("B1"), QString::number(100 * n)});
        QVERIFY(p->waitForStarted());
    }
    // Both stations are given time to start before the file whose path they received comes into
    // being, so that their deposits fall close together.
    QTest::qWait(300);
    QFile(go).open(QIODevice::WriteOnly);
    for (QProcess *p : {&a, &b}) {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // asked first; otherwise a quick station would count as a failure.
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    // 100 and 200 must add up to 300. Had one station written over the other's total, 100 or 200
    // would be left. The shares on the two items must come to the same sum, and both deposits must
    // be on record.
    QCOMPARE(site.column(L("SELECT orpay / 10000 FROM orsalc WHERE salcno = 'B1'")), QStringList{L("300")});
    QCOMPARE(site.column(L("SELECT sum(eorpay) / 10000 FROM orsitem WHERE salcno = 'B1'")), QStringList{L("300")});
    QCOMPARE(site.count(L("orprepay")), 2);
}

QTEST_MAIN(TestRefunds)
#include "tst_refunds.moc"
