// The occupancy rule and the free-room search over one table of cases (the rule itself, avair
// over a booking form's buffers, avair2 over a stay buffer), the take-over of both windows, and
// the booking-record queries orderr / orderr2.

#include "common/shorthand.h"
#include "stayfixture.h"

#include "booking/bookingrecords.h"
#include "booking/occupancy.h"
#include "booking/roomsearch.h"
#include "common/msgbox.h"
#include "framework/fgetkey.h"
#include "framework/pchoice.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// The inclusive range that most cases search: the three nights of the 21st, 22nd and 23rd. The
// case dates below are chosen around these two limits, so moving either one changes the expected
// results.
const QDate kFirst(2026, 12, 21);
const QDate kLast(2026, 12, 23);

// An invalid date becomes an empty text, which lets a case clear a date box by passing QDate(). A
// valid date is written in the application's own date format, so what setRange types can be read
// back by the form.
QString dateText(const QDate &d)
{
    return d.isValid() ? text::formatDate(d, app().dateFormatCode) : QString();
}

// Two room types and three rooms in stored order 103, 101, 102; room 101 is the one the cases
// book (type T1, two persons).
void seedRooms(BookingSite &s, int stopmark = 0)
{
    s.add(L("housetype"), {{L("hstno"), L("T1")}, {L("hstname"), L("雙人房")},
                           {L("listprice"), QVariant::fromValue(Decimal(2000))},
                           {L("addprice"), QVariant::fromValue(Decimal(500))},
                           {L("eprice"), QVariant::fromValue(Decimal(1800))},
                           {L("hoprice"), QVariant::fromValue(Decimal(2500))}});
    s.add(L("housetype"), {{L("hstno"), L("T2")}, {L("hstname"), L("四人房")},
                           {L("listprice"), QVariant::fromValue(Decimal(3000))}});
    s.add(L("house"), {{L("hsno"), L("103")}, {L("hstno"), L("T2")}, {L("hsqty"), QVariant::fromValue(Decimal(4))}});
    s.add(L("house"), {{L("hsno"), L("101")}, {L("hstno"), L("T1")}, {L("hsqty"), QVariant::fromValue(Decimal(2))},
                       {L("stopmark"), stopmark}, {L("eatmark1"), 1}});
    s.add(L("house"), {{L("hsno"), L("102")}, {L("hstno"), L("TX")}, {L("hsqty"), QVariant::fromValue(Decimal(2))}});
}

// Stores a booking header only; its lines come from addLine. In the cases below clsmark 2 is held,
// clsmark 3 is cancelled and tkmark 2 is wait-listed, and those three leave the room free.
void addBooking(BookingSite &s, const QString &salcno, int clsmark, int tkmark, const QDate &datadate = kFirst,
                const QString &name = L("王小明"))
{
    s.add(L("orsalc"), {{L("salcno"), salcno}, {L("clsmark"), clsmark}, {L("tkmark"), tkmark},
                        {L("datadate"), datadate}, {L("ctmname"), name}, {L("tel1"), L("02-1234")}});
}

// Stores a booking line without looking for a header, so a case can create a line whose booking is
// not on file. The line carries a datadate of its own, apart from the one on the header.
void addLine(BookingSite &s, const QString &salcno, const QString &room, const QDate &st, const QDate &end,
             int pkno = 1, const QDate &datadate = kFirst)
{
    s.add(L("orsitem"), {{L("salcno"), salcno}, {L("hsno"), room}, {L("stdate"), st}, {L("enddate"), end},
                         {L("pkno"), pkno}, {L("datadate"), datadate}});
}

// The stay number comes from the rows already stored, S1 for the first and S2 for the second, so
// it stays unique as long as no stay row is removed in between.
void addStay(BookingSite &s, const QString &room, const QDate &st, const QDate &end, const QString &salcno = {})
{
    s.add(L("stay"), {{L("stayno"), L("S%1").arg(s.count(L("stay")) + 1)}, {L("hsno"), room},
                      {L("stdate"), st}, {L("enddate"), end}, {L("salcno"), salcno}});
}

// Reads one field from top to bottom in the view's row order, so comparing the result checks both
// the rows and their order. A null view gives an empty list.
QStringList column(db::BufferedView *v, const char *field)
{
    QStringList out;
    for (int r = 0; v && r < v->rowCount(); ++r)
        out << v->value(r, L(field)).toString();
    return out;
}

// Opens a form by its registered name, handing it the session as a QObject pointer inside a
// variant. The result is null when the name is unknown or when the form is not a W, so callers can
// check both with one QVERIFY. A window that is not exposed in time only gives a warning, and the
// test goes on.
template <class W>
W *openWindow(const QString &name, db::DataSession *session)
{
    stdforms *f = FormFactory::instance().create(name);
    if (!f)
        return nullptr;
    f->open({QVariant::fromValue<QObject *>(session)}, name);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("%s not exposed", qPrintable(name));
    return qobject_cast<W *>(f);
}

// Types both dates into the boxes as a user would, without starting a search. Tests use this to
// change the dates after a search while the list still holds the earlier result.
void setRange(searchwindow *w, const QDate &first, const QDate &last)
{
    pchoice_x *r = w->range(L("pchoice1"));
    retype(r->xbeginno, dateText(first));
    retype(r->xendno, dateText(last));
}

// A row counts as ticked when its bedqty is set. This writes the value straight into the list and
// passes by the grid; the mouse, keyboard and model paths are covered in
// listShowsTypeColumnsAndPrices.
void tick(searchwindow *w, int row)
{
    w->list()->setValue(row, L("bedqty"), QVariant::fromValue(Decimal(1)));
}

