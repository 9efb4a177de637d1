// The rest-day calendar window through its widgets: the save steps (days of the month, working
// days, line numbers, the month as the number), the refusals, the two copy buttons and the query.

#include "masterfixture.h"

#include "masterdata/restday.h"
#include "platform/text/decimal.h"

#include <QSqlQuery>
#include <QToolButton>

using namespace vm;
using namespace vm::test;
using namespace vm::masterdata;
using vm::text::Decimal;

namespace {

// Callers use the result at once without a null test, so the field must be one that the form shows
// in a QLineEdit.
QLineEdit *box(masterform *f, const char *field)
{
    return f->input<QLineEdit>(QString::fromLatin1(field));
}

// The date format is set before the window opens and the working date after it. The fixed 20 May
// 2024 is what the default-month test counts on. The result is null when the window did not open,
// so callers can check it.
RestDayForm *openRestDays(MasterSite &site)
{
    setSetting(QStringLiteral("date_format"), QStringLiteral("0"));
    auto *f = site.open<RestDayForm>(QStringLiteral("rstday"));
    if (f)
        app()._xtoday = QDate(2024, 5, 20);   // a leap year
    return f;
}

// A new month with the month box typed; the lines as (line number, date, name).
void newMonth(RestDayForm *f, const QString &month)
{
    // New puts the window into adding mode, pcondflag 1, before the month is typed.
    click(f->bar()->button(CmdButtons::newbtn));
    retype(box(f, "hmonth"), month);
    leave(box(f, "hmonth"));
}

// Appends to the window's own line view, not to the store. The number may be 0 and the date null,
// which the tests use to see how saving and the weekly copy treat unfinished lines.
void addLine(RestDayForm *f, int no, const QDate &date, const QString &name)
{
    db::BufferedView *v = f->lineView(1);
    v->appendValues({{QStringLiteral("line_no"), QVariant::fromValue(Decimal(no))},
                     {QStringLiteral("holdate"), date},
                     {QStringLiteral("holdnote"), name}});
}

// Writes a month straight into the store, so it is called before the window opens. The one count
// goes into both monthday and hwkday, without taking off the lines, and the lines are numbered
// from 1 in list order.
void addMonth(MasterSite &site, const QString &month, const QList<QPair<QDate, QString>> &lines, int days = 0)
{
    QVERIFY(site.add(QStringLiteral("rstday"), {{QStringLiteral("rstno"), month}, {QStringLiteral("hmonth"), month},
                                               {QStringLiteral("monthday"), days}, {QStringLiteral("hwkday"), days}}) > 0);
    int n = 0;
    for (const auto &[date, name] : lines)
        QVERIFY(site.add(QStringLiteral("rstitem"), {{QStringLiteral("rstno"), month}, {QStringLiteral("line_no"), ++n},
                                                    {QStringLiteral("holdate"), date}, {QStringLiteral("holdnote"), name}}) > 0);
}

} // namespace

// Each test builds its own MasterSite, so no months carry over from one to the next. The messenger
// records the messages the window shows; tests clear it just before the click they examine. A
// recorded text starts with a letter ahead of the wording, S for the refusals here and Y for the
// question.
class TstRestDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void saveFillsTheCounts_data();
    void saveFillsTheCounts();
    void refusals();
    void weeklyCopy();
    void copyFromAnotherMonth();
    void queryAndDefaultMonth();
};

void TstRestDay::saveFillsTheCounts_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("lines");
    // The expected text is number, days of the month and working days, joined with bars.
    QTest::addColumn<QString>("stored");
    // February of Taiwan years 115 and 113, whatever the working date's year.
    QTest::newRow("February 115, no lines") << "011502" << 0 << "011502|28|28";
    // 0113 is 2024, so February has 29 days, and 29 - 9 lines leaves 20 working days. In the row
    // above, 0115 is 2026: 28 days, where the working date's leap year would give 29.
    QTest::newRow("February 113, 9 lines") << "011302" << 9 << "011302|29|20";
}

void TstRestDay::saveFillsTheCounts()
{
    QFETCH(QString, month);
    QFETCH(int, lines);
    QFETCH(QString, stored);
    MasterSite site;
    QVERIFY(site.isValid());
    RestDayForm *f = openRestDays(site);
    QVERIFY(f);
    QVERIFY(f->bindErrors().isEmpty());
    QVERIFY(f->bar()->button(CmdButtons::prnbtn)->isHidden());
    newMonth(f, month);
    // The number is not typed by hand: saving takes it from the month box, as the stored rstno
    // shows.
    QVERIFY(!f->keyInput()->isEnabled());
    // For 011302 the first four digits give 113 + 1911 = 2024 and the rest month 2, so the lines
    // run from 1 February on.
    const QDate first = QDate(month.left(4).toInt() + 1911, month.mid(4).toInt(), 1);
    for (int i = 0; i < lines; ++i)
        addLine(f, 0, first.addDays(i), QStringLiteral("假日"));   // numbers still 0
    f->lineView(1)->append();                                     // a wholly blank line
    site.messenger().clear();
    // Saving must drop the blank line: counted as a rest day it would make the working days 19
    // instead of 20, and stored it would add a row to rstitem.
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts(), QStringList{});
    // 2 is the state after a completed save; a refused one stays at 1.
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral("SELECT rstno || '|' || monthday || '|' || hwkday FROM rstday")), QStringList{stored});
    QStringList numbers;
    // The numbers entered as 0 are expected as 1 to 9, which the raw column holds as 10 to 90.
    // With no lines the list is empty, so rstitem must be empty too.
    for (int i = 1; i <= lines; ++i)
        numbers << QStringLiteral("%1|%2").arg(month).arg(i * 10);   // line_no N(5,1) stored scaled
    QCOMPARE(site.column(QStringLiteral("SELECT rstno || '|' || line_no FROM rstitem ORDER BY line_no")), numbers);
}

