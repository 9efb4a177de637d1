// The booking form's pricing in its real grids (the cell triggers, 更新金額, the tax kind, the
// price chooser), the check-in of a booking and the buttons that lead to other windows.

#include "bookingfixture.h"

#include "booking/bookingrules.h"
#include "booking/checkin.h"
#include "booking/getprice.h"
#include "common/shorthand.h"
#include "framework/controls.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// Wraps an exact Decimal in a QVariant, the form in which money and quantities go into the test
// rows. The number is given as text, so 15.5 or 166.5 never passes through a binary double on its
// way into a row.
QVariant dec(const char *text)
{
    return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(text)));
}

// Reads a value back as text with a fixed number of decimals, so amounts are compared as strings.
// A variant that holds no Decimal and can't be converted to one gives a default-constructed
// Decimal, so a wrong type shows up as an unexpected number and not as an error of its own. With
// places 0 a fraction is not visible: a check against 17 does not tell 17 from 16.55.
QString money(const QVariant &v, int places = 2)
{
    return v.value<Decimal>().toString(places);
}

// Finds a column by its field name, so the tests don't depend on the order of the columns. The
// position in columns() is used by the callers as the model's column number, so the two must run
// in the same order. An unknown field gives -1, which is no valid column.
int columnOf(xbrowse *g, const char *field)
{
    for (int c = 0; c < g->columns().size(); ++c)
        if (g->columns().at(c).field == QLatin1String(field))
            return c;
    return -1;
}