// A stay buffer as the stay form holds it: stay_v with one row being edited.
std::unique_ptr<db::DataSession> staySession(BookingSite &s, const QString &hsno = {}, const QString &salcno = {})
{
    auto session = std::make_unique<db::DataSession>(s.db());
    db::BufferedView *stay = session->openView(L("stay_v"), false);
    stay->appendValues({{L("stayno"), L("S900")}, {L("hsno"), hsno}, {L("salcno"), salcno}});
    return session;
}

} // namespace

// Each test function sets up a site of its own, so rows and settings made for one case are not
// relied on by another. The slots ending in _data supply the rows for the slot of the same name.
class TestRoomSearch : public QObject
{
    Q_OBJECT
private slots:
    void occupancy_data();
    void occupancy();
    void searchRefusesWrongDates_data();
    void searchRefusesWrongDates();
    void listShowsTypeColumnsAndPrices();
    void newListShowsItsFirstRoom();
    void bookingTakeOver_data();
    void bookingTakeOver();
    void stayedLinesKept();
    void linesKeptWhenStaysUnreadable();
    void takeOverRefusals();
    void stayTakeOver_data();
    void stayTakeOver();
    void records_data();
    void records();
    void recordPickHandsBackFirstTick();
    void roomTypeNotOnFile();
    void windowsFromTheBookingForm();
    void windowsFromTheStayForm();
};

// ---- the rule, avair and avair2 over one table ---------------------------------------------

void TestRoomSearch::occupancy_data()
{
    // The columns are declared in the order in which the row helper streams its values; QTest
    // matches them by position and type, so both have to change together.
    QTest::addColumn<QString>("kind");      // line, stay, line+stay, none
    QTest::addColumn<QDate>("st");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<int>("clsmark");       // -1: no header on file
    QTest::addColumn<int>("tkmark");
    QTest::addColumn<int>("stopmark");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<int>("persons");
    QTest::addColumn<bool>("offered");
    const QDate d18(2026, 12, 18), d19(2026, 12, 19), d20(2026, 12, 20), d22(2026, 12, 22), d25(2026, 12, 25);
    // The defaults describe the usual case: room not stopped, range 21st to 23rd, any room size. A
    // case names the later arguments only when it differs, and offered always refers to room 101.
    auto row = [&](const char *name, const char *kind, QDate st, QDate end, int cls, int tk, bool offered,
                   int stop = 0, QDate first = kFirst, QDate last = kLast, int persons = 0) {
        QTest::newRow(name) << L(kind) << st << end << cls << tk << stop << first << last << persons << offered;
    };
    row("free room", "none", {}, {}, 0, 0, true);
    // Both ends of a line count as occupied nights. A line from the 18th to the 20th leaves the
    // 21st free, while one from the 19th to the 21st, or one starting on the 23rd, shares one
    // night with the range and blocks the room.
    row("line ends the night before", "line", d18, d20, 0, 0, true);
    row("line starts on the last night", "line", kLast, d25, 0, 0, false);
    row("line ends on the first night", "line", d19, kFirst, 0, 0, false);
    row("one-night range inside a line", "line", d20, d22, 0, 0, false, 0, d22, d22);
    row("one-night range after a line", "line", d19, kFirst, 0, 0, true, 0, d22, d22);
    row("new booking occupies", "line", kFirst, kLast, 0, 0, false);
    row("state 1 occupies", "line", kFirst, kLast, 1, 0, false);
    row("held is offered", "line", kFirst, kLast, 2, 0, true);
    row("cancelled is offered", "line", kFirst, kLast, 3, 0, true);
    row("wait-listed is offered", "line", kFirst, kLast, 0, 2, true);
    row("queue 1 occupies", "line", kFirst, kLast, 0, 1, false);
    row("line without header", "line", kFirst, kLast, -1, 0, true);
    row("stay over the range", "stay", d20, d22, 0, 0, false);
    // The cancelled booking's line no longer holds the room, but the stay made from it does. The
    // two records are judged separately and either one is enough to occupy the room.
    row("stay of a cancelled booking", "line+stay", d20, d22, 3, 0, false);
    row("stay ending before", "stay", d18, d20, 0, 0, true);
    row("stopped room, nothing booked", "none", {}, {}, 0, 0, false, 1);
    // An empty end occupies nothing, even with a start before the range. An empty start counts as
    // open towards the past: with an end on the 21st the first night is taken, with an end on the
    // 20th the range is free.
    row("line, empty end", "line", d20, {}, 0, 0, true);
    row("line, empty start up to the range", "line", {}, kFirst, 0, 0, false);
    row("line, empty start before the range", "line", {}, d20, 0, 0, true);
    row("line, end before start", "line", kLast, kFirst, 0, 0, true);
    row("stay, empty end", "stay", d20, {}, 0, 0, true);
    row("stay, empty start", "stay", {}, d22, 0, 0, false);
    row("size 0: any", "none", {}, {}, 0, 0, true, 0, kFirst, kLast, 0);
    row("size 2: exact", "none", {}, {}, 0, 0, true, 0, kFirst, kLast, 2);
    // Sizes match exactly, not as a minimum. The rooms hold 4, 2 and 2 persons, so asking for 3
    // finds none, although room 103 could take them.
    row("size 3: other sizes left out", "none", {}, {}, 0, 0, false, 0, kFirst, kLast, 3);
}

