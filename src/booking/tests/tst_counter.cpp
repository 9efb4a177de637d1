// The front-desk calendar through its widgets: month layouts, the free counts and both lists over
// one fixture of cases, rest-day notes, the months across a year, the rights of the shortcuts and
// the clock.

#include "bookingfixture.h"

#include "booking/counter.h"
#include "booking/todaywindows.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QFrame>
#include <QPushButton>
#include <QTimer>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;

namespace {

void showMonth(CounterForm *c, int year, int month);

CounterForm *openCounter()
{
    stdforms *f = FormFactory::instance().create(L("counter"));
    f->open({}, L("counter"));
    app()._xtoday = QDate(2026, 12, 21);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("counter not exposed");
    auto *c = qobject_cast<CounterForm *>(f);
    // The form's Init set the day's date; the fixture's working date is put back in the inputs.
    for (QLineEdit *box : {c->input(1), static_cast<QLineEdit *>(c->lineDate()), static_cast<QLineEdit *>(c->freeDate())})
        box->setText(text::formatDate(app()._xtoday, app().dateFormatCode));
    showMonth(c, 115, 12);
    return c;
}

void showMonth(CounterForm *c, int year, int month)
{
    c->input(3)->setText(QString::number(year));
    c->input(4)->setText(QString::number(month));
    c->refresh();
}

// The cell that shows a day of the month drawn.
int cellOf(CounterForm *c, int day)
{
    for (int n = 1; n <= 42; ++n)
        if (c->cellText(n, 1) == QString::number(day))
            return n;
    return 0;
}

QStringList listed(db::BufferedView *v, const char *field)
{
    QStringList out;
    for (int r = 0; v && r < v->rowCount(); ++r)
        out << v->value(r, L(field)).toString();
    return out;
}

// Rooms 101, 102 and the stopped 103; on the 21st 101 is booked (its last night), 102 only by a
// wait-listed and a held booking, 103 booked; a stayed line on 101 from the 20th to the 21st.
void seed(BookingSite &s)
{
    s.add(L("house"), {{L("hsno"), L("101")}, {L("hsqty"), QVariant::fromValue(text::Decimal(2))}});
    s.add(L("house"), {{L("hsno"), L("102")}, {L("hsqty"), QVariant::fromValue(text::Decimal(2))}});
    s.add(L("house"), {{L("hsno"), L("103")}, {L("stopmark"), 1}});
    struct B { const char *no; int cls; int tk; const char *room; QDate st; QDate end; int inmark; };
    for (const B &b : {B{"B1", 0, 0, "101", QDate(2026, 12, 19), QDate(2026, 12, 21), 0},
                       B{"B2", 0, 2, "102", QDate(2026, 12, 21), QDate(2026, 12, 21), 0},
                       B{"B3", 2, 0, "102", QDate(2026, 12, 21), QDate(2026, 12, 21), 0},
                       B{"B4", 1, 0, "103", QDate(2026, 12, 21), QDate(2026, 12, 21), 0},
                       B{"B5", 0, 1, "101", QDate(2026, 12, 20), QDate(2026, 12, 21), 1}}) {
        s.add(L("orsalc"), {{L("salcno"), L(b.no)}, {L("clsmark"), b.cls}, {L("tkmark"), b.tk},
                            {L("ctmname"), L("客") + L(b.no)}});
        s.add(L("orsitem"), {{L("salcno"), L(b.no)}, {L("hsno"), L(b.room)}, {L("stdate"), b.st},
                             {L("enddate"), b.end}, {L("inmark"), b.inmark}});
    }
}

} // namespace

class TestCounter : public QObject
{
    Q_OBJECT
private slots:
    void monthLayout_data();
    void monthLayout();
    void daysAndLists();
    void restNotes();
    void pressOnTheGrid();
    void acrossTheYear();
    void badMonthRefused();
    void shortcutRights_data();
    void shortcutRights();
    void clock();
};

void TestCounter::monthLayout_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("lastCell");
    QTest::newRow("31 days from a Saturday") << 111 << 10 << 7 << 37;   // October 2022
    QTest::newRow("February from a Sunday") << 115 << 2 << 1 << 28;    // February 2026
}

