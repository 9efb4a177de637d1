// The five statistics windows driven through their widgets offscreen: each opens from its menu
// cell in both languages with its defaults, the year box fills the date range, an empty result
// says so and outputs nothing, a print to a PDF printer read back with pdftotext shows rooms,
// months and totals, the export without a script writes the raw CSV in column order, a name box
// follows its key, and a total too wide for its column is refused.

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "common/xreport2.h"
#include "framework/adjustwindows.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "platform/desktop/opener.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"
#include "reports/reports.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/drive.h"
#include "reportsfixture.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

using namespace vm;

namespace {

using reportstest::d;
using reportstest::show;

// Two rooms and one booking, B1, with a line for each room. The line for 101 crosses a month end,
// which lets the tests see whether nights are split by month: 30 and 31 January, then 1 February.
struct Site : test::StoreSite {
    Site()
    {
        report::installDefaultLayouts(reportFolder());
        add(QStringLiteral("house"), {{"hsno", "101"}, {"hsname", "海景雙人房"}, {"hsqty", 2}});
        add(QStringLiteral("house"), {{"hsno", "102"}, {"hsname", "山景四人房"}, {"hsqty", 4}});
        add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "王小明"}});
        add(QStringLiteral("orsalc"),
            {{"salcno", "B1"}, {"clsmark", 1}, {"salesno", ""}, {"datadate", d("2024-01-02")}});
        addLine(QStringLiteral("101"), d("2024-01-30"), QStringLiteral("3"), QStringLiteral("1200"));
        addLine(QStringLiteral("102"), d("2024-03-01"), QStringLiteral("2"), QStringLiteral("2000"));
    }
    // enddate is the last night and not the day of leaving, hence the minus one: 3 nights from 30
    // January end on 1 February. The nights come as text, and a text that is no number would count
    // as 0 and put enddate before the start. The price is per night.
    void addLine(const QString &hsno, const QDate &from, const QString &nights, const QString &price)
    {
        add(QStringLiteral("orsitem"),
            {{"salcno", "B1"},
             {"hsno", hsno},
             {"stdate", from},
             {"tradeqty", nights},
             {"enddate", from.addDays(nights.toInt() - 1)},
             {"saleprice", price},
             {"ctmno", ""}});
    }
};

// Puts the dates straight into the boxes as text, without key events or a check of their order;
// emptyResultOutputsNothing() relies on that to enter a reversed range.
void setDates(reportwindow *w, const QDate &from, const QDate &to)
{
    w->range(QStringLiteral("dates"))->begin()->setText(show(from));
    w->range(QStringLiteral("dates"))->end()->setText(show(to));
}

// Passes the arguments {5, 1} whatever the window, also for those whose own menu cell is 5, 2 to
// 5, 5.
reportwindow *opened(const QString &name)
{
    return reportstest::opened(name, {5, 1});
}

} // namespace

// Slots ending in _data supply the rows for the test of the same name. Every test opens its window
// on a new Site, so lines added by one, such as the very dear one in tooWideTotalRefused(), do not
// change the totals of another.
class TstReportwindows : public QObject
{
    Q_OBJECT
private slots:
    // Has to run before the tests: they find menu cells and open windows by names registered here.
    void initTestCase()
    {
        registerShellForms();
        registerReports();
    }
    void opensWithDefaults_data();
    void opensWithDefaults();
    void yearBox_data();
    void yearBox();
    void emptyResultOutputsNothing();
    void printsToPdf();
    void exportsRawCsv();
    void nameBoxFollowsKey();
    void tooWideTotalRefused();
    void adjustWindowOpens_data();
    void adjustWindowOpens();
};