// Types text into a cell of the grid and leaves it with Tab, as the clerk does.
void editCell(xbrowse *g, int row, const char *field, const QString &text)
{
    // The editor is a temporary child of the table, so it is picked up through the focus widget
    // once edit() has opened it. If the cell can't be edited the focus widget is no QLineEdit, the
    // cast gives null and the check names the field. That check returns from this helper only: the
    // calling test is marked as failed but runs on.
    QTableView *t = g->Grid1();
    t->setFocus();
    const QModelIndex at = t->model()->index(row, columnOf(g, field));
    t->setCurrentIndex(at);
    t->edit(at);
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(box, field);
    // The old content goes first, otherwise the new text would be added to what the cell already
    // shows. Tab then leaves the editor and hands the text to the model, which is when the cell
    // triggers that the callers check have their turn.
    box->selectAll();
    box->del();
    typeText(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

// A window of another area stood in by a plain one under its name: it notes its arguments, runs
// a step and closes.
class StandIn : public stdforms
{
public:
    StandIn(const QString &name, std::function<void(const QVariantList &)> step)
        : stdforms(name), m_step(std::move(step))
    {
    }
    bool isModalWindow() const override { return true; }

protected:
    void onInit(const QVariantList &args) override
    {
        // The step is optional, and calling an empty std::function would throw. It runs during
        // opening, so what it notes or changes in the database is there before the window closes.
        if (m_step)
            m_step(args);
        // Closing is put off to the next turn of the event loop, because the window is still being
        // opened while onInit runs. With this as the context object the timer is dropped if the
        // window is deleted first.
        QTimer::singleShot(0, this, [this] { release(); });
    }

private:
    std::function<void(const QVariantList &)> m_step;
};

void standIn(const QString &name, std::function<void(const QVariantList &)> step = {})
{
    FormFactory::instance().registerForm(name, [name, step] { return new StandIn(name, step); });
}

// Presses a button of the booking form by its name. A name without a button is reported with that
// name and the press is left out, so no null pointer is used.
void click(BookingForm *f, const char *button)
{
    QAbstractButton *b = f->button(L(button));
    QVERIFY2(b, button);
    b->click();
}

// Gives the pricing tests one room type, T1, and two rooms of it. Each price has its own amount,
// so a result tells which field it came from: 2500 is the list price, 200 the one for 會員價, 199 the
// first price with a caption of its own, 300 the extra bed. Changing one of them changes the
// expected numbers in several tests. Both rooms carry eatmark2 = 1, which cellTriggers expects to
// find on the line once the room is typed.
void addRoomType(BookingSite &site)
{
    QVERIFY(site.add(L("housetype"), {{L("hstno"), L("T1")},
                                      {L("hstname"), QStringLiteral("雙人房")},
                                      {L("listprice"), dec("2500")},
                                      {L("addprice"), dec("300")},
                                      {L("mebprice"), dec("200")},
                                      {L("udfprice1"), dec("199")}})
            > 0);
    for (const char *room : {"101", "102"})
        QVERIFY(site.add(L("house"), {{L("hsno"), L(room)}, {L("hstno"), L("T1")}, {L("eatmark2"), 1}}) > 0);
}

} // namespace

// Drives the real booking form through its cells and buttons and then checks two places: the
// form's buffered rows (rooms, goods, master) for what the clerk sees, and the tables by SQL for
// what was stored. Qt Test calls the private slots in the order of declaration and runs a test
// once for each row of the slot with the same name plus _data. Every test except depositShares,
// which calls the calculation directly, makes its own BookingSite, adds its rows and settings and
// only then opens the form, because the form works from what it finds.
class TestBookingPricing : public QObject
{
    Q_OBJECT
private slots:
    void cellTriggers_data();
    void cellTriggers();
    void taxKindAtOnce();
    void repricing_data();
    void repricing();
    void priceChooser_data();
    void priceChooser();
    void priceChooserFromTheGrid();
    void copiedLineIsNew();
    void depositShares_data();
    void depositShares();
    void checkIn();
    void checkInNumbering_data();
    void checkInNumbering();
    void checkInRefusedWhenAnotherStationTurnedALine();
    void links();
    void toCustomer();
};

void TestBookingPricing::cellTriggers_data()
{
    QTest::addColumn<QString>("nights");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<QString>("hamount");
    // The end date is the last night and not the day of departure: end = start + nights - 1. From
    // 1 March, 2 nights end on 2 March, and 0 nights end on 28 February. The room amount at 100 a
    // night is 200.00 and 0.00.
    QTest::newRow("2 nights from 1 March") << "2" << QDate(2027, 3, 2) << "200.00";
    QTest::newRow("0 nights: the day before") << "0" << QDate(2027, 2, 28) << "0.00";
}

void TestBookingPricing::cellTriggers()
{
    QFETCH(QString, nights);
    QFETCH(QDate, end);
    QFETCH(QString, hamount);
    BookingSite site;
    addRoomType(site);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    db::BufferedView *rooms = f->rooms();
    xbrowse *g = f->lineGrid(1);
    // The line starts as one night, with start and end on the same day and no price. appendValues
    // fills the buffer directly; the triggers under test come from the cells edited afterwards.
    rooms->appendValues({{L("stdate"), QDate(2027, 3, 1)}, {L("enddate"), QDate(2027, 3, 1)}, {L("tradeqty"), dec("1")}});
    // Without an extra bed the price per night equals the room price, so typing 100 into hprice
    // must bring saleprice to 100.00.
    editCell(g, 0, "hprice", QStringLiteral("100"));
    QCOMPARE(money(rooms->value(0, L("saleprice"))), QStringLiteral("100.00"));
    editCell(g, 0, "tradeqty", nights);
    QCOMPARE(rooms->value(0, L("enddate")).toDate(), end);
    QCOMPARE(money(f->master()->value(L("hamount"))), hamount);
    // A room for a line that has a price keeps it; its meals follow the room.
    editCell(g, 0, "hsno", QStringLiteral("101"));
    QCOMPARE(money(rooms->value(0, L("hprice"))), QStringLiteral("100.00"));
    QCOMPARE(money(rooms->value(0, L("addprice"))), QStringLiteral("300.00"));
    QCOMPARE(rooms->value(0, L("eatmark2")).toInt(), 1);
    // One extra bed at the 300 brought in by room 101 goes on top of the room price: 100 + 1 x 300
    // = 400 a night. This needs the room typed before, since addprice was empty until then.
    editCell(g, 0, "addqty", QStringLiteral("1"));
    QCOMPARE(money(rooms->value(0, L("saleprice"))), QStringLiteral("400.00"));
    // The goods side: quantity and price cells total the goods, the rooms as stored.
    xbrowse *gg = f->lineGrid(2);
    // An empty goods line is enough here, as both factors are typed: 2 x 15.5 = 31.00.
    f->goods()->appendValues({});
    editCell(gg, 0, "tradeqty", QStringLiteral("2"));
    editCell(gg, 0, "saleprice", QStringLiteral("15.5"));
    QCOMPARE(money(f->master()->value(L("samount"))), QStringLiteral("31.00"));
    // A night count that takes the end date past 9999 is refused on leaving, naming 天數.
    editCell(g, 0, "tradeqty", QStringLiteral("999999999"));
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("天數")));
}

