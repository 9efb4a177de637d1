// The report output bar, the range choosers and the report window shape, driven through their
// widgets on a test report window over the staff table: each button's call of the run hook, the
// page range, rights and hiding settings, the presets, and a print to a PDF printer read back
// with pdftotext.

#include "framefixture.h"

#include "common/changelog.h"
#include "common/xreport2.h"
#include "framework/reportwindow.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"

#include "testsupport/pdftext.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

using namespace vm;
using namespace vm::example;

namespace {

// One record per run of the hook. The numbers and the script are kept as they were passed.
// runboyShown has to be taken during the call, because the indicator is hidden again by the time a
// test can look at the bar.
struct HookCall {
    int mode, first, last;
    QString script;
    bool runboyShown;
};

// The daily-ledger case: the window is opened by one name but its form set has another.
ReportDecl staffReportDecl()
{
    ReportDecl d;
    // The bar builds other names from this one: the tests expect the export script ex_ptstcashdd
    // and the adjust form Scr_ptstcashdd, while shown() opens the window as ptstcashd. The two
    // names must stay different, or a mix-up between them would go unseen.
    d.name = QStringLiteral("ptstcashdd");
    d.title = "員工資料列印";
    // Tests reach the ranges by their place in this list, counted from 1: keyRange(1) is the staff
    // number and plainRange(2) the start date. A range put in front shifts both. The two closing
    // numbers are the presets of start and end: 1 gives the smallest value, 2 the largest, and 0
    // leaves the box as it is.
    d.ranges = {RangeDecl::key("員工代號 從", QStringLiteral("sales"), QStringLiteral("salesno"),
                               QStringLiteral("seeksales"), QStringLiteral("salesno"), 1, 2),
                RangeDecl::plain("到職日期 從", QStringLiteral("sales"), QStringLiteral("startdate"), 0, 2)};
    // Must match the file name that printsToPdf writes, rptststaff.json.
    d.layouts = {QStringLiteral("rptststaff")};
    d.table = QStringLiteral("sales");
    // The printed order comes from here; printsToPdf stores its rows out of order and relies on
    // it.
    d.order = {QStringLiteral("salesno")};
    return d;
}

// A window whose hook only records its calls.
class RecordingReport : public reportwindow
{
public:
    RecordingReport() : reportwindow(staffReportDecl()) {}
    QList<HookCall> calls;
    // The base class is not called, so a click ends here: nothing is selected, laid out or
    // printed, and no layout file is needed.
    void runReport(int mode, int first, int last, const QString &script) override
    {
        // isHidden() tells whether the indicator itself was hidden, independent of whether its
        // parents are on screen, which isVisible() would mix in.
        calls << HookCall{mode, first, last, script, !bar()->runboy()->isHidden()};
    }
};

// The fixed header text lets a test tell that the layout was used, even apart from the rows. The
// two detail fields must be columns of the declaration's table.
const char *kLayout = R"({
  "page": {"width": 210, "height": 297},
  "bands": {
    "pageHeader": {"height": 10, "items": [{"type": "text", "x": 0, "y": 0, "width": 80, "height": 8, "text": "Staff list"}]},
    "detail": {"height": 8, "items": [
      {"type": "field", "field": "salesno", "x": 0, "y": 0, "width": 30, "height": 6},
      {"type": "field", "field": "salesname", "x": 40, "y": 0, "width": 60, "height": 6}]}
  }
})";

// Opens and shows a form and hands the pointer back, so a test can create and show it in one
// expression. A window that is not exposed in time gives only a warning, since QVERIFY needs a
// function without a return value; the test then goes on and fails at its own checks.
template<class W>
W *shown(W *w, const QVariantList &args = {})
{
    w->open(args, QStringLiteral("ptstcashd"));
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("window not exposed");
    return w;
}

