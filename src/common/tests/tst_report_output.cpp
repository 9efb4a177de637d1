/*
 * Runs report jobs through xReport2 and xReport and checks where they end up: in a preview, on a
 * PDF printer, in a script's workbook or CSV, or in a converted text file. The rows from rows() go
 * in through a row source, and the outcome comes back through the result struct, the caller's page
 * count, the hooks and the recorded message texts. init() builds a fresh site for every run and
 * puts a recording hook in place of the preview. Other tests drive the page range windows, the
 * printer dialogs and the printer settings kept in a layout. Several tests change the printer that
 * report::currentPrinter() hands out, so a test that prints sets the output format and file name
 * first.
 */
#include "common/exportscript.h"
#include "common/eprint.h"
#include "common/getppage.h"
#include "common/pagesetup.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "platform/db/bufferedview.h"
#include "platform/db/values.h"
#include "platform/desktop/opener.h"
#include "platform/report/defaults.h"
#include "platform/report/sinks.h"
#include "platform/sheet/workbookreader.h"
#include "platform/text/decimal.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace {

// Gives 75 rows per copy: 25 for each of three kinds, a kind's rows standing together so that they
// form one group. Every amount is 10, so a group comes to 250 and a copy to 750, the totals the
// tests look for. Codes C1 to C25 repeat in each kind, so only kind and code together tell the
// rows of one copy apart.
QList<QVariantMap> rows(int copies = 1)
{
    QList<QVariantMap> out;
    for (int c = 0; c < copies; ++c)
        for (const QString &kind : {QStringLiteral("飲料"), QStringLiteral("點心"), QStringLiteral("客房")})
            for (int i = 1; i <= 25; ++i)
                out.append({{"kind", kind}, {"code", QStringLiteral("C%1").arg(i)}, {"name", kind + QString::number(i)},
                            {"sold", QDate(2026, 12, 1)}, {"qty", QVariant::fromValue(Decimal(1))},
                            {"price", QVariant::fromValue(Decimal(10))}, {"amount", QVariant::fromValue(Decimal(10))}});
    return out;
}

// A QVariantMap sorts its keys by name, so the column order has to be given apart from the rows.
// The script, CSV and workbook tests expect exactly this order.
QStringList fields()
{
    return {"kind", "code", "name", "sold", "qty", "price", "amount"};
}

// The cells of the first sheet of a workbook, row by row, parted by "|", empty cells at the end
// of a row left out.
QStringList workbookLines(const QString &file)
{
    QString error;
    const auto book = vm::sheet::readWorkbook(file, &error);
    // A workbook that can't be read gives its error text as the only line, so a failing check that
    // prints the lines shows the cause.
    if (!book || book->sheets.isEmpty())
        return {error};
    const vm::sheet::SheetData &s = book->sheets.first();
    QStringList out;
    for (int r = 0; r < s.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < s.columnCount(); ++c)
            cells << s.text(r, c).trimmed();
        // Only the end of a row is cut. Empty cells inside keep their place between the bars, and
        // a wholly empty row stays as an empty line.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        out << cells.join('|');
    }
    return out;
}

// Gives one string per page with all blanks taken out, so the padding of -layout doesn't matter
// and "第 1 頁" is found as "第1頁". Line breaks stay. An empty list means pdftotext isn't installed,
// and callers have to allow for that.
QStringList pdfPages(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {"-layout", pdf, "-"});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends every page, the last one too, with a form feed. Without this cut the split
    // would find 8 pages in a report of 7.
    if (text.endsWith('\f'))
        text.chop(1);
    // Splitting an empty text still gives one empty entry, so a run without output isn't taken for
    // a missing tool.
    return text.remove(' ').split('\f');
}

// The page-count texts ("第1頁/共N頁") the preview got.
QString footerOf(const report::PageList &pages)
{
    // Looks at the first page only. The leading 第 picks the page number out of the other things
    // printed in the footer.
    for (const report::PageOp &op : pages.page(0).ops)
        if (op.band == report::BandKind::PageFooter && op.text.startsWith("第"))
            return QString(op.text).remove(' ');
    return {};
}

} // namespace

// Each slot is a test or, with _data at the end, the table for the test of the same name. QtTest
// calls init() and cleanup() around every row of a table, so each row starts with a new site and
// counts at zero.
class TestReportOutput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pageCounting_data();
    void pageCounting();
    void otherModesDoNothing();
    void printWholeOrRange();
    void reportOverBufferedView();
    void conversionWindowHook();
    void previewTakesStatusDown();
    void missingLayout();
    void exportScript_data();
    void exportScript();
    void exportScriptFiles_data();
    void exportScriptFiles();
    void exportTemplateMadeThenRun();
    void olderSwitch_data();
    void olderSwitch();
    void englishTexts();
    void getppageAnswers_data();
    void getppageAnswers();
    void pageScopeRange_data();
    void pageScopeRange();
    void getpagenoProposesAndCorrects();
    void pageSetupRows();
    void printerDialogs();
    void printerSettingsRewrite_data();
    void printerSettingsRewrite();
    void set92pznoOnALayout();

private:
    // Its messenger records the texts shown and hands out the answers a test queued beforehand.
    std::unique_ptr<test::TempSite> m_site;
    // One entry per preview in the order they came, an empty string where no page footer was
    // found. A test that sets its own preview hook leaves this and the count untouched.
    QList<QString> m_previewed;
    int m_previews = 0;
};

void TestReportOutput::init()
{
    m_site = std::make_unique<test::TempSite>();
    QVERIFY(m_site->isValid());
    // The tests use the layout rpsample, which comes from here, so nothing can be reported before
    // this has run.
    QVERIFY(report::installDefaultLayouts(reportFolder()) > 0);
    m_previewed.clear();
    m_previews = 0;
    // The hook captures this object, which is why cleanup() takes it down again.
    setPreviewHook([this](const ReportJob &, const report::PageList &pages) {
        ++m_previews;
        m_previewed << footerOf(pages);
    });
    // Some tests install hooks that hold references to their local variables. Clearing them here
    // keeps such a hook from being called after its test has returned.
    setVmpreviewHook({});
    setExportScriptHost({});
    // The command "true" does nothing and succeeds, so an export that opens its file starts no
    // program on the test machine.
    desktop::setOpenCommand(QStringLiteral("true"));
}

void TestReportOutput::cleanup()
{
    setPreviewHook({});
    m_site.reset();
}

