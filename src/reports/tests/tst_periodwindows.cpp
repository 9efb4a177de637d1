// The period list windows driven through their widgets offscreen: each opens from its menu cell
// and its hot spot in both languages with its defaults (dates from the empty date to today,
// pdaygoods on stays), pdayorsitem prints to a PDF printer with each booking's amounts once and
// its subtotals, picks its layout by the room filters, and a sum too wide for its column is
// refused naming window and column; its texts reach the selection as typed.

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"
#include "reports/reports.h"
#include "shell/funor.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/drive.h"
#include "reportsfixture.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace vm;

namespace {

using reportstest::d;
using reportstest::show;

using reportstest::opened;

// Starts with one room and one customer and no booking, so a test's own calls of booking() and
// line() decide what its report can list.
struct Site : test::StoreSite {
    Site()
    {
        report::installDefaultLayouts(reportFolder());
        add(QStringLiteral("house"), {{"hsno", "101"}, {"hstno", "D"}});
        add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "王小明"}});
    }
    // Amounts go in as plain digits and are looked for in the print with separators: "4321" here
    // is "4,321" there.
    void booking(const char *salcno, const char *tamount, const char *moneypay, const char *orpay)
    {
        add(QStringLiteral("orsalc"), {{"salcno", salcno},
                                       {"clsmark", 1},
                                       {"ctmno", "C001"},
                                       {"ctmname", "王小明"},
                                       {"tamount", tamount},
                                       {"moneypay", moneypay},
                                       {"orpay", orpay}});
    }
    // One date fills both stdate and datadate, so a test that moves the ends of the arrive and
    // booked ranges to the same later day lets the line through both. The line carries no amount
    // of its own; the amounts stand on the booking, so two lines under one salcno show whether a
    // total is counted once or per line.
    void line(const char *salcno, const QDate &booked)
    {
        add(QStringLiteral("orsitem"), {{"salcno", salcno},
                                        {"hsno", "101"},
                                        {"stdate", booked},
                                        {"tradeqty", "1"},
                                        {"datadate", booked},
                                        {"ctmno", ""}});
    }
};

} // namespace

// Qt Test runs the private slots as tests, with opens() run once for each row of opens_data().
// Every test builds its own Site, so rows added in one are not counted on in another.
class TstPeriodwindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test; the windows are opened by name later, so their registration
    // has to come first.
    void initTestCase()
    {
        registerShellForms();
        registerReports();
    }
    void opens_data();
    void opens();
    void printsAmountsOnceWithSubtotals();
    void layoutByRoomFilters();
    void tooWideRefused();
};

// Four windows in two languages make eight rows. An empty choice, as for pdayhold, means that
// there is no choice to check, and the 0 beside it is then unused.
void TstPeriodwindows::opens_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("modal");
    QTest::addColumn<QString>("dates");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("english");
    for (bool english : {false, true}) {
        const QString lang = english ? QStringLiteral(" (english_ui)") : QString();
        QTest::newRow(qPrintable("pdayorsitem" + lang))
            << "pdayorsitem" << 9 << true << "arrive" << "state" << 4 << english;
        QTest::newRow(qPrintable("pdaystay" + lang)) << "pdaystay" << 10 << true << "arrive" << "paid" << 3 << english;
        QTest::newRow(qPrintable("pdayhold" + lang)) << "pdayhold" << 11 << false << "dates" << "" << 0 << english;
        QTest::newRow(qPrintable("pdaygoods" + lang)) << "pdaygoods" << 12 << false << "dates" << "kind" << 2 << english;
    }
}

void TstPeriodwindows::opens()
{
    QFETCH(QString, name);
    QFETCH(int, bar);
    QFETCH(bool, modal);
    QFETCH(QString, dates);
    QFETCH(QString, choice);
    QFETCH(int, chosen);
    QFETCH(bool, english);
    Site site;
    QVERIFY(site.ok);
    // Written before the window is opened, because the text of its exit button is compared with
    // this setting further down.
    if (english)
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    bool inMenu = false;
    // The checks inside the loop run only for a cell with the wanted bar, so inMenu records that
    // one was met; without it a missing cell would pass unnoticed.
    for (const MenuBarItem &item : menuPad(2)) {
        if (item.bar == bar) {
            inMenu = true;
            QCOMPARE(item.form, name);
            QVERIFY(menuBarEnabled(item));
        }
    }
    QVERIFY(inMenu);
    bool spot = false;
    // One hot spot has to match form, pad and bar together; matches spread over several spots do
    // not count.
    for (const HotSpot &h : hotSpots())
        spot = spot || (h.form == name && h.pad == 2 && h.bar == bar);
    QVERIFY(spot);
    // The window gets the arguments of its hot spot, so this also tries the opening that a click
    // there would use.
    QPointer<reportwindow> w = opened(name, hotSpotOpening(2, bar).args);
    QVERIFY(w);
    QCOMPARE(w->isModalWindow(), modal);
    QCOMPARE(w->mode(), FormMode::Editing);
    QVERIFY(w->session());
    // An empty date may still show its separators, so these are removed before the comparison:
    // "//" counts as empty, while a digit left over fails.
    QCOMPARE(w->range(dates)->beginValue().trimmed().remove(QRegularExpression(QStringLiteral("[/.-]"))), QString());
    QCOMPARE(w->range(dates)->endValue(), show(app()._xtoday));
    if (!choice.isEmpty())
        QCOMPARE(w->choice(choice)->value(), chosen);
    // The window's own texts stay Chinese.
    QVERIFY(w->windowTitle().contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))));
    // Comparing with the flag checks both directions: the text must begin with Exit in the English
    // rows and must not in the others.
    QCOMPARE(w->bar()->button(prtseter::exitbtn)->text().startsWith(QStringLiteral("Exit")), english);
    // The defaults run over the empty store without a message.
    QVERIFY(w->selectRows().isEmpty());
    // The QPointer turns null if the window is destroyed during release(), and deleting null does
    // nothing, so this pair works in either case.
    w->release();
    delete w.data();
}

