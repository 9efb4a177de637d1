// Today's room lists through their widgets: the counts and rows of the three windows over one
// table of cases, the in-house free count over stopped rooms and shared rooms, "前日" across a
// month, and the row actions (a tick opens the booking form on the room and date).

#include "bookingfixture.h"

#include "booking/todaywindows.h"
#include "common/shorthand.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// The day seedDay() is built around and the default day of open(). The expected counts below hold
// for it, so moving it means tracing them again.
const QDate kDay(2026, 12, 21);

// A stopmark of 1 takes the room out of service, so it leaves both the room total and the free
// count. The name is 房 plus the number, which is how day() comes to expect 房102.
void room(BookingSite &s, const QString &hsno, int stopmark = 0)
{
    s.add(L("house"), {{L("hsno"), hsno}, {L("stopmark"), stopmark}, {L("hsname"), L("房") + hsno}});
}

// The header is written once per booking number, so a second line under the same number reuses it
// and its clsmark and tkmark are ignored. A clsmark of 2 or 3, or a tkmark of 2, keeps the line
// from occupying its room; an inmark of 1 marks it as arrived.
void line(BookingSite &s, const QString &salcno, const QString &hsno, const QDate &st, const QDate &end,
          int clsmark = 0, int tkmark = 0, int inmark = 0)
{
    if (s.count(L("orsalc")) == 0 || s.column(L("SELECT salcno FROM orsalc WHERE salcno = ?"), {salcno}).isEmpty())
        s.add(L("orsalc"), {{L("salcno"), salcno}, {L("clsmark"), clsmark}, {L("tkmark"), tkmark},
                            {L("ctmname"), L("客") + salcno}});
    s.add(L("orsitem"), {{L("salcno"), salcno}, {L("hsno"), hsno}, {L("stdate"), st}, {L("enddate"), end},
                         {L("inmark"), inmark}});
}

// The amounts leave 1000 - 300 = 700 unpaid, as neither moneypay nor discount is set; day()
// expects that figure in the nowunpay column.
void stay(BookingSite &s, const QString &stayno, const QString &hsno, const QDate &st, const QDate &end)
{
    s.add(L("stay"), {{L("stayno"), stayno}, {L("hsno"), hsno}, {L("stdate"), st}, {L("enddate"), end},
                      {L("tamount"), QVariant::fromValue(Decimal(1000))},
                      {L("orpay"), QVariant::fromValue(Decimal(300))}});
}

// Opening already runs a query for the date the window starts with, so the day under test is set
// afterwards and queried again. An exposure timeout gives a warning and the test goes on.
TodayWindow *open(const char *name, const QDate &day = kDay)
{
    stdforms *f = FormFactory::instance().create(L(name));
    f->open({}, L(name));
    app()._xtoday = QDate(2026, 12, 21);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("%s not exposed", name);
    auto *w = qobject_cast<TodayWindow *>(f);
    w->setDateValue(L("qdate"), day);
    w->query();
    return w;
}

// Joins the boxes in the order of their declaration, so "3/3/1/2" for todayin reads rooms, booked,
// in house, free.
QString counts(TodayWindow *w)
{
    QStringList out;
    for (const NumberDecl &c : w->decl().counts)
        out << w->countBox(c.name)->text();
    return out.join(L("/"));
}

// The order is that of the list, so comparing the result checks the sorting as well as the
// contents.
QStringList rows(TodayWindow *w, const char *field)
{
    QStringList out;
    for (int r = 0; r < w->list()->rowCount(); ++r)
        out << w->list()->value(r, L(field)).toString();
    return out;
}

