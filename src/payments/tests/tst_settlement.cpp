// The settlement form through its widgets and its rules on the store: the fill, the automatic
// allocation and the tax as tables of cases, the save and delete with their booking, stay and
// voucher effects, the remark windows per mode and width, and two processes settling one stay.

#include "booking/booking.h"
#include "booking/stay.h"
#include "shell/funor.h"
#include "shell/mmenu.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "payments/orcashin.h"
#include "payments/payments.h"
#include "payments/settlementrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QTableView>
#include "framework/xbrowse.h"
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QtTest>

using namespace vm;
using namespace vm::test;
using namespace vm::payments;
using vm::text::Decimal;

namespace {

// Wraps decimal text as a view value, so that a fraction such as "10.33" reaches a field exactly
// and never passes through a double. Whole amounts are mostly built straight from an int.
QVariant d(const QString &t)
{
    return QVariant::fromValue(Decimal::fromString(t));
}

// A scratch store with the booking and payment forms registered and the settings pinned, so that a
// test sets just what it varies. The destructor body runs before StoreSite's own teardown, which
// means the forms left open by a test are closed while the store they work on still exists.
class PaySite : public StoreSite
{
public:
    PaySite()
    {
        registerBooking();
        registerPayments();
        // "1" here saves without asking about a further settlement; shownBoxesAfterSave() sets "0"
        // to get the question. With settlement_numbering at "0" the number is typed by the test,
        // with "1" it is running.
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("settlement_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("amount_decimals"), QStringLiteral("0"));
        setSetting(QStringLiteral("post_settlements"), QStringLiteral("0"));
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        setSetting(QStringLiteral("price_decimals"), QStringLiteral("0"));
        app()._xtoday = QDate(2026, 12, 21);
    }
    ~PaySite() override
    {
        vm::test::closeOpenForms();
    }
    // A stay owing `unpaid` of a total `tamount` (the rest paid by deposit).
    void stay(const QString &no, const QString &salcno, int tamount, int unpaid, int tax = 0)
    {
        // The tax lies inside the total: stay("S2", "B1", 1050, 600, 50) stores amount 1000, tax
        // 50, tamount 1050 and orpay 450. A negative `unpaid` makes an overpaid stay, as -50 of
        // 1000 gives an orpay of 1050. moneypay and discount are not filled, and balances() shows
        // them as 0/0 until a settlement is saved.
        add(QStringLiteral("stay"), {{QStringLiteral("stayno"), no},
                                     {QStringLiteral("salcno"), salcno},
                                     {QStringLiteral("ctmname"), QStringLiteral("客") + no},
                                     {QStringLiteral("amount"), QVariant::fromValue(Decimal(tamount - tax))},
                                     {QStringLiteral("tax"), QVariant::fromValue(Decimal(tax))},
                                     {QStringLiteral("tamount"), QVariant::fromValue(Decimal(tamount))},
                                     {QStringLiteral("orpay"), QVariant::fromValue(Decimal(tamount - unpaid))}});
    }
    // Opens the form through the factory by its registered name, as the program does, with the
    // given opening arguments. It returns null when the factory has no such form or the form is of
    // another class, so callers check the result before using it. The form is left open for the
    // destructor to close.
    SettlementForm *openForm(const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(QStringLiteral("orcashin"));
        if (!f)
            return nullptr;
        f->open(args, QStringLiteral("orcashin"));
        // The constructor set the same day, but it is set once more after open() so that the test
        // works on a fixed date whatever opening the form did to it.
        app()._xtoday = QDate(2026, 12, 21);
        f->show();
        // An unexposed window is a warning and not a failure, because many checks read the views
        // and need no painted window.
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("orcashin not exposed");
        return qobject_cast<SettlementForm *>(f);
    }
    QString balances()
    {
        // Money is held as whole numbers in ten-thousandths, so 5000000 reads as 500. The division
        // is between integers and drops any fraction, which is why the tests using it settle whole
        // amounts. "S1:500/100" means 500 paid in money and 100 given as allowance; the order by
        // stay number keeps the text comparable.
        return column(QStringLiteral("SELECT stayno || ':' || (moneypay / 10000) || '/' || (discount / 10000) FROM stay "
                                     "ORDER BY stayno")).join(QLatin1Char(' '));
    }
};

// Answers as a box on screen does: the queued events run while it waits for the clerk.
class BoxOnScreen : public ScriptedMessenger
{
public:
    int ask(const BoxRequest &request) override
    {
        // Without this the scripted answer would come back at once, and work queued by the save
        // would run after the question instead of during it, hiding any box that such work
        // overwrites.
        QCoreApplication::processEvents();
        return ScriptedMessenger::ask(request);
    }
};

// Goes through the real button of the command bar, so the button's own handling is part of what a
// test covers.
void press(SettlementForm *f, CmdButtons::Button b)
{
    click(f->bar()->button(b));
}

void retypeKey(SettlementForm *f, const QString &key)
{
    // The old number is selected and deleted first, otherwise the typed text would be joined to a
    // number already in the box. An empty key leaves the box blank, which refusals() uses to save
    // without a number.
    QLineEdit *box = f->keyInput()->Text1();
    box->setFocus();
    box->selectAll();
    box->del();
    typeText(box, key);
}

// A new settlement with the typed number, filled for the booking.
SettlementForm *newFor(PaySite &site, const QString &number, const QString &salcno)
{
    SettlementForm *f = site.openForm();
    if (!f)
        return nullptr;
    // The order matters: fill() is refused while the form is idle, so New comes first, and the
    // booking has to be in the view before fill() looks for its stays. The booking is put straight
    // into the view here; voucher() types it instead, because it needs what leaving the box brings
    // in.
    press(f, CmdButtons::newbtn);
    retypeKey(f, number);
    f->master()->setValue(QStringLiteral("salcno"), salcno);
    f->fill();
    return f;
}

} // namespace

// Qt Test runs the private slots in the order declared and calls a slot once per row of the
// matching _data slot. Tests that need a store build their own PaySite, so no row sees what an
// earlier one wrote. shares() and cardNumberMasked() call the plain rules and need neither store
// nor form.
class TestSettlement : public QObject
{
    Q_OBJECT
private slots:
    void allocation_data();
    void allocation();
    void shares_data();
    void shares();
    void fillTakesTheUnpaidStays();
    void leavingAStayCell();
    void tax_data();
    void tax();
    void saveAndDeleteMoveBalances();
    void shownBoxesAfterSave_data();
    void shownBoxesAfterSave();
    void storeRefusalShownWithReason();
    void voucher_data();
    void voucher();
    void refusals();
    void openedForAStay();
    void customerShown_data();
    void customerShown();
    void remarkWindows_data();
    void remarkWindows();
    void cardNumberMasked();
    void twoStationsSettleOneStay();
    void reachedFromMenuAndStayForm_data();
    void reachedFromMenuAndStayForm();
};

void TestSettlement::allocation_data()
{
    QTest::addColumn<QList<int>>("unpaid");
    QTest::addColumn<int>("cash");
    QTest::addColumn<int>("allowance");
    QTest::addColumn<int>("before");          // other payment of a first run (0: one run only)
    QTest::addColumn<QStringList>("lines");   // tdis/tpay per line
    QTest::addColumn<int>("allocated");
    QTest::newRow("stops on line 2, line 3 untouched") << QList<int>{300, 500, 400} << 600 << 100 << 0
                                                        << QStringList{"100/300", "0/400", "0/0"} << 700;
    // A second, smaller run stops earlier: the lines after its stop keep the first run's shares.
    QTest::newRow("second run keeps the lines after its stop") << QList<int>{300, 500, 400} << 600 << 100 << 10000
                                                               << QStringList{"100/300", "0/400", "0/400"} << 1100;
    QTest::newRow("allowance over two lines") << QList<int>{80, 500} << 400 << 100 << 0
                                              << QStringList{"80/80", "20/420"} << 500;
    // A line never takes more than its balance, so 300 of the 1000 are allocated and the other 700
    // stay unassigned.
    QTest::newRow("more than all balances") << QList<int>{100, 200} << 1000 << 0 << 0
                                            << QStringList{"0/100", "0/200"} << 300;
    QTest::newRow("overpaid stay gives its balance back") << QList<int>{-50, 200} << 150 << 0 << 0
                                                          << QStringList{"-50/-50", "50/200"} << 150;
}

void TestSettlement::allocation()
{
    QFETCH(QList<int>, unpaid);
    QFETCH(int, cash);
    QFETCH(int, allowance);
    QFETCH(int, before);
    QFETCH(QStringList, lines);
    QFETCH(int, allocated);
    PaySite site;
    for (int i = 0; i < unpaid.size(); ++i)
        site.stay(QStringLiteral("S%1").arg(i + 1), QStringLiteral("B1"), 1000, unpaid.at(i));
    SettlementForm *f = newFor(site, QStringLiteral("K1"), QStringLiteral("B1"));
    QVERIFY(f);
    // An overpaid stay gets its line as well, since fill() leaves out the stays with nothing open
    // and not those below zero.
    QCOMPARE(f->lines()->rowCount(), unpaid.size());
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(cash)));
    f->master()->setValue(QStringLiteral("dispay"), QVariant::fromValue(Decimal(allowance)));
    if (before != 0) {
        f->master()->setValue(QStringLiteral("othpay"), QVariant::fromValue(Decimal(before)));
        click(f->button(QStringLiteral("cmdauto")));
        f->master()->setValue(QStringLiteral("othpay"), QVariant::fromValue(Decimal(0)));
    }
    click(f->button(QStringLiteral("cmdauto")));
    QStringList got;
    for (int r = 0; r < f->lines()->rowCount(); ++r)
        got << f->lines()->value(r, QStringLiteral("tdis")).value<Decimal>().toString() + QLatin1Char('/')
                   + f->lines()->value(r, QStringLiteral("tpay")).value<Decimal>().toString();
    QCOMPARE(got, lines);
    // The grid shows them in the amounts' places (none here), as every other amount.
    QAbstractItemModel *grid = f->lineGrid(1)->Grid1()->model();
    // Columns 8 and 9 of the grid are tdis and tpay. The column numbers are fixed here, so a
    // column put in before them must be followed in this test.
    QCOMPARE(grid->index(0, 8).data().toString() + QLatin1Char('/') + grid->index(0, 9).data().toString(),
             lines.first());
    // tottpay is the sum of the lines' tpay and totpay is what the customer gave. The two may
    // differ, as 300 against 1000 when the payment exceeds the balances; Save asks about such a
    // difference.
    QCOMPARE(f->master()->value(QStringLiteral("tottpay")).value<Decimal>(), Decimal(allocated));
    QCOMPARE(f->master()->value(QStringLiteral("totpay")).value<Decimal>(), Decimal(cash + allowance));
}

