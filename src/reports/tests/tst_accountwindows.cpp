// The money report windows driven offscreen: each opens from its menu cell (and the hot spots
// of pdaypay and pctmde) in both languages with its defaults, the receipts window picks its
// layout by format, the detail printed to a PDF printer counts each payment's kinds once in
// its totals, an empty result prints without a message, and a balance too wide for its column
// is refused naming window and column.

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"
#include "reports/reports.h"
#include "shell/funor.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "testsupport/storesite.h"
#include "reportsfixture.h"
#include "testsupport/pdftext.h"

#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QtTest>

using namespace vm;

namespace {

using reportstest::d;
using reportstest::show;

// The rows are dated app()._xtoday so that they fall inside the date range a window opens with.
// Payment K1 is spread over two stays, which gives the detail two lines for one payment.
struct Site : test::StoreSite {
    Site()
    {
        // Has to come before a window prints, since the tests print with these default layouts
        // from the site's report folder.
        report::installDefaultLayouts(reportFolder());
        add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "王小明"}});
        // This customer has no booking. It is here as the largest number in the table, which the
        // customer range is expected to take as its default end.
        add(QStringLiteral("ctm"), {{"ctmno", "C002"}, {"ctmname", "李大華"}});
        add(QStringLiteral("orsalc"), {{"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", "王小明"}});
        add(QStringLiteral("stay"), {{"stayno", "T1"}, {"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", "王小明"}});
        add(QStringLiteral("stay"), {{"stayno", "T2"}, {"salcno", "B1"}, {"ctmno", "C001"}, {"ctmname", "王小明"}});
        // Cash 2000 and card 1000 make 3000, the same sum as the two lines of 1800 and 1200, so
        // the totals on paper can be checked against each other.
        add(QStringLiteral("orcashin"), {{"cashino", "K1"}, {"salcno", "B1"}, {"datadate", app()._xtoday},
                                         {"ctmno", "C001"}, {"cashpay", "2000"}, {"crdpay", "1000"},
                                         {"totpay", "3000"}});
        for (const char *stay : {"T1", "T2"})
            add(QStringLiteral("orcashtra"), {{"cashino", "K1"}, {"salcno", "B1"}, {"stayno", stay},
                                              {"datadate", app()._xtoday}, {"ctmno", "C001"},
                                              {"tpay", QString::fromLatin1(stay) == "T1" ? "1800" : "1200"}});
    }
};

// Passes the same two arguments to all windows, whatever bar the test looks up. The result is null
// if the factory doesn't know the name.
reportwindow *opened(const QString &name)
{
    return reportstest::opened(name, {3, 4});
}

} // namespace

class TstAccountwindows : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the other slots. The factory creates windows by name, so without these
    // registrations opened() would have nothing to return.
    void initTestCase()
    {
        registerShellForms();
        registerReports();
    }
    void opensWithDefaults_data();
    void opensWithDefaults();
    void detailTotalsEachPaymentOnce();
    void tooWideBalanceRefused();
};

// "bar" is the entry's number in menu pad 3, and "spot" says whether a hot spot must lead to the
// same place. Four windows in two languages make eight rows.
void TstAccountwindows::opensWithDefaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("bar");
    QTest::addColumn<bool>("spot");
    QTest::addColumn<bool>("english");
    for (bool english : {false, true}) {
        const char *lang = english ? " (english_ui)" : "";
        QTest::newRow(qPrintable(QStringLiteral("pdaypay") + lang)) << "pdaypay" << 4 << true << english;
        QTest::newRow(qPrintable(QStringLiteral("pcashback") + lang)) << "pcashback" << 5 << false << english;
        QTest::newRow(qPrintable(QStringLiteral("punpay") + lang)) << "punpay" << 6 << false << english;
        QTest::newRow(qPrintable(QStringLiteral("pctmde") + lang)) << "pctmde" << 7 << true << english;
    }
}

