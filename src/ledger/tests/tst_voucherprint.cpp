// The voucher print from the voucher form's print button and the receipt print, read back from
// their PDFs.

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "framework/cmdmenu.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/prtseter.h"
#include "framework/reportwindow.h"
#include "ledger/cashform.h"
#include "ledger/ledger.h"
#include "ledger/voucherprint.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/pdftext.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPrinter>
#include <QtTest>

using namespace vm;
using namespace vm::ledger;
using vm::test::StoreSite;
using vm::text::Decimal;

namespace {

void voucherOf(StoreSite &s, const char *no, int lines, const QString &ctm = {})
{
    s.add("cash", {{"tradeno", no}, {"datadate", QDate(2026, 3, 5)}});
    for (int i = 1; i <= lines; ++i)
        s.add("cashi", {{"tradeno", no}, {"line_no", QVariant::fromValue(Decimal(i))}, {"itemno", "A"},
                        {"rem", QStringLiteral("LINE%1").arg(i, 2, 10, QLatin1Char('0'))},
                        {"tpricea", QVariant::fromValue(Decimal(100))}, {"datadate", QDate(2026, 3, 5)},
                        {"ctmno", ctm}});
}

// Points the shared report printer at a PDF file, runs the given action and returns the text of
// that file. The action has to finish its printing before it returns, because the file is read
// straight afterwards. The file name is cleared again since the same printer object serves later
// prints.
QString printTo(const QString &pdf, const std::function<void()> &run)
{
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    run();
    printer.setOutputFileName(QString());
    return test::pdfText(pdf);
}

void closeAll()
{
    vm::test::closeOpenForms();
}

// Closes the windows before the site they work on goes.
struct WindowsClosed
{
    // Locals are destroyed in reverse order, so an instance has to be declared after the StoreSite
    // to run first. It also covers a test that leaves early through a failed QVERIFY.
    ~WindowsClosed() { closeAll(); }
};

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which Qt Test then runs
// once per row. Every run builds its own StoreSite, so no test relies on records left by another.
class tst_voucherprint : public QObject
{
    Q_OBJECT
private slots:
    void tenLinesAPage_data();
    void tenLinesAPage();
    void receiptValues_data();
    void receiptValues();
    void oneReceiptPerLine();
    void layoutsPutValuesUnderTheirHeadings_data();
    void layoutsPutValuesUnderTheirHeadings();
};

// With ten rows to a page, 7 lines take one page and 11 take two. The filler is expected unless
// the lines fill their last page exactly: 7 lines, the filler and 2 empty rows make 10, while 10
// lines leave no room for it.
void tst_voucherprint::tenLinesAPage_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::addColumn<bool>("filler");
    QTest::newRow("7: the filler and 2 empty rows") << 7 << 1 << true;
    QTest::newRow("10: no filler") << 10 << 1 << false;
    QTest::newRow("11: a second page with the filler") << 11 << 2 << true;
    QTest::newRow("21: three pages") << 21 << 3 << true;
}

// Prints through the real voucher form: its print button opens the modal report window, and that
// window's own button starts the print. The page count, the filler and the number of lines are
// then read from the PDF text.
void tst_voucherprint::tenLinesAPage()
{
    QFETCH(int, lines);
    QFETCH(int, pages);
    QFETCH(bool, filler);
    StoreSite s;
    WindowsClosed closed;
    registerLedger();
    report::installDefaultLayouts(reportFolder());
    setSetting("no_continue_prompt", "1");
    voucherOf(s, "V1", lines);
    stdforms *f = FormFactory::instance().create("cash");
    f->open({6, 4}, "cash");
    auto *form = qobject_cast<CashForm *>(f);
    QVERIFY(form);
    const QString text = printTo(QDir(s.site.path()).filePath("v.pdf"), [form] {
        // The handler is set before the click below, because that click opens a modal window and
        // does not come back until the window is released.
        test::onNextModal<reportwindow>([](reportwindow *w) {
            QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
            w->release();
        });
        test::click(form->bar()->button(CmdButtons::prnbtn));
    });
    QVERIFY2(text.contains("V1"), qPrintable(text + s.messenger().texts().join('|')));
    // The gaps are matched as any run of white space, since text read back from a PDF need not
    // keep the exact number of blanks. The filler may appear once at most, even when several empty
    // rows follow it.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("\\*\\*\\*\\s+以\\s+下\\s+空\\s+白\\s+\\*\\*\\*"))), filler ? 1 : 0);
    QCOMPARE(text.count(QRegularExpression("LINE\\d\\d")), lines);
    const auto page = [&text](int n) {
        return text.count(QRegularExpression(QStringLiteral("第\\s*%1\\s*頁").arg(n)));
    };
    // The total stands on each page, so for 21 lines the text for three pages in all must occur
    // three times.
    QCOMPARE(text.count(QRegularExpression(QStringLiteral("共\\s*%1\\s*頁").arg(pages))), pages);
    // The last page number occurs once and the next one not at all, which rules out an extra page
    // made only of empty rows.
    QCOMPARE(page(pages), 1);
    QCOMPARE(page(pages + 1), 0);
    // The voucher form still shows the printed voucher with its lines.
    QCOMPARE(form->master()->value("tradeno").toString(), QStringLiteral("V1"));
    // The filler and the empty rows belong to the print's own table. A count above the original
    // here would mean they had leaked into the form's lines.
    QCOMPARE(form->lines()->rowCount(), lines);
}