// A window that keeps the arguments it was opened with.
class ArgRecorder : public stdforms
{
public:
    // The list belongs to the caller and must outlive the form, which writes through the pointer
    // when it is opened.
    explicit ArgRecorder(QVariantList *given) : stdforms(QStringLiteral("Scr_ptstcashdd")), m_given(given) {}

protected:
    // Copies the arguments out, so that they can be compared after the form has gone.
    void onInit(const QVariantList &args) override { *m_given = args; }

private:
    QVariantList *m_given;
};

// Sends the context menu event straight to the widget. sendEvent returns after the handler has
// run, so results can be checked on the next line, and the event may live on the stack because Qt
// does not take it over.
void rightClick(QWidget *w)
{
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &e);
}

} // namespace

// QtTest runs the slots in this order in one process and feeds each from the slot of the same name
// with _data. Except for unknownPresetIsRefused, each test has a Fixture of its own. The dialog
// hooks and the form factory are shared by the process, so a test that changes them must put them
// back.
class TstReportbar : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void buttonsReachTheHook_data();
    void buttonsReachTheHook();
    void pageRange_data();
    void pageRange();
    void rightsAndHiding_data();
    void rightsAndHiding();
    void printerSetup_data();
    void printerSetup();
    void barWithoutHookDoesNothing();
    void exitLogsAndCloses();
    void adjustTakesTheFormSetName();
    void keyPresetsByQuery_data();
    void keyPresetsByQuery();
    void datePresetAndRightClickCopy();
    void unknownPresetIsRefused();
    void printsToPdf();
    void noRowsSaysSo();
};

// Pairs each button with the mode its click must pass on. Print, preview and convert leave the
// script empty; export alone names one, made of "ex_" and the declaration's name.
void TstReportbar::buttonsReachTheHook_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("script");
    QTest::newRow("print") << int(prtseter::prtbtn) << 1 << QString();
    QTest::newRow("preview") << int(prtseter::prvbtn) << 2 << QString();
    QTest::newRow("convert") << int(prtseter::trsbtn) << 3 << QString();
    // The export script takes the form set's name, not the name the window was opened by.
    QTest::newRow("export") << int(prtseter::exportbtn) << 6 << QStringLiteral("ex_ptstcashdd");
}

void TstReportbar::buttonsReachTheHook()
{
    QFETCH(int, button);
    QFETCH(int, mode);
    QFETCH(QString, script);
    Fixture fx;
    QVERIFY(fx.isValid());
    auto *w = shown(new RecordingReport);
    // An opened report window stands in state 3 before any button is used.
    QCOMPARE(w->pcondflag(), 3);
    QTest::mouseClick(w->bar()->button(prtseter::Button(button)), Qt::LeftButton);
    // Exactly one call: a button connected twice would run the report twice.
    QCOMPARE(w->calls.size(), 1);
    QCOMPARE(w->calls.first().mode, mode);
    // A plain click asks for no page range, and 0 with 0 stands for the whole report, as the "ALL"
    // answer in pageRange also gives.
    QCOMPARE(w->calls.first().first, 0);
    QCOMPARE(w->calls.first().last, 0);
    QCOMPARE(w->calls.first().script, script);
    // The indicator must be on during the hook and off after it, so both moments are checked: the
    // recorded flag here, the bar's present state below.
    QVERIFY(w->calls.first().runboyShown);
    QVERIFY(w->bar()->runboy()->isHidden());
    QVERIFY(w->bar()->button(prtseter::runbtn)->isHidden());
    QVERIFY(w->bar()->pmark()->isHidden());
}

// Each row gives the chooser's answer and the call expected from it. "3-7" is split into first 3
// and last 7, and "0-5" passes its 0 on unchanged. An empty answer counts as the whole report, so
// NOPRT is the answer that stops the run.
void TstReportbar::pageRange_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("3-7") << QStringLiteral("3-7") << 1 << 3 << 7;
    QTest::newRow("all") << QStringLiteral("ALL") << 1 << 0 << 0;
    QTest::newRow("closed from the title bar: all") << QString() << 1 << 0 << 0;
    QTest::newRow("first page 0") << QStringLiteral("0-5") << 1 << 0 << 5;
    QTest::newRow("cancel prints nothing") << QStringLiteral("NOPRT") << 0 << 0 << 0;
}