void TestRoomSearch::occupancy()
{
    QFETCH(QString, kind);
    QFETCH(QDate, st);
    QFETCH(QDate, end);
    QFETCH(int, clsmark);
    QFETCH(int, tkmark);
    QFETCH(int, stopmark);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(int, persons);
    QFETCH(bool, offered);
    BookingSite s;
    QVERIFY(s.ok);
    seedRooms(s, stopmark);
    // Another booking's line on another room never matters.
    addBooking(s, L("B0"), 0, 0);
    // B0 covers exactly the range of the current case, also when that is the single night of the
    // 22nd, so room 103 is out of every expected result.
    addLine(s, L("B0"), L("103"), first, last);
    // The kind is tested by its parts, so "line+stay" stores both records with the same dates, and
    // the stay names booking B1. With clsmark -1 the line is still stored but its header is not.
    if (kind.contains(L("line"))) {
        if (clsmark >= 0)
            addBooking(s, L("B1"), clsmark, tkmark);
        addLine(s, L("B1"), L("101"), st, end);
    }
    if (kind.contains(L("stay")))
        addStay(s, L("101"), st, end, L("B1"));

    // The day rule agrees with the span query.
    if (kind != L("none") && stopmark == 0 && persons == 0) {
        bool occupied = false;
        // Walks the nights one by one, both ends included, and one occupied night is enough. A
        // stay from the 20th to the 22nd takes the 21st and 22nd but not the 23rd, so the room is
        // not offered. Stopped rooms and room sizes are skipped above because the day rule takes
        // neither as input.
        for (QDate d = first; d <= last; d = d.addDays(1))
            occupied = occupied || (kind.contains(L("line")) && Occupancy::lineOccupies(st, end, clsmark >= 0, clsmark, tkmark, d))
                       || (kind.contains(L("stay")) && Occupancy::stayOccupies(st, end, d));
        QCOMPARE(!occupied, offered);
    }

    // Room 103 is booked over the range by B0; 101 and 102 take two persons.
    const QStringList offeredRooms = offered ? QStringList{L("101"), L("102")} : QStringList{L("102")};
    // For 2 persons both two-person rooms remain, so the list is the same as for any size; only 3
    // empties it.
    const QStringList sized = persons == 3 ? QStringList{} : offeredRooms;
    QString error;
    QStringList rule;
    // The rule is asked first, without any window. The same expected list is then compared with
    // what avair and avair2 show, so a difference points at the window and not at the rule.
    for (const QVariantHash &r : Occupancy(s.db()).freeRooms({first, last, {}, persons}, &error))
        rule << r.value(L("hsno")).toString();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rule, sized);

    // avair over a booking being added, in the booking form's data session.
    BookingForm *form = s.openForm();
    QVERIFY(form);
    click(form->bar()->button(CmdButtons::newbtn));
    auto *avair = openWindow<FreeRoomWindow>(L("avair"), form->session());
    QVERIFY(avair);
    QCOMPARE(avair->pcondflag(), 3);
    QCOMPARE(avair->formName(), L("avair"));
    setRange(avair, first, last);
    if (persons)
        retype(avair->number(L("hsqty")), QString::number(persons));
    click(avair->button(L("querybtn")));
    QCOMPARE(column(avair->list(), "hsno"), sized);
    QCOMPARE(form->session()->view(L("house_tv")), avair->list());   // the list is the opener's

    // avair2 over a stay buffer: the same rooms.
    auto session = staySession(s);
    auto *avair2 = openWindow<FreeRoomWindow>(L("avair2"), session.get());
    QVERIFY(avair2 && avair2->forStay());
    QCOMPARE(avair2->formName(), L("avair"));   // the same form set: one per-form script
    // Only one room can go into a stay, and the button that ticks all rows is absent from this
    // variant.
    QVERIFY(!avair2->button(L("allbtn")));
    setRange(avair2, first, last);
    if (persons)
        retype(avair2->number(L("hsqty")), QString::number(persons));
    click(avair2->button(L("querybtn")));
    QCOMPARE(column(avair2->list(), "hsno"), sized);
}

void TestRoomSearch::searchRefusesWrongDates_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("reversed") << kLast << kFirst;
    QTest::newRow("empty first") << QDate() << kLast;
    QTest::newRow("empty last") << kFirst << QDate();
}

void TestRoomSearch::searchRefusesWrongDates()
{
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    BookingSite s;
    seedRooms(s);
    auto session = staySession(s);
    auto *w = openWindow<FreeRoomWindow>(L("avair"), session.get());
    // The first search runs with the dates the window opened with and finds all three rooms, since
    // nothing is booked. That gives the refused search below a list that it could lose.
    click(w->button(L("querybtn")));
    QCOMPARE(w->list()->rowCount(), 3);
    setRange(w, first, last);
    // Cleared after the dates are typed and before the click, so the one message compared below
    // must come from the search itself.
    s.messenger().clear();
    click(w->button(L("querybtn")));
    QCOMPARE(s.messenger().texts(), QStringList{L("S 日期輸入錯誤")});
    QCOMPARE(w->list()->rowCount(), 3);   // the list keeps its rows
    // A text that is no date is refused on leaving with the framework's message, and kept.
    s.messenger().clear();
    pchoice_x *r = w->range(L("pchoice1"));
    retype(r->xbeginno, L("abc"));
    leave(r->xbeginno);
    QCOMPARE(s.messenger().texts(), QStringList{L("W日期格式不正確,請重新輸入")});
    QCOMPARE(r->xbeginno->text(), L("abc"));
}