// The year follows the date format: 2026 is year 115 in Taiwan's calendar (2026 - 1911), shown
// with four digits as 0115. The second row carries both amounts, 1205 and 30, and expects the
// words for 30.
void tst_voucherprint::receiptValues_data()
{
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("tpr");
    QTest::newRow("Taiwan years, income") << "0" << "1205" << "0" << "0115" << "壹仟貳佰伍圓整";
    QTest::newRow("calendar years, the expense wins") << "2" << "1205" << "30" << "2026" << "參拾圓整";
    QTest::newRow("day first") << "3" << "0" << "30" << "2026" << "參拾圓整";
}

void tst_voucherprint::receiptValues()
{
    QFETCH(QString, dateFormat);
    QFETCH(QString, income);
    QFETCH(QString, expense);
    StoreSite s;
    WindowsClosed closed;
    registerLedger();
    setSetting("date_format", dateFormat);
    s.add("ctm", {{"ctmno", "C1"}, {"ctmname", "王小明"}});
    s.add("cashi", {{"tradeno", "V1"}, {"ctmno", "C1"}, {"datadate", QDate(2026, 3, 5)},
                    {"tpricea", QVariant::fromValue(Decimal::fromString(income))},
                    {"tpriceb", QVariant::fromValue(Decimal::fromString(expense))}});
    // An empty customer means no filter, so the single line of V1 comes back.
    const ReportTable lines = receiptLines(s.db(), "V1", "");
    QCOMPARE(lines.rowCount(), 1);
    // The namespace is needed: inside this class the plain name finds the test slot, which hides
    // the free function.
    const QVariantMap v = ledger::receiptValues(s.db(), lines, 0);
    // QTEST compares with the named column of the current data row, which is why year and tpr are
    // not fetched above.
    QTEST(v.value("lcYear").toString(), "year");
    QCOMPARE(v.value("lcMonth").toString(), QStringLiteral("03"));
    QCOMPARE(v.value("lcDay").toString(), QStringLiteral("05"));
    // The saved line has no cashdate, so the three parts are 0000, 00 and 00 joined together.
    QCOMPARE(v.value("lcDYear").toString() + v.value("lcDMonth").toString() + v.value("lcDDay").toString(),
             QStringLiteral("00000000"));   // no cash date
    QTEST(v.value("lcTpr").toString(), "tpr");
    QCOMPARE(v.value("lcCtmname").toString(), QStringLiteral("王小明"));
}