void TestBookingPricing::taxKindAtOnce()
{
    BookingSite site;
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    f->rooms()->appendValues({{L("hsno"), L("101")}, {L("saleprice"), dec("100")}, {L("tradeqty"), dec("3")}});
    f->goods()->appendValues({{L("goodno"), L("G1")}, {L("tradeqty"), dec("2")}, {L("saleprice"), dec("15.5")}});
    // The lines were put into the buffers without any cell being edited, so the sums are worked
    // out once by hand: rooms 100 x 3 = 300, goods 2 x 15.5 = 31. The tax buttons then start from
    // a master row that has its amounts.
    applyTotals(f->master(), bookingTotals(f->rooms(), f->goods(), 0, 0));
    auto *tax = f->input<opkey>(L("taxmark"));
    QVERIFY(tax);
    tax->button(1)->click(); // 外加
    // Reads the five sums from the master row at each call, so the same lambda shows the state
    // after each button. For added tax: 300 + 31 = 331, 5 % of that is 16.55, printed as 17
    // without decimals, and the receivable is printed as 348.
    const auto sums = [f] {
        QStringList out;
        for (const char *n : {"hamount", "samount", "amount", "tax", "tamount"})
            out << money(f->master()->value(L(n)), 0);
        return out.join(L("/"));
    };
    QCOMPARE(sums(), QStringLiteral("300/31/331/17/348"));
    tax->button(2)->click(); // 內含: no tax, the receivable is the amount
    QCOMPARE(sums(), QStringLiteral("300/31/331/0/331"));
    tax->button(3)->click();
    QCOMPARE(sums(), QStringLiteral("300/31/331/0/331"));
}

void TestBookingPricing::repricing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("perNight");
    // The discount works on the room price alone and the bed of 50 is added afterwards: 200 x 90 %
    // = 180, then 180 + 50 = 230 a night. An unknown kind falls back to the list price, 2500 + 50
    // = 2550, and the kind with its own caption takes 199 + 50 = 249.
    QTest::newRow("會員價 at 90") << "會員價" << "90" << "180" << "230";
    QTest::newRow("unknown kind: list price") << "舊名稱" << "100" << "2500" << "2550";
    QTest::newRow("own kind by its stored name") << "自訂甲" << "100" << "199" << "249";
}

void TestBookingPricing::repricing()
{
    QFETCH(QString, kind);
    QFETCH(QString, discount);
    QFETCH(QString, price);
    QFETCH(QString, perNight);
    BookingSite site;
    setSetting(L("price_decimals"), L("0"));
    // The caption has to be stored before the form opens, because the kind list is checked for it
    // below and the third data row selects its price by this text.
    setSetting(L("room_price_caption_1"), QStringLiteral("自訂甲"));
    addRoomType(site);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    // The bed price of 50 differs on purpose from the 300 of the room type: repricing replaces
    // hprice but has to leave the addprice of the line alone. With 300 taken over, the first row
    // would give 480 and not 230.
    f->rooms()->appendValues({{L("hsno"), L("101")}, {L("addqty"), dec("1")}, {L("addprice"), dec("50")},
                              {L("tradeqty"), dec("1")}});
    f->goods()->appendValues({{L("goodno"), L("G1")}, {L("tradeqty"), dec("1")}, {L("saleprice"), dec("7")}});
    auto *kinds = f->input<QComboBox>(L("tkindno"));
    QVERIFY(kinds);
    QCOMPARE(kinds->itemText(kinds->count() - 2).trimmed(), QStringLiteral("自訂甲"));
    f->master()->setValue(L("tkindno"), kind);
    f->master()->setValue(L("mdis"), dec(discount.toLatin1().constData()));
    click(f, "reprice");
    QCOMPARE(money(f->rooms()->value(0, L("hprice")), 0), price);
    QCOMPARE(money(f->rooms()->value(0, L("saleprice")), 0), perNight); // the bed is not discounted
    QCOMPARE(money(f->goods()->value(0, L("saleprice")), 0), QStringLiteral("7")); // goods untouched
    QCOMPARE(money(f->master()->value(L("hamount")), 0), perNight);

    // A blank kind says so; a discount of 0 asks first, and No changes nothing.
    f->master()->setValue(L("tkindno"), QString());
    click(f, "reprice");
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("價格類別不可為空白")));
    f->master()->setValue(L("tkindno"), QStringLiteral("定價"));
    f->master()->setValue(L("mdis"), dec("0"));
    site.messenger().answer(BoxNo);
    click(f, "reprice");
    QCOMPARE(money(f->rooms()->value(0, L("hprice")), 0), price);
}

void TestBookingPricing::priceChooser_data()
{
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("answer");
    // The answer is price x discount / 100, rounded to the price_decimals setting: 199 x 85 % =
    // 169.15 stays so with 2 places and becomes 169 with none. 199 x 50 % = 99.5 goes up to 100.
    // Neither end is cut off: 0 gives 0, and 120 gives 238.8, so 239.
    QTest::newRow("199 at 85, 2 places") << 2 << "85" << "169.15";
    QTest::newRow("199 at 85, 0 places") << 0 << "85" << "169";
    QTest::newRow("199 at 50, 0 places") << 0 << "50" << "100";
    QTest::newRow("at 0") << 0 << "0" << "0";
    QTest::newRow("above 100") << 0 << "120" << "239";
}