// Rooms 101-104 (104 stopped), on the 21st: 101 booked twice, 102 by a held booking, 103 by a
// wait-listed one, 104 booked; a stay in 102 without a line; a stayed line on 101 ending the
// 21st; a line ending the 20th.
void seedDay(BookingSite &s)
{
    for (const char *r : {"101", "102", "103"})
        room(s, L(r));
    room(s, L("104"), 1);
    line(s, L("B1"), L("101"), QDate(2026, 12, 19), kDay);
    line(s, L("B2"), L("101"), kDay, QDate(2026, 12, 23), 0, 0, 1);
    // B3 and B4 cover the day but do not occupy: clsmark 2 and tkmark 2 exclude them, which leaves
    // B1, B2 and B5 as the three booked lines.
    line(s, L("B3"), L("102"), kDay, kDay, 2);
    line(s, L("B4"), L("103"), kDay, kDay, 0, 2);
    line(s, L("B5"), L("104"), kDay, kDay);
    line(s, L("B6"), L("103"), QDate(2026, 12, 18), QDate(2026, 12, 20));
    // This stay alone keeps 102 off the free list on the 21st. By the 22nd it has ended and 102 is
    // free again.
    stay(s, L("S1"), L("102"), QDate(2026, 12, 20), kDay);
}

} // namespace

// Qt Test runs a slot ending in _data first, then the slot of the same name once per row it added.
// A new BookingSite is built for each such run.
class TestTodayLists : public QObject
{
    Q_OBJECT
private slots:
    void day_data();
    void day();
    void inHouseFreeCount_data();
    void inHouseFreeCount();
    void previousDayAcrossMonth();
    void tickOpensBooking();
    void bothLanguages();
};

void TestTodayLists::day_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("counts");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("listed");
    const QDate d22(2026, 12, 22);
    // 101 twice and the stopped 104 count as booked; the stay frees nothing and is not counted.
    QTest::newRow("free rooms") << "todayavai" << kDay << "3/3/1" << "hsno" << QStringList{L("103")};
    // On the 22nd B2 is the one occupying line left and it holds 101, so two of the three rooms in
    // service are free.
    QTest::newRow("free rooms the day after") << "todayavai" << d22 << "3/1/2" << "hsno"
                                              << QStringList{L("102"), L("103")};
    // Free is the 3 rooms in service less 102 with its stay, giving 2; the bookings do not lower
    // it in this window.
    QTest::newRow("in house") << "todayin" << kDay << "3/3/1/2" << "stayno" << QStringList{L("S1")};
    QTest::newRow("not arrived: the stayed line counts as arrived")
        << "todayunin" << kDay << "3/1/2" << "salcno" << QStringList{L("B1"), L("B5")};
    // B2 runs to the 23rd and is marked arrived, so it counts as a line but is not listed.
    QTest::newRow("not arrived the day after") << "todayunin" << d22 << "1/1/0" << "salcno" << QStringList{};
}

void TestTodayLists::day()
{
    QFETCH(QString, window);
    QFETCH(QDate, day);
    QFETCH(QString, counts);
    QFETCH(QString, field);
    QFETCH(QStringList, listed);
    BookingSite s;
    seedDay(s);
    TodayWindow *w = open(qPrintable(window), day);
    QVERIFY(w);
    QVERIFY(!w->isModalWindow());
    QCOMPARE(w->pcondflag(), 3);
    // The fetched variable counts hides the helper of that name, hence the :: in front.
    QCOMPARE(::counts(w), counts);
    QCOMPARE(rows(w, qPrintable(field)), listed);
    for (int r = 0; r < w->list()->rowCount(); ++r)
        QVERIFY(!w->isTicked(r));
    QVERIFY(!w->grid()->Scmdbtn1()->isVisible());
    if (qEnvironmentVariableIsSet("VM_SHOT_DIR"))   // a look at the window
        w->grab().save(QStringLiteral("%1/%2.png").arg(qEnvironmentVariable("VM_SHOT_DIR"), window));
    if (window == L("todayin")) {
        // Cells are addressed by position: 8 is hsname and 13 is nowunpay in the todayin
        // declaration, so a column inserted there shifts these indexes.
        QAbstractItemModel *m = w->grid()->Grid1()->model();
        QCOMPARE(m->index(0, 8).data().toString(), L("房102"));
        QCOMPARE(m->index(0, 13).data().toString(), L("700"));
    }
}

void TestTodayLists::inHouseFreeCount_data()
{
    QTest::addColumn<int>("stopped");      // of ten rooms, this many stopped (the last ones)
    QTest::addColumn<QStringList>("stays");  // rooms of the stays on the day
    QTest::addColumn<int>("free");
    // The test also books R1 to R4. If bookings took rooms here, the result would be 6 instead of
    // 10 - 3 = 7.
    QTest::newRow("10 rooms, 3 stays: 7") << 0 << QStringList{L("R1"), L("R2"), L("R3")} << 7;
    QTest::newRow("two stays in one room count once") << 0 << QStringList{L("R1"), L("R1"), L("R2")} << 8;
    // With R10 stopped 9 rooms are in service, and the stay in R10 is not subtracted from them.
    QTest::newRow("a stay in a stopped room: none taken") << 1 << QStringList{L("R10")} << 9;
}

