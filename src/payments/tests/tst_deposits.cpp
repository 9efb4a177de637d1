// The deposit form through its widgets and its effects on the store: the spread of the booking's
// deposit total over its room lines as a table of cases, the booking totals through a save, an
// edit, a second deposit, a change of booking and a delete, and the income voucher with the
// posting on and off.

#include "booking/booking.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/fpointer.h"
#include "framework/stextbox.h"
#include "payments/depositrules.h"
#include "payments/orprepay.h"
#include "payments/payments.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::test;
using namespace vm::payments;
using vm::text::Decimal;

namespace {

// Wraps the amount as a Decimal, so the store receives a number of that type and not its text.
QVariant dec(const QString &t)
{
    return QVariant::fromValue(Decimal::fromString(t));
}

// The site of the form tests: a store with the settings fixed, so that results do not depend on a
// station's own. Posting starts switched off, and posting() turns it on for itself.
class DepositSite : public StoreSite
{
public:
    DepositSite()
    {
        registerBooking();
        registerPayments();
        setSetting(L("no_continue_prompt"), L("1"));
        setSetting(L("deposit_numbering"), L("1"));
        setSetting(L("deposit_number_prefix"), L("D"));
        setSetting(L("amount_decimals"), L("0"));
        setSetting(L("price_decimals"), L("0"));
        setSetting(L("post_deposits"), L("0"));
        setSetting(L("login_required"), L("0"));
        // A fixed working date keeps the tests independent of the clock.
        app()._xtoday = QDate(2026, 12, 21);
    }
    // A derived destructor runs before that of its base, so the forms are closed while the
    // StoreSite they work on still exists.
    ~DepositSite() override
    {
        vm::test::closeOpenForms();
    }
    // A booking with room lines of these amounts (one night each); its stored room amount is
    // their sum.
    void booking(const QString &no, const QStringList &lines, int tamount = 0)
    {
        Decimal hamount;
        for (const QString &l : lines)
            hamount += Decimal::fromString(l);
        add(L("orsalc"), {{L("salcno"), no}, {L("ctmno"), L("C1")}, {L("ctmname"), QStringLiteral("王小明")},
                          {L("tamount"), QVariant::fromValue(Decimal(tamount))}, {L("salesno"), L("S1")},
                          {L("hamount"), QVariant::fromValue(hamount)}});
        // The lines are stored in list order, which is the _id order state() reads them back in. A
        // quantity of 1 makes the price the amount of the line.
        for (int i = 0; i < lines.size(); ++i)
            add(L("orsitem"), {{L("salcno"), no}, {L("pkno"), i + 1}, {L("saleprice"), dec(lines.at(i))},
                               {L("tradeqty"), dec(L("1"))}});
    }
    DepositForm *open(const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(L("orprepay"));
        f->open(args, L("orprepay"));
        // Set again after open(), so that the deposits are entered on the fixed date whatever
        // opening the form did to it.
        app()._xtoday = QDate(2026, 12, 21);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("orprepay not exposed");
        // Gives null for a form of another class, which the tests catch with QVERIFY.
        return qobject_cast<DepositForm *>(f);
    }
    // The booking's deposit total first, then the shares of its lines in stored order. Amounts are
    // stored as whole ten-thousandths, so 3330000 reads as 333. The shares are divided by 10000.0
    // because an integer division would hide a fraction in them.
    QStringList state(const QString &salcno)
    {
        QStringList out = column(L("SELECT orpay / 10000 FROM orsalc WHERE salcno = ?"), {salcno});
        out << column(L("SELECT eorpay / 10000.0 FROM orsitem WHERE salcno = ? ORDER BY _id"), {salcno});
        return out;
    }
};

// Types a deposit's booking and cash into the form, as the clerk does, and saves.
void enter(DepositForm *f, const QString &salcno, const QString &cash)
{
    // The old text is selected and deleted first, since typing would otherwise add to it when a
    // saved deposit is edited. Focus on the cash box leaves the booking box, and the Tab leaves
    // the cash box, so both inputs have run their leave steps before the save button is clicked.
    auto *booking = f->input<fgetkey>(L("salcno"));
    booking->Text1()->setFocus();
    booking->Text1()->selectAll();
    booking->Text1()->del();
    typeText(booking->Text1(), salcno);
    auto *box = f->input<stextbox>(L("cashpay"));
    box->setFocus();
    box->selectAll();
    box->del();
    typeText(box, cash);
    QTest::keyClick(box, Qt::Key_Tab);
    click(f->bar()->button(CmdButtons::savebtn));
}

} // namespace