void TestReportOutput::pageCounting_data()
{
    // The columns are whether the caller passes a count, its value on entry, the page_count_method
    // setting, whether a counting run is expected, and the count afterwards. Under method 0,
    // entries 0, -1 and -2 ask for a count while -3 declines it.
    QTest::addColumn<bool>("hasCount");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<int>("after");
    // rows(1): 75 rows in three groups make 3 pages.
    QTest::newRow("no count of the caller") << false << 0 << "0" << true << 3;
    QTest::newRow("0 silent") << true << 0 << "0" << true << 3;
    QTest::newRow("-1 printed") << true << -1 << "0" << true << 3;
    QTest::newRow("-2 silent") << true << -2 << "0" << true << 3;
    QTest::newRow("-3 none") << true << -3 << "0" << false << -3;
    // With a blank setting the caller's 7 stands. Settings 1 and 2 in the next rows count anyway
    // and write 3 over the 7 and the -3.
    QTest::newRow("own count kept") << true << 7 << " " << false << 7;
    QTest::newRow("method 1 replaces own") << true << 7 << "1" << true << 3;
    QTest::newRow("method 2 replaces -3") << true << -3 << "2" << true << 3;
}

void TestReportOutput::pageCounting()
{
    QFETCH(bool, hasCount);
    QFETCH(int, entry);
    QFETCH(QString, method);
    QFETCH(bool, counted);
    QFETCH(int, after);
    setSetting("page_count_method", method);
    report::ListRowSource src(rows(), fields());
    int nTotpage = entry;
    // With a null pointer there is nowhere to write the count back, so in that row only the result
    // struct can tell it.
    const XReportResult r = xReport2(2, "rpsample", 0, 0, {}, src, hasCount ? &nTotpage : nullptr);
    QVERIFY(r.ok);
    QCOMPARE(r.counted, counted);
    if (hasCount)
        QCOMPARE(nTotpage, after);
    QCOMPARE(r.nTotpage, after);
    // The layout printed the count it was given; the status text came before anything else.
    QCOMPARE(m_previews, 1);
    // The count goes to the layout as it is, even when it's no real total: entry -3 prints
    // "第1頁/共-3頁".
    QCOMPARE(m_previewed.first(), QStringLiteral("第1頁/共%1頁").arg(after));
    QCOMPARE(m_site->messenger().texts().first(), QStringLiteral("C報表資料整理中,請稍後!...."));
    // The printed counting run leaves no file behind.
    QCOMPARE(QDir(app().tempFolder()).entryList(QDir::Files).size(), 0);
}

// The "please wait" window is gone when the preview opens, and the preview bears the caption of
// the window that asked for the report (the layout's name only for a caller without one).
void TestReportOutput::previewTakesStatusDown()
{
    report::ListRowSource src(rows(), fields());
    QWidget window;
    window.setWindowTitle(QStringLiteral("訂房單列印"));
    // The report is given this child widget, not the window itself, so the caption has to be found
    // through the window the widget sits in.
    auto *button = new QWidget(&window);
    struct Seen { bool statusShown; QString title; };
    QList<Seen> seen;
    // This takes the place of the hook from init(). It notes at the moment of opening whether the
    // status window is still up, which couldn't be seen after xReport2 has returned.
    setPreviewHook([&](const ReportJob &job, const report::PageList &) {
        seen << Seen{m_site->messenger().statusShown(), job.title()};
    });
    // Mode 3 hands its job to this hook, mode 2 to the one above. Both add to the same list, so
    // the order of the entries is the order of the runs.
    setVmpreviewHook([&](const ReportJob &job) {
        seen << Seen{m_site->messenger().statusShown(), job.title()};
    });
    for (int mode : {2, 3}) {
        // Set to 0 anew for each mode, because a run writes its count back. The 0 asks for a
        // counting run, and that run is what puts up the status text.
        int nTotpage = 0;
        QVERIFY(xReport2(mode, "rpsample", 0, 0, {}, src, &nTotpage, button).ok);
    }
    int nTotpage = 0;
    QVERIFY(xReport2(2, "rpsample", 0, 0, {}, src, &nTotpage, nullptr).ok);
    // One status text for each of the three runs. Without it the check that the status is gone
    // would pass without proving anything.
    QCOMPARE(m_site->messenger().count(QLatin1Char('C')), 3);
    QCOMPARE(seen.size(), 3);
    for (const Seen &s : seen)
        QVERIFY(!s.statusShown);
    QCOMPARE(seen.at(0).title, QStringLiteral("訂房單列印"));
    QCOMPARE(seen.at(1).title, QStringLiteral("訂房單列印"));
    QCOMPARE(seen.at(2).title, QStringLiteral("rpsample"));
}

void TestReportOutput::otherModesDoNothing()
{
    report::ListRowSource src(rows(), fields());
    int nTotpage = 0;
    // A count of 0 would start a counting run in a mode that reports. That it's still 0 after all
    // four modes, with no message and no preview, shows that they stop before counting.
    for (int mode : {0, 4, 5, 7}) {
        const XReportResult r = xReport2(mode, "rpsample", 0, 0, {}, src, &nTotpage);
        QVERIFY(!r.counted);
    }
    QCOMPARE(nTotpage, 0);
    QCOMPARE(m_previews, 0);
    QVERIFY(m_site->messenger().texts().isEmpty());
}

void TestReportOutput::printWholeOrRange()
{
    report::ListRowSource src(rows(3), fields());   // 7 pages
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    struct Case { int first, last, pages; QString firstPage; };
    // A range counts only when both ends are set: a 0 at either end prints all 7 pages. From 3 to
    // 5 makes 5 - 3 + 1 = 3 pages, and from 5 to 3 makes none, though the result is still ok.
    const QList<Case> cases = {{0, 0, 7, "第1頁"}, {3, 0, 7, "第1頁"}, {0, 5, 7, "第1頁"},
                               {3, 5, 3, "第3頁"}, {5, 3, 0, {}}};
    for (const Case &c : cases) {
        // Each case has its own file, so the check that nothing was printed can't come upon the
        // PDF of an earlier case.
        const QString pdf = m_site->filePath(QStringLiteral("print%1-%2.pdf").arg(c.first).arg(c.last));
        printer.setOutputFileName(pdf);
        int nTotpage = -1;
        const XReportResult r = xReport2(1, "rpsample", c.first, c.last, {}, src, &nTotpage);
        QVERIFY(r.ok);
        // The total is that of the whole report, even when only a range is printed.
        QCOMPARE(nTotpage, 7);
        QCOMPARE(r.pagesPrinted, c.pages);
        if (c.pages == 0) {
            QVERIFY(!QFile::exists(pdf));
            continue;
        }
        const QStringList text = pdfPages(pdf);
        // QSKIP leaves the whole test function, so without the tool the cases after the first
        // aren't run.
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(text.size(), c.pages);
        // Pages keep their number within the whole report, so the range from 3 to 5 opens with
        // "第3頁/共7頁".
        QVERIFY(text.first().contains(c.firstPage + "/共7頁"));
    }
    QCOMPARE(m_previews, 0);
}