void TstRestDay::refusals()
{
    MasterSite site;
    QVERIFY(site.isValid());
    // Both months are in the store before the window opens, so one can serve as the duplicate when
    // adding and the other when editing.
    addMonth(site, QStringLiteral("011305"), {});
    addMonth(site, QStringLiteral("011306"), {});
    RestDayForm *f = openRestDays(site);
    // A blank month.
    click(f->bar()->button(CmdButtons::newbtn));
    // The box and the row behind it are both blanked, so no month is left in either place for the
    // save to pick up.
    box(f, "hmonth")->clear();
    f->master()->setValue(QStringLiteral("hmonth"), QString());
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S請輸入月份")});
    // A refusal keeps the window adding, which is why the next two cases can retype the month in
    // the same new record.
    QCOMPARE(f->pcondflag(), 1);
    // A month part outside 01 to 12 names the box.
    retype(box(f, "hmonth"), QStringLiteral("011313"));
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(site.messenger().texts().value(0).contains(QStringLiteral("「月份」")));
    // A month that exists, when adding.
    retype(box(f, "hmonth"), QStringLiteral("011305"));
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S此序號已存在，請重新輸入月份")});
    QCOMPARE(f->pcondflag(), 1);
    // The refused record is given up first; moving to a row and editing it start from the idle
    // window.
    click(f->bar()->button(CmdButtons::abortbtn));
    // A month changed while editing to one that exists.
    f->master()->first();
    // Months stand in number order, so the first is 011305, and retyping it as 011306 runs into
    // the other stored month.
    click(f->bar()->button(CmdButtons::editbtn));
    retype(box(f, "hmonth"), QStringLiteral("011306"));
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S此序號已存在，請重新輸入月份")});
    // The refused edit left both numbers as they were, with nothing renamed or lost.
    QCOMPARE(site.column(QStringLiteral("SELECT rstno FROM rstday ORDER BY rstno")),
             (QStringList{QStringLiteral("011305"), QStringLiteral("011306")}));
    // The store refuses a second month with the same number, whoever writes it.
    QSqlQuery q(site.otherStation());
    // Plain SQL on a second connection bypasses the window's own duplicate check, so the unique
    // key on rstno has to stop it.
    QVERIFY(!q.exec(QStringLiteral("INSERT INTO rstday (rstno, hmonth) VALUES ('011305', '011305')")));
}

void TstRestDay::weeklyCopy()
{
    MasterSite site;
    QVERIFY(site.isValid());
    RestDayForm *f = openRestDays(site);
    // The window is neither adding nor editing yet, so the button must leave the lines alone.
    click(f->weeklyButton());          // idle: nothing happens
    QCOMPARE(f->lineView(1)->rowCount(), 0);
    newMonth(f, QStringLiteral("011311"));
    addLine(f, 1, QDate(), QStringLiteral("沒有日期"));   // first line without a date: no question
    site.messenger().clear();
    click(f->weeklyButton());
    QCOMPARE(site.messenger().texts(), QStringList{});
    db::BufferedView *lines = f->lineView(1);
    // Nine, not ten: the undated line was replaced by the weekend days, not kept beside them.
    QCOMPARE(lines->rowCount(), 9);
    QCOMPARE(lines->value(0, QStringLiteral("holdnote")).toString(), QStringLiteral("星期六"));
    QCOMPARE(lines->value(8, QStringLiteral("holdate")).toDate(), QDate(2024, 11, 30));
    // With a dated first line it asks; No keeps the lines.
    site.messenger().answer(BoxNo);
    // The month moves to December while the lines are still November's, so kept and refetched
    // lines can be told apart.
    retype(box(f, "hmonth"), QStringLiteral("011312"));
    leave(box(f, "hmonth"));
    click(f->weeklyButton());
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("Y此單已有資料,是否刪除重新抓入"));
    // A refetch would start at Sunday 1 December. The row count would not show it, since December
    // 2024 also has nine weekend days.
    QCOMPARE(lines->value(0, QStringLiteral("holdate")).toDate(), QDate(2024, 11, 2));
    click(f->bar()->button(CmdButtons::savebtn));
    // The November lines are saved under 011312: a line goes with the month in the box, whatever
    // its own date says.
    QCOMPARE(site.column(QStringLiteral("SELECT count(*) FROM rstitem WHERE rstno = '011312'")), QStringList{QStringLiteral("9")});
}