// A slot ending in _data supplies the rows for the slot it is named after, which then runs once
// per row. The form tests build their own DepositSite, so no stored data passes from one to the
// next.
class TestDeposits : public QObject
{
    Q_OBJECT
private slots:
    void spread_data();
    void spread();
    void depositsMoveTheBooking();
    void deleteShowsTheLast_data();
    void deleteShowsTheLast();
    void posting();
    void openedForABooking();
};

// The cases pin down one rule: a line gets its amount times the deposit divided by the room
// amount, rounded to a whole number, and the last line gets what is left, so the shares add up to
// the deposit exactly.
void TestDeposits::spread_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("orpay");
    QTest::addColumn<QString>("hamount");
    QTest::addColumn<QStringList>("shares");
    // 1000 * 1000 / 3000 is 333.33, so two lines get 333 and the last 1000 - 666 = 334.
    QTest::newRow("1000 over three equal lines") << QStringList{"1000", "1000", "1000"} << "1000" << "3000"
                                                  << QStringList{"333", "333", "334"};
    // 1000 * 1001 / 2000 is 500.5, a half that rounds up to 501 and leaves 500.
    QTest::newRow("1001 over two") << QStringList{"1000", "1000"} << "1001" << "2000" << QStringList{"501", "500"};
    QTest::newRow("1500 over 2400 and 1600") << QStringList{"2400", "1600"} << "1500" << "4000"
                                             << QStringList{"900", "600"};
    // 500.25 rounds to 500; the remainder 500.5 keeps its fraction, because the last share is a
    // difference and is not rounded.
    QTest::newRow("1000.5 over two: the last unrounded") << QStringList{"1000", "1000"} << "1000.5" << "2000"
                                                         << QStringList{"500", "500.5"};
    QTest::newRow("one line takes it all") << QStringList{"800"} << "1000" << "0" << QStringList{"1000"};
    // The booking's stored room amount divides, not the lines' sum; the last line takes the rest.
    QTest::newRow("stored room amount above the lines") << QStringList{"1000", "1000", "1000"} << "1200" << "4000"
                                                        << QStringList{"300", "300", "600"};
    // 1000 * 1000 / 2000 gives 500 twice, which uses up the deposit, so the last line ends at 0.
    QTest::newRow("stored room amount below the lines") << QStringList{"1000", "1000", "1000"} << "1000" << "2000"
                                                        << QStringList{"500", "500", "0"};
    // With nothing to divide by, the earlier lines get 0 and no division takes place.
    QTest::newRow("room amount 0: the last takes it") << QStringList{"500", "500"} << "300" << "0"
                                                      << QStringList{"0", "300"};
}

void TestDeposits::spread()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, orpay);
    QFETCH(QString, hamount);
    QFETCH(QStringList, shares);
    QList<Decimal> a;
    for (const QString &s : amounts)
        a << Decimal::fromString(s);
    QStringList got;
    for (const Decimal &d : spreadShares(a, Decimal::fromString(orpay), Decimal::fromString(hamount)))
        got << d.toString();
    // Compared as text without a number of decimals, so an unwanted fraction in a share would
    // show.
    QCOMPARE(got, shares);
}