// Follows the rows on their full way: into a table, out through a sorted view, through
// ModelRowSource and onto the PDF. They are inserted with 飲料 first and have to come out with 客房
// first, which shows that the order is the view's.
void TestReportOutput::reportOverBufferedView()
{
    using namespace vm::db;
    // A report table in a real SQLite file, read through a buffered view.
    const TableDef td{QStringLiteral("OR"), QStringLiteral("rptsample"),
                      {FieldDef{"kind", FieldType::Char, 8}, FieldDef{"code", FieldType::Char, 6},
                       FieldDef{"name", FieldType::Char, 20}, FieldDef{"sold", FieldType::Date},
                       FieldDef{"qty", FieldType::Numeric, 8, 0}, FieldDef{"price", FieldType::Numeric, 10, 2},
                       FieldDef{"amount", FieldType::Numeric, 12, 2}},
                      {}};
    // The registry is shared by the whole process and outlives this test, so the table is added
    // only when it isn't there yet.
    if (!SchemaRegistry::instance().table(td.name))
        SchemaRegistry::instance().addTable(td);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rptview");
        db.setDatabaseName(m_site->filePath("report.db"));
        QVERIFY(db.open());
        // The table gets a key column of its own ahead of the report fields. The INSERT below
        // doesn't name it, so SQLite numbers the rows itself.
        QStringList cols{"\"_id\" INTEGER PRIMARY KEY"};
        for (const FieldDef &f : td.fields)
            cols << QStringLiteral("\"%1\" %2").arg(f.name, sqliteColumnType(f));
        QSqlQuery q(db);
        // In a STRICT table SQLite refuses a value it can't turn into the column's type, so a
        // wrong conversion in toStorage shows up as a failed insert.
        QVERIFY2(q.exec(QStringLiteral("CREATE TABLE rptsample (%1) STRICT").arg(cols.join(", "))), qPrintable(q.lastError().text()));
        QVERIFY(q.prepare("INSERT INTO rptsample (kind, code, name, sold, qty, price, amount) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        for (const QVariantMap &r : rows()) {
            // Values are bound by position, so the columns named in the INSERT must stand in the
            // same order as td.fields.
            for (int i = 0; i < td.fields.size(); ++i)
                q.bindValue(i, toStorage(td.fields.at(i), r.value(td.fields.at(i).name)));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        BufferedView view(BufferedView::tableView(td, {"kind", "code"}), db);
        QVERIFY(view.requery());
        QCOMPARE(view.rowCount(), 75);
        report::ModelRowSource src(&view);
        QPrinter &printer = report::currentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = m_site->filePath("view.pdf");
        printer.setOutputFileName(pdf);
        int nTotpage = -1;
        const XReportResult r = xReport2(1, "rpsample", 0, 0, {}, src, &nTotpage);
        QVERIFY(r.ok);
        QCOMPARE(nTotpage, 3);
        const QStringList text = pdfPages(pdf);
        // Without pdftotext only the text checks are left out. The row count, the page count and
        // the result have been checked by then.
        if (!text.isEmpty()) {
            // Ordered by kind: 客房 < 點心 < 飲料 in code-point order; each group of 25 at 10.00.
            QVERIFY(text.first().contains("類別:客房"));
            // With the blanks gone the cells run together: C1, 客房1, 115.12.01, 1, 10.00, 10.00.
            // The date is printed in the Republic of China calendar, 2026 - 1911 = 115.
            QVERIFY(text.first().contains("C1客房1115.12.01110.0010.00"));
            // Here too the numbers run together: a count of 25 and a sum of 250.00 for the group,
            // 75 and 750.00 for the report. The last check is the same 750 written out in words.
            QVERIFY(text.join("\n").contains("飲料小計25250.00"));
            QVERIFY(text.last().contains("總計75750.00"));
            QVERIFY(text.last().contains("大寫:柒佰伍拾圓整"));
        }
    }
    // Qt wants no database, query or view object left on a connection when it's removed. The inner
    // block ends their life first, so this line has to stay outside it.
    QSqlDatabase::removeDatabase("rptview");
}

void TestReportOutput::conversionWindowHook()
{
    report::ListRowSource src(rows(), fields());
    int nTotpage = -1;
    // Until the conversion window is installed, mode 3 previews.
    xReport2(3, "rpsample", 0, 0, {}, src, &nTotpage);
    QCOMPARE(m_previews, 1);
    QString seen;
    int seenCount = 0;
    // With this hook installed mode 3 no longer goes to the preview, which is why the preview
    // count below is still 1.
    setVmpreviewHook([&](const ReportJob &job) {
        seen = job.layoutName;
        // The pages are counted before the hook is called, so the conversion window finds the
        // total of 3 in the job and needn't count itself.
        seenCount = job.options.totalPages;
        // Inside a lambda a failed QVERIFY returns from the lambda only, but the test is still
        // marked as failed.
        QVERIFY(job.render().has_value());
    });
    // The first run wrote its count back here, so the second needs a fresh -1 to count again.
    nTotpage = -1;
    xReport2(3, "rpsample", 0, 0, {}, src, &nTotpage);
    QCOMPARE(seen, QStringLiteral("rpsample"));
    QCOMPARE(seenCount, 3);
    QCOMPARE(m_previews, 1);
}

void TestReportOutput::missingLayout()
{
    report::ListRowSource src(rows(), fields());
    int nTotpage = -1;
    const XReportResult r = xReport2(1, "nosuch", 0, 0, {}, src, &nTotpage);
    // An unknown layout name comes back as a failed result plus a message naming the layout.
    QVERIFY(!r.ok);
    QCOMPARE(m_site->messenger().texts().last(), QStringLiteral("W找不到報表格式檔:nosuch"));
}

void TestReportOutput::exportScript_data()
{
    QTest::addColumn<bool>("scriptExists");
    QTest::addColumn<bool>("host");
    // The answers are used in the order of the questions. When the script is missing, the first
    // question offers a raw CSV, and only after a No does the second offer to make the script from
    // the template.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<bool>("hostRan");
    QTest::addColumn<bool>("csv");
    QTest::addColumn<bool>("created");
    QTest::newRow("script runs") << true << true << QList<int>{} << QString() << true << false << false;
    // A script that exists but can't be run for want of a host is told by a message, with no
    // question asked and no CSV written instead.
    QTest::newRow("no host yet") << true << false << QList<int>{} << "W匯出格式檔無法執行" << false << false << false;
    QTest::newRow("raw csv") << false << true << QList<int>{BoxYes} << "Y匯出格式檔未製作,檔名:ex_pdaystay.js  !以原始資料匯出EXCEL" << false << true << false;
    // Making the script doesn't run it, so hostRan stays false here while created is true.
    QTest::newRow("create from template") << false << true << QList<int>{BoxNo, BoxYes} << "S自生匯出格式檔:" << false << false << true;
    QTest::newRow("nothing") << false << true << QList<int>{BoxNo, BoxNo} << "Y自動產生匯出格式檔:ex_pdaystay.js" << false << false << false;
}

void TestReportOutput::exportScript()
{
    QFETCH(bool, scriptExists);
    QFETCH(bool, host);
    QFETCH(QList<int>, answers);
    QFETCH(QString, lastText);
    QFETCH(bool, hostRan);
    QFETCH(bool, csv);
    QFETCH(bool, created);
    const QDir scr(app().programPath("scr"));
    QVERIFY(QDir().mkpath(scr.path()));
    // The file is closed, and so written out, when the lambda returns. The export can then read it
    // at once.
    auto write = [](const QString &path, const QByteArray &data) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    // The template is a pair of files with one base name. When the script is made from it, both
    // suffixes have to turn up under the script's name.
    write(scr.filePath("stdrptexport.js"), "// export\n");
    write(scr.filePath("stdrptexport.txt"), "notes\n");
    if (scriptExists)
        write(scr.filePath("ex_pdaystay.js"), "// mine\n");
    bool ran = false;
    if (host)
        setExportScriptHost([&](const QString &file, const ReportJob &job, QString *) {
            // Becomes true only if the host got the right file and all 75 rows, so one flag covers
            // both.
            ran = QFileInfo(file).fileName() == "ex_pdaystay.js" && job.rows->rowCount() == 75;
            return true;
        });
    for (int a : answers)
        m_site->messenger().answer(a);
    report::ListRowSource src(rows(), fields());
    int nTotpage = -1;
    // The blank at the end of the name is on purpose: the script must still be found, and named in
    // the messages, as ex_pdaystay.js.
    const XReportResult r = xReport2(6, "rpsample", 0, 0, "ex_pdaystay ", src, &nTotpage);
    QCOMPARE(ran, hostRan);
    QCOMPARE(r.counted, false);
    // In the counting modes -1 would be replaced by the page total. A script export has no pages
    // and leaves it alone.
    QCOMPARE(nTotpage, -1);
    const QStringList texts = m_site->messenger().texts();
    if (lastText.isEmpty())
        QVERIFY(texts.isEmpty());
    else
        QVERIFY2(texts.last().startsWith(lastText), qPrintable(texts.last()));
    QVERIFY(!texts.contains("C報表資料整理中,請稍後!...."));
    QCOMPARE(!QDir(app().tempFolder()).entryList({"*.csv"}, QDir::Files).isEmpty(), csv);
    if (!scriptExists) {
        QCOMPARE(QFile::exists(scr.filePath("ex_pdaystay.js")), created);
        QCOMPARE(QFile::exists(scr.filePath("ex_pdaystay.txt")), created);
    }
    // An answer left over would mean that a question the row expects was never asked.
    QCOMPARE(m_site->messenger().pending(), 0);
}

void TestReportOutput::exportScriptFiles_data()
{
    // An empty lastText means that the script shows no message at all. One that begins with W
    // means that the run has to fail.
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("lastText");
    QTest::addColumn<QString>("made");      // the file the export left in the temporary folder
    // The last two parts of each cFldtype entry are the column heading and the field it shows,
    // here 品名 for name and 金額 for amount. The cfunction text becomes a line of its own in the
    // workbook.
    QTest::newRow("eprint over the rows")
        << "eprint({cFldtype: ['C,0,  10,11,11,00,品名,name', 'S,2,  12,11,11,00,金額,amount'],\n"
           "        cfunction: '品名表', cEndprg: '*'});"
        << "C MS.Excel資料轉檔中,請稍待..........." << "xlsx";
    // The script does the checking itself: it throws if a field, row or value isn't as expected,
    // which turns the message into a W text and fails the row. Numbers reach the script as
    // numbers, dates as text such as 115.12.01.
    QTest::newRow("rows, fields and company data")
        << "if (fields.join() !== 'kind,code,name,sold,qty,price,amount' || rows.length !== 75\n"
           "    || rows[0].name !== '飲料1' || rows[74].amount !== 10 || rows[0].sold !== '115.12.01'\n"
           "    || typeof _xtitle !== 'string')\n"
           "    throw new Error('rows');\n"
           "msgbox('S' + rows.length);"
        << "S75" << "";
    QTest::newRow("raw export") << "exportCsv();" << "" << "csv";
    // typeof gives "undefined" for a name that doesn't exist, so five of them in a row mean that
    // none of the five objects can be reached from a script.
    QTest::newRow("sandboxed")
        << "msgbox('S' + typeof console + typeof require + typeof Qt + typeof print + typeof XMLHttpRequest);"
        << "Sundefinedundefinedundefinedundefinedundefined" << "";
    QTest::newRow("error shown with its line") << "// line 1\nnosuch();" << "W匯出格式檔執行錯誤:" << "";
}

void TestReportOutput::exportScriptFiles()
{
    QFETCH(QString, script);
    QFETCH(QString, lastText);
    QFETCH(QString, made);
    // The real host is needed here, as init() leaves none installed.
    installExportScriptHost();
    const QDir scr(app().programPath("scr"));
    QVERIFY(QDir().mkpath(scr.path()));
    {
        QFile f(scr.filePath("EX_pdaystay.js"));   // names match without regard to case
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The block closes the file, so the script is on disk before the export reads it.
        f.write(script.toUtf8());
    }
    report::ListRowSource src(rows(), fields());
    int nTotpage = -1;
    const XReportResult r = xReport2(6, "rpsample", 0, 0, "ex_pdaystay", src, &nTotpage);
    const QStringList texts = m_site->messenger().texts();
    QCOMPARE(r.ok, !lastText.startsWith('W'));
    QCOMPARE(nTotpage, -1);
    if (lastText.isEmpty()) {
        QVERIFY2(texts.isEmpty(), qPrintable(texts.join('\n')));
    } else {
        QCOMPARE(texts.size(), 1);   // nothing but what the script itself showed
        QVERIFY2(texts.last().startsWith(lastText), qPrintable(texts.last()));
    }
    if (lastText.startsWith('W'))
        QVERIFY2(texts.last().contains("EX_pdaystay.js") && texts.last().contains("nosuch")
                     && texts.last().contains("(line 2)"),
                 qPrintable(texts.last()));
    // The temporary folder belongs to the new site, so any file found in it comes from this run.
    const QStringList files = QDir(app().tempFolder()).entryList({"*.xlsx", "*.csv"}, QDir::Files);
    QCOMPARE(files.size(), made.isEmpty() ? 0 : 1);
    if (made.isEmpty())
        return;
    const QString file = QDir(app().tempFolder()).filePath(files.first());
    QVERIFY(file.endsWith(made));
    if (made == "xlsx") {
        const QStringList lines = workbookLines(file);
        QVERIFY2(lines.contains("品名表"), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("品名|金額"));
        QVERIFY(lines.contains("飲料1|10"));
        // The sum is 75 rows at 10 each. The two blanks before 75 are part of the text, since
        // workbookLines() trims only the ends of a cell.
        QVERIFY2(lines.last().startsWith("總計:共  75 筆|750"), qPrintable(lines.last()));
    } else {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // One heading line and 75 rows. SkipEmptyParts drops the empty piece after the last line
        // break, which would otherwise make it 77 or leave the count open.
        QCOMPARE(lines.size(), 76);
        QVERIFY(lines.first().endsWith("kind,code,name,sold,qty,price,amount"));
    }
}

void TestReportOutput::exportTemplateMadeThenRun()
{
    installExportScriptHost();
    // A site without the template: the export makes the script from the one that ships.
    const QDir scr(app().programPath("scr"));
    QVERIFY(scr.entryList({"stdrptexport*"}, QDir::Files).isEmpty());
    // The No turns down the raw CSV and the Yes has the script made. Both must be queued before
    // the call, because the questions come up inside it.
    m_site->messenger().answer(BoxNo);
    m_site->messenger().answer(BoxYes);
    report::ListRowSource src(rows(), fields());
    QVERIFY(xReport2(6, "rpsample", 0, 0, "ex_pdaystay", src).ok);
    // The path is shown without a suffix and with ".*" added, as it stands for more than one file.
    QCOMPARE(m_site->messenger().texts().last(),
             "S自生匯出格式檔:" + QDir::toNativeSeparators(scr.filePath("ex_pdaystay")) + ".*"
                 + " 已完成,修改格式請至調整功能修改");
    QVERIFY(QFile::exists(scr.filePath("ex_pdaystay.js")));
    QVERIFY(QDir(app().tempFolder()).entryList({"*.xlsx"}, QDir::Files).isEmpty());   // not run now

    // The next export runs it: every field a column, one line per row, the grand total.
    QVERIFY(xReport2(6, "rpsample", 0, 0, "ex_pdaystay", src).ok);
    const QStringList files = QDir(app().tempFolder()).entryList({"*.xlsx"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QStringList lines = workbookLines(QDir(app().tempFolder()).filePath(files.first()));
    QVERIFY2(lines.contains("kind|code|name|sold|qty|price|amount"), qPrintable(lines.join('\n')));
    // The made script writes the date as 2026-12-01 and the amounts without decimals, while the
    // scripts above see the date as 115.12.01.
    QVERIFY(lines.contains("客房|C25|客房25|2026-12-01|1|10|10"));
    QVERIFY(lines.last().startsWith("總計:共  75 筆"));

    // A script that never ends is stopped.
    {
        QFile f(scr.filePath("ex_loop.js"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("for (;;) {}");
    }
    // The script is run directly, not through xReport2, so that a limit of 200 ms can be given. It
    // uses nothing of the job, so the rows are enough.
    ReportJob job;
    job.rows = &src;
    QString error;
    QVERIFY(!runExportScript(scr.filePath("ex_loop.js"), job, &error, std::chrono::milliseconds(200)));
    QVERIFY2(error.contains("interrupted"), qPrintable(error));
}

void TestReportOutput::olderSwitch_data()
{
    // The two settings go with the call: exportKind is the stored report_export_kind, and askRange
    // is ask_print_page_range. They are set in every row, also where the mode makes no use of
    // them.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("exportKind");
    QTest::addColumn<QString>("askRange");
    QTest::addColumn<int>("previews");
    QTest::addColumn<int>("printed");
    QTest::addColumn<QString>("file");      // the suffix of the file the conversion wrote
    QTest::newRow("preview") << 2 << 0 << "1" << "1" << 1 << 0 << "";
    QTest::newRow("whole report printed") << 1 << 0 << "1" << "0" << 0 << 3 << "";
    // The same call as the row above, but the range window comes up and is answered with 2 to 3,
    // so 2 of the 3 pages are printed.
    QTest::newRow("asked range printed") << 1 << 0 << "1" << "1" << 0 << 2 << "";
    QTest::newRow("plain text") << 3 << 3 << "1" << "1" << 0 << 0 << ".txt";
    // Kind 0 leaves the choice to the setting: 3 and 0 both give plain text, 2 gives no file. A
    // kind given in the call wins, as in the spreadsheet row, where kind 1 gives .xlsx although
    // the setting says 3.
    QTest::newRow("kind 0 takes the setting") << 3 << 0 << "3" << "1" << 0 << 0 << ".txt";
    QTest::newRow("setting 0 means plain text") << 3 << 0 << "0" << "1" << 0 << 0 << ".txt";
    QTest::newRow("setting 2 converts nothing") << 3 << 0 << "2" << "1" << 0 << 0 << "";
    QTest::newRow("spreadsheet engine") << 3 << 1 << "3" << "1" << 0 << 0 << ".xlsx";
    QTest::newRow("other mode") << 6 << 3 << "1" << "1" << 0 << 0 << "";
}

void TestReportOutput::olderSwitch()
{
    QFETCH(int, mode);
    QFETCH(int, kind);
    QFETCH(QString, exportKind);
    QFETCH(QString, askRange);
    QFETCH(int, previews);
    QFETCH(int, printed);
    QFETCH(QString, file);
    setSetting("report_export_kind", exportKind);
    setSetting("ask_print_page_range", askRange);
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_site->filePath("older.pdf"));
    // The range window: pages 2 to 3 of the 3 the caller counted.
    QString shownTotal;
    if (mode == 1 && askRange == "1")
        QTimer::singleShot(0, this, [&] {
            auto *w = qobject_cast<GetPageNoWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            shownTotal = w->totalLabel()->text();
            w->firstInput()->setText("2");
            w->lastInput()->setText("3");
            // Return in the second input accepts the window and closes it, which lets xReport go
            // on.
            QTest::keyClick(w->lastInput(), Qt::Key_Return);
        });
    EprintParams setup;
    setup.cFldtype = {"C,0,  10,11,11,00,品名,name"};
    report::ListRowSource src(rows(), fields());
    // The caller brings its own count of 3. This entry point does no counting run, so neither the
    // status text nor r.counted may turn up.
    const XReportResult r = xReport(mode, "rpsample", kind, src, 3, &setup);
    QVERIFY(r.ok);
    QVERIFY(!r.counted);
    QCOMPARE(m_previews, previews);
    QCOMPARE(r.pagesPrinted, printed);
    if (mode == 1 && askRange == "1")
        QCOMPARE(shownTotal, QStringLiteral("總頁數:3"));
    if (previews)
        QCOMPARE(m_previewed.first(), QStringLiteral("第1頁/共3頁"));   // the caller's count
    if (printed) {
        const QStringList text = pdfPages(m_site->filePath("older.pdf"));
        // Three pages printed means the whole report from page 1, two means the asked range, which
        // starts at page 2.
        if (!text.isEmpty())
            QVERIFY(text.first().contains(printed == 3 ? "第1頁" : "第2頁"));
    }
    const QStringList texts = m_site->messenger().texts();
    QVERIFY(!texts.contains("C報表資料整理中,請稍後!...."));
    // Covers both outcomes. If no file is expected, r.file has to be empty, since every string
    // ends with an empty one. Otherwise it must be set and have the right suffix.
    QCOMPARE(r.file.endsWith(file) && !r.file.isEmpty(), !file.isEmpty());
    if (file == ".txt") {
        // These must be the only two messages: the file name while it works, and the same name
        // again once it's done.
        QCOMPARE(texts, (QStringList{"C檔案名稱:" + r.file, "S檔案名稱:" + r.file + "  轉檔完成"}));
        QFile f(r.file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("飲料1") && text.contains("第 3 頁 / 共 3 頁"));
        QCOMPARE(QFileInfo(r.file).absolutePath(), QDir(app().tempFolder()).absolutePath());
    }
}

void TestReportOutput::englishTexts()
{
    setSetting("english_ui", "!");
    QVERIFY(englishUi());
    report::ListRowSource src(rows(), fields());
    xReport2(2, "rpsample", 0, 0, {}, src);
    // Two times No, so that the export asks both its questions and both English texts are
    // recorded.
    m_site->messenger().answer(BoxNo);
    m_site->messenger().answer(BoxNo);
    xReport2(6, "rpsample", 0, 0, "ex_pdaystay", src);
    QCOMPARE(m_site->messenger().texts(),
             (QStringList{"CReport data compilation, please wait!....",
                          "YExport format file is not produced,filename:ex_pdaystay.js  !Export raw excel data",
                          "YAutomatically generate the export format file:ex_pdaystay.js"}));
    QCOMPARE(getppageCaption(), QStringLiteral("Print pages to select"));
    QCOMPARE(getppageCaption(true), QStringLiteral("Print Pages Select window"));
    GetPageNoWindow w(7);
    QCOMPARE(w.windowTitle(), QStringLiteral("Print pages to select"));
    QCOMPARE(w.totalLabel()->text(), QStringLiteral("Total pages:7"));
    w.firstInput()->setText("12");
    w.lastInput()->setText("3");
    // The ends are given the wrong way round. result() itself puts them in order and shows the
    // message, though the window was never opened.
    QCOMPARE(w.result(), (PageNumbers{3, 12}));
    // The numbers are padded to five places: 3 has four blanks before it, while 12 has three
    // besides the one that follows "to".
    QCOMPARE(m_site->messenger().texts().last(),
             QStringLiteral("Spage number input error,computer automatically replace from    3 to    12"));
}

void TestReportOutput::getppageAnswers_data()
{
    // The steps are a small script, parted by commas, that the test plays on the window. The
    // answer is the window's raw text, which pageScopeRange() turns into page numbers.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("answer");
    QTest::newRow("all, whatever the input holds") << "range,type 3-7,all,ok" << "ALL";
    QTest::newRow("range at once") << "range,ok" << "1-100";
    // The input has five places on each side of the hyphen. Typing 3 at the start leaves four
    // blanks after it, and only the blanks at the outer ends are cut, hence "3    -7".
    QTest::newRow("typed range keeps inner blanks") << "range,type 3-7,ok" << "3    -7";
    QTest::newRow("cleared input") << "range,clear,ok" << "-";
    QTest::newRow("cancel") << "range,cancel" << "NOPRT";
    QTest::newRow("Esc") << "esc" << "NOPRT";
    QTest::newRow("Esc in the range input") << "range,type 3-7,esc input" << "NOPRT";
    // Closing the window isn't the same as cancelling: the answer stays empty, and
    // pageScopeRange() takes an empty answer as the whole report, not as no printing.
    QTest::newRow("closed from the title bar") << "close" << "";
}

void TestReportOutput::getppageAnswers()
{
    QFETCH(QString, steps);
    QFETCH(QString, answer);
    GetppageWindow w(getppageCaption());
    QCOMPARE(w.windowTitle(), QStringLiteral("列印頁數選擇視窗"));
    QCOMPARE(w.size(), QSize(240, 180));
    w.show();
    getppage *p = w.panel();
    // The range input can be used only while the range option is chosen, so each typing step in
    // the table comes after "range".
    QVERIFY(!p->rangeInput()->isEnabled());
    for (const QString &step : steps.split(',')) {
        if (step == "range") {
            p->rangeOption()->click();
            QVERIFY(p->rangeInput()->isEnabled());
            QCOMPARE(p->rangeInput()->displayText(), QStringLiteral("    1-100  "));
        } else if (step == "all") {
            p->allOption()->click();
            QVERIFY(!p->rangeInput()->isEnabled());
        } else if (step.startsWith("type ")) {
            p->rangeInput()->clear();
            p->rangeInput()->setCursorPosition(0);
            const QString range = step.mid(5);
            QTest::keyClicks(p->rangeInput(), range.section('-', 0, 0));
            // The hyphen is at position 5, so 6 is the first place for the last page. Without this
            // move the digits would go on in the first half.
            p->rangeInput()->setCursorPosition(6);
            QTest::keyClicks(p->rangeInput(), range.section('-', 1, 1));
        } else if (step == "clear") {
            p->rangeInput()->clear();
        } else if (step == "ok") {
            p->confirmButton()->click();
        } else if (step == "cancel") {
            p->cancelButton()->click();
        } else if (step == "esc") {
            QTest::keyClick(&w, Qt::Key_Escape);
        } else if (step == "esc input") {
            // The key goes to the input instead of the window, since Esc must cancel while the
            // input has the focus as well.
            QTest::keyClick(p->rangeInput(), Qt::Key_Escape);
        } else if (step == "close") {
            w.close();
        }
    }
    // Each list of steps ends with one that closes the window, so it must be gone whatever the way
    // out.
    QVERIFY(!w.isVisible());
    QCOMPARE(w.answer(), answer);
}

void TestReportOutput::pageScopeRange_data()
{
    QTest::addColumn<QString>("answer");
    // False means that the function returns no value at all, so nothing is to be printed. That
    // differs from 0 and 0, which stand for the whole report.
    QTest::addColumn<bool>("prints");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::newRow("NOPRT") << "NOPRT" << false << 0 << 0;
    QTest::newRow("ALL") << "ALL" << true << 0 << 0;
    QTest::newRow("closed") << "" << true << 0 << 0;
    QTest::newRow("3-7") << "3-7" << true << 3 << 7;
    QTest::newRow("blanks inside") << "3  -  7" << true << 3 << 7;
    QTest::newRow("hyphen alone") << "-" << true << 0 << 0;
    // A missing end becomes 0. As printWholeOrRange() shows, a 0 at either end makes xReport2
    // print every page, so "7-" doesn't mean from page 7 on.
    QTest::newRow("7-") << "7-" << true << 7 << 0;
}

void TestReportOutput::pageScopeRange()
{
    QFETCH(QString, answer);
    QFETCH(bool, prints);
    QFETCH(int, first);
    QFETCH(int, last);
    // The vm:: is needed, because the test slot of the same name hides the function inside this
    // class.
    const auto r = vm::pageScopeRange(answer);
    QCOMPARE(r.has_value(), prints);
    if (r)
        QCOMPARE(*r, (PageNumbers{first, last}));
}

void TestReportOutput::getpagenoProposesAndCorrects()
{
    {
        // Without a known total the window proposes 100 pages, and the inputs start at 1 and 100.
        GetPageNoWindow w(std::nullopt);
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("總頁數:100"));
        QCOMPARE(w.result(), (PageNumbers{1, 100}));
    }
    GetPageNoWindow w(12);
    w.show();
    QCOMPARE(w.totalLabel()->text(), QStringLiteral("總頁數:12"));
    w.firstInput()->setText("9");
    w.lastInput()->setText("5");
    QTest::keyClick(w.lastInput(), Qt::Key_Return);
    QVERIFY(!w.isVisible());
    // 9 and 5 were typed, so the pair comes back in rising order, with a message telling of the
    // change.
    QCOMPARE(w.result(), (PageNumbers{5, 9}));
    QCOMPARE(m_site->messenger().texts().last(), QStringLiteral("S頁數起迄輸入錯誤,電腦自動調整為從    5 至     9"));
    // First page 0 and a last page beyond the total are taken as typed.
    GetPageNoWindow w2(12);
    w2.firstInput()->setText("0");
    w2.lastInput()->setText("40");
    QCOMPARE(w2.result(), (PageNumbers{0, 40}));
}

void TestReportOutput::pageSetupRows()
{
    // A printer of its own, so the paper, margins and copies set here don't reach the shared one.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_site->filePath("x.pdf"));
    // The margins are in the order left, top, right, bottom, so the top is 15 mm, a value no other
    // side has.
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(10, 15, 10, 20), QPageLayout::Millimeter));
    printer.setCopyCount(2);
    const QList<PageSetupRow> rows = vm::pageSetupRows(printer, false, true);
    QCOMPARE(rows.size(), 29);
    // Name and source are both needed, as the paper width is listed under PAGESETUPDLG and under
    // DEVMODE. The "?" sets a missing row apart from an empty value, which the driver name is
    // expected to have.
    auto value = [&](const QString &src, const QString &name) {
        for (const PageSetupRow &r : rows)
            if (r.src == src && r.name == name)
                return r.value;
        return QStringLiteral("?");
    };
    // Dialog sizes in hundredths of a millimetre, the width and height divided by 10.
    QCOMPARE(value("PAGESETUPDLG", "紙張寬(Paper width)"), QStringLiteral("2100.00"));
    QCOMPARE(value("PAGESETUPDLG", "紙張高(Paper height)"), QStringLiteral("2970.00"));
    // A margin isn't divided: 15 mm is 1500 hundredths and is shown so, while the width of 210 mm,
    // 21000 hundredths, is shown as 2100.00.
    QCOMPARE(value("PAGESETUPDLG", "上編界(Margin top)"), QStringLiteral("1500.00"));
    // The printer's sizes in tenths of a millimetre: the width divided by 10, the length not.
    QCOMPARE(value("DEVMODE", "紙張寬(Paper width)"), QStringLiteral("210.00"));
    // A4 is 2100 by 2970 tenths of a millimetre, so the divided width reads 210.00 beside a length
    // of 2970.00.
    QCOMPARE(value("DEVMODE", "紙張長(Paper length)"), QStringLiteral("2970.00"));
    QCOMPARE(value("DEVMODE", "頁號(Paper size)"), QStringLiteral("9.00"));
    QCOMPARE(value("DEVMODE", "列印份數(Copies)"), QStringLiteral("2.00"));
    QCOMPARE(value("DEVMODE", "方向性(Orientation)"), QStringLiteral("1.00"));
    QCOMPARE(value("DEVMODE", "驅動程式版本(Driver version)"), QStringLiteral("0.00"));
    QCOMPARE(value("DEVNAMES", "驅動程式(Device driver name)"), QString());
    // A printer that writes to a file gives the file's path as its port.
    QCOMPARE(value("DEVNAMES", "輸出埠(Output port)"), m_site->filePath("x.pdf"));
    QCOMPARE(rows.first().src, QStringLiteral("PAGESETUPDLG"));
    QCOMPARE(rows.last().src, QStringLiteral("DEVNAMES"));
    // With both flags turned round, the names come in English and the sizes in inches.
    const QList<PageSetupRow> en = vm::pageSetupRows(printer, true, false);
    QCOMPARE(en.first().name, QStringLiteral("Paper width"));
    QCOMPARE(en.first().value, QStringLiteral("826.80"));   // 8.268 in in thousandths, divided by 10
}

void TestReportOutput::printerDialogs()
{
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_site->filePath("current.pdf"));
    // A5 differs from the A4 the dialog is to propose, so a mix-up of the two printers would be
    // noticed.
    printer.setPageSize(QPageSize(QPageSize::A5));
    QString seen;
    QPageSize::PageSizeId proposed = QPageSize::Custom;
    // Queues the reply to the next dialog and must be called before the call that opens it, which
    // blocks. The reply notes the dialog's class and, for page set-up, its paper. If no dialog is
    // open, seen becomes empty and the class check fails.
    auto answer = [&](bool accept) {
        QTimer::singleShot(0, this, [&seen, &proposed, accept] {
            auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            seen = d ? QString::fromLatin1(d->metaObject()->className()) : QString();
            if (auto *setup = qobject_cast<QPageSetupDialog *>(d))
                proposed = setup->printer()->pageLayout().pageSize().id();
            if (d)
                accept ? d->accept() : d->reject();
        });
    };
    // The page set-up dialog: its choice is recorded, the report printer keeps its own.
    answer(true);
    const auto rows = setprinter();
    QVERIFY(seen.contains("PageSetupDialog"));
    QCOMPARE(proposed, QPageSize::A4);   // the site's paper, not the locale's
    QVERIFY(rows);
    QCOMPARE(rows->size(), 29);
    // csResult() keeps the rows of the last accepted dialog, so the choice can be read again
    // later.
    QCOMPARE(csResult(), *rows);
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    QCOMPARE(printer.outputFileName(), m_site->filePath("current.pdf"));
    answer(false);
    QVERIFY(!setprinter());
    QCOMPARE(csResult(), *rows);   // a cancelled dialog leaves the earlier result

    // getPrn: the printer dialog or the list of printers; cancelled, the printer stays.
    for (const char *mode : {"0", "1"}) {
        setSetting("printer_pick_mode", mode);
        answer(false);
        getPrn();
        QVERIFY2(seen.contains(qstrcmp(mode, "0") == 0 ? "PrintDialog" : "QInputDialog"), qPrintable(seen));
        QCOMPARE(printer.outputFileName(), m_site->filePath("current.pdf"));
        QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A5);
    }
}