void TestRoomSearch::listShowsTypeColumnsAndPrices()
{
    BookingSite s;
    // Set before the window opens, so that its price columns are built with two decimals and 2000
    // is shown as 2000.00.
    setSetting(L("price_decimals"), L("2"));
    seedRooms(s);
    auto session = staySession(s);
    auto *w = openWindow<FreeRoomWindow>(L("avair"), session.get());
    setRange(w, kFirst, kLast);
    w->list()->setValue(0, L("hsno"), L("junk"));   // a previous list is emptied by the search
    click(w->button(L("querybtn")));
    QCOMPARE(column(w->list(), "hsno"), (QStringList{L("103"), L("101"), L("102")}));   // stored order
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(m->columnCount(), 12);
    QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), L("選"));
    QCOMPARE(m->index(1, 2).data().toString(), L("雙人房"));
    QCOMPARE(m->index(1, 5).data().toString(), L("2000.00"));
    QCOMPARE(m->index(1, 8).data().toString(), L("500.00"));
    // Row 1 is room 101, the only room seeded with eatmark1. Its value is shown as a check box,
    // but the flags below show that the user cannot change it here.
    QCOMPARE(m->index(1, 9).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(m->index(2, 2).data().toString(), QString());   // a missing type: blank, 0 prices
    QCOMPARE(m->index(2, 5).data().toString(), L("0.00"));
    // Only the tick takes input; ticks start at 0; 全選 / 全不選.
    QVERIFY(m->flags(m->index(0, 0)) & Qt::ItemIsUserCheckable);
    QVERIFY(!(m->flags(m->index(0, 9)) & Qt::ItemIsUserCheckable));
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(w->tickedRows().isEmpty());
    QVERIFY(!w->grid()->Scmdbtn1()->isVisible());
    click(w->button(L("allbtn")));
    QCOMPARE(w->tickedRows(), (QList<int>{0, 1, 2}));
    click(w->button(L("nonebtn")));
    QVERIFY(w->tickedRows().isEmpty());
    // Ticks through the grid's model, as an edit in the table would, and shows that the change
    // reaches the list from which tickedRows reads.
    QVERIFY(m->setData(m->index(1, 0), int(Qt::Checked), Qt::CheckStateRole));
    QCOMPARE(w->tickedRows(), QList<int>{1});
    // A new search clears the ticks.
    click(w->button(L("querybtn")));
    QVERIFY(w->tickedRows().isEmpty());
    // A click anywhere in the 選 cell ticks it, and again unticks it; the space bar ticks the
    // current row's.
    QTableView *table = w->grid()->Grid1();
    // The point is two pixels inside the right edge of the cell, away from the usual place of the
    // check mark, so the test fails if only the mark itself reacts to the mouse.
    const QRect cell = table->visualRect(m->index(2, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QCOMPARE(w->tickedRows(), QList<int>{2});
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 2, cell.center().y()));
    QVERIFY(w->tickedRows().isEmpty());
    // The key goes to the current cell, so the table needs the focus and a current index in row 0
    // before the space bar is pressed.
    table->setFocus();
    table->setCurrentIndex(m->index(0, 0));
    QTest::keyClick(table, Qt::Key_Space);
    QCOMPARE(w->tickedRows(), QList<int>{0});
}

// A list scrolled down, a room far down current, ticks set: a new search shows the list from
// its first room, that room current and nothing ticked.
void TestRoomSearch::newListShowsItsFirstRoom()
{
    BookingSite s;
    seedRooms(s);
    // The number is padded to two digits, which gives rooms 201 to 240. Together with the three
    // seeded rooms that makes 43 rows, enough to scroll; row 40 is room 238, because 201 stands in
    // row 3.
    for (int n = 1; n <= 40; ++n)
        s.add(L("house"), {{L("hsno"), L("2%1").arg(n, 2, 10, QLatin1Char('0'))}, {L("hstno"), L("T1")},
                           {L("hsqty"), QVariant::fromValue(Decimal(2))}});
    auto session = staySession(s);
    auto *w = openWindow<FreeRoomWindow>(L("avair"), session.get());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    QTableView *table = w->grid()->Grid1();
    QAbstractItemModel *m = table->model();
    QCOMPARE(m->rowCount(), 43);
    table->setCurrentIndex(m->index(40, 3));
    tick(w, 40);
    table->scrollToBottom();
    // Makes sure that the table really was scrolled. Without this the check for position 0 after
    // the second search would pass even if the search never moved the list.
    QVERIFY(table->verticalScrollBar()->value() > 0);
    click(w->button(L("querybtn")));
    QCOMPARE(m->rowCount(), 43);
    // The list and the table each keep a current row, so both are checked; the row header then
    // shows the marker on row 0 and no longer on row 40.
    QCOMPARE(w->list()->currentRow(), 0);
    QCOMPARE(table->currentIndex(), m->index(0, 0));
    QCOMPARE(table->verticalScrollBar()->value(), 0);
    QCOMPARE(table->horizontalScrollBar()->value(), 0);
    QVERIFY(w->tickedRows().isEmpty());
    QCOMPARE(m->headerData(0, Qt::Vertical).toString(), L("\u25B8"));
    QCOMPARE(m->headerData(40, Qt::Vertical).toString(), QString());
}

// ---- take-over --------------------------------------------------------------------------------

void TestRoomSearch::bookingTakeOver_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<bool>("linesBefore");
    QTest::addColumn<QDate>("newLast");    // dates changed after the search (invalid: unchanged)
    // The numbers are list rows, not room numbers: 0 is 103, 1 is 101 and 2 is 102. Rows 0 and 2
    // must therefore give lines for rooms 103 and 102, in that order.
    QTest::newRow("two ticked, no lines yet") << QList<int>{0, 2} << false << QDate();
    QTest::newRow("one ticked over lines: asked") << QList<int>{1} << true << QDate();
    QTest::newRow("nothing ticked over lines: all removed") << QList<int>{} << true << QDate();
    QTest::newRow("dates changed after the search") << QList<int>{1} << false << QDate(2026, 12, 21);
}