void TstAccountwindows::opensWithDefaults()
{
    QFETCH(QString, name);
    QFETCH(int, bar);
    QFETCH(bool, spot);
    QFETCH(bool, english);
    Site site;
    QVERIFY(site.ok);
    // Has to be set before the window is made, because the exit button's text is checked as it
    // stands after opening.
    if (english)
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    // The checks inside the loop run just for a matching entry. Without this flag, a menu that
    // lacks the bar would pass unnoticed.
    bool found = false;
    for (const MenuBarItem &item : menuPad(3)) {
        if (item.bar == bar) {
            found = true;
            QCOMPARE(item.form, name);
            QVERIFY(menuBarEnabled(item));
        }
    }
    QVERIFY(found);
    bool onSpot = false;
    for (const HotSpot &h : hotSpots())
        onSpot = onSpot || (h.form == name && h.pad == 3 && h.bar == bar);
    // Compared in both directions: pcashback and punpay must have no hot spot, just as the other
    // two must have one.
    QCOMPARE(onSpot, spot);
    // QPointer turns null if the window is destroyed meanwhile, so the delete at the end is
    // harmless even if release() has already led to its destruction.
    QPointer<reportwindow> w = opened(name);
    QVERIFY(w);
    QVERIFY(w->isModalWindow());
    QCOMPARE(w->mode(), FormMode::Editing);
    QCOMPARE(w->range(QStringLiteral("dates"))->beginValue(), QString());
    // The range ends are texts in the site's own date format, so today has to be formatted the
    // same way before it is compared.
    QCOMPARE(w->range(QStringLiteral("dates"))->endValue(), show(app()._xtoday));
    QCOMPARE(w->range(QStringLiteral("customers"))->beginValue(), QString());
    QCOMPARE(w->range(QStringLiteral("customers"))->endValue(), QStringLiteral("C002"));
    if (name == QLatin1String("pdaypay")) {
        QCOMPARE(w->layoutName(), QStringLiteral("rpdaypay1"));
        // The layout name follows the format choice at once, with no printing in between: 1 gives
        // rpdaypay1 and 2 gives rpdaypay2. The other windows have a single layout, named "r" plus
        // the window's name.
        w->choice(QStringLiteral("format"))->setValue(2);
        QCOMPARE(w->layoutName(), QStringLiteral("rpdaypay2"));
    } else {
        QCOMPARE(w->layoutName(), QStringLiteral("r") + name);
    }
    // Its own texts stay Chinese; the bar speaks the language of the screens.
    QVERIFY(w->windowTitle().contains(QChar(0x8868)) || w->windowTitle().contains(QChar(0x660E)));
    QCOMPARE(w->bar()->button(prtseter::exitbtn)->text().startsWith(QStringLiteral("Exit")), english);
    w->release();
    delete w.data();
}

// Prints twice through the bar's button, first with rows and then with none, and reads the totals
// from the text of the first PDF.
void TstAccountwindows::detailTotalsEachPaymentOnce()
{
    Site site;
    QVERIFY(site.ok);
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("out.pdf"));
    // This is the program's current printer, held by reference and shared with the window. The
    // settings made here therefore apply to what the window prints, and the file name is cleared
    // again further down.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("pdaypay"));
    w->choice(QStringLiteral("format"))->setValue(2);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    QString total;
    // Later matches overwrite earlier ones, so the last total line wins. Lines that also contain
    // the other word are passed over, as they hold a different total.
    for (const QString &l : text.split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("合計")) && !l.contains(QStringLiteral("沖帳")))
            total = l;
    // Lines 1,800 + 1,200; cash 2,000 and card 1,000 once, not once per line.
    QVERIFY2(total.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1, 4)
                 == (QStringList{"3,000", "0", "2,000", "1,000"}),
             qPrintable(text));
    // The blank between the two kinds may come out of the PDF text as a plain or as a full-width
    // one, so both are accepted.
    QVERIFY2(text.contains(QStringLiteral("現金 信用卡")) || text.contains(QStringLiteral("現金　信用卡")),
             qPrintable(text));
    // An empty result prints the layout without a message.
    w->range(QStringLiteral("dates"))->end()->setText(show(app()._xtoday.addDays(-1)));
    // Without removing the first file, the size check below would pass even if the second print
    // wrote nothing.
    QFile::remove(pdf);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    QVERIFY(QFileInfo(pdf).size() > 0);
    // Nothing but the bar's progress notes ("C...").
    for (const QString &m : site.messenger().texts())
        QVERIFY2(m.startsWith(QLatin1Char('C')), qPrintable(m));
    w->release();
    delete w.data();
}

// The stay is dated today and belongs to C002, so the window's defaults include it. Its unpaid
// balance has eight digits, more than the nowunpay column holds.
void TstAccountwindows::tooWideBalanceRefused()
{
    Site site;
    QVERIFY(site.ok);
    site.add(QStringLiteral("stay"), {{"stayno", "T9"}, {"ctmno", "C002"}, {"datadate", app()._xtoday},
                                      {"tamount", "12345678"}});
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("wide.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QPointer<reportwindow> w = opened(QStringLiteral("punpay"));
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    // Cleared before the checks, because a failed check leaves the function at once and the shared
    // printer would keep the file name.
    printer.setOutputFileName(QString());
    // The whole list of messages is compared: the refusal must be the single text, without even a
    // progress note, and the missing file confirms that printing never began.
    QCOMPARE(site.messenger().texts(),
             QStringList{reportOverflowText(QStringLiteral("punpay"), QStringLiteral("nowunpay"))});
    QVERIFY(!QFileInfo::exists(pdf));
    w->release();
    delete w.data();
}

// The windows are real widgets, so this test needs the full application object.
QTEST_MAIN(TstAccountwindows)
#include "tst_accountwindows.moc"