void TestCounter::monthLayout()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    BookingSite s;
    CounterForm *c = openCounter();
    QVERIFY(c);
    QCOMPARE(c->windowTitle(), L("櫃檯作業處理系統"));
    QCOMPARE(c->pcondflag(), 3);
    showMonth(c, year, month);
    QCOMPARE(cellOf(c, 1), firstCell);
    QCOMPARE(cellOf(c, lastCell - firstCell + 1), lastCell);
    for (int n = 1; n <= 42; ++n) {
        const bool inMonth = n >= firstCell && n <= lastCell;
        QCOMPARE(c->cellText(n, 1).isEmpty(), !inMonth);
        QCOMPARE(c->cellText(n, 2), inMonth ? L("客滿") : QString());   // no room on file
        QVERIFY(!c->cell(n)->styleSheet().contains(L("200,200,255")));   // another month: no highlight
    }
}

void TestCounter::daysAndLists()
{
    BookingSite s;
    seed(s);
    CounterForm *c = openCounter();
    QCOMPARE(c->input(3)->text(), L("115"));
    QCOMPARE(c->input(4)->text(), L("12"));
    const int d21 = cellOf(c, 21), d22 = cellOf(c, 22);
    QCOMPARE(c->cellText(d21, 2), L("空房:1"));   // 101 on its last night, 102 free
    QCOMPARE(c->cellText(d22, 2), L("空房:2"));
    QVERIFY(c->cell(d21)->styleSheet().contains(L("200,200,255")));
    QVERIFY(!c->cell(d22)->styleSheet().contains(L("200,200,255")));
    // The lists of the working date: wait-listed marked, held missing, stopped and stayed kept.
    QCOMPARE(listed(c->lineList(), "salcno"), (QStringList{L("B1"), L("B2"), L("B4"), L("B5")}));
    QCOMPARE(listed(c->lineList(), "ctmname").at(1), L("*客B2"));
    QCOMPARE(listed(c->lineList(), "inmark"), (QStringList{L("0"), L("0"), L("0"), L("0")}));
    QCOMPARE(listed(c->freeList(), "hsno"), QStringList{L("102")});
    if (qEnvironmentVariableIsSet("VM_SHOT_DIR"))   // a look at the window
        c->grab().save(qEnvironmentVariable("VM_SHOT_DIR") + QStringLiteral("/counter.png"));
    // A click on a day sets both dates and refills the lists, without redrawing.
    c->clickCell(d22);
    QCOMPARE(c->lineDate()->text(), L("115.12.22"));
    QCOMPARE(c->freeDate()->text(), L("115.12.22"));
    QVERIFY(c->lineList()->rowCount() == 0);
    QCOMPARE(listed(c->freeList(), "hsno"), (QStringList{L("101"), L("102")}));
    c->clickCell(42);   // a blank cell does nothing
    QCOMPARE(c->lineDate()->text(), L("115.12.22"));
    // A size no room has: every day full.
    c->input(5)->setText(L("9"));
    c->refresh();
    QCOMPARE(c->cellText(d22, 2), L("客滿"));
    QCOMPARE(c->freeList()->rowCount(), 0);
}

void TestCounter::restNotes()
{
    BookingSite s;
    for (auto [day, note] : {std::pair{25, "聖誕節"}, std::pair{26, "星期六"}, std::pair{27, "先"}, std::pair{27, "後"}})
        s.add(L("rstitem"), {{L("rstno"), L("R1")}, {L("holdate"), QDate(2026, 12, day)}, {L("holdnote"), L(note)}});
    CounterForm *c = openCounter();
    QCOMPARE(c->cellText(cellOf(c, 25), 3), L("聖誕節"));
    QCOMPARE(c->cellText(cellOf(c, 26), 3), QString());
    QCOMPARE(c->cellText(cellOf(c, 27), 3), L("先"));
    QCOMPARE(c->cellText(cellOf(c, 28), 3), QString());
}