void TestBookingPricing::priceChooser()
{
    QFETCH(int, places);
    QFETCH(QString, discount);
    QFETCH(QString, answer);
    BookingSite site;
    setSetting(L("price_decimals"), QString::number(places));
    setSetting(L("room_price_caption_1"), QStringLiteral("自訂甲"));
    addRoomType(site);
    // The chooser is made through the factory and opened with the room type as its only argument,
    // without a booking form around it. Its result is left in pkeyvalue, which therefore has to be
    // read before the window is deleted.
    stdforms *w = FormFactory::instance().create(L("getprice"));
    w->open({L("T1")}, L("getprice"));
    w->show();
    auto *c = qobject_cast<PriceChooser *>(w);
    QVERIFY(c && c->found());
    QCOMPARE(c->kinds()->button(5)->text().trimmed(), QStringLiteral("自訂甲"));
    QVERIFY(!c->price(5)->isEnabled());
    c->kinds()->button(5)->click(); // udfprice1: 199
    retype(c->discount(), discount);
    click(c->trialButton());
    // Kept before OK is pressed, so that the trial price is compared as it stood while the window
    // was still in use.
    const QString tried = c->trialPrice()->text();
    click(c->okButton());
    QCOMPARE(c->pkeyvalue, answer);
    QCOMPARE(tried, answer); // the trial shows what OK hands back
    delete w;

    // Cancel after a trial, and a type not on file: said so, only cancel.
    for (const char *type : {"T1", "NONE"}) {
        stdforms *again = FormFactory::instance().create(L("getprice"));
        again->open({L(type)}, L("getprice"));
        again->show();
        auto *p = qobject_cast<PriceChooser *>(again);
        // The first letter tells the two cases apart: T1 is on file and NONE is not. Found or not,
        // the result after cancel must be NOSHOW, which lets a caller tell a cancelled choice from
        // a price, 0 included. A trial made before must not leave its price in pkeyvalue.
        QCOMPARE(p->found(), type[0] == 'T');
        QCOMPARE(p->okButton()->isEnabled(), p->found());
        click(p->trialButton());
        click(p->cancelButton());
        QCOMPARE(p->pkeyvalue, QStringLiteral("NOSHOW"));
        delete again;
    }
}

void TestBookingPricing::priceChooserFromTheGrid()
{
    // Both languages run through the same steps. Only the tooltip of the OK button follows the
    // setting, while the window title stays the same, so the title is compared with one text and
    // the tooltip with two.
    for (const bool english : {false, true}) {
        BookingSite site;
        setSetting(L("english_ui"), english ? L("!") : L("0"));
        setSetting(L("price_decimals"), L("0"));
        addRoomType(site);
        BookingForm *f = site.openForm();
        QVERIFY(f);
        click(f->bar()->button(CmdButtons::newbtn));
        f->rooms()->appendValues({{L("hsno"), L("101")}, {L("addqty"), dec("1")}, {L("addprice"), dec("50")},
                                  {L("tradeqty"), dec("2")}});
        QString title, ok;
        // What to do in the chooser is set up before the double-click that opens it, as the test
        // has no turn of its own while a modal window is up. Title and tooltip are copied out here
        // because the window is gone when they are compared.
        whenOpen<PriceChooser>([&](PriceChooser *c) {
            title = c->windowTitle();
            ok = c->okButton()->toolTip();
            c->kinds()->button(8)->click(); // 會員價 200
            retype(c->discount(), QStringLiteral("90"));
            click(c->okButton());
        });
        QTableView *t = f->lineGrid(1)->Grid1();
        const QModelIndex at = t->model()->index(0, columnOf(f->lineGrid(1), "hprice"));
        // Mouse events of an item view belong to its viewport, and visualRect gives the cell in
        // the viewport's coordinates. The waiting comparison after it leaves time for the chooser
        // to open, be answered and write back. 200 x 90 % = 180, plus the bed of 50 is 230 a
        // night, and two nights make 460.
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(at).center());
        QTRY_COMPARE(money(f->rooms()->value(0, L("hprice")), 0), QStringLiteral("180"));
        QCOMPARE(title, QStringLiteral("房價輸入視窗"));
        QCOMPARE(ok, english ? QStringLiteral("OK") : QStringLiteral("確定"));
        QCOMPARE(money(f->rooms()->value(0, L("saleprice")), 0), QStringLiteral("230"));
        QCOMPARE(money(f->master()->value(L("hamount")), 0), QStringLiteral("460"));
        setSetting(L("english_ui"), L("0"));
    }
}