// B1 has two lines on one date and B2 a single line on the next day. That gives two date groups,
// and a booking whose amount would be doubled if it were added up line by line.
void TstPeriodwindows::printsAmountsOnceWithSubtotals()
{
    Site site;
    QVERIFY(site.ok);
    site.booking("B1", "4321", "1000", "300");
    site.booking("B2", "8765", "0", "0");
    site.line("B1", d("2026-01-05"));
    site.line("B1", d("2026-01-05"));
    site.line("B2", d("2026-01-06"));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("out.pdf"));
    // This is a reference to the printer that the report code prints with, so the format and file
    // name set here take effect at the click below. The name is cleared afterwards, or a later
    // print could still be aimed at this test's file.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("pdayorsitem"), {2, 9});
    // The ranges end today by default; a fixed later end keeps the January 2026 lines inside
    // whatever day the test runs.
    w->range(QStringLiteral("arrive"))->end()->setText(show(d("2026-12-31")));
    w->range(QStringLiteral("booked"))->end()->setText(show(d("2026-12-31")));
    QCOMPARE(w->layoutName(), QStringLiteral("rpdayorsitem1"));
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // A file that was not written has size 0, and the failure then shows the messages the window
    // gave instead of printing.
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    // Each booking's total once on its rows and once in its date's subtotal (B2, unpaid in
    // full, shows it as its unpaid amount too); the grand total counts each booking once.
    QCOMPARE(text.count(QStringLiteral("4,321")), 2);
    QCOMPARE(text.count(QStringLiteral("8,765")), 4);
    // One subtotal for 5 January, shared by both lines of B1, and one for 6 January.
    QCOMPARE(text.count(QString::fromUtf8("小計")), 2);
    // 4,321 + 8,765 = 13,086; with B1 counted on both of its lines it would be 17,407.
    QVERIFY2(text.contains(QStringLiteral("13,086")), qPrintable(text));
    // Unpaid 4,321 - 1,000 - 300 on B1's last line.
    QCOMPARE(text.count(QStringLiteral("3,021")), 2);
    w->release();
    delete w.data();
}

// The layout name is asked twice of the same open window, before and after a room number is typed,
// so it has to follow the filters as they stand and not be fixed at opening.
void TstPeriodwindows::layoutByRoomFilters()
{
    Site site;
    QVERIFY(site.ok);
    QPointer<reportwindow> w = opened(QStringLiteral("pdayorsitem"), {2, 9});
    QCOMPARE(w->layoutName(), QStringLiteral("rpdayorsitem1"));
    test::typeText(w->key(QStringLiteral("hsno"))->Text1(), QStringLiteral("101"));
    QCOMPARE(w->layoutName(), QStringLiteral("rpdayorsitem2"));
    // Its texts reach the selection as typed; pdaystay's come trimmed.
    test::typeText(w->textInput(QStringLiteral("ctmname")), QStringLiteral(" 小明 "));
    // Both outer blanks must still be there; a trimmed value would differ.
    QCOMPARE(w->inputs().value(QStringLiteral("ctmname")).toString(), QStringLiteral(" 小明 "));
    w->release();
    delete w.data();
}

// N(13,4) keeps 13 places for 4 decimals, the point and 8 digits before it. 99,999,999 just fits,
// while 99,999,999 + 2 = 100,000,001 needs a ninth digit, so the stored amounts are valid and the
// computed sum is what overflows.
void TstPeriodwindows::tooWideRefused()
{
    Site site;
    QVERIFY(site.ok);
    // Paid 99,999,999 + an allowance of 2 leave passpay beyond N(13,4).
    site.add(QStringLiteral("orsalc"), {{"salcno", "B1"}, {"clsmark", 1}, {"moneypay", "99999999"}, {"discount", "2"}});
    site.line("B1", d("2026-01-05"));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("wide.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("pdayorsitem"), {2, 9});
    w->range(QStringLiteral("booked"))->end()->setText(show(d("2026-12-31")));
    w->range(QStringLiteral("arrive"))->end()->setText(show(d("2026-12-31")));
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // The whole list is compared, so the refusal must be the one message given, with no second one
    // for another column.
    QCOMPARE(site.messenger().texts(),
             QStringList{reportOverflowText(QStringLiteral("pdayorsitem"), QStringLiteral("passpay"))});
    // The refusal has to come before any output, so not even an empty file may be left.
    QVERIFY(!QFileInfo::exists(pdf));
    w->release();
    delete w.data();
}

// Supplies main() with an application object, which widgets need. The moc output is included after
// it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TstPeriodwindows)
#include "tst_periodwindows.moc"