void TestRoomSearch::bookingTakeOver()
{
    QFETCH(QList<int>, ticked);
    QFETCH(bool, linesBefore);
    QFETCH(QDate, newLast);
    BookingSite s;
    seedRooms(s);
    BookingForm *form = s.openForm();
    click(form->bar()->button(CmdButtons::newbtn));
    db::BufferedView *head = form->master();
    // These header values are set before the take-over because every new line gets a copy of them,
    // as the loop further down checks.
    head->setValue(L("salcno"), L("B77"));
    head->setValue(L("ctmno"), L("C1"));
    head->setValue(L("datadate"), QDate(2026, 12, 1));
    if (linesBefore) {
        form->rooms()->appendValues({{L("hsno"), L("103")}, {L("pkno"), 1}});
        form->rooms()->appendValues({{L("hsno"), L("102")}, {L("pkno"), 2}});
        form->rooms()->deleteRowAt(1);   // a row deleted in this edit counts too
    }
    auto *w = openWindow<FreeRoomWindow>(L("avair"), form->session());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    for (int r : ticked)
        tick(w, r);
    // When the dates change there is no second search: the ticks and the list stay as they were,
    // and the lines must take the dates now in the boxes.
    const QDate last = newLast.isValid() ? newLast : kLast;
    if (newLast.isValid())
        setRange(w, kFirst, newLast);
    s.messenger().clear();
    // The answer has to be queued before takeOver, which asks its question while it runs. Without
    // earlier lines no question is expected and none is prepared for.
    if (linesBefore)
        s.messenger().answer(BoxYes);
    QVERIFY(w->takeOver());
    QCOMPARE(s.messenger().texts(),
             linesBefore ? QStringList{L("Y 明細內已有資料，是否要重新代入？")} : QStringList{});
    QVERIFY(w->isReleased());
    db::BufferedView *lines = form->rooms();
    const QStringList rooms = {L("103"), L("101"), L("102")};
    QStringList expected;
    for (int r : ticked)
        expected << rooms.at(r);
    QCOMPARE(column(lines, "hsno"), expected);
    // No stay was made from the earlier lines, so they all go and the keys start again at 1. With
    // nothing ticked the booking ends up with no lines and imaxno is 0.
    QCOMPARE(head->value(L("imaxno")).toInt(), int(ticked.size()));
    QCOMPARE(column(w->list(), "hsno"), expected);   // only the ticked rows stay in the list
    for (int n = 0; n < lines->rowCount(); ++n) {
        QCOMPARE(lines->value(n, L("pkno")).toInt(), n + 1);
        QCOMPARE(lines->value(n, L("line_no")).value<Decimal>(), Decimal(n + 1));
        QCOMPARE(lines->value(n, L("stdate")).toDate(), kFirst);
        QCOMPARE(lines->value(n, L("enddate")).toDate(), last);
        // Both dates count as nights, hence the added one: the 21st to the 23rd gives 2 + 1 = 3,
        // and the range shortened to the 21st gives 0 + 1 = 1.
        QCOMPARE(lines->value(n, L("tradeqty")).value<Decimal>(), Decimal(kFirst.daysTo(last) + 1));
        QCOMPARE(lines->value(n, L("salcno")).toString(), L("B77"));
        QCOMPARE(lines->value(n, L("ctmno")).toString(), L("C1"));
        QCOMPARE(lines->value(n, L("datadate")).toDate(), QDate(2026, 12, 1));
        QCOMPARE(lines->value(n, L("inmark")).toInt(), 0);
        QCOMPARE(lines->value(n, L("addqty")).value<Decimal>(), Decimal(0));
        // The sale price starts out equal to the house price, whatever the room type gives, and
        // also when that is 0.
        QCOMPARE(lines->value(n, L("saleprice")), lines->value(n, L("hprice")));
    }
    // The position depends on what was ticked, so the line is looked up by room. The prices come
    // from type T1, while eatmark1 comes from the room itself.
    if (expected.contains(L("101"))) {
        const int r = int(expected.indexOf(L("101")));
        QCOMPARE(lines->value(r, L("hprice")).value<Decimal>(), Decimal(2000));
        QCOMPARE(lines->value(r, L("addprice")).value<Decimal>(), Decimal(500));
        QCOMPARE(lines->value(r, L("eatmark1")).toInt(), 1);
    }
    if (expected.contains(L("102")))   // a room whose type is missing: 0 prices
        QCOMPARE(lines->value(int(expected.indexOf(L("102"))), L("hprice")).value<Decimal>(), Decimal(0));
}

void TestRoomSearch::stayedLinesKept()
{
    // A line a stay was made from keeps its place and key (the stay names it by them); every
    // other line goes, a ticked 入住 without a stay too; the new lines follow the highest key.
    BookingSite s;
    seedRooms(s);
    QVERIFY(s.add(L("stay"), {{L("stayno"), L("S1")}, {L("salcno"), L("B78")}, {L("spkno"), 3}}) > 0);
    QVERIFY(s.add(L("stay"), {{L("stayno"), L("S2")}, {L("salcno"), L("B79")}, {L("spkno"), 1}}) > 0);
    BookingForm *form = s.openForm();
    click(form->bar()->button(CmdButtons::newbtn));
    form->master()->setValue(L("salcno"), L("B78"));
    form->rooms()->appendValues({{L("hsno"), L("103")}, {L("pkno"), 1}, {L("inmark"), 0}});
    form->rooms()->appendValues({{L("hsno"), L("105")}, {L("pkno"), 3}, {L("inmark"), 1}});
    form->rooms()->appendValues({{L("hsno"), L("106")}, {L("pkno"), 4}, {L("inmark"), 1}});
    form->master()->setValue(L("imaxno"), 4);
    auto *w = openWindow<FreeRoomWindow>(L("avair"), form->session());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    tick(w, 1);
    tick(w, 2);
    s.messenger().answer(BoxYes);
    QVERIFY(w->takeOver());
    db::BufferedView *lines = form->rooms();
    QCOMPARE(column(lines, "hsno"), (QStringList{L("105"), L("101"), L("102")}));
    QCOMPARE(column(lines, "pkno"), (QStringList{L("3"), L("5"), L("6")}));
    QCOMPARE(lines->value(0, L("inmark")).toInt(), 1);
    QCOMPARE(form->master()->value(L("imaxno")).toInt(), 6);
}