// keyEnd is the last room of the Site, "102", or empty for the goods range, since the Site adds no
// goods. An empty choice with 0 beside it, as for pctmm, means that no choice is checked.
void TstReportwindows::opensWithDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("pad");
    QTest::addColumn<int>("bar");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("keyRange");
    QTest::addColumn<QString>("keyEnd");
    QTest::addColumn<bool>("english");
    for (bool english : {false, true}) {
        const char *lang = english ? " (english_ui)" : "";
        QTest::newRow(qPrintable(QStringLiteral("porsalcm") + lang))
            << "porsalcm" << 5 << 1 << "state" << 4 << "rooms"
            << "102" << english;
        QTest::newRow(qPrintable(QStringLiteral("pctmm") + lang)) << "pctmm" << 5 << 2 << "" << 0 << "rooms"
                                                                  << "102" << english;
        QTest::newRow(qPrintable(QStringLiteral("phousem") + lang))
            << "phousem" << 5 << 3 << "source" << 2 << "rooms"
            << "102" << english;
        QTest::newRow(qPrintable(QStringLiteral("porsitemgm") + lang))
            << "porsitemgm" << 5 << 4 << "kind" << 2 << "goods"
            << "" << english;
        QTest::newRow(qPrintable(QStringLiteral("pstaym") + lang))
            << "pstaym" << 5 << 5 << "grouping" << 1 << "rooms"
            << "102" << english;
    }
}

void TstReportwindows::opensWithDefaults()
{
    QFETCH(QString, name);
    QFETCH(int, pad);
    QFETCH(int, bar);
    QFETCH(QString, choice);
    QFETCH(int, chosen);
    QFETCH(QString, keyRange);
    QFETCH(QString, keyEnd);
    QFETCH(bool, english);
    Site site;
    QVERIFY(site.ok);
    // The setting comes before the window is opened, as its bar is expected in that language from
    // the start.
    if (english)
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    // The menu cell enables itself for the registered window.
    bool found = false;
    for (const MenuBarItem &item : menuPad(pad)) {
        if (item.bar == bar) {
            found = true;
            QCOMPARE(item.form, name);
            QVERIFY(menuBarEnabled(item));
        }
    }
    // Without this a pad lacking the bar would pass, because the checks in the loop would not have
    // run.
    QVERIFY(found);
    QPointer<reportwindow> w = opened(name);
    QVERIFY(w);
    QVERIFY(w->isModalWindow());
    QCOMPARE(w->mode(), FormMode::Editing);
    QVERIFY(w->session());
    // The layout is named after the window with an r in front, so porsalcm prints with rporsalcm.
    QCOMPARE(w->layoutName(), QStringLiteral("r") + name);
    const QString today = show(app()._xtoday);
    QCOMPARE(w->range(QStringLiteral("dates"))->beginValue(), today);
    QCOMPARE(w->range(QStringLiteral("dates"))->endValue(), today);
    // An empty lower end leaves the key range open from the first key, while the upper end is
    // filled in.
    QCOMPARE(w->range(keyRange)->beginValue(), QString());
    QCOMPARE(w->range(keyRange)->endValue(), keyEnd);
    if (!choice.isEmpty())
        QCOMPARE(w->choice(choice)->value(), chosen);
    // textInput() may give null here, as not every window need have a year box; the check then
    // falls away.
    if (stextbox *year = w->textInput(QStringLiteral("year")))
        QCOMPARE(year->text(), QString());
    // Its own texts stay Chinese; the bar speaks the language of the screens.
    QCOMPARE(w->windowTitle().isEmpty(), false);
    // Equality with the flag also fails a bar that shows Exit in the Chinese rows.
    QCOMPARE(w->bar()->button(prtseter::exitbtn)->text().startsWith(QStringLiteral("Exit")), english);
    w->release();
    delete w.data();
}

// Under format "0" a typed year counts from 1911, so 113 gives 113 + 1911 = 2024, and 2024 is
// taken the same way and gives 3935. Under "2" the year stands as typed. The last two rows expect
// the range that yearBox() sets beforehand.
void TstReportwindows::yearBox_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("113 under Taiwan dates") << "0"
                                            << "113" << d("2024-01-01") << d("2024-12-31");
    QTest::newRow("2024 under Taiwan dates") << "0"
                                             << "2024" << d("3935-01-01") << d("3935-12-31");
    QTest::newRow("2024 under year-month-day") << "2"
                                               << "2024" << d("2024-01-01") << d("2024-12-31");
    QTest::newRow("0 leaves the range") << "0"
                                        << "0" << d("2024-03-05") << d("2024-04-06");
    QTest::newRow("blank leaves the range") << "0"
                                            << "" << d("2024-03-05") << d("2024-04-06");
}