void TestReportOutput::printerSettingsRewrite_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("rewritten");
    // Only the keys for paper, source and copies get new values, and DRIVER passes through
    // unchanged. Lines may come in with CR and LF but go out with CR alone.
    QTest::newRow("keys replaced")
        << "DRIVER=winspool\r\nPAPERSIZE=1\r\nPAPERLENGTH=2794\r\nPAPERWIDTH=2159\r\nDEFAULTSOURCE=7\r\nCOPIES=3\r\n"
        << "DRIVER=winspool\rPAPERSIZE=9\rPAPERLENGTH=2970\rPAPERWIDTH=2100\rDEFAULTSOURCE=15\rCOPIES=1\r";
    // A key that isn't in the stored text isn't added, though the call gives values for all five.
    QTest::newRow("no copies line added") << "PAPERSIZE=1\r" << "PAPERSIZE=9\r";
    // The second CR LF makes an empty line, which ends the text, so COPIES after it is dropped and
    // not rewritten.
    QTest::newRow("stops at the first empty line") << "ORIENTATION=1\r\r\nCOPIES=2\r" << "ORIENTATION=1\r";
    QTest::newRow("blank") << "" << "";
}

void TestReportOutput::printerSettingsRewrite()
{
    QFETCH(QString, stored);
    QFETCH(QString, rewritten);
    // The numbers are paper size, source, width, length and copies. Width comes before length
    // here, while the stored text in the table has the length first.
    QCOMPARE(rewritePrinterSettings(stored, 9, 15, 2100, 2970, 1), rewritten);
}