// The allocation rule itself, over balances and the shares the lines had.
void TestSettlement::shares_data()
{
    // These rows give allocateShares() its earlier shares directly, so the places where it stops
    // can be tested without a form. Here `total` already contains the allowance.
    QTest::addColumn<QList<int>>("unpaid");
    QTest::addColumn<QStringList>("had");     // tdis/tpay per line before
    QTest::addColumn<int>("allowance");
    QTest::addColumn<int>("total");
    QTest::addColumn<QStringList>("lines");
    // The earlier shares differ from line to line and match no expected result, so a line that was
    // kept can be told from one that was worked out anew.
    const QStringList had{"5/50", "6/60", "7/70"};
    QTest::newRow("nothing to give: line 1 gets 0, the rest kept") << QList<int>{300, 200, 100} << had << 0 << 0
                                                                   << QStringList{"0/0", "6/60", "7/70"};
    QTest::newRow("given out on line 2: line 3 kept") << QList<int>{300, 200, 100} << had << 0 << 400
                                                      << QStringList{"0/300", "0/100", "7/70"};
    QTest::newRow("exactly given on line 1") << QList<int>{300, 200, 100} << had << 0 << 300
                                             << QStringList{"0/300", "6/60", "7/70"};
    QTest::newRow("a paid stay takes 0 and the rest goes on") << QList<int>{0, 200, 100} << had << 0 << 250
                                                              << QStringList{"0/0", "0/200", "0/50"};
    // An overpaid stay: allowance and line total its balance; what is left to give grows by it.
    QTest::newRow("overpaid stay, allowance grows") << QList<int>{-40, 100} << had.mid(0, 2) << 10 << 110
                                                    << QStringList{"-40/-40", "50/100"};
    // The same numbers as the form's "allowance over two lines", so a difference between the two
    // results points at the form and not at the rule.
    QTest::newRow("allowance covers line 1") << QList<int>{80, 500} << had.mid(0, 2) << 100 << 500
                                             << QStringList{"80/80", "20/420"};
}