void TestBookingPricing::copiedLineIsNew()
{
    BookingSite site;
    // imaxno is the highest line number given out in this booking, so the copy must get number 2
    // and raise imaxno to 2. The stay below is tied to the booking by salcno and to the line by
    // spkno = 1, which is why a new pkno leaves the copy without a stay.
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}, {L("imaxno"), 1}}) > 0);
    QVERIFY(site.add(L("orsitem"), {{L("salcno"), L("A1")}, {L("hsno"), L("101")}, {L("pkno"), 1}, {L("inmark"), 1},
                                    {L("eorpay"), dec("500")}, {L("saleprice"), dec("100")}, {L("tradeqty"), dec("1")}})
            > 0);
    QVERIFY(site.add(L("stay"), {{L("stayno"), L("S1")}, {L("salcno"), L("A1")}, {L("spkno"), 1}}) > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::editbtn));
    xbrowse *g = f->lineGrid(1);
    // The copy button works on the current line, so the first one is selected before it. Both
    // lines then count in the room amount: 2 x 100 x 1 night = 200.00.
    g->Grid1()->setCurrentIndex(g->Grid1()->model()->index(0, 0));
    click(g->Scmdbtn3());
    db::BufferedView *rooms = f->rooms();
    QCOMPARE(rooms->rowCount(), 2);
    QCOMPARE(rooms->value(1, L("pkno")).toInt(), 2);
    QCOMPARE(f->master()->value(L("imaxno")).toInt(), 2);
    // Every field copied, 入住 and the deposit share too; the copied line stays current.
    QCOMPARE(rooms->value(1, L("inmark")).toInt(), 1);
    QCOMPARE(money(rooms->value(1, L("eorpay"))), QStringLiteral("500.00"));
    QCOMPARE(rooms->currentRow(), 0);
    QCOMPARE(g->Grid1()->currentIndex().row(), 0);
    QCOMPARE(money(f->master()->value(L("hamount"))), QStringLiteral("200.00"));
    // Unticking 入住 of the line that has a stay is refused, naming the stay.
    const QModelIndex mark = g->Grid1()->model()->index(0, columnOf(g, "inmark"));
    // The tick is changed through the model, the way a check box in a cell does it. The refusal
    // has to show in three places: setData returns false, a message names the stay, and the buffer
    // keeps its 1.
    QVERIFY(!g->Grid1()->model()->setData(mark, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(site.messenger().texts().last().contains(L("S1")));
    QCOMPARE(rooms->value(0, L("inmark")).toInt(), 1);
    // The copy has no stay of its own (its key number is new): its 入住 may be unticked.
    QVERIFY(g->Grid1()->model()->setData(g->Grid1()->model()->index(1, columnOf(g, "inmark")), Qt::Unchecked,
                                         Qt::CheckStateRole));
    QCOMPARE(rooms->value(1, L("inmark")).toInt(), 0);
}

void TestBookingPricing::depositShares_data()
{
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QString>("orpay");
    QTest::addColumn<QString>("hamount");
    QTest::addColumn<QStringList>("shares");
    // Every share but the last is deposit x line amount / room amount, rounded to whole units, and
    // the last line takes what is left, so the shares add up to the deposit. 100 x 333 / 1000 =
    // 33.3 gives 33 twice and leaves 34. 5 x 50 / 100 = 2.5 rounds to 3 and leaves 2. A room
    // amount of 0 can't be divided by, so the earlier lines get 0 and the last gets all 70.
    QTest::newRow("100 over 333/333/334") << QStringList{"333", "333", "334"} << "100" << "1000"
                                          << QStringList{"33", "33", "34"};
    QTest::newRow("halves away from zero") << QStringList{"50", "50"} << "5" << "100" << QStringList{"3", "2"};
    QTest::newRow("stored room amount 0: the last takes it") << QStringList{"100", "100"} << "70" << "0"
                                                             << QStringList{"0", "70"};
}

void TestBookingPricing::depositShares()
{
    QFETCH(QStringList, amounts);
    QFETCH(QString, orpay);
    QFETCH(QString, hamount);
    QFETCH(QStringList, shares);
    QList<Decimal> a;
    for (const QString &s : amounts)
        a << Decimal::fromString(s);
    QStringList got;
    // The qualification with booking:: is needed: inside this class the plain name means the test
    // slot, which hides the function that is being tested.
    for (const Decimal &d : booking::depositShares(a, Decimal::fromString(orpay), Decimal::fromString(hamount)))
        got << d.toString(0);
    QCOMPARE(got, shares);
}

void TestBookingPricing::checkIn()
{
    BookingSite site;
    setSetting(L("stay_numbering"), L("1"));
    setSetting(L("stay_number_prefix"), L("S"));
    QVERIFY(site.add(L("ctm"), {{L("ctmno"), L("C1")}, {L("idno"), L("A123456789")}}) > 0);
    // The stored room amount 1027 is the sum of all three lines at two nights each: 360 + 333 +
    // 334. It includes the line turned before, so the deposit of 100 splits as 100 x 360 / 1027 =
    // 35.05, so 35, then 32.4, so 32, and the last line gets the remaining 33. Changing a price
    // below means changing this amount too.
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}, {L("ctmno"), L("C1")}, {L("ctmname"), QStringLiteral("王")},
                                   {L("taxmark"), 1}, {L("orpay"), dec("100")}, {L("hamount"), dec("1027")},
                                   {L("clsmark"), 3}, {L("tkindno"), QStringLiteral("會員價")}, {L("mdis"), dec("90")}})
            > 0);
    const QList<QPair<int, const char *>> lines{{1, "101"}, {2, "101"}, {3, "102"}};
    for (const auto &[pk, room] : lines)
        QVERIFY(site.add(L("orsitem"), {{L("salcno"), L("A1")}, {L("hsno"), L(room)}, {L("pkno"), pk},
                                        {L("line_no"), pk}, {L("saleprice"), dec(pk == 1 ? "180" : pk == 2 ? "166.5" : "167")},
                                        {L("tradeqty"), dec("2")}, {L("inmark"), pk == 3 ? 1 : 0}})
                > 0);
    QVERIFY(site.add(L("orsitemg"), {{L("salcno"), L("A1")}, {L("goodno"), L("G1")}, {L("hsno"), L("101")},
                                     {L("tradeqty"), dec("2")}, {L("saleprice"), dec("15.5")}, {L("pkno"), 1}})
            > 0);
    // No line of the booking has room 999, so these goods have no stay to go to. They must not
    // stop the check-in: it succeeds, leaves them out of stayg and names them in the last message.
    QVERIFY(site.add(L("orsitemg"), {{L("salcno"), L("A1")}, {L("goodno"), L("G9")}, {L("hsno"), L("999")},
                                     {L("tradeqty"), dec("1")}, {L("saleprice"), dec("5")}, {L("pkno"), 2}})
            > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    site.messenger().answer(BoxYes);
    click(f, "tostay");
    const QStringList texts = site.messenger().texts();
    QVERIFY(texts.join(L("|")).contains(QStringLiteral("轉入住宿單成功")));
    QVERIFY(texts.last().contains(L("G9"))); // goods of a room with no line to turn, named
    // Two stays (the third line was turned before); the first 101 line takes the room's goods:
    // 180 x 2 and 2 x 15.5 with 5 % added tax unrounded: 360, 31, 391, 19.55, 410.55.
    QCOMPARE(site.column(L("SELECT stayno || ' ' || spkno || ' ' || hsno || ' ' || imaxno || ' ' || ctmidno || ' ' "
                           "|| hamount || ' ' || samount || ' ' || amount || ' ' || tax || ' ' || tamount || ' ' || "
                           "orpay || ' ' || datadate FROM stay ORDER BY stayno")),
             (QStringList{L("S00001 1 101 1 A123456789 3600000 310000 3910000 195500 4105500 350000 2026-12-21"),
                          L("S00002 2 101 0 A123456789 3330000 0 3330000 166500 3496500 320000 2026-12-21")}));
    QCOMPARE(site.column(L("SELECT stayno || ' ' || pkno || ' ' || goodno || ' ' || spkno FROM stayg")),
             QStringList{L("S00001 1 G1 1")});
    // Every line marked; the shares of all three lines by the stored room amount 1027: 35, 32
    // and the rest 33.
    QCOMPARE(site.column(L("SELECT inmark || ' ' || eorpay FROM orsitem ORDER BY pkno")),
             (QStringList{L("1 350000"), L("1 320000"), L("1 330000")}));
    // The check-in writes to the tables, so the form's buffer shows the mark only if the lines
    // were read again afterwards.
    QCOMPARE(f->rooms()->value(0, L("inmark")).toInt(), 1); // read again

    // A second run makes no stay and spreads the deposit again.
    site.messenger().answer(BoxYes);
    click(f, "tostay");
    QCOMPARE(site.count(L("stay")), 2);
    // The messages of both runs are kept in one list, so two successes are expected here: a run
    // that finds no line left to turn still ends as a success.
    QVERIFY(site.messenger().texts().join(L("|")).count(QStringLiteral("轉入住宿單成功")) == 2);
}