void TstReportbar::pageRange()
{
    QFETCH(QString, answer);
    QFETCH(int, calls);
    QFETCH(int, first);
    QFETCH(int, last);
    Fixture fx;
    QVERIFY(fx.isValid());
    auto *w = shown(new RecordingReport);
    // The chooser is a function shared by all bars. It is put back before the first check, because
    // a failing QCOMPARE leaves the test at once and would hand the replacement on to later tests.
    const auto previous = prtseter::pageChooser();
    prtseter::pageChooser() = [answer](QWidget *) { return answer; };
    rightClick(w->bar()->button(prtseter::prtbtn));
    prtseter::pageChooser() = previous;
    QCOMPARE(w->calls.size(), calls);
    // With NOPRT the list is empty, and first() must not be called on an empty list.
    if (calls) {
        QCOMPARE(w->calls.first().mode, 1);
        QCOMPARE(w->calls.first().first, first);
        QCOMPARE(w->calls.first().last, last);
        QVERIFY(!w->calls.first().runboyShown);   // the page path shows no running indicator
    }
}

// Rights are a string of ten marks, one place per right. In 1101111111 the third place is 0 and
// the preview button goes; in 1111000111 places five to seven take away set-up, adjust and export.
// The exit button stays even with just the first mark set. The marks count only when login is
// required, and a blank string hides nothing. For the two hiding settings "!" and "1" mean on, "0"
// and blank mean off, and they work without a login too.
void TstReportbar::rightsAndHiding_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("hideExport");
    QTest::addColumn<QString>("hideAdjust");
    QTest::addColumn<QString>("shown");   // prv trs prt exit prtset prgset export
    QTest::newRow("no login: all shown") << "0" << "1000000000" << "0" << "0" << "1111111";
    QTest::newRow("blank rights hide nothing") << "1" << "          " << "0" << "0" << "1111111";
    QTest::newRow("only the first right: exit alone") << "1" << "1000000000" << "0" << "0" << "0001000";
    QTest::newRow("no preview right") << "1" << "1101111111" << "0" << "0" << "0111111";
    QTest::newRow("no print or convert") << "1" << "1010111111" << "0" << "0" << "1001111";
    QTest::newRow("no set-up, export, adjust") << "1" << "1111000111" << "0" << "0" << "1111000";
    QTest::newRow("hide_export_button hides export for all") << "1" << "1111111111" << "!" << "0" << "1111110";
    QTest::newRow("hide_export_button blank shows it") << "0" << "" << " " << "0" << "1111111";
    QTest::newRow("hide_adjust_buttons hides adjust for all") << "0" << "" << "0" << "1" << "1111101";
}

void TstReportbar::rightsAndHiding()
{
    QFETCH(QString, login);
    QFETCH(QString, rights);
    QFETCH(QString, hideExport);
    QFETCH(QString, hideAdjust);
    QFETCH(QString, shown);
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("login_required"), login);
    setSetting(QStringLiteral("hide_export_button"), hideExport);
    setSetting(QStringLiteral("hide_adjust_buttons"), hideAdjust);
    // The window is opened by hand here, since the rights have to be written between open() and
    // show(). The fetched string named shown also hides the helper of that name inside this
    // function.
    auto *w = new RecordingReport;
    w->open({}, QStringLiteral("ptstcashd"));
    w->puserright = rights;
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Called directly, so that the rights written after open() take effect without waiting for the
    // window system to activate the window.
    w->activate();
    // Must keep the order given beside the "shown" column, because the result is compared as one
    // string: 0111111 means that only the first button, preview, is missing.
    const prtseter::Button order[] = {prtseter::prvbtn, prtseter::trsbtn, prtseter::prtbtn, prtseter::exitbtn,
                                      prtseter::prtsetbtn, prtseter::prgsetbtn, prtseter::exportbtn};
    QString seen;
    for (prtseter::Button b : order)
        seen += w->bar()->button(b)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
    QCOMPARE(seen, shown);
    // The hidden adjust button has to be disabled as well.
    if (hideAdjust == QLatin1String("1"))
        QVERIFY(!w->bar()->button(prtseter::prgsetbtn)->isEnabled());
}