void TestSettlement::shares()
{
    QFETCH(QList<int>, unpaid);
    QFETCH(QStringList, had);
    QFETCH(int, allowance);
    QFETCH(int, total);
    QFETCH(QStringList, lines);
    QList<Decimal> balances;
    for (int b : unpaid)
        balances << Decimal(b);
    QList<LineShare> before;
    // The text before the slash is tdis and the text after it tpay, the same form in which the
    // results are put together below. There is one earlier share for each balance, in the same
    // order.
    for (const QString &h : had)
        before << LineShare{Decimal::fromString(h.section('/', 0, 0)), Decimal::fromString(h.section('/', 1, 1))};
    QStringList got;
    for (const LineShare &l : allocateShares(balances, before, Decimal(allowance), Decimal(total)))
        got << l.tdis.toString() + QLatin1Char('/') + l.tpay.toString();
    QCOMPARE(got, lines);
}

void TestSettlement::fillTakesTheUnpaidStays()
{
    PaySite site;
    // Added before S1 and S3 on purpose: the lines are expected in the order stored, not by stay
    // number. Of its total of 1050, 450 is already paid, so 600 is open while the tax stays 50.
    site.stay(QStringLiteral("S2"), QStringLiteral("B1"), 1050, 600, 50);
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 0);      // paid in full
    site.stay(QStringLiteral("S3"), QStringLiteral("B1"), 500, 500);
    site.stay(QStringLiteral("W1"), QString(), 300, 300);               // a walk-in guest
    SettlementForm *f = newFor(site, QStringLiteral("K1"), QStringLiteral("B1"));
    QVERIFY(f);
    QStringList stays;
    for (int r = 0; r < f->lines()->rowCount(); ++r)
        stays << f->lines()->value(r, QStringLiteral("stayno")).toString();
    QCOMPARE(stays, (QStringList{"S2", "S3"})); // stored order, the paid one dropped
    // The grid shows each stay's values now: its tax, total and balance.
    QAbstractItemModel *grid = f->lineGrid(1)->Grid1()->model();
    QCOMPARE(grid->headerData(7, Qt::Horizontal).toString(), QStringLiteral("目前未付"));
    QCOMPARE(grid->index(0, 5).data().toString(), QStringLiteral("50"));
    QCOMPARE(grid->index(0, 6).data().toString(), QStringLiteral("1050"));
    QCOMPARE(grid->index(0, 7).data().toString(), QStringLiteral("600"));
    db::BufferedView *m = f->master();
    // The total due is what the two stays still owe, 600 + 500 = 1100. The tax of 50 is taken out
    // of that for the amount, 1050. totamo instead adds the full totals without regard to what was
    // paid, 1050 + 500 = 1550.
    QCOMPARE(m->value(QStringLiteral("tamount")).value<Decimal>(), Decimal(1100));
    QCOMPARE(m->value(QStringLiteral("tax")).value<Decimal>(), Decimal(50));
    QCOMPARE(m->value(QStringLiteral("amount")).value<Decimal>(), Decimal(1050));
    QCOMPARE(m->value(QStringLiteral("totamo")).value<Decimal>(), Decimal(1550));
    QCOMPARE(f->openBox()->text(), QStringLiteral("1050"));
    // Asked over lines: No keeps them.
    m->setValue(QStringLiteral("salcno"), QString());
    // Answers are queued before the call that asks, since fill() does not return until the
    // question has been answered.
    site.messenger().answer(BoxNo);
    f->fill();
    QCOMPARE(f->lines()->rowCount(), 2);
    // Both boxes blank: the stays without a booking.
    site.messenger().answer(BoxYes);
    f->fill();
    QCOMPARE(f->lines()->rowCount(), 1);
    QCOMPARE(f->lines()->value(0, QStringLiteral("stayno")).toString(), QStringLiteral("W1"));
    // Idle: refused.
    press(f, CmdButtons::abortbtn);
    // Abort has put the form back to idle, and there the call is refused with a message before any
    // line is touched.
    f->fill();
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("W新增或修改狀態下,方能執行"));
}

// A stay typed into a line: the line takes the stay's booking, and the dues are the stays' own
// amount and tax, with what they still owe as the total due.
void TestSettlement::leavingAStayCell()
{
    PaySite site;
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1050, 600, 50);
    site.stay(QStringLiteral("S2"), QStringLiteral("B2"), 525, 300, 25);   // 225 paid by deposit
    SettlementForm *f = newFor(site, QStringLiteral("K1"), QStringLiteral("B1"));
    QVERIFY(f);
    QCOMPARE(f->lines()->rowCount(), 1);
    xbrowse *g = f->lineGrid(1);
    // The column is looked up by its field, so moving columns does not break the test. If the
    // field is missing, -1 gives an invalid index, no editor opens and the check on the box fails.
    int stayColumn = -1;
    for (int c = 0; c < g->columns().size(); ++c)
        if (g->columns().at(c).field == QLatin1String("stayno"))
            stayColumn = c;
    QTableView *t = g->Grid1();
    t->setFocus();
    const QModelIndex cell = t->model()->index(0, stayColumn);
    t->setCurrentIndex(cell);
    // The grid has to have the focus and the cell has to be current before the edit starts; the
    // editor then takes the focus, which is how the next line finds it.
    t->edit(cell);
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(box);
    box->selectAll();
    box->del();
    typeText(box, QStringLiteral("S2"));
    // Tab ends the edit and leaves the cell, and that sets off the lookup of the stay. The checks
    // after it poll while events run, so they hold whether the values arrive at once or a little
    // later.
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_COMPARE(f->lines()->value(0, QStringLiteral("salcno")).toString().trimmed(), QStringLiteral("B2"));
    db::BufferedView *m = f->master();
    // The amount is the stay's own, 525 - 25 = 500, and not the open 300 less the tax of 25. After
    // fill() the amount is worked out the other way, from what is still open, so the two paths
    // must not be merged without changing these expected values.
    QTRY_COMPARE(m->value(QStringLiteral("amount")).value<Decimal>(), Decimal(500));   // not netted
    QCOMPARE(m->value(QStringLiteral("tax")).value<Decimal>(), Decimal(25));
    QCOMPARE(m->value(QStringLiteral("tamount")).value<Decimal>(), Decimal(300));
    // Taking over the stay's values must not move the current row, or the clerk would go on typing
    // in another line.
    QCOMPARE(f->lines()->currentRow(), 0);
}