void TestBookingPricing::checkInNumbering_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("number");
    QTest::newRow("typed: refused") << "0" << "";
    QTest::newRow("running") << "1" << "P00001";
    // The date scheme leaves out the prefix P and the other two put it in front. The year is
    // counted in the Republic calendar, 2026 - 1911 = 115, which goes with the 2026-12-21 that
    // checkIn finds as the date of its stays.
    QTest::newRow("date") << "2" << "0115122101";
    QTest::newRow("year-month") << "3" << "P115120001";
}

void TestBookingPricing::checkInNumbering()
{
    QFETCH(QString, scheme);
    QFETCH(QString, number);
    BookingSite site;
    setSetting(L("stay_numbering"), scheme);
    setSetting(L("stay_number_prefix"), L("P"));
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}}) > 0);
    QVERIFY(site.add(L("orsitem"), {{L("salcno"), L("A1")}, {L("hsno"), L("101")}, {L("pkno"), 1}}) > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    // A Yes is prepared only for the schemes that make a number. With typed numbers the check-in
    // has to end in the refusal, and the stay table must be empty.
    if (!number.isEmpty())
        site.messenger().answer(BoxYes);
    click(f, "tostay");
    if (number.isEmpty())
        QVERIFY(site.messenger().texts().last().contains(QStringLiteral("住宿單號格式不可為自行輸入")));
    QCOMPARE(site.column(L("SELECT stayno FROM stay")), number.isEmpty() ? QStringList() : QStringList{number});
}