// A left click follows page_setup_dialog: 1 opens setprinter, 0 or blank the set-up dialog. The
// last row keeps the setting at 1 to show that a right click opens the printer choice regardless
// of it.
void TstReportbar::printerSetup_data()
{
    QTest::addColumn<QString>("pageSetupDialog");
    QTest::addColumn<bool>("rightClick");
    QTest::addColumn<QString>("opened");
    QTest::newRow("page_setup_dialog 1: setprinter") << "1" << false << "setprinter";
    QTest::newRow("page_setup_dialog 0: the set-up dialog") << "0" << false << "setup";
    QTest::newRow("page_setup_dialog blank: the set-up dialog") << " " << false << "setup";
    QTest::newRow("right click: the printer choice") << "1" << true << "choice";
}

void TstReportbar::printerSetup()
{
    QFETCH(QString, pageSetupDialog);
    QFETCH(bool, rightClick);
    QFETCH(QString, opened);
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("page_setup_dialog"), pageSetupDialog);
    auto *w = shown(new RecordingReport);
    QStringList seen;
    // The three dialogs are shared by the process; they are saved here and restored before the
    // checks, since a failed check returns early.
    const auto setup = prtseter::pageSetupDialog();
    const auto platform = prtseter::printerSetupDialog();
    const auto choice = prtseter::printerChoiceDialog();
    prtseter::pageSetupDialog() = [&seen](QWidget *) { seen << QStringLiteral("setprinter"); };
    prtseter::printerSetupDialog() = [&seen](QPrinter &, QWidget *) { seen << QStringLiteral("setup"); };
    prtseter::printerChoiceDialog() = [&seen](QPrinter &, QWidget *) { seen << QStringLiteral("choice"); };
    // The leading :: is needed because the fetched flag rightClick hides the helper function.
    if (rightClick)
        ::rightClick(w->bar()->button(prtseter::prtsetbtn));
    else
        QTest::mouseClick(w->bar()->button(prtseter::prtsetbtn), Qt::LeftButton);
    prtseter::pageSetupDialog() = setup;
    prtseter::printerSetupDialog() = platform;
    prtseter::printerChoiceDialog() = choice;
    // Comparing the whole list also proves that neither of the other two dialogs opened.
    QCOMPARE(seen, QStringList{opened});
    QVERIFY(w->calls.isEmpty());
}

// The bar sits on a plain form, which has no run hook of its own. Clicking its four output buttons
// must neither bring up a message nor close the form.
void TstReportbar::barWithoutHookDoesNothing()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    auto *form = new stdforms(QStringLiteral("ptstbare"));
    auto *bar = new prtseter(form);
    shown(form);
    for (prtseter::Button b : {prtseter::prtbtn, prtseter::prvbtn, prtseter::trsbtn, prtseter::exportbtn})
        QTest::mouseClick(bar->button(b), Qt::LeftButton);
    QVERIFY(fx.messenger().texts().isEmpty());
    QVERIFY(!form->isReleased());
}