void TestReportOutput::set92pznoOnALayout()
{
    const QString file = reportFolder() + "/rpsample.json";
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray before = f.readAll();
    f.close();
    QJsonObject o = QJsonDocument::fromJson(before).object();
    // Put in only so that the test can see it taken out again once the printer settings are
    // stored.
    o.insert("driverData", "abc");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The text is kept as written here, so the first check can compare the file byte by byte.
    before = QJsonDocument(o).toJson();
    f.write(before);
    f.close();

    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A5));
    printer.setCopyCount(2);

    setSetting("store_paper_size_in_report", "0");
    // With the setting off the call still succeeds, but it mustn't touch the file.
    QVERIFY(set92pzno("rpsample"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    f.close();

    setSetting("store_paper_size_in_report", "1");
    // The name is in capitals while the file is rpsample.json, so the layout has to be found
    // without regard to case.
    QVERIFY(set92pzno("RPSAMPLE"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QJsonObject after = QJsonDocument::fromJson(f.readAll()).object();
    f.close();
    // The values come from the printer set up above: A5 is 1480 by 2100 tenths of a millimetre,
    // and there are 2 copies. The paper source is asked of the printer, so the test doesn't depend
    // on which one it has.
    QCOMPARE(after.value("printer").toString(),
             QStringLiteral("ORIENTATION=0\rPAPERSIZE=11\rPAPERLENGTH=2100\rPAPERWIDTH=1480\rDEFAULTSOURCE=%1\rCOPIES=2\r")
                 .arg(printerPaper(printer).defaultSource));
    QVERIFY(!after.contains("driverData"));
    QCOMPARE(after.value("bands"), o.value("bands"));   // the rest of the layout is kept
    // The layout still loads and runs.
    QString error;
    // Rewriting the file must leave a layout the report engine accepts, which comparing single
    // keys wouldn't show.
    QVERIFY2(report::loadLayout("rpsample", reportFolders(), &error), qPrintable(error));

    // An unknown layout gives false and the same message as a report run with an unknown name.
    QVERIFY(!set92pzno("nosuch"));
    QCOMPARE(m_site->messenger().texts().last(), QStringLiteral("W找不到報表格式檔:nosuch"));
}

// Makes a main() with a QApplication, which the windows and dialogs need. The include after it
// brings in the moc output, needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestReportOutput)
#include "tst_report_output.moc"