void TstReportwindows::yearBox()
{
    QFETCH(QString, format);
    QFETCH(QString, typed);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    Site site;
    QVERIFY(site.ok);
    setSetting(QStringLiteral("date_format"), format); // the window's Init(2) applies it
    QPointer<reportwindow> w = opened(QStringLiteral("porsalcm"));
    QVERIFY(w);
    // A range that is neither today's default nor a whole year, so the rows for 0 and blank can
    // tell an untouched range from a refilled one.
    setDates(w, d("2024-03-05"), d("2024-04-06"));
    stextbox *year = w->textInput(QStringLiteral("year"));
    // The box needs the focus first, so that the Tab further down really leaves it.
    year->setFocus();
    // The two extra digits push the longer years past the limit: "113" becomes "11356" and is cut
    // to four characters, while "0" gives "056" and stays at three.
    test::typeText(year, typed + QStringLiteral("56")); // four digits at most
    QCOMPARE(year->text().size(), qMin(int(typed.size()) + 2, 4));
    // The digits from the length check must go, or the year under test would be typed behind them.
    year->clear();
    test::typeText(year, typed);
    // The range is read after Tab has taken the focus away, since leaving the box is what
    // completes the entry.
    QTest::keyClick(year, Qt::Key_Tab);
    // Reads dates instead of box texts, so the same comparison holds under both date formats.
    const ReportInputs in = w->inputs();
    QCOMPARE(in.dateFrom(QStringLiteral("dates")), from);
    QCOMPARE(in.dateTo(QStringLiteral("dates")), to);
    w->release();
    delete w.data();
}

// The first night of B1, 30 January, lies between the two dates. An empty result therefore shows
// that a reversed range is taken as it stands; with its ends swapped it would find rows.
void TstReportwindows::emptyResultOutputsNothing()
{
    Site site;
    QVERIFY(site.ok);
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("none.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("porsalcm"));
    setDates(w, d("2024-02-28"), d("2024-01-01")); // reversed
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // Exactly one message is expected, so a further one about printing would fail the test.
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S 查無資料")});
    QVERIFY(!QFileInfo::exists(pdf));
    // The window must stay open after the message, so that other dates can be tried.
    QVERIFY(!w->isReleased());
    w->release();
    delete w.data();
}

// Prints to a file and reads it back as text, so that the figures are checked as they come out on
// the page.
void TstReportwindows::printsToPdf()
{
    Site site;
    QVERIFY(site.ok);
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("out.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("porsalcm"));
    setDates(w, d("2024-01-01"), d("2024-12-31"));
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    for (const char *s : {"客房訂房月統計表", "海景雙人房", "山景四人房", "1月", "12月", "合計"})
        QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(text));
    // Room 101: 2 in January, 1 in February, 3 in all; room 102: 2 in March; the total 5.
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Searches from the end of the text, so a key that also occurs higher up gives its last line.
    // Runs of blanks between columns are skipped, and a key that is not found gives an empty list.
    auto numbersOf = [&lines](const QString &key) { // the last line holding the key
        for (auto l = lines.crbegin(); l != lines.crend(); ++l)
            if (l->contains(key))
                return l->split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return QStringList();
    };
    // mid(2) drops the room number and name. What remains is hsqty 2, the twelve months beginning
    // 2, 1, 0, and the total 3, fourteen values in all.
    QCOMPARE(numbersOf(QStringLiteral("海景雙人房")).mid(2),
             (QStringList{"2", "2", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "3"}));
    // The total line has other leading cells than a room line, so its last value is taken: 3 + 2 =
    // 5.
    QCOMPARE(numbersOf(QStringLiteral("合計")).last(), QStringLiteral("5"));
    QVERIFY(text.contains(show(d("2024-01-01"))));
    QVERIFY(!w->isReleased());
    w->release();
    delete w.data();
}

void TstReportwindows::exportsRawCsv()
{
    Site site;
    QVERIFY(site.ok);
    // The command true ends at once with success and shows nothing, so no desktop program starts
    // for the exported file.
    desktop::setOpenCommand(QStringLiteral("true"));
    QPointer<reportwindow> w = opened(QStringLiteral("porsalcm"));
    setDates(w, d("2024-01-01"), d("2024-12-31"));
    // Queued before the click, because the question comes up while the click is still being
    // handled.
    site.messenger().answer(BoxYes); // no export script: the raw data
    QTest::mouseClick(w->bar()->button(prtseter::exportbtn), Qt::LeftButton);
    const QFileInfoList csv = QDir(app().tempFolder()).entryInfoList({QStringLiteral("*.csv")}, QDir::Files);
    // The single match is taken as the export, so a second CSV in that folder would fail here.
    QCOMPARE(csv.size(), 1);
    QFile f(csv.first().filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The byte order mark must go before the header is compared, or the first name would not
    // match. Rows end in CR LF.
    QStringList lines = QString::fromUtf8(f.readAll())
                            .remove(QChar(0xFEFF))
                            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The header and one row for each of the two rooms.
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.first(), QStringLiteral("hsno,hsname,hsqty,m1,m2,m3,m4,m5,m6,m7,m8,m9,m10,m11,m12,totm"));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("101,")), qPrintable(lines.at(1)));
    w->release();
    delete w.data();
}