// Covers the receipt window's two outcomes: a voucher number without lines gives a message, and a
// voucher narrowed to one customer prints that customer's line and leaves out the others.
void tst_voucherprint::oneReceiptPerLine()
{
    StoreSite s;
    WindowsClosed closed;
    registerLedger();
    report::installDefaultLayouts(reportFolder());
    voucherOf(s, "V1", 1, "C1");
    voucherOf(s, "V2", 3, "C1");
    // Plain SQL goes past the conversion that add does for Decimal values, so the amount is
    // written in its stored form, in hundredths: 120500 is read back as 1205, the sum spelled out
    // in the receipt below. Only LINE02 moves to customer C2.
    s.exec("UPDATE cashi SET ctmno = 'C2', tpricea = 120500 WHERE tradeno = 'V2' AND rem = 'LINE02'");
    s.add("ctm", {{"ctmno", "C2"}, {"ctmname", "李大同"}});
    stdforms *f = FormFactory::instance().create("pchksign");
    f->open({6, 5}, "pchksign");
    auto *w = qobject_cast<ReceiptWindow *>(f);
    QVERIFY(w);
    // No voucher V9 was saved, so the run must end in the message without reaching the printer.
    // That is why this click needs no printTo.
    w->key("tradeno")->Text1()->setText("V9");
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("W無此資料"));

    // One customer's line of the voucher: one receipt, over that line alone.
    w->key("tradeno")->Text1()->setText("V2");
    w->key("ctmno")->Text1()->setText("C2");
    const QString text = printTo(QDir(s.site.path()).filePath("r.pdf"), [w] {
        QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    });
    QVERIFY2(text.contains(QStringLiteral("壹仟貳佰伍圓整")) && text.contains(QStringLiteral("李大同")),
             qPrintable(text + s.messenger().texts().join('|')));
    QVERIFY(text.contains("LINE02") && !text.contains("LINE01") && !text.contains("LINE03"));
    // This test sets no date format, so either calendar is accepted: 2026 or 0115 for the same
    // day.
    QVERIFY(text.contains(QStringLiteral("2026年03月05日")) || text.contains(QStringLiteral("0115年03月05日")));
}

// The first pair of each row also serves to find the heading row, so its heading must be printed
// as a single word. The balances follow from the two lines saved by the test: 1205 - 30 = 1,175.
// The voucher layout prints 1205 without a thousands separator, the others print 1,205.
void tst_voucherprint::layoutsPutValuesUnderTheirHeadings_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QStringList>("pairs");   // heading=value: the value printed under that heading
    QTest::newRow("voucher rpcashfmt")
        << "pcashfmt" << QVariantList{}
        << QStringList{"科目名稱=房租收入", "摘要說明=LINE01", "收入=1205", "支出=30", "支票號碼=CHK001", "付款銀行=BANKX"};
    QTest::newRow("items rpcash") << "pcash" << QVariantList{6, 7}
                                  << QStringList{"科目名稱=房租收入", "收入=1,205", "支出=30"};
    QTest::newRow("list rpcashlist") << "pcashlist" << QVariantList{6, 8}
                                     << QStringList{"科目名稱=房租收入", "摘要說明=LINE01", "收入=1,205",
                                                    "支出=30", "餘額=1,175"};
    QTest::newRow("days rpcashdd") << "pcashd" << QVariantList{6, 9}
                                   << QStringList{"收入=1,205", "支出=30", "餘額=1,175"};
    QTest::newRow("profit and loss rpcashio") << "pcashio" << QVariantList{6, 10}
                                              << QStringList{"科目名稱=房租收入", "收入=1,205", "支出=30",
                                                             "累計損益=1,175"};
    QTest::newRow("monthly income rpycashi") << "pycashi" << QVariantList{6, 11}
                                             << QStringList{"科目名稱=房租收入", "3月=1,205"};
    QTest::newRow("monthly expense rpycasho") << "pycasho" << QVariantList{6, 12}
                                              << QStringList{"科目名稱=水電費用", "3月=30"};
}