void TestSettlement::tax_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("subtotal");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("tax");
    QTest::newRow("added, 5 %") << 1 << "1000" << "0" << "0" << "50";
    // 5 % of 1010 is 50.5, which goes up to 51.
    QTest::newRow("added, rounded half away") << 1 << "1010" << "0" << "0" << "51";
    // 5 % of 10.33 is 0.5165. The setting allows four places, yet the tax is cut to two and rounds
    // to 0.52.
    QTest::newRow("added, two places at most") << 1 << "10.33" << "0" << "4" << "0.52";
    // The rate is applied only where the tax is still 0; a 48 entered by hand is not replaced by
    // the computed 50.
    QTest::newRow("added keeps a tax filled in") << 1 << "1000" << "48" << "0" << "48";
    QTest::newRow("included keeps it") << 2 << "1000" << "48" << "0" << "48";
    QTest::newRow("zero-rated keeps it") << 3 << "1000" << "48" << "0" << "48";
}

void TestSettlement::tax()
{
    QFETCH(int, kind);
    QFETCH(QString, subtotal);
    QFETCH(QString, before);
    QFETCH(QString, decimals);
    QFETCH(QString, tax);
    PaySite site;
    // The places for amounts are set before the form is opened, so that the form works with them
    // from the start.
    setSetting(QStringLiteral("amount_decimals"), decimals);
    SettlementForm *f = site.openForm();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    f->master()->setValue(QStringLiteral("amount"), d(subtotal));
    f->master()->setValue(QStringLiteral("tax"), d(before));
    // Set last, once the subtotal and the earlier tax are in place, because the change of the tax
    // kind is the step under test. The total is subtotal plus tax for all three kinds, so with tax
    // included 1000 and 48 still give 1048.
    f->master()->setValue(QStringLiteral("taxmark"), kind);
    QCOMPARE(f->master()->value(QStringLiteral("tax")).value<Decimal>(), Decimal::fromString(tax));
    QCOMPARE(f->master()->value(QStringLiteral("tamount")).value<Decimal>(),
             Decimal::fromString(subtotal) + Decimal::fromString(tax));
}

void TestSettlement::saveAndDeleteMoveBalances()
{
    PaySite site;
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")}});
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B2")}});
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 600);
    site.stay(QStringLiteral("S2"), QStringLiteral("B1"), 1000, 500);
    const auto booking = [&] {
        return site.column(QStringLiteral("SELECT salcno || ':' || (moneypay / 10000) || '/' || (discount / 10000) "
                                          "FROM orsalc ORDER BY salcno")).join(QLatin1Char(' '));
    };
    SettlementForm *f = newFor(site, QStringLiteral("K1"), QStringLiteral("B1"));
    QVERIFY(f);
    // 900 in cash and 100 allowance make 1000 to give. S1 owes 600 and takes 100/600, which books
    // 500 money and 100 discount; S2 takes the remaining 0/400. The booking gets the payment as a
    // whole, 900/100.
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(900)));
    f->master()->setValue(QStringLiteral("dispay"), QVariant::fromValue(Decimal(100)));
    click(f->button(QStringLiteral("cmdauto")));
    press(f, CmdButtons::savebtn);
    // pcondflag() is 2 when the form is idle and 1 while a settlement is being entered or changed,
    // so 2 after Save means that the save went through.
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(booking(), QStringLiteral("B1:900/100 B2:0/0"));
    QCOMPARE(site.balances(), QStringLiteral("S1:500/100 S2:400/0"));
    // Edited: a line removed and the booking changed move exactly the differences.
    press(f, CmdButtons::editbtn);
    // Rows count from 0, so this is the line of S2. Its 400 have to come off again, and the cash
    // goes down to 500 so that 500 + 100 matches the 600 left on S1's line and no question about
    // the totals comes up.
    f->lines()->goTo(1);
    f->lines()->deleteRow();
    f->master()->setValue(QStringLiteral("salcno"), QStringLiteral("B2"));
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(500)));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    // The old booking loses its whole 900/100 and the new one gains 500/100. S1 stays at 500/100:
    // its old share is taken off and the same share put on, so it must not be counted twice.
    QCOMPARE(booking(), QStringLiteral("B1:0/0 B2:500/100"));
    QCOMPARE(site.balances(), QStringLiteral("S1:500/100 S2:0/0"));
    // Undo never touches balances; delete takes everything off.
    press(f, CmdButtons::editbtn);
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(1)));
    press(f, CmdButtons::abortbtn);
    QCOMPARE(booking(), QStringLiteral("B1:0/0 B2:500/100"));
    site.messenger().answer(BoxYes);
    // Delete asks first, hence the answer queued before it. Afterwards the header, its lines and
    // their effects on stays and bookings are gone together.
    press(f, CmdButtons::delbtn);
    QCOMPARE(site.count(QStringLiteral("orcashin")), 0);
    QCOMPARE(site.count(QStringLiteral("orcashtra")), 0);
    QCOMPARE(booking(), QStringLiteral("B1:0/0 B2:0/0"));
    QCOMPARE(site.balances(), QStringLiteral("S1:0/0 S2:0/0"));
}