void TstReportbar::exitLogsAndCloses()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // Both passes share one Fixture, so the log still holds the first pass's entry in the second;
    // last() picks the new one. The setting is changed before the window is made, because the
    // caption is checked right after opening.
    for (bool english : {false, true}) {
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        auto *w = shown(new RecordingReport);
        QCOMPARE(w->bar()->button(prtseter::exportbtn)->text(),
                 english ? QStringLiteral("DataExprot&E") : QStringLiteral("資料匯出&E"));
        QTest::mouseClick(w->bar()->button(prtseter::exitbtn), Qt::LeftButton);
        QVERIFY(w->isReleased());
        const QList<ChangeLogRow> log = readChangeLog();
        QVERIFY(!log.isEmpty());
        // The system name in the log is the window's title, which stays the same in both
        // languages; only the action text changes.
        QCOMPARE(log.last().sysname, QStringLiteral("員工資料列印"));
        QCOMPARE(log.last().tradeno, english ? QStringLiteral("Quit print") : QStringLiteral("離開列印"));
        QCOMPARE(log.last().cmdname, QStringLiteral("exitbtn"));
    }
}

void TstReportbar::adjustTakesTheFormSetName()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVariantList given;
    int opened = 0;
    // The factory function holds references to this test's locals, so it is unregistered before
    // the checks: a failed check would otherwise leave a registered function pointing at variables
    // that are gone.
    FormFactory::instance().registerForm(QStringLiteral("Scr_ptstcashdd"), [&]() -> stdforms * {
        ++opened;
        return new ArgRecorder(&given);
    });
    auto *w = shown(new RecordingReport);
    QTest::mouseClick(w->bar()->button(prtseter::prgsetbtn), Qt::LeftButton);
    FormFactory::instance().unregisterForm(QStringLiteral("Scr_ptstcashdd"));
    QCOMPARE(opened, 1);
    // The single argument is the declaration's name, not ptstcashd, by which the window was
    // opened.
    QCOMPARE(given, QVariantList{QStringLiteral("ptstcashdd")});
}

// In the second row the first and last stored keys are S2 and S5, the smallest and largest S1 and
// S9. Ends taken by storage position would therefore fail.
void TstReportbar::keyPresetsByQuery_data()
{
    QTest::addColumn<QStringList>("stored");   // in storage order
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("empty table: both blank") << QStringList{} << QString() << QString();
    QTest::newRow("out of order: smallest and largest key") << QStringList{"S2", "S9", "S1", "S5"}
                                                            << QStringLiteral("S1") << QStringLiteral("S9");
}

void TstReportbar::keyPresetsByQuery()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, start);
    QFETCH(QString, end);
    Fixture fx;
    QVERIFY(fx.isValid());
    for (const QString &no : stored)
        fx.addStaff(no, QStringLiteral("名") + no);
    setSetting(QStringLiteral("lookup_by_query"), QStringLiteral("0"));   // the fast way is the query too
    auto *w = shown(new RecordingReport);
    // Stops the test if there is no key range at 1, before the pointer is used.
    QVERIFY(w->keyRange(1));
    QCOMPARE(w->keyRange(1)->xbeginno->text(), start);
    QCOMPARE(w->keyRange(1)->xendno->text(), end);
}

void TstReportbar::datePresetAndRightClickCopy()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // The presets are filled at opening, so the empty case has its own window, released before
    // rows are added; the rows below are seen by a second window.
    auto *empty = shown(new RecordingReport);
    QCOMPARE(empty->plainRange(2)->xendno->text(), QString());
    empty->release();
    fx.add(QStringLiteral("sales"), {{QStringLiteral("salesno"), QStringLiteral("S1")},
                                     {QStringLiteral("startdate"), QDate(2024, 1, 3)}});
    fx.add(QStringLiteral("sales"), {{QStringLiteral("salesno"), QStringLiteral("S2")},
                                     {QStringLiteral("startdate"), QDate(2024, 2, 9)}});
    auto *w = shown(new RecordingReport);
    pchoice_x *dates = w->plainRange(2);
    QCOMPARE(dates->xbeginno->text(), QString());   // pdispvalue 0 keeps what the window gives
    QCOMPARE(dates->xendno->text(), text::formatDate(QDate(2024, 2, 9), app().dateFormatCode));
    // "至" with an empty start empties the end; the end's own right click copies too.
    rightClick(dates->Slabel2);
    QCOMPARE(dates->xendno->text(), QString());
    dates->xbeginno->setText(QStringLiteral("113.01.01"));
    rightClick(dates->xendno);
    QCOMPARE(dates->xendno->text(), QStringLiteral("113.01.01"));
    // The two range types carry the copy on different labels, Slabel1 here and Slabel2 above. The
    // end was preset to the largest key, S2, so finding S1 shows that the start was copied over
    // it.
    pchoice_w *keys = w->keyRange(1);
    rightClick(keys->Slabel1);
    QCOMPARE(keys->xendno->text(), QStringLiteral("S1"));
}