// Follows the name box through both ways a key changes: typed and left with Tab, then set from
// code without any key event. An emptied key has to empty the name too.
void TstReportwindows::nameBoxFollowsKey()
{
    Site site;
    QVERIFY(site.ok);
    QPointer<reportwindow> w = opened(QStringLiteral("pctmm"));
    fgetkey *key = w->key(QStringLiteral("ctmno"));
    QVERIFY(key);
    key->Text1()->setFocus();
    test::typeText(key->Text1(), QStringLiteral("C001"));
    QTest::keyClick(key->Text1(), Qt::Key_Tab);
    QCOMPARE(w->nameBox(QStringLiteral("ctmno"))->text(), QStringLiteral("王小明"));
    key->Text1()->setText(QString()); // as a pick sets it
    QCOMPARE(w->nameBox(QStringLiteral("ctmno"))->text(), QString());
    w->release();
    delete w.data();
}

// 60,000,000 fits the eight digits that N(13,4) has before the point, so the price itself can be
// stored; the sum of the two nights is what needs a ninth.
void TstReportwindows::tooWideTotalRefused()
{
    Site site;
    QVERIFY(site.ok);
    // Two nights at 60,000,000 make 120,000,000, beyond N(13,4).
    site.addLine(QStringLiteral("101"), d("2024-06-01"), QStringLiteral("2"), QStringLiteral("60000000"));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("wide.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("phousem"));
    setDates(w, d("2024-01-01"), d("2024-12-31"));
    // The window opens with source at 2, as opensWithDefaults_data() lists, so it is moved to 1
    // before printing.
    w->choice(QStringLiteral("source"))->setValue(1);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    // Both nights, 1 and 2 June, fall in the sixth month, so the message has to name m6.
    QCOMPARE(site.messenger().texts(),
             QStringList{reportOverflowText(QStringLiteral("phousem"), QStringLiteral("m6"))});
    QVERIFY(!QFileInfo::exists(pdf));
    w->release();
    delete w.data();
}

void TstReportwindows::adjustWindowOpens_data()
{
    QTest::addColumn<QString>("name");
    for (const char *n : {"porsalcm", "pctmm", "phousem", "porsitemgm", "pstaym"})
        QTest::newRow(n) << QString::fromLatin1(n);
}

// Opens the adjust window from the bar and checks that it has been handed the layout and the name
// of the report window it came from.
void TstReportwindows::adjustWindowOpens()
{
    QFETCH(QString, name);
    Site site;
    QVERIFY(site.ok);
    QPointer<reportwindow> w = opened(name);
    QString layout, report, caption;
    // Set up before the click, since the click does not return while the modal window is open. The
    // handler copies what it sees and closes the window; the comparisons come afterwards because a
    // failing QCOMPARE inside the lambda would leave just the lambda and not the test.
    test::onNextModal<adjustwindow>([&](adjustwindow *a) {
        layout = a->layoutName(false);
        report = a->pfuture2.toString();
        caption = a->windowTitle();
        a->closeButton()->click();
    });
    QTest::mouseClick(w->bar()->button(prtseter::prgsetbtn), Qt::LeftButton);
    QCOMPARE(layout, QStringLiteral("r") + name);
    QCOMPARE(report, name);
    QCOMPARE(caption, QStringLiteral("調整處理視窗"));
    w->release();
    delete w.data();
}

// The moc include has to follow in this file, as the class with Q_OBJECT is declared here.
QTEST_MAIN(TstReportwindows)
#include "tst_reportwindows.moc"