void TestBookingPricing::checkInRefusedWhenAnotherStationTurnedALine()
{
    BookingSite site;
    setSetting(L("stay_numbering"), L("1"));
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}}) > 0);
    for (int pk : {1, 2})
        QVERIFY(site.add(L("orsitem"), {{L("salcno"), L("A1")}, {L("hsno"), L("101")}, {L("pkno"), pk}}) > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    // Meanwhile the other station turns the second line.
    QSqlQuery q(site.otherStation());
    QVERIFY(q.exec(L("UPDATE orsitem SET inmark = 1 WHERE pkno = 2")));
    site.messenger().answer(BoxYes);
    click(f, "tostay");
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("轉入住宿單失敗")));
    // All or nothing: the first line could have been turned alone, but no stay may be left behind
    // and its mark must still be 0. The second mark is the other station's and stays.
    QCOMPARE(site.count(L("stay")), 0);
    QCOMPARE(site.column(L("SELECT inmark FROM orsitem ORDER BY pkno")), (QStringList{L("0"), L("1")}));
    QCOMPARE(f->rooms()->value(1, L("inmark")).toInt(), 1); // the form read the lines again
}

void TestBookingPricing::links()
{
    BookingSite site;
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}, {L("orpay"), dec("300")}}) > 0);
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("B1")}}) > 0);
    QVERIFY(site.add(L("orsitem"), {{L("salcno"), L("B1")}, {L("hsno"), L("101")}, {L("pkno"), 1}, {L("inmark"), 1}}) > 0);
    QStringList opened;
    const auto note = [&opened](const char *name) {
        return [&opened, name](const QVariantList &args) {
            QStringList a;
            for (const QVariant &v : args)
                a << (v.userType() == qMetaTypeId<Decimal>() ? v.value<Decimal>().toString(0) : v.toString());
            opened << QString::fromLatin1(name) + L("(") + a.join(L(",")) + L(")");
        };
    };
    BookingForm *f = site.openForm();
    QVERIFY(f);
    // Before their windows are registered the buttons that open them are disabled.
    QVERIFY(!f->button(L("revokebtn"))->isEnabled());
    // The refund window of another station cancels and holds the booking: shown at once after.
    standIn(L("revoke"), [&site, note](const QVariantList &args) {
        note("revoke")(args);
        QSqlQuery q(site.otherStation());
        // backpay is written in the stored form, 1000000 for 100, which is the text the form's
        // field must show after the window has closed.
        q.exec(L("UPDATE orsalc SET clsmark = 3, backpay = 1000000, holddate = '2027-01-31' WHERE salcno = 'A1'"));
    });
    standIn(L("orcashin"), note("orcashin"));
    standIn(L("orprepay"), note("orprepay"));
    standIn(L("orcashinb"), note("orcashinb"));
    // These two are noted with an empty argument list, so the test checks only that they open and
    // says nothing about what the form passes to them.
    standIn(L("avair"), [note](const QVariantList &) { note("avair")({}); });
    standIn(L("orderr"), [note](const QVariantList &) { note("orderr")({}); });
    // The form is closed and opened again because the registrations came after it was opened, and
    // the state of the buttons is expected to follow what is registered when a form opens.
    f->release();
    delete f;
    f = site.openForm();
    QVERIFY(f->button(L("revokebtn"))->isEnabled());
    click(f, "revokebtn");
    QCOMPARE(f->master()->value(L("clsmark")).toInt(), 3);
    QCOMPARE(f->master()->value(L("holddate")).toDate(), QDate(2027, 1, 31));
    QCOMPARE(f->input<QLineEdit>(L("backpay"))->text().trimmed(), L("100"));
    click(f, "orcashinbtn");
    click(f, "orprepaybtn");
    click(f, "orcashinbbtn");
    click(f, "orderrbtn");
    click(f, "avairbtn"); // idle: nothing, silently
    QCOMPARE(opened, (QStringList{L("revoke(3,3,A1)"), L("orcashin(3,2,1,A1)"), L("orprepay(3,1,A1)"),
                                  L("orcashinb(A1,300)"), L("orderr()")}));
    // A booking with a turned line takes no more deposits.
    f->navigator()->nav()->next();
    QCOMPARE(f->master()->value(L("salcno")).toString().trimmed(), L("B1"));
    click(f, "orprepaybtn");
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("此單據已轉住宿單，不可再付訂金")));
    // While editing: 查可訂房 and 查訂房 open, the document buttons do nothing.
    opened.clear();
    click(f->bar()->button(CmdButtons::editbtn));
    // The number of messages is noted so that the last check can show that the press on the refund
    // button was ignored without a word, and not refused with a message.
    const int shown = int(site.messenger().texts().size());
    click(f, "revokebtn");
    click(f, "avairbtn");
    click(f, "orderrbtn");
    QCOMPARE(opened, (QStringList{L("avair()"), L("orderr()")}));
    QCOMPARE(int(site.messenger().texts().size()), shown);
}