void TestRoomSearch::linesKeptWhenStaysUnreadable()
{
    // Which lines stays were made from cannot be read: nothing is taken over and every line
    // stays, the warning naming the store's reason.
    BookingSite s;
    seedRooms(s);
    BookingForm *form = s.openForm();
    click(form->bar()->button(CmdButtons::newbtn));
    form->master()->setValue(L("salcno"), L("B78"));
    form->rooms()->appendValues({{L("hsno"), L("103")}, {L("pkno"), 1}, {L("inmark"), 0}});
    form->rooms()->appendValues({{L("hsno"), L("105")}, {L("pkno"), 3}, {L("inmark"), 1}});
    auto *w = openWindow<FreeRoomWindow>(L("avair"), form->session());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    tick(w, 1);
    // The table is taken away only after the search, which needs it to find the free rooms. The
    // question is answered Yes, so the refusal below can come only from the failed read.
    QVERIFY(s.exec(L("ALTER TABLE stay RENAME TO stay_away")));
    s.messenger().answer(BoxYes);
    QVERIFY(!w->takeOver());
    QVERIFY(s.exec(L("ALTER TABLE stay_away RENAME TO stay")));
    // The question comes first and the warning after it, so the last text is the one to check. The
    // words looked for are SQLite's own for a missing table.
    QVERIFY2(s.messenger().texts().last().contains(L("no such table")), qPrintable(s.messenger().texts().join('|')));
    QCOMPARE(column(form->rooms(), "hsno"), (QStringList{L("103"), L("105")}));
}

void TestRoomSearch::takeOverRefusals()
{
    BookingSite s;
    seedRooms(s);
    BookingForm *form = s.openForm();
    click(form->bar()->button(CmdButtons::newbtn));
    form->rooms()->appendValues({{L("hsno"), L("103")}, {L("pkno"), 1}});
    auto *w = openWindow<FreeRoomWindow>(L("avair"), form->session());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    tick(w, 1);
    // Answered No: nothing changes, the window stays open.
    s.messenger().answer(BoxNo);
    QVERIFY(!w->takeOver());
    QVERIFY(!w->isReleased());
    QCOMPARE(column(form->rooms(), "hsno"), QStringList{L("103")});
    // Dates reversed (or emptied) after the search: refused before the question, nothing changes.
    for (const QDate &last : {QDate(2026, 12, 20), QDate()}) {
        // The 20th lies before the first night, the 21st, and the second value empties the box.
        // The date message being the only text shows that the question was not reached, and the
        // three rows show that the list was not cut down to the ticked one.
        setRange(w, kFirst, last);
        s.messenger().clear();
        click(w->button(L("okbtn")));
        QCOMPARE(s.messenger().texts(), QStringList{L("S 日期輸入錯誤")});
        QVERIFY(!w->isReleased());
        QCOMPARE(column(form->rooms(), "hsno"), QStringList{L("103")});
        QCOMPARE(w->list()->rowCount(), 3);
    }
}

void TestRoomSearch::stayTakeOver_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("roomBefore");
    QTest::addColumn<QString>("room");
    QTest::addColumn<int>("price");
    // Row 2 is ticked before row 1, yet room 101 in row 1 is taken: the order in the list decides,
    // not the order of ticking. Its type T1 gives the price 2000.
    QTest::newRow("several ticked: the first") << QList<int>{2, 1} << QString() << L("101") << 2000;
    QTest::newRow("nothing ticked: blank room, 0 prices") << QList<int>{} << QString() << QString() << 0;
    QTest::newRow("a room already: asked") << QList<int>{0} << L("102") << L("103") << 3000;
}

void TestRoomSearch::stayTakeOver()
{
    QFETCH(QList<int>, ticked);
    QFETCH(QString, roomBefore);
    QFETCH(QString, room);
    QFETCH(int, price);
    BookingSite s;
    seedRooms(s);
    auto session = staySession(s, roomBefore);
    db::BufferedView *stay = session->view(L("stay_v"));
    // A field that the take-over has no value for; it must still hold this text afterwards, which
    // shows that the row is updated and not replaced.
    stay->setValue(L("remark"), L("kept"));
    auto *w = openWindow<FreeRoomWindow>(L("avair2"), session.get());
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    for (int r : ticked)
        tick(w, r);
    // One night longer than the range searched. The stay must get the 24th as its end and 4 days,
    // counted from the 21st with both ends, not the 3 of the search.
    setRange(w, kFirst, QDate(2026, 12, 24));   // the dates as they stand at 選入
    s.messenger().clear();
    if (!roomBefore.isEmpty())
        s.messenger().answer(BoxYes);
    click(w->button(L("okbtn")));
    QVERIFY(w->isReleased());
    QCOMPARE(s.messenger().texts(),
             roomBefore.isEmpty() ? QStringList{} : QStringList{L("Y 住宿單內已有資料，是否要重新代入？")});
    QCOMPARE(stay->value(L("hsno")).toString(), room);
    QCOMPARE(stay->value(L("hprice")).value<Decimal>(), Decimal(price));
    QCOMPARE(stay->value(L("thprice")).value<Decimal>(), Decimal(price));
    // Only type T1 was seeded with an extra price. Room 103 has a type without one and the blank
    // room has no type, and both give 0.
    QCOMPARE(stay->value(L("addprice")).value<Decimal>(), Decimal(room == L("101") ? 500 : 0));
    QCOMPARE(stay->value(L("stdate")).toDate(), kFirst);
    QCOMPARE(stay->value(L("enddate")).toDate(), QDate(2026, 12, 24));
    QCOMPARE(stay->value(L("dayqty")).value<Decimal>(), Decimal(4));
    QCOMPARE(stay->value(L("mdis")).value<Decimal>(), Decimal(100));
    QCOMPARE(stay->value(L("tkindno")).toString(), L("定價"));
    QCOMPARE(stay->value(L("remark")).toString(), L("kept"));
}

// ---- orderr / orderr2 -----------------------------------------------------------------------