// A press on the drawn grid: on a day it is that day's click, on a blank day, a head or a gap
// it does nothing.
void TestCounter::pressOnTheGrid()
{
    BookingSite s;
    seed(s);
    CounterForm *c = openCounter();
    MonthGrid *grid = c->month();
    const int d22 = cellOf(c, 22);
    QCOMPARE(grid->cellAt(grid->dayRect(d22).center()), d22);
    QTest::mouseClick(grid, Qt::LeftButton, {}, grid->dayRect(d22).center());
    QCOMPARE(c->freeDate()->text(), L("115.12.22"));
    QCOMPARE(listed(c->freeList(), "hsno"), (QStringList{L("101"), L("102")}));
    for (const QPoint &p : {grid->dayRect(42).center(), QPoint(grid->dayRect(1).center().x(), 2),
                            QPoint(grid->dayRect(1).right() + 1, grid->dayRect(1).center().y())}) {
        QTest::mouseClick(grid, Qt::LeftButton, {}, p);
        QCOMPARE(c->freeDate()->text(), L("115.12.22"));
    }
    QCOMPARE(grid->cellAt(QPoint(grid->dayRect(1).center().x(), 2)), 0);
}

void TestCounter::acrossTheYear()
{
    BookingSite s;
    CounterForm *c = openCounter();
    showMonth(c, 113, 1);
    click(c->button(2));   // 上月
    QCOMPARE(c->input(3)->text(), L("112"));
    QCOMPARE(c->input(4)->text(), L("12"));
    QCOMPARE(cellOf(c, 1), 6);   // 1 December 2023 was a Friday
    click(c->button(1));   // 下月
    click(c->button(1));
    QCOMPARE(c->input(3)->text(), L("113"));
    QCOMPARE(c->input(4)->text(), L("2"));
}

void TestCounter::badMonthRefused()
{
    BookingSite s;
    CounterForm *c = openCounter();
    QLineEdit *month = c->input(4);
    month->setFocus();
    month->setText(L("13"));
    s.messenger().clear();
    leave(month);
    QCOMPARE(s.messenger().texts(), QStringList{L("W數值格式不正確,請重新輸入")});
    QCOMPARE(month->text(), L("13"));
    c->refresh();   // nothing drawn for a month that does not exist
    QCOMPARE(cellOf(c, 1), 0);
}

void TestCounter::shortcutRights_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("cell");     // "-": no rights string
    QTest::addColumn<bool>("opens");
    QTest::newRow("login off") << "0" << "0000000000" << true;
    QTest::newRow("right 1") << "1" << "1000000000" << true;
    QTest::newRow("no rights string") << "1" << "-" << true;
    QTest::newRow("right 0: refused") << "1" << "0000000000" << false;
}

void TestCounter::shortcutRights()
{
    QFETCH(QString, login);
    QFETCH(QString, cell);
    QFETCH(bool, opens);
    BookingSite s;
    registerTodayLists();
    setSetting(L("login_required"), login);
    app()._xUr.clear();
    if (cell != L("-"))
        app()._xUr.setCell(2, 6, cell);
    CounterForm *c = openCounter();
    s.messenger().clear();
    click(c->button(9));   // 今日入住
    bool open = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<TodayWindow *>(w); t && !t->isReleased())
            open = true;
    QCOMPARE(open, opens);
    QCOMPARE(s.messenger().texts(), opens ? QStringList{} : QStringList{L("S 使用權限不足,不可使用此功能")});
    app()._xUr.clear();
}

void TestCounter::clock()
{
    BookingSite s;
    CounterForm::clock() = [] { return QTime(8, 5, 9); };
    CounterForm *c = openCounter();
    QCOMPARE(c->input(2)->text(), QString());   // blank in the first second
    QCOMPARE(c->timer()->interval(), 1000);
    QVERIFY(c->timer()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(c->input(2)->text(), L("08:05:09"), 3000);
    CounterForm::clock() = [] { return QTime::currentTime(); };
}

QTEST_MAIN(TestCounter)
#include "tst_counter.moc"