void TestBookingPricing::toCustomer()
{
    BookingSite site;
    setSetting(L("customer_numbering"), L("1"));
    setSetting(L("customer_number_prefix"), L("K"));
    // Five characters longer than what arrives: the customer row is expected to hold 50, so the
    // address is cut and the transfer does not fail over it.
    const QString mail = QString(55, QLatin1Char('m'));
    QVERIFY(site.add(L("orsalc"), {{L("salcno"), L("A1")}, {L("ctmname"), QStringLiteral("王小明")}, {L("tel1"), L("02-1")},
                                   {L("mobtel"), L("0912")}, {L("email"), mail}, {L("addressc"), QStringLiteral("台北")},
                                   {L("sex"), 2}})
            > 0);
    QVERIFY(site.add(L("ctm"), {{L("ctmno"), L("K00001")}}) > 0); // imported before: passed over
    BookingForm *f = site.openForm();
    QVERIFY(f);
    // A clerk who may only look up and print customers adds none from here either.
    setSetting(L("login_required"), L("1"));
    // The two rights strings differ only in their second character: with 0 there the transfer is
    // refused and the customer count stays at 1, with 1 it goes through. The check applies while
    // login_required is on, so both are set back before the rest of the test.
    app()._xUr.setCell(1, 5, L("1010010000"));
    site.messenger().answer(BoxYes);
    click(f, "tocustomer");
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 使用權限不足,不可使用此功能"));
    QCOMPARE(site.count(L("ctm")), 1);
    app()._xUr.setCell(1, 5, L("1110010000"));
    site.messenger().answer(BoxYes);
    click(f, "tocustomer");
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("轉入客戶檔成功")));
    app()._xUr.clear();
    setSetting(L("login_required"), L("0"));
    // K00001 is taken, so the numbering has to go on to K00002. The mobile number changes its
    // column name on the way, from mobtel in the booking to motel2 in the customer file.
    QCOMPARE(site.column(L("SELECT ctmname || ' ' || tel1 || ' ' || motel2 || ' ' || length(email) || ' ' || addressc "
                           "|| ' ' || sex FROM ctm WHERE ctmno = 'K00002'")),
             QStringList{QStringLiteral("王小明 02-1 0912 50 台北 2")});
    // The booking takes over the new customer number, so a further press is refused and no second
    // customer is made from the same booking.
    QCOMPARE(f->input<fgetkey>(L("ctmno"))->value().trimmed(), L("K00002"));
    site.messenger().answer(BoxYes);
    click(f, "tocustomer");
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("此客戶已轉過客戶檔")));
    QCOMPARE(site.count(L("ctm")), 2);
}

// Supplies main() with a QApplication, which the windows need, and runs the slots. The class is
// declared in a .cpp file, so the code moc makes for Q_OBJECT has to be included after it in this
// same file.
QTEST_MAIN(TestBookingPricing)
#include "tst_bookingpricing.moc"