void TestTodayLists::inHouseFreeCount()
{
    QFETCH(int, stopped);
    QFETCH(QStringList, stays);
    QFETCH(int, free);
    BookingSite s;
    // With stopped at 1 the condition is r > 9, which picks R10 alone; with 0 no room is stopped.
    for (int r = 1; r <= 10; ++r)
        room(s, L("R%1").arg(r), r > 10 - stopped ? 1 : 0);
    for (int b = 1; b <= 4; ++b)
        line(s, L("B%1").arg(b), L("R%1").arg(b), kDay, kDay);
    for (int i = 0; i < stays.size(); ++i)
        stay(s, L("S%1").arg(i), stays.at(i), kDay, kDay);
    TodayWindow *w = open("todayin");
    QCOMPARE(w->countBox(L("booked"))->text(), L("4"));
    // This box counts stays, not rooms: two stays in R1 and one in R2 show 3 here while the free
    // count drops by 2.
    QCOMPARE(w->countBox(L("inhouse"))->text(), QString::number(stays.size()));
    QCOMPARE(w->countBox(L("free"))->text(), QString::number(free));
}

void TestTodayLists::previousDayAcrossMonth()
{
    BookingSite s;
    seedDay(s);
    TodayWindow *w = open("todayavai", QDate(2026, 12, 1));
    click(w->button(L("prevbtn")));
    QCOMPARE(w->dateValue(L("qdate")), QDate(2026, 11, 30));
    click(w->button(L("nextbtn")));
    click(w->button(L("nextbtn")));
    QCOMPARE(w->dateValue(L("qdate")), QDate(2026, 12, 2));
    // No seeded line or stay begins before 18 December, so on the 2nd nothing is booked and the
    // three rooms in service are free.
    QCOMPARE(counts(w), L("3/0/3"));
}

void TestTodayLists::tickOpensBooking()
{
    BookingSite s;
    seedDay(s);
    TodayWindow *w = open("todayavai");
    QString room;
    QDate date;
    // The handler is set up before the tick that opens the form. It writes to the local variables
    // by reference, and the waiting comparison below keeps them alive until it has run.
    whenOpen<BookingForm>([&](BookingForm *f) {
        room = f->rooms()->value(0, L("hsno")).toString();
        date = f->rooms()->value(0, L("stdate")).toDate();
        f->pcondflag();
        f->release();
    });
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    // Column 0 is the tick column and row 0 is room 103, the one free room of the day.
    QVERIFY(m->setData(m->index(0, 0), int(Qt::Checked), Qt::CheckStateRole));
    QTRY_COMPARE(room, L("103"));
    QCOMPARE(date, kDay);
    QTRY_VERIFY(w->tickedRows().isEmpty());
    QCOMPARE(rows(w, "hsno"), QStringList{L("103")});   // no new query
}

void TestTodayLists::bothLanguages()
{
    // The windows' own texts have no English twins: the same captions in both interfaces.
    for (const char *ui : {"0", "!"}) {
        BookingSite s;
        // Set before the windows are created, so that they are built under the language being
        // tested.
        setSetting(L("english_ui"), L(ui));
        for (auto [name, title] : {std::pair{"todayavai", "今日客房空房明細"}, std::pair{"todayin", "今日客房入住明細"},
                                   std::pair{"todayunin", "今日客房未到明細"}}) {
            TodayWindow *w = open(name);
            QCOMPARE(w->windowTitle(), L(title));
            QCOMPARE(w->button(L("querybtn"))->text(), L("查詢"));
            click(w->button(L("exitbtn")));
            QVERIFY(w->isReleased());
        }
    }
}

// The Q_OBJECT class is declared in this .cpp, so its moc output has to be included here as well.
QTEST_MAIN(TestTodayLists)
#include "tst_todaylists.moc"