void TestRoomSearch::records_data()
{
    QTest::addColumn<bool>("forStay");
    QTest::addColumn<int>("by");           // 1 依訂房日, 2 依入住日
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QStringList>("listed");   // salcno/name per line
    const QDate d1(2026, 12, 1), d5(2026, 12, 5), d6(2026, 12, 6);
    // The plain query leaves out held and cancelled bookings and lines without a header, and puts
    // a star before a wait-listed name. The stay variant lists them all without a star; B5 has no
    // header, so its name is empty after the blank.
    QTest::newRow("orderr by booking date") << false << 1 << d1 << d1
                                            << QStringList{L("B0 王小明"), L("B1 王小明"), L("B4 *王小明"), L("B6 王小明")};
    QTest::newRow("orderr2 by booking date: every state")
        << true << 1 << d1 << d1
        << QStringList{L("B0 王小明"), L("B1 王小明"), L("B2 王小明"), L("B3 王小明"), L("B4 王小明"), L("B6 王小明"), L("B5 ")};
    // The lines of B0 to B4 cover the 5th and 6th but begin on the 1st. This choice compares only
    // the first night with the range, so B6, which begins on the 5th, is the one line left.
    QTest::newRow("by first night: a line begun before is left out") << false << 2 << d5 << d6
                                                                     << QStringList{L("B6 王小明")};
}

void TestRoomSearch::records()
{
    QFETCH(bool, forStay);
    QFETCH(int, by);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QStringList, listed);
    BookingSite s;
    seedRooms(s);
    const QDate d1(2026, 12, 1);
    // B0 new, B1 state 1, B2 held, B3 cancelled, B4 wait-listed (all booked on the 1st, nights
    // from the 1st to the 10th); B6 a line whose first night is the 5th; B5 a line without header.
    const QList<QPair<int, int>> states{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 2}};
    for (int i = 0; i < states.size(); ++i) {
        addBooking(s, L("B%1").arg(i), states.at(i).first, states.at(i).second, d1);
        addLine(s, L("B%1").arg(i), L("101"), d1, QDate(2026, 12, 10), 1, d1);
    }
    addBooking(s, L("B6"), 0, 0, d1);
    addLine(s, L("B5"), L("101"), QDate(2026, 12, 1), QDate(2026, 12, 2), 1, d1);
    addLine(s, L("B6"), L("102"), QDate(2026, 12, 5), QDate(2026, 12, 7), 2, d1);
    // B5 stored last of all: lines come in stored order.
    s.exec(L("UPDATE orsitem SET _id = 99 WHERE salcno = 'B5'"));
    // The header of B0 is dated the 1st of December but this line is not. B0 is expected only
    // once, so the booking date is read from the line and not from the header.
    addLine(s, L("B0"), L("101"), d1, d1, 2, QDate(2026, 11, 1));   // booked another day

    auto session = staySession(s);
    auto *w = openWindow<BookingRecordWindow>(forStay ? L("orderr2") : L("orderr"), session.get());
    QVERIFY(w);
    QCOMPARE(w->pcondflag(), 3);
    QCOMPARE(w->choice(L("opkey1"))->value(), 1);
    QCOMPARE(bool(w->button(L("okbtn"))), forStay);
    w->choice(L("opkey1"))->setValue(by);
    setRange(w, first, last);
    click(w->button(L("querybtn")));
    QStringList got;
    for (int r = 0; r < w->list()->rowCount(); ++r)
        got << w->list()->value(r, L("salcno")).toString() + L(" ") + w->list()->value(r, L("ctmname")).toString();
    QCOMPARE(got, listed);
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(m->columnCount(), forStay ? 15 : 13);
    // The stay variant has a tick column in front, which moves the other columns by one. That
    // column is also the only one in either variant that accepts input.
    const int off = forStay ? 1 : 0;
    QCOMPARE(m->index(0, off + 5).data().toString(), QString());   // room 101 has no name
    QCOMPARE(m->index(0, off + 7).data().toString(), L("02-1234"));
    for (int c = 0; c < m->columnCount(); ++c)
        QCOMPARE(bool(m->flags(m->index(0, c)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)), forStay && c == 0);
}

void TestRoomSearch::recordPickHandsBackFirstTick()
{
    BookingSite s;
    seedRooms(s);
    addBooking(s, L("B1"), 0, 0);
    addLine(s, L("B1"), L("101"), kFirst, kFirst, 4);
    addLine(s, L("B1"), L("102"), kFirst, kFirst, 7);
    // Nothing ticked: nothing handed back; a stay that names a booking asks first.
    for (const QString &salcno : {QString(), L("B9")}) {
        auto session = staySession(s, {}, salcno);
        auto *w = openWindow<BookingRecordWindow>(L("orderr2"), session.get());
        click(w->button(L("querybtn")));
        QCOMPARE(w->list()->rowCount(), 2);
        if (!salcno.isEmpty()) {
            s.messenger().answer(BoxNo);
            QVERIFY(!w->takeOver());
            QVERIFY(!w->isReleased());
            // Ticked from the bottom up, but row 0 is handed back, with line key 4 and not 7. The
            // refused attempt left the window open, and the second one asks again, so it needs an
            // answer of its own.
            tick(w, 1);
            tick(w, 0);
            s.messenger().answer(BoxYes);
            QVERIFY(w->takeOver());
            // The number B1 is filled with 13 blanks to 15 characters and the key 4 follows
            // directly. The fixed width lets parseOrderrAnswer split the text again into the same
            // pair.
            QCOMPARE(w->pkeyvalue, L("B1             4"));   // the number in 15 characters, the key
            QCOMPARE(w->pkeyvalue, orderrAnswer(L("B1"), 4));
            QCOMPARE(parseOrderrAnswer(w->pkeyvalue), std::make_optional(std::make_pair(L("B1"), 4)));
            QCOMPARE(w->list()->rowCount(), 2);
        } else {
            QVERIFY(w->takeOver());
            // With no tick the window still closes, but hands back a fixed word that
            // parseOrderrAnswer does not accept, so a caller can tell it from a picked line.
            QCOMPARE(w->pkeyvalue, L("NOSHOW"));
            QVERIFY(!parseOrderrAnswer(w->pkeyvalue));
        }
        QVERIFY(w->isReleased());
    }
    // The character used takes two bytes in Big5, so the name of 100 characters would need 200
    // bytes, and 50 characters come back. A limit counted in characters would give another length.
    QCOMPARE(waitListedName(QString(100, QChar(0x738B))).size(), 50);   // cut by Big5 bytes
}