// After Save through the command bar every box of the settlement shows what the store holds,
// the amounts due included, and 未繳 what the stays owe now.
void TestSettlement::shownBoxesAfterSave_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("cash");
    QTest::addColumn<QString>("open");   // 未繳 after the save
    // The two stays owe 10500 + 6004 = 16504, and 12000 paid leaves 4504 open. The last row pays
    // the full 16504, which leaves 0.
    QTest::newRow("typed number, no question") << false << 12000 << "4504";
    // The question box runs the events queued by the save while it waits.
    QTest::newRow("running number, continue answered No") << true << 12000 << "4504";
    QTest::newRow("running number, all paid") << true << 16504 << "0";
}

void TestSettlement::shownBoxesAfterSave()
{
    QFETCH(bool, running);
    QFETCH(int, cash);
    QFETCH(QString, open);
    PaySite site;
    // In this test the answers and texts go through `boxes` and not through the site's messenger.
    // It is declared after the site and is therefore destroyed before it.
    BoxOnScreen boxes;
    if (running) {
        setSetting(QStringLiteral("settlement_numbering"), QStringLiteral("1"));
        setSetting(QStringLiteral("settlement_number_prefix"), QStringLiteral("A"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("0"));
    }
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")}});
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 10500, 10500, 500);
    site.stay(QStringLiteral("S2"), QStringLiteral("B1"), 6004, 6004, 524);
    SettlementForm *f = site.openForm();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    if (!running)
        retypeKey(f, QStringLiteral("K1"));
    f->master()->setValue(QStringLiteral("salcno"), QStringLiteral("B1"));
    // Uses the button where other tests call fill(), so that the whole entry follows the clerk's
    // path up to the save.
    click(f->button(QStringLiteral("cmdfill")));
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(cash)));
    click(f->button(QStringLiteral("cmdauto")));
    boxes.answer(BoxNo);   // no further settlement
    press(f, CmdButtons::savebtn);
    QVERIFY2(f->pcondflag() == 2, qPrintable(boxes.texts().join(QLatin1String(" / "))));
    const QString number = f->keyInput()->value().trimmed();
    // With no number stored yet, the running number starts at 1: the prefix followed by five
    // digits.
    QCOMPARE(number, running ? QStringLiteral("A00001") : QStringLiteral("K1"));
    // The scales differ: the amounts are stored in ten-thousandths but the tax in hundredths,
    // hence the two divisors. The expected values are tax 500 + 524 = 1024 and amount 16504 - 1024
    // = 15480.
    const QStringList stored = site.column(QStringLiteral(
        "SELECT (amount / 10000) || '|' || (tax / 100) || '|' || (tamount / 10000) || '|' || (totpay / 10000) "
        "FROM orcashin WHERE trim(cashino) = ?"), {number});
    QCOMPARE(stored, QStringList{QStringLiteral("15480|1024|16504|%1").arg(cash)});
    QStringList shown;
    // The boxes are found by object name, and these names are the same as the store's column
    // names, so each box is compared with its own column in the same order.
    for (const char *box : {"amount", "tax", "tamount", "totpay"})
        shown << f->findChild<QLineEdit *>(QString::fromLatin1(box))->text().trimmed();
    QCOMPARE(shown.join(QLatin1Char('|')), stored.first());
    // What the two stays still owe after the payment.
    QCOMPARE(f->openBox()->text(), open);
    // The same after moving away and back.
    press(f, CmdButtons::editbtn);
    press(f, CmdButtons::abortbtn);
    QCOMPARE(f->findChild<QLineEdit *>(QStringLiteral("tamount"))->text().trimmed(), QStringLiteral("16504"));
}

// A store that refuses a balance write (here a trigger) leaves everything as it was and the
// refusal names the store's own reason, on save and on delete.
void TestSettlement::storeRefusalShownWithReason()
{
    PaySite site;
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")}});
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 600);
    SettlementForm *f = newFor(site, QStringLiteral("K1"), QStringLiteral("B1"));
    QVERIFY(f);
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(600)));
    click(f->button(QStringLiteral("cmdauto")));
    // Created after the fill and the allocation, so that the save is the first to meet it. In
    // SQLite, RAISE(ABORT) fails the update with the given text, and that text has to turn up in
    // the message shown.
    QVERIFY(site.exec(QStringLiteral("CREATE TRIGGER stay_closed BEFORE UPDATE OF moneypay ON stay "
                                     "BEGIN SELECT RAISE(ABORT, 'stay S1 is closed'); END")));
    press(f, CmdButtons::savebtn);
    // The form is still in entry with its values, so the clerk can save again. The checks below
    // show that no part was kept: no header, nothing on the booking and nothing on the stay.
    QCOMPARE(f->pcondflag(), 1);
    QVERIFY2(site.messenger().texts().last().startsWith(QStringLiteral("S存檔不成功,請重存!")), qPrintable(site.messenger().texts().last()));
    QVERIFY2(site.messenger().texts().last().contains(QStringLiteral("stay S1 is closed")), qPrintable(site.messenger().texts().last()));
    QCOMPARE(site.count(QStringLiteral("orcashin")), 0);
    QCOMPARE(site.column(QStringLiteral("SELECT moneypay FROM orsalc")), QStringList{QStringLiteral("0")});
    QCOMPARE(site.balances(), QStringLiteral("S1:0/0"));

    QVERIFY(site.exec(QStringLiteral("DROP TRIGGER stay_closed")));
    // Saved again without typing anything anew. S1 stands at 600 and not 1200, so the failed
    // attempt left nothing behind that would be added a second time.
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.balances(), QStringLiteral("S1:600/0"));
    // This time the refusal comes from the booking and not from the stay. The stay must still show
    // 600 after the failed delete, whichever of the two is written first.
    QVERIFY(site.exec(QStringLiteral("CREATE TRIGGER booking_closed BEFORE UPDATE OF moneypay ON orsalc "
                                     "BEGIN SELECT RAISE(ABORT, 'booking B1 is closed'); END")));
    site.messenger().answer(BoxYes);
    press(f, CmdButtons::delbtn);
    QVERIFY2(site.messenger().texts().last().contains(QStringLiteral("booking B1 is closed")), qPrintable(site.messenger().texts().last()));
    QCOMPARE(site.count(QStringLiteral("orcashin")), 1);
    QCOMPARE(site.balances(), QStringLiteral("S1:600/0"));
}