// Each shipped ledger layout over one voucher with income, expense, a cheque and its bank: read
// back from the PDF, every value stands in the column of its own heading (nearest heading of the
// heading row, a value and a heading that share an edge standing together).
void tst_voucherprint::layoutsPutValuesUnderTheirHeadings()
{
    QFETCH(QString, window);
    QFETCH(QVariantList, args);
    QFETCH(QStringList, pairs);
    StoreSite s;
    WindowsClosed closed;
    registerLedger();
    report::installDefaultLayouts(reportFolder());
    setSetting("no_continue_prompt", "1");
    setSetting("date_format", "2");
    // The code is set on the application object as well as in the settings, so both agree on
    // calendar years.
    app().dateFormatCode = "2";
    // The test types nothing into the report windows, which therefore run on their own defaults.
    // The application's date is put on the voucher's day to go with that.
    app()._xtoday = QDate(2026, 3, 5);
    s.add("costi", {{"itemno", "A"}, {"itemname", QStringLiteral("房租收入")}});
    s.add("costi", {{"itemno", "B"}, {"itemname", QStringLiteral("水電費用")}});
    s.add("cash", {{"tradeno", "V1"}, {"datadate", QDate(2026, 3, 5)}});
    // Income and expense sit on separate lines with different items, so the monthly income and
    // monthly expense reports each have their own item name to show. The cheque amount of 500
    // differs from the income of 1205, so one printed in place of the other would be noticed.
    s.add("cashi", {{"tradeno", "V1"}, {"line_no", QVariant::fromValue(Decimal(1))}, {"itemno", "A"},
                    {"rem", "LINE01"}, {"tpricea", QVariant::fromValue(Decimal(1205))}, {"checkno", "CHK001"},
                    {"paybank", "BANKX"}, {"amount", QVariant::fromValue(Decimal(500))},
                    {"cashdate", QDate(2026, 4, 1)}, {"datadate", QDate(2026, 3, 5)}});
    s.add("cashi", {{"tradeno", "V1"}, {"line_no", QVariant::fromValue(Decimal(2))}, {"itemno", "B"},
                    {"rem", "LINE02"}, {"tpriceb", QVariant::fromValue(Decimal(30))}, {"datadate", QDate(2026, 3, 5)}});
    const QString pdf = QDir(s.site.path()).filePath(window + ".pdf");
    printTo(pdf, [&] {
        // The voucher print takes its rows from the session of the form that opens it, so it is
        // reached through the voucher form. The other windows are created and opened directly.
        if (window == QLatin1String("pcashfmt")) {
            stdforms *f = FormFactory::instance().create("cash");
            f->open({6, 4}, "cash");
            test::onNextModal<reportwindow>([](reportwindow *w) {
                QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
                w->release();
            });
            test::click(qobject_cast<CashForm *>(f)->bar()->button(CmdButtons::prnbtn));
            return;
        }
        stdforms *f = FormFactory::instance().create(window);
        f->open(args, window);
        QTest::mouseClick(qobject_cast<reportwindow *>(f)->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    });
    // The text returned by printTo is not enough here: the check needs the position of every word,
    // so the file is read a second time as words with their boxes.
    const QList<test::PdfWord> words = test::pdfWords(pdf);
    QVERIFY2(!words.isEmpty(), qPrintable(s.messenger().texts().join('|')));
    QStringList headingTexts;
    for (const QString &p : std::as_const(pairs))
        headingTexts << p.section('=', 0, 0);
    // The heading row: the first word of the first pair's heading and every word on its line.
    const auto first = std::find_if(words.cbegin(), words.cend(),
                                    [&](const test::PdfWord &w) { return w.text == headingTexts.first(); });
    QVERIFY2(first != words.cend(), qPrintable(headingTexts.first()));
    QList<test::PdfWord> row;
    // Words of one line can differ slightly in height, so tops less than 2 units apart count as
    // the same line.
    for (const test::PdfWord &w : words)
        if (w.page == first->page && qAbs(w.yMin - first->yMin) < 2)
            row << w;
    // Horizontal distance between two words, 0 when they overlap or touch. For 10 to 30 and 40 to
    // 60 it is 40 - 30 = 10; for 10 to 30 and 25 to 50 the larger difference is -5, which is
    // raised to 0.
    const auto gap = [](const test::PdfWord &a, const test::PdfWord &b) {
        return qMax(0.0, qMax(a.xMin - b.xMax, b.xMin - a.xMax));
    };
    for (const QString &p : std::as_const(pairs)) {
        const QString heading = p.section('=', 0, 0), value = p.section('=', 1);
        // Takes the first exact match below the headings on the same page, so a title or key above
        // the table that happens to hold the same text is not mistaken for the value.
        const auto v = std::find_if(words.cbegin(), words.cend(), [&](const test::PdfWord &w) {
            return w.page == first->page && w.yMin > first->yMax && w.text == value;
        });
        QVERIFY2(v != words.cend(), qPrintable(value + " not printed"));
        // The row holds at least the first heading, so there is always a nearest one. When two
        // headings are equally near, min_element keeps the one that comes first in the row.
        const auto nearest = std::min_element(row.cbegin(), row.cend(), [&](const test::PdfWord &a, const test::PdfWord &b) {
            return gap(a, *v) < gap(b, *v);
        });
        QVERIFY2(nearest->text == heading, qPrintable(value + " stands under " + nearest->text + ", not " + heading));
    }
}

// The test class is declared in this source file, so its moc output has to be included here as
// well.
QTEST_MAIN(tst_voucherprint)
#include "tst_voucherprint.moc"