// One booking is followed through a chain of saves. Each step starts from the totals the one
// before left, so the order of the blocks matters.
void TestDeposits::depositsMoveTheBooking()
{
    DepositSite site;
    site.booking(L("A1"), {L("1000"), L("1000"), L("1000")}, 5000);
    site.booking(L("B1"), {L("500")});
    DepositForm *f = site.open();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), L("D00001"));
    enter(f, L("A1"), L("1000"));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.state(L("A1")), (QStringList{L("1000"), L("333"), L("333"), L("334")}));
    // The booking's total of 5000 less the deposit of 1000.
    QCOMPARE(f->unpaid()->text(), L("4000"));

    // 1000 -> 1500: the booking rises by 500 and is spread anew.
    click(f->bar()->button(CmdButtons::editbtn));
    // The stored 1000 comes off and 1500 goes on, so the total is 1500 and not 2500; over 3000 of
    // room amount that is 500 a line.
    enter(f, L("A1"), L("1500"));
    QCOMPARE(site.state(L("A1")), (QStringList{L("1500"), L("500"), L("500"), L("500")}));
    // A second deposit of 500: 2000 over all three lines.
    click(f->bar()->button(CmdButtons::newbtn));
    enter(f, L("A1"), L("500"));
    // 1000 * 2000 / 3000 is 666.67, so two lines get 667 and the last 2000 - 1334 = 666.
    QCOMPARE(site.state(L("A1")), (QStringList{L("2000"), L("667"), L("667"), L("666")}));
    QCOMPARE(f->unpaid()->text(), L("3000")); // every deposit of the booking taken off
    // The 500 deposit moved to B1: A1 falls back and is spread again, B1 takes it.
    click(f->bar()->button(CmdButtons::editbtn));
    // The form still stands on the second deposit after its save, so this edit moves the 500 and
    // leaves the first deposit of 1500 alone.
    enter(f, L("B1"), L("500"));
    QCOMPARE(site.state(L("A1")), (QStringList{L("1500"), L("500"), L("500"), L("500")}));
    QCOMPARE(site.state(L("B1")), (QStringList{L("500"), L("500")}));
    // Deleting it gives B1 its deposit back, lines too.
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("Y確定刪除本筆資料"));
    QCOMPARE(site.state(L("B1")), (QStringList{L("0"), L("0")}));
    QCOMPARE(site.column(L("SELECT orpno FROM orprepay ORDER BY _id")), QStringList{L("D00001")});
    QCOMPARE(site.state(L("A1")).first(), L("1500"));
    // The booking's stored room amount divides the deposit, whatever its lines add up to.
    QVERIFY(site.exec(L("UPDATE orsalc SET hamount = 60000000 WHERE salcno = 'A1'")));
    // The stored 60000000 is a room amount of 6000. Saving the same 1500 again leaves the total as
    // it is but works the shares out anew: 1000 * 1500 / 6000 is 250 for two lines, and the last
    // takes 1000.
    click(f->bar()->button(CmdButtons::editbtn));
    enter(f, L("A1"), L("1500"));
    QCOMPARE(site.state(L("A1")), (QStringList{L("1500"), L("250"), L("250"), L("1000")}));
}

// The form opens on D1, so that is the deposit a successful delete removes; the other two outcomes
// leave all three.
void TestDeposits::deleteShowsTheLast_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QStringList>("left");
    const QStringList all{L("D1"), L("D2"), L("D3")};
    QTest::newRow("deleted") << int(BoxYes) << false << QStringList{L("D2"), L("D3")};
    QTest::newRow("declined") << int(BoxNo) << false << all;
    QTest::newRow("delete failed") << int(BoxYes) << true << all;
}

// Whatever the delete's outcome, the form then stands on the last deposit in stored order.
void TestDeposits::deleteShowsTheLast()
{
    QFETCH(int, answer);
    QFETCH(bool, fails);
    QFETCH(QStringList, left);
    DepositSite site;
    site.booking(L("A1"), {L("1000")}, 5000);
    for (const char *no : {"D1", "D2", "D3"})
        site.add(L("orprepay"), {{L("orpno"), L(no)}, {L("salcno"), L("A1")}});
    // The trigger makes SQLite abort the delete, which stands for a store that refuses it after
    // the user has said yes.
    if (fails)
        QVERIFY(site.exec(L("CREATE TRIGGER keep_deposit BEFORE DELETE ON orprepay BEGIN SELECT RAISE(ABORT, 'kept'); END")));
    DepositForm *f = site.open();
    QVERIFY(f);
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), L("D1"));
    // The answer is set before the click, because the question comes up while the click is being
    // handled.
    site.messenger().answer(answer);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.column(L("SELECT rtrim(orpno) FROM orprepay ORDER BY _id")), left);
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), L("D3"));
    QCOMPARE(f->master()->currentRow(), f->master()->rowCount() - 1);
    // No next record to go to confirms that the navigator, too, knows the form is on the last row.
    QVERIFY(!f->navigator()->button(NavButtons::nextbtn)->isEnabled());
}