void TestSettlement::voucher_data()
{
    QTest::addColumn<bool>("posting");
    QTest::addColumn<QString>("voucher");   // tradeno tpricea itemno rem, after the first save
    // The voucher holds 900 cash plus 100 allowance, stored in hundredths: 1000 becomes 100000.
    // The text at the end is the customer's name from the customer record.
    QTest::newRow("posting on") << true << "V00001 100000 IT01 王大明";
    QTest::newRow("posting off") << false << "";
}

void TestSettlement::voucher()
{
    QFETCH(bool, posting);
    QFETCH(QString, voucher);
    PaySite site;
    setSetting(QStringLiteral("post_settlements"), posting ? QStringLiteral("1") : QStringLiteral("0"));
    setSetting(QStringLiteral("ledger_numbering"), QStringLiteral("0"));
    setSetting(QStringLiteral("ledger_enabled"), QStringLiteral("1"));
    setSetting(QStringLiteral("ledger_number_prefix"), QStringLiteral("V"));
    setSetting(QStringLiteral("settlement_ledger_item"), QStringLiteral("IT01"));
    site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                     {QStringLiteral("ctmname"), QStringLiteral("王大明")}});
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                        {QStringLiteral("ctmno"), QStringLiteral("C1")}});
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 1000);
    SettlementForm *f = site.openForm();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    retypeKey(f, QStringLiteral("K1"));
    // Typed and left with Tab, because leaving the box is what brings in the customer of the
    // booking, and the voucher line takes its text from that customer. fill() has to wait until
    // the customer number has arrived.
    auto *booking = f->input<fgetkey>(QStringLiteral("salcno"));
    booking->Text1()->setFocus();
    typeText(booking->Text1(), QStringLiteral("B1"));
    QTest::keyClick(booking->Text1(), Qt::Key_Tab);
    QTRY_COMPARE(f->master()->value(QStringLiteral("ctmno")).toString(), QStringLiteral("C1"));
    f->fill();
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(900)));
    f->master()->setValue(QStringLiteral("dispay"), QVariant::fromValue(Decimal(100)));
    click(f->button(QStringLiteral("cmdauto")));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    // The join gives one row per voucher line, and the rows are put together without a separator,
    // so a second line would show up as a longer text. With posting off there is no row and the
    // text is empty.
    const QString sql = QStringLiteral("SELECT c.tradeno || ' ' || c.tpricea || ' ' || i.itemno || ' ' || i.rem "
                                       "FROM cash c JOIN cashi i ON i.tradeno = c.tradeno");
    QCOMPARE(site.column(sql).join(QString()), voucher); // the allowance is inside the total
    // Edited: the voucher keeps its number and is written again.
    press(f, CmdButtons::editbtn);
    // 1000 + 0 is the same total as 900 + 100, so the voucher must still read V00001 and 100000. A
    // count of 1 shows that the rewrite replaced the voucher and did not add another.
    f->master()->setValue(QStringLiteral("dispay"), QVariant::fromValue(Decimal(0)));
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(1000)));
    press(f, CmdButtons::savebtn);
    QCOMPARE(site.count(QStringLiteral("cash")), posting ? 1 : 0);
    if (posting)
        QCOMPARE(site.column(QStringLiteral("SELECT tradeno || ' ' || tpricea FROM cash")),
                 QStringList{QStringLiteral("V00001 100000")});
    site.messenger().answer(BoxYes);
    press(f, CmdButtons::delbtn);
    // Counts cannot be negative, so a sum of 0 proves that both the voucher and its lines are
    // gone.
    QCOMPARE(site.count(QStringLiteral("cash")) + site.count(QStringLiteral("cashi")), 0);
}

void TestSettlement::refusals()
{
    PaySite site;
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 1000);
    // One form goes through the refusals in turn. Each block clears the cause of the one before,
    // because a cause left standing could stop the save before the next check is reached. The
    // blank number comes first.
    SettlementForm *f = newFor(site, QString(), QStringLiteral("B1"));
    QVERIFY(f);
    press(f, CmdButtons::savebtn);
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 沖帳單號無法為空白,故不可存檔"));
    retypeKey(f, QStringLiteral("K1"));
    // Two lines for one stay: named, nothing written.
    f->lines()->appendValues({{QStringLiteral("stayno"), QStringLiteral("S1")}, {QStringLiteral("tpay"), d("1")}});
    // The filled line for S1 is row 0 and the added one row 1. The message has to name the stay,
    // and row 1 is removed again afterwards.
    press(f, CmdButtons::savebtn);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("S1")));
    f->lines()->deleteRowAt(1);
    // Posting without its item: refused before a number is taken.
    setSetting(QStringLiteral("post_settlements"), QStringLiteral("1"));
    setSetting(QStringLiteral("ledger_numbering"), QStringLiteral("0"));
    setSetting(QStringLiteral("ledger_enabled"), QStringLiteral("1"));
    setSetting(QStringLiteral("settlement_ledger_item"), QString());
    press(f, CmdButtons::savebtn);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("科目未設定")));
    // A cheque the voucher line cannot hold.
    setSetting(QStringLiteral("settlement_ledger_item"), QStringLiteral("IT"));
    // The item now has a value, so the save gets past the check for a missing item and comes to
    // the size of the cheque.
    f->master()->setValue(QStringLiteral("checkpay"), QVariant::fromValue(Decimal(100000)));
    press(f, CmdButtons::savebtn);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("期票")));
    setSetting(QStringLiteral("post_settlements"), QStringLiteral("0"));
    // The total question: No keeps everything.
    f->master()->setValue(QStringLiteral("checkpay"), QVariant::fromValue(Decimal(0)));
    // No allocation was run, so the line holds 0 while the payment is 10. Answering No ends the
    // save before anything is written, and the form stays in entry.
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(10)));
    site.messenger().answer(BoxNo);
    press(f, CmdButtons::savebtn);
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("Y 沖帳總計不等於實際沖帳總額,是否繼續存檔"));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("orcashin")), 0);
    QCOMPARE(site.balances(), QStringLiteral("S1:0/0"));
    // The invoice button waits for the saved settlement.
    click(f->button(QStringLiteral("cmdinv")));
}