void TstRestDay::copyFromAnotherMonth()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addMonth(site, QStringLiteral("011305"), {{QDate(2024, 5, 4), QStringLiteral("星期六")}, {QDate(2024, 5, 31), QStringLiteral("月底")}}, 31);
    // July has its header row but no lines, and the window treats that the same as having nothing
    // to copy.
    addMonth(site, QStringLiteral("011307"), {}, 31);
    RestDayForm *f = openRestDays(site);
    newMonth(f, QStringLiteral("011306"));
    addLine(f, 1, QDate(2024, 6, 10), QStringLiteral("端午"));
    // A month without lines: nothing copied.
    whenOpen<querywindow>([](querywindow *w) {
        typeText(w->keyInput()->Text1(), QStringLiteral("011307"));
        click(w->okButton());
    });
    site.messenger().clear();
    // The handler is armed before the click because the query window opens and is answered within
    // it; the checks follow directly.
    click(f->copyButton());
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S無資料")});
    // The refused copy must not have cleared the line that was there.
    QCOMPARE(f->lineView(1)->value(0, QStringLiteral("holdnote")).toString(), QStringLiteral("端午"));
    // May into June: the May lines with their May dates and the May day counts; the month box
    // still reads June.
    whenOpen<querywindow>([](querywindow *w) {
        typeText(w->keyInput()->Text1(), QStringLiteral("011305"));
        click(w->okButton());
    });
    site.messenger().clear();
    click(f->copyButton());
    // The first line is dated, yet no question is asked, unlike with the weekly copy.
    QCOMPARE(site.messenger().texts(), QStringList{});
    db::BufferedView *lines = f->lineView(1);
    // The May lines replace the June one; they are not added to it.
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->value(0, QStringLiteral("holdate")).toDate(), QDate(2024, 5, 4));
    QCOMPARE(lines->value(1, QStringLiteral("holdate")).toDate(), QDate(2024, 5, 31));
    QCOMPARE(lines->value(1, QStringLiteral("line_no")).value<Decimal>(), Decimal(2));
    QCOMPARE(box(f, "hmonth")->text(), QStringLiteral("011306"));
    QCOMPARE(box(f, "monthday")->text(), QStringLiteral("31"));
    // The stored 31 is copied as it is. Working it out anew would give 31 - 2 = 29 for May, or 28
    // for June's 30 days.
    QCOMPARE(box(f, "hwkday")->text(), QStringLiteral("31"));
    // Cancelled: nothing changes.
    whenOpen<querywindow>([](querywindow *w) { click(w->cancelButton()); });
    click(f->copyButton());
    QCOMPARE(lines->rowCount(), 2);
}

void TstRestDay::queryAndDefaultMonth()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addMonth(site, QStringLiteral("011304"), {{QDate(2024, 4, 4), QStringLiteral("清明")}});
    addMonth(site, QStringLiteral("011305"), {{QDate(2024, 5, 1), QStringLiteral("勞動節")}});
    RestDayForm *f = openRestDays(site);
    whenOpen<querywindow>([](querywindow *w) {
        typeText(w->keyInput()->Text1(), QStringLiteral("011305"));
        click(w->okButton());
    });
    // OK on a typed number moves the window to that month, and its lines must follow, as the two
    // checks show.
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(f->master()->value(QStringLiteral("rstno")).toString(), QStringLiteral("011305"));
    QCOMPARE(f->lineView(1)->value(0, QStringLiteral("holdnote")).toString(), QStringLiteral("勞動節"));
    // Cancelled: the window stays on its month; a blank number: the first month.
    whenOpen<querywindow>([](querywindow *w) { click(w->cancelButton()); });
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(f->master()->value(QStringLiteral("rstno")).toString(), QStringLiteral("011305"));
    // The window stands on 011305 here, so landing on 011304 proves that it moved.
    whenOpen<querywindow>([](querywindow *w) { click(w->okButton()); });
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(f->master()->value(QStringLiteral("rstno")).toString(), QStringLiteral("011304"));
    QCOMPARE(f->pcondflag(), 2);

    // A new month: entering the empty month box proposes the working month (Taiwan year).
    click(f->bar()->button(CmdButtons::newbtn));
    QLineEdit *month = box(f, "hmonth");
    // Qt delivers focus events just to an active window, so without this wait setFocus might not
    // trigger the proposal.
    f->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(f));
    month->setFocus();
    // The month comes from the working date set in openRestDays: 2024 - 1911 = 113, and May.
    QCOMPARE(month->text(), QStringLiteral("011305"));
}

// With the widgets module in use this macro builds a QApplication, which the windows need.
QTEST_MAIN(TstRestDay)
#include "tst_restday.moc"