void TestDeposits::posting()
{
    DepositSite site;
    site.booking(L("A1"), {L("1000")});
    setSetting(L("post_deposits"), L("1"));
    setSetting(L("ledger_numbering"), L("0"));
    setSetting(L("ledger_enabled"), L("1"));
    setSetting(L("ledger_number_prefix"), L("V"));
    // An empty ledger item makes the first save fail, with posting otherwise fully set up.
    setSetting(L("deposit_ledger_item"), QString());
    DepositForm *f = site.open();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    enter(f, L("A1"), L("1000"));
    // No item: refused before a number is taken, the input kept.
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("沖帳轉收支單的科目未設定")));
    // Still 1, the state of an open input, where a finished save gives 2. This lets the second
    // click below save the same entries without typing them again.
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(L("orprepay")), 0);
    setSetting(L("deposit_ledger_item"), L("401"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    const QStringList voucher = site.column(L("SELECT csahno FROM orprepay"));
    QCOMPARE(voucher.size(), 1);
    QVERIFY(voucher.first().startsWith(L("V")));
    QCOMPARE(site.column(L("SELECT itemno || ' ' || ctmno || ' ' || rem FROM cashi WHERE tradeno = ?"), {voucher.first()}),
             QStringList{QStringLiteral("401 C1 王小明")});
    // A hand-added line goes when the deposit is saved again; the number stays.
    QVERIFY(site.exec(L("INSERT INTO cashi (tradeno, line_no, itemno) VALUES (?, 2, '999')"), {voucher.first()}));
    click(f->bar()->button(CmdButtons::editbtn));
    enter(f, L("A1"), L("1200"));
    QCOMPARE(site.column(L("SELECT csahno FROM orprepay")), voucher);
    // The added item 999 is gone, so the voucher's lines were written anew under the old number,
    // not added to.
    QCOMPARE(site.column(L("SELECT itemno FROM cashi WHERE tradeno = ?"), {voucher.first()}), QStringList{L("401")});
    // With the posting off the delete touches no voucher; with it on the voucher goes.
    click(f->bar()->button(CmdButtons::newbtn));
    enter(f, L("A1"), L("300"));
    // 3000000 is the stored form of 300, which tells the second deposit from the first, now at
    // 1200.
    const QStringList second = site.column(L("SELECT csahno FROM orprepay WHERE totpay = 3000000"));
    QCOMPARE(second.size(), 1);
    QCOMPARE(site.count(L("cash")), 2);
    setSetting(L("post_deposits"), L("0"));
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    // The deposit of 300 is gone while both vouchers remain, the one of the deleted deposit with
    // its line.
    QCOMPARE(site.count(L("orprepay")), 1);
    QCOMPARE(site.count(L("cash")), 2);
    QCOMPARE(site.column(L("SELECT count(*) FROM cashi WHERE tradeno = ?"), {second.first()}), QStringList{L("1")});
    setSetting(L("post_deposits"), L("1"));
    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.count(L("orprepay")), 0);
    // The second delete removed the first deposit together with its voucher. What is left is the
    // voucher of the 300 deposit, which was deleted while posting was off.
    QCOMPARE(site.column(L("SELECT tradeno FROM cash")), second);
}

void TestDeposits::openedForABooking()
{
    DepositSite site;
    site.booking(L("A1"), {L("1000")}, 5000);
    // Opened with arguments, the form starts in input without a click on New, with the booking
    // filled in and the handler S1 taken from that booking.
    DepositForm *f = site.open({3, 1, L("A1")});
    QVERIFY(f);
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->windowTitle(), QStringLiteral("預收訂金管理系統"));
    QCOMPARE(f->input<fgetkey>(L("salcno"))->Text1()->text().trimmed(), L("A1"));
    QCOMPARE(f->master()->value(L("salesno")).toString().trimmed(), L("S1"));
    QCOMPARE(f->unpaid()->text(), L("0"));
}

// Creates the QApplication the widgets need and runs the private slots in the order of their
// declaration.
QTEST_MAIN(TestDeposits)
#include "tst_deposits.moc"