void TstReportbar::unknownPresetIsRefused()
{
    ReportDecl d = staffReportDecl();
    d.name = QStringLiteral("ptstbad");
    // Each range names one column that the check refuses, outp.datadate and sales.nosuch, which
    // makes the two complaints counted below.
    d.ranges = {RangeDecl::plain("日期 從", QStringLiteral("outp"), QStringLiteral("datadate"), 0, 2),
                RangeDecl::key("代號 從", QStringLiteral("sales"), QStringLiteral("nosuch"), QString())};
    QCOMPARE(checkReportDecl(d).size(), 2);
    // Must be set before registerReport. The pattern wants both columns in one warning, in the
    // order of the ranges, and QtTest fails the test if the warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^ptstbad: .*outp\\.datadate.*sales\\.nosuch")));
    QVERIFY(!registerReport(d));
    QVERIFY(!FormFactory::instance().has(QStringLiteral("ptstbad")));
    // The unchanged declaration is accepted, so the refusal above is due to the ranges. It is
    // unregistered again to leave the shared factory as it was.
    QVERIFY(registerReport(staffReportDecl()));
    QVERIFY(FormFactory::instance().has(QStringLiteral("ptstcashdd")));
    FormFactory::instance().unregisterForm(QStringLiteral("ptstcashdd"));
}

void TstReportbar::printsToPdf()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QDir().mkpath(reportFolder());
    QFile layout(QDir(reportFolder()).filePath(QStringLiteral("rptststaff.json")));
    QVERIFY(layout.open(QIODevice::WriteOnly));
    layout.write(kLayout);
    // Closing writes the buffered text to disk before the window reads the layout.
    layout.close();
    // Stored as S3, S1, S2, so the order checked at the end has to come from the report.
    fx.addStaff(QStringLiteral("S3"), QStringLiteral("Carol"));
    fx.addStaff(QStringLiteral("S1"), QStringLiteral("Alice"));
    fx.addStaff(QStringLiteral("S2"), QStringLiteral("Bob"));
    const QString pdf = QDir(fx.site.path()).filePath(QStringLiteral("out.pdf"));
    // A reference to the printer shared with the report code: settings made here redirect the
    // button's print to the file.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto *w = shown(new reportwindow(staffReportDecl()));
    w->keyRange(1)->xbeginno->setText(QStringLiteral("S2"));   // S1 stays out
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // The printer lives on after this test, so its file name is cleared before any check can
    // return early.
    printer.setOutputFileName(QString());
    // If no PDF was written, the messages shown by the window are the likeliest explanation and
    // become the failure text.
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(fx.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    QVERIFY2(text.contains(QLatin1String("Staff list")), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Bob")));
    QVERIFY(text.contains(QLatin1String("Carol")));
    QVERIFY(!text.contains(QLatin1String("Alice")));
    QVERIFY(text.indexOf(QLatin1String("Bob")) < text.indexOf(QLatin1String("Carol")));
}

void TstReportbar::noRowsSaysSo()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // Uses the real window, and no staff are stored, so the selection comes back empty. The exact
    // list allows one message and no other.
    auto *w = shown(new reportwindow(staffReportDecl()));
    QTest::mouseClick(w->bar()->button(prtseter::prvbtn), Qt::LeftButton);
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("W無此資料")});
}

QTEST_MAIN(TstReportbar)
#include "tst_reportbar.moc"