void TestSettlement::openedForAStay()
{
    PaySite site;
    setSetting(QStringLiteral("settlement_numbering"), QStringLiteral("1"));
    setSetting(QStringLiteral("settlement_number_prefix"), QStringLiteral("A"));
    // seqno holds the last number taken, so the new settlement shows A00042.
    QVERIFY(site.exec(QStringLiteral("INSERT INTO seqno (orcashseqno) VALUES ('A00041')")));
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")}, {QStringLiteral("taxmark"), 2}});
    site.stay(QStringLiteral("S1"), QStringLiteral("B1"), 1000, 700);
    site.stay(QStringLiteral("S2"), QStringLiteral("B1"), 1000, 300);
    // The last argument names the stay. The form then starts a new settlement by itself and takes
    // S2 alone, although S1 belongs to the same booking and is open as well; the booking box is
    // locked so that this choice cannot be changed.
    SettlementForm *f = site.openForm({3, 2, 2, QStringLiteral("S2")});
    QVERIFY(f);
    QTRY_COMPARE(f->pcondflag(), 1);
    QTRY_COMPARE(f->lines()->rowCount(), 1);
    QCOMPARE(f->keyInput()->Text1()->text().trimmed(), QStringLiteral("A00042"));
    QCOMPARE(f->master()->value(QStringLiteral("salcno")).toString(), QStringLiteral("B1"));
    QCOMPARE(f->master()->value(QStringLiteral("taxmark")).toInt(), 2); // the booking's, the stay has none
    QCOMPARE(f->lines()->value(0, QStringLiteral("stayno")).toString(), QStringLiteral("S2"));
    QVERIFY(!f->input<fgetkey>(QStringLiteral("salcno"))->Text1()->isEnabled());
    // Another station takes a number meanwhile: the save takes the next.
    QVERIFY(site.exec(QStringLiteral("UPDATE seqno SET orcashseqno = 'A00042'")));
    f->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(300)));
    click(f->button(QStringLiteral("cmdauto")));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral("SELECT cashino FROM orcashin")), QStringList{QStringLiteral("A00043")});
    QCOMPARE(site.column(QStringLiteral("SELECT cashino FROM orcashtra")), QStringList{QStringLiteral("A00043")});
    QCOMPARE(site.balances(), QStringLiteral("S1:0/0 S2:300/0"));
}

void TestSettlement::customerShown_data()
{
    QTest::addColumn<QString>("salcno");
    QTest::addColumn<QString>("stayno");
    QTest::addColumn<QString>("bookingBox");
    QTest::addColumn<QString>("name");
    // A booking number on the settlement decides the name, even when a stay is given too. With a
    // stay alone, the box shows that stay's booking and the name comes from the stay itself. An
    // unknown stay leaves both blank.
    QTest::newRow("by booking") << "B1" << "" << "B1" << "訂客";
    QTest::newRow("booking and stay") << "B1" << "S2" << "B1" << "訂客";
    QTest::newRow("by stay only") << "" << "S2" << "B2" << "客S2";
    QTest::newRow("walk-in stay") << "" << "S3" << "" << "客S3";
    QTest::newRow("stay not on file") << "" << "S9" << "" << "";
}

void TestSettlement::customerShown()
{
    QFETCH(QString, salcno);
    QFETCH(QString, stayno);
    QFETCH(QString, bookingBox);
    QFETCH(QString, name);
    PaySite site;
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                        {QStringLiteral("ctmname"), QStringLiteral("訂客")}});
    site.stay(QStringLiteral("S2"), QStringLiteral("B2"), 1000, 0);
    site.stay(QStringLiteral("S3"), QString(), 1000, 0);
    // An empty settlement stored ahead of K1, so that going to row 0 and then row 1 is a real move
    // and starts from blank boxes.
    site.add(QStringLiteral("orcashin"), {{QStringLiteral("cashino"), QStringLiteral("K0")}});
    site.add(QStringLiteral("orcashin"), {{QStringLiteral("cashino"), QStringLiteral("K1")},
                                          {QStringLiteral("salcno"), salcno},
                                          {QStringLiteral("stayno"), stayno}});
    SettlementForm *f = site.openForm();
    QVERIFY(f);
    auto *box = f->input<fgetkey>(QStringLiteral("salcno"))->Text1();
    auto *shownName = f->input<QLineEdit>(QStringLiteral("showname"));
    QVERIFY(shownName);
    // Reached by moving, then again after an undo of an edit.
    f->master()->goTo(0);
    f->master()->goTo(1);
    QCOMPARE(box->text().trimmed(), bookingBox);
    QCOMPARE(shownName->text().trimmed(), name);
    press(f, CmdButtons::editbtn);
    press(f, CmdButtons::abortbtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(box->text().trimmed(), bookingBox);
    // Shown only: the settlement keeps its own booking number.
    QCOMPARE(site.column(QStringLiteral("SELECT rtrim(salcno) FROM orcashin WHERE cashino = 'K1'")), QStringList{salcno});
}

void TestSettlement::remarkWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bytes");
    // The number is the width of the field in Big5 bytes, where a Chinese character takes two.
    // orcashrem comes twice because it has two fields, so the row names carry the field as well.
    const QList<std::tuple<const char *, const char *, int>> rows{
        {"gettranrem", "tranrem", 40}, {"getsrem", "srem", 40},         {"getttrem", "ttno", 40},
        {"getcardno", "cardno", 20},   {"getcheckno", "checkno", 10},   {"getothrem", "othrem", 40},
        {"getdisrem", "disrem", 40},   {"orcashrem", "rctmname", 100},  {"orcashrem", "idno", 10}};
    for (const auto &[w, f, b] : rows)
        QTest::addRow("%s %s", w, f) << QString::fromLatin1(w) << QString::fromLatin1(f) << b;
}