void TestRoomSearch::roomTypeNotOnFile()
{
    BookingSite s;
    seedRooms(s);
    auto session = staySession(s);
    auto *w = openWindow<FreeRoomWindow>(L("avair"), session.get());
    fgetkey *key = w->key(L("hstno"));
    // Typing alone does not look the type up; leaving the box does, and then fills in the name
    // beside it. The focus is set first so that there is something to leave.
    key->Text1()->setFocus();
    typeText(key->Text1(), L("T1"));
    leave(key->Text1());
    QCOMPARE(w->nameBox(L("hstno"))->text(), L("雙人房"));
    setRange(w, kFirst, kLast);
    click(w->button(L("querybtn")));
    // Only room 101 has type T1, so the code entered works as a filter on the search.
    QCOMPARE(column(w->list(), "hsno"), QStringList{L("101")});
    retype(key->Text1(), L("ZZ"));
    s.messenger().clear();
    // An unknown code is reported once and the focus returns to the box with the text still in it,
    // so the user can correct it.
    leave(key->Text1());
    QCOMPARE(s.messenger().texts(), QStringList{L("此資料不在檔內")});
    QVERIFY(key->Text1()->hasFocus());
    QCOMPARE(key->Text1()->text(), L("ZZ"));
}

void TestRoomSearch::windowsFromTheBookingForm()
{
    // Opened by name with the booking form's session, as its buttons do, in both languages.
    for (const char *ui : {"0", "!"}) {
        BookingSite s;
        // The setting is made before any form opens. The titles and the button text compared below
        // are the same for both values.
        setSetting(L("english_ui"), L(ui));
        seedRooms(s);
        // A wait-listed booking serves both windows: it does not occupy room 103, so avair lists
        // all three rooms, and orderr still shows its one line.
        addBooking(s, L("B1"), 0, 2);
        addLine(s, L("B1"), L("103"), kFirst, kLast);
        BookingForm *form = s.openForm();
        for (const char *name : {"avair", "orderr"}) {
            auto *w = openWindow<searchwindow>(L(name), form->session());
            QVERIFY(w);
            QCOMPARE(w->windowTitle(), L(name) == L("avair") ? L("查可訂房處理系統") : L("訂房記錄查詢系統"));
            QCOMPARE(w->button(L("querybtn"))->text(), L("查詢"));
            QVERIFY(w->grid()->Grid1()->isVisible());
            click(w->button(L("querybtn")));
            QCOMPARE(w->list()->rowCount(), L(name) == L("avair") ? 3 : 1);
            // Pictures are saved only when this environment variable names a directory, under
            // names such as avair-zh.png; a normal run writes none.
            if (qEnvironmentVariableIsSet("VM_SHOT_DIR"))   // a look at the window
                w->grab().save(QStringLiteral("%1/%2-%3.png")
                                   .arg(qEnvironmentVariable("VM_SHOT_DIR"), L(name), L(ui[0] == '0' ? "zh" : "en")));
            click(w->button(L("exitbtn")));
            QVERIFY(w->isReleased());
        }
    }
}

void TestRoomSearch::windowsFromTheStayForm()
{
    // The stay form's buttons open orderr2 and avair2 with its session and take what they hand back.
    StaySite s;
    seedRooms(s);
    addBooking(s, L("B1"), 0, 0);
    addLine(s, L("B1"), L("101"), kFirst, kFirst, 4);
    StayForm *f = s.openStay();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    // The steps are registered before the click, so they are ready when the form's button opens
    // the window. The pick itself goes through the window's own button, as a user would do it.
    whenOpen<BookingRecordWindow>([](BookingRecordWindow *w) {
        setRange(w, kFirst, kFirst);
        click(w->button(L("querybtn")));
        tick(w, 0);
        click(w->button(L("okbtn")));
    });
    click(f->button(L("cmdorderr")));
    // The form takes over the answer some time after the click, so the first value is waited for;
    // the ones after it can then be compared at once.
    QTRY_COMPARE(f->master()->value(L("salcno")).toString(), L("B1"));
    QCOMPARE(f->master()->value(L("spkno")).toInt(), 4);
    QCOMPARE(f->master()->value(L("hsno")).toString(), L("101"));
    whenOpen<FreeRoomWindow>([](FreeRoomWindow *w) {
        setRange(w, kLast, kLast);
        click(w->button(L("querybtn")));
        // The row is looked up by room number so that the test does not depend on the list order.
        // B1 ends on the 21st, so on the 23rd room 102 is among the rooms offered.
        tick(w, int(column(w->list(), "hsno").indexOf(L("102"))));
        click(w->button(L("okbtn")));
    });
    // Room 101 came from the booking picked above, so this second take-over asks before replacing
    // it; the answer has to be waiting before the click.
    s.messenger().answer(BoxYes);   // the stay holds a room already
    click(f->button(L("cmdavai")));
    QTRY_COMPARE(f->master()->value(L("hsno")).toString(), L("102"));
    QCOMPARE(f->master()->value(L("stdate")).toDate(), kLast);
    QCOMPARE(f->master()->value(L("mdis")).value<Decimal>(), Decimal(100));
}

// Supplies main with the application object that the windows need. The moc file is included after
// it because the test class, with its Q_OBJECT, is declared in this source and not in a header.
QTEST_MAIN(TestRoomSearch)
#include "tst_roomsearch.moc"