void TestSettlement::remarkWindows()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(int, bytes);
    PaySite site;
    SettlementForm *f = site.openForm();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    // The form itself is in entry for both rounds, so the locked box in mode 2 shows that the
    // window goes by the mode it is given and not by the state of the form.
    for (int mode : {2, 1}) {
        stdforms *w = FormFactory::instance().create(window);
        QVERIFY(w);
        // The window gets the form's own session, which is how text typed there ends up in the
        // form's master view, where it is read back below.
        w->open({mode, QVariant::fromValue<QObject *>(f->session())}, window);
        w->show();
        auto *box = w->findChild<stextbox *>(field);
        QVERIFY(box);
        if (mode == 2) {
            QVERIFY(!box->input()->entryAllowed()); // idle: shown, not typed
        } else {
            QVERIFY(box->input()->entryAllowed());
            box->setFocus();
            // Three characters more than fit: for 40 bytes 23 are typed and at most 20 may be
            // kept, for 10 bytes 8 and at most 5. Only two-byte characters are typed, so twice the
            // length is the size in bytes.
            typeText(box, QString(bytes / 2 + 3, QChar(0x4E2D))); // past the width in Big5 bytes
            QTest::keyClick(box, Qt::Key_Tab);
            const QString stored = f->master()->value(field).toString();
            QVERIFY2(stored.size() * 2 <= bytes, qPrintable(stored));
        }
        w->release();
        delete w;
    }
}

void TestSettlement::cardNumberMasked()
{
    // Everything but the last four digits is starred and the dashes stay where they are. A number
    // with fewer than four digits has nothing to hide and comes back unchanged.
    QCOMPARE(maskedCard(QStringLiteral("4111-1111-1111-1234")), QStringLiteral("****-****-****-1234"));
    QCOMPARE(maskedCard(QStringLiteral("123")), QStringLiteral("123"));
}

void TestSettlement::twoStationsSettleOneStay()
{
    PaySite site;
    // A walk-in stay without a booking, so the stay's own balance is the one that both processes
    // have to change.
    site.stay(QStringLiteral("S1"), QString(), 1000, 1000);
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/settle_station");
    QVERIFY2(QFile::exists(program), qPrintable(program));
    // The path is handed to both programs while the file does not exist yet. It is created once
    // both have started and had 300 ms more, so that they begin together and their saves can
    // overlap.
    const QString go = site.site.filePath(QStringLiteral("go"));
    QProcess a, b;
    int n = 0;
    for (QProcess *p : {&a, &b}) {
        // The counter gives the two processes the numbers K1 and K2; with one number for both they
        // would clash on the key and not on the balance.
        p->start(program, {site.store->filePath(), go, QStringLiteral("K%1").arg(++n), QStringLiteral("S1")});
        QVERIFY(p->waitForStarted());
    }
    QTest::qWait(300);
    // The file's existence is the signal and nothing is written to it. The temporary closes it at
    // the end of the statement.
    QFile(go).open(QIODevice::WriteOnly);
    for (QProcess *p : {&a, &b}) {
        // waitForFinished() returns false for a process that has already ended, so the state is
        // checked first; a fast station would otherwise fail the test.
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
    }
    QCOMPARE(site.balances(), QStringLiteral("S1:200/0")); // both payments of 100 count
}

void TestSettlement::reachedFromMenuAndStayForm_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestSettlement::reachedFromMenuAndStayForm()
{
    QFETCH(bool, english);
    PaySite site;
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    // If no entry matches, the item keeps its empty form name and the comparison below fails.
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(3))
        if (m.pad == 3 && m.bar == 2)
            item = m;
    QCOMPARE(item.form, QStringLiteral("orcashin"));
    QVERIFY(menuBarEnabled(item));
    bool spot = false;
    for (const HotSpot &h : hotSpots())
        spot = spot || h.form == QLatin1String("orcashin");
    QVERIFY(spot);
    SettlementForm *f = site.openForm({3, 2});
    QVERIFY(f);
    // The title and the fill button are Chinese in both rows; of the texts checked here, the Save
    // button is the one that follows the language setting.
    QCOMPARE(f->windowTitle(), QStringLiteral("付款沖帳管理系統"));
    QCOMPARE(f->button(QStringLiteral("cmdfill"))->text(), QStringLiteral("代入未沖"));
    QString save = f->bar()->button(CmdButtons::savebtn)->text();
    // The ampersand marking the shortcut key is removed first, and just the start is compared,
    // because more text may follow on the button.
    QVERIFY2(save.remove('&').startsWith(english ? QStringLiteral("Save") : QStringLiteral("存檔")), qPrintable(save));
    f->release();
    delete f;

    // The stay form's "付尾款" opens it on a new settlement of that stay; the stay shows the payment.
    setSetting(QStringLiteral("price_decimals"), QStringLiteral("0"));
    site.stay(QStringLiteral("S1"), QString(), 1000, 400);
    stdforms *s = FormFactory::instance().create(QStringLiteral("stay"));
    s->open({2, 5}, QStringLiteral("stay"));
    s->show();
    auto *stay = qobject_cast<booking::StayForm *>(s);
    QVERIFY(stay && stay->button(QStringLiteral("cmdpay"))->isEnabled());
    QString seen;
    // Has to be set up before the click, since the click does not return until the modal
    // settlement is closed. The stay number is copied out because the comparison is made after
    // that.
    onNextModal<SettlementForm>([&](SettlementForm *w) {
        QTRY_COMPARE(w->lines()->rowCount(), 1);
        seen = w->lines()->value(0, QStringLiteral("stayno")).toString();
        retypeKey(w, QStringLiteral("K1"));
        w->master()->setValue(QStringLiteral("cashpay"), QVariant::fromValue(Decimal(400)));
        click(w->button(QStringLiteral("cmdauto")));
        press(w, CmdButtons::savebtn);
        // Closes the settlement, which lets the click on the stay form return.
        w->release();
    });
    click(stay->button(QStringLiteral("cmdpay")));
    QCOMPARE(seen, QStringLiteral("S1"));
    // The stay form has to read the stay again after the payment: the 400 open less the 400 paid
    // leave 0.
    QCOMPARE(stay->unpaidBox()->text(), QStringLiteral("0"));
    // PaySite does not set this one itself, so the test puts it back.
    setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
}

// Supplies the QApplication that the widgets need. The class with Q_OBJECT stands in this source
// and not in a header, so its moc code is included below.
QTEST_MAIN(TestSettlement)
#include "tst_settlement.moc"
