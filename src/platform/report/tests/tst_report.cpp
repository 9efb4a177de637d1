/*
 * Exercises the report pipeline from layout file to finished output. The set-up slot registers a
 * script helper and installs the default layouts into one temporary folder, which later tests read
 * from and also write their output to. Tests then load or parse a layout, render rows into a page
 * list and look either at the drawing operations on its pages or at what comes back from a PDF, a
 * text file or an image. Others cover layout refusals, the expression engine by itself and the
 * installing of layouts. Steps that need an external PDF tool can end in a skip.
 */
#include "platform/report/defaults.h"
#include "platform/report/layout.h"
#include "platform/report/pagelist.h"
#include "platform/report/preview.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/script/reportexpr.h"
#include "platform/text/big5.h"
#include "reportfixture.h"
#include "testsupport/pdftext.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QtTest>

#include <sys/stat.h>

using namespace vm::report;
using namespace vm::report::testing;

// QtTest runs the private slots in the order declared here, with initTestCase before the others. A
// failed QVERIFY or QCOMPARE returns from its own slot only, so the slots after it still run.
class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void findByBareName();
    void badLayouts_data();
    void badLayouts();
    void sampleToPdf();
    void pageRangeToPdfPrinter();
    void groupNewPageAndEmptyReport();
    void labelsAcrossAndDown();
    void expressionsAreSandboxed();
    void loopingExpressionStopsTheRun();
    void plainTextColumns();
    void modelRows();
    void installKeepsSiteLayouts();
    void previewShowsEveryPage();
    void rowPictures();
    void picturesOnlyFromRegularFilesWithinTheBound();

private:
    // Shared by the whole run and removed with the test object. Tests add their files under
    // distinct names, because a file left by one slot is still there for the next.
    QTemporaryDir m_dir;
    Layout sample() const;
};

// Both steps must come before any rendering: an expression engine creates its helper functions
// when it is constructed, so a helper registered later would be unknown to it, and sample() reads
// the files installed here.
void TestReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Rounds to whole dollars without separators, so 10825 gives NT$10825元整. Called with no
    // argument, value(0) yields an empty variant and the text shows 0.
    vm::script::ReportExpr::registerHelper(QStringLiteral("capprice"), [](const QVariantList &a) {
        return QVariant(QStringLiteral("NT$") + QString::number(a.value(0).toDouble(), 'f', 0) + QStringLiteral("元整"));
    });
    // The folder is new, so each default file has to be written and the returned count equals the
    // whole list.
    QCOMPARE(installDefaultLayouts(m_dir.path()), int(defaultLayoutFiles().size()));
}

// Loads the layout afresh on each call and returns it by value, so a test can change groups or
// items without affecting the others.
Layout TestReport::sample() const
{
    QString error;
    auto l = loadLayout(QStringLiteral("rpsample"), {m_dir.path()}, &error);
    // QVERIFY returns without a value and so cannot be used in a function that returns a Layout;
    // qFatal ends the whole run with the reason instead.
    if (!l)
        qFatal("%s", qPrintable(error));
    return *l;
}

void TestReport::findByBareName()
{
    QTemporaryDir other;
    // The copy has an upper-case name and extension and lies only in the second folder, so finding
    // it takes both a search past the first folder and a comparison that ignores case.
    QFile::copy(m_dir.filePath("rpsample.json"), other.filePath("RPCASETEST.JSON"));
    // The first folder that has it wins; the case of the name does not matter.
    QCOMPARE(findLayoutFile("rpcasetest", {m_dir.path(), other.path()}), other.filePath("RPCASETEST.JSON"));
    QCOMPARE(findLayoutFile("rpsample", {other.path(), m_dir.path()}), m_dir.filePath("rpsample.json"));
    // A name is a bare name: no folders, no way out of the report folder.
    QVERIFY(findLayoutFile("../rpsample", {m_dir.path()}).isEmpty());
    // An absolute path is refused even though adding .json to it would name a file that exists
    // inside the report folder.
    QVERIFY(findLayoutFile(m_dir.filePath("rpsample"), {m_dir.path()}).isEmpty());
    QString error;
    QVERIFY(!loadLayout("nosuch", {m_dir.path()}, &error));
    QCOMPARE(error, QStringLiteral("找不到報表格式檔:nosuch"));
}

// Each row pairs a faulty layout with the start of its message. The prefix before the colon is the
// path to the faulty entry, with items counted from 0, so a change to the wording or to the path
// format has to be made here too.
void TestReport::badLayouts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("expected");
    QTest::newRow("not json") << QByteArray("{\"bands\": ") << "JSON 格式錯誤";
    QTest::newRow("unknown item")
        << QByteArray(R"({"bands": {"detail": {"height": 5, "items": [{"type": "chart"}]}}})")
        << "bands.detail.items[0]: 不明的項目種類 \"chart\"";
    QTest::newRow("field without name")
        << QByteArray(R"({"bands": {"detail": {"height": 5, "items": [{"type": "field"}]}}})")
        << "bands.detail.items[0]: 欄位項目缺少 \"field\"";
    QTest::newRow("unknown font")
        << QByteArray(R"({"bands": {"title": {"height": 5, "items": [{"type": "text", "font": "huge"}]}}})")
        << "bands.title.items[0]: 未定義的字型 \"huge\"";
    // The band's 90 is below the page height of 100, so this refusal depends on the bands being
    // measured against less than the bare sheet.
    QTest::newRow("band taller than a page")
        << QByteArray(R"({"page": {"height": 100}, "bands": {"detail": {"height": 90}}})")
        << "bands: 區段高度超過一頁";
    QTest::newRow("unknown band") << QByteArray(R"({"bands": {"footer": {"height": 5}}})")
                                  << "bands: 不明的區段 \"footer\"";
    QTest::newRow("group without expression")
        << QByteArray(R"({"groups": [{"header": {"height": 5}}]})") << "groups[0]: 群組缺少 \"expression\"";
    // Values of the wrong kind, and sizes no page can have.
    QTest::newRow("bands not an object") << QByteArray(R"({"bands": [{"height": 5}]})") << "\"bands\" 應為物件";
    QTest::newRow("groups not a list") << QByteArray(R"({"groups": {"expression": "kind"}})") << "\"groups\" 應為陣列";
    QTest::newRow("text of an item not a text")
        << QByteArray(R"({"bands": {"title": {"height": 5, "items": [{"type": "text", "text": 12}]}}})")
        << "bands.title.items[0]: \"text\" 應為文字";
    QTest::newRow("page 1e300 mm wide") << QByteArray(R"({"page": {"width": 1e300}})") << "page: \"width\" 超過紙張可有的大小";
    QTest::newRow("item far off the page")
        << QByteArray(R"({"bands": {"detail": {"height": 5, "items": [{"type": "line", "x": 1e9}]}}})")
        << "bands.detail.items[0]: \"x\" 超過紙張可有的大小";
    QTest::newRow("detail band of height 0") << QByteArray(R"({"bands": {"detail": {"height": 0}}})")
                                             << "bands.detail: 明細區段的高度應大於 0";
    // The layout defines no groups, so a numeric reset of 2 points at a level that does not exist.
    QTest::newRow("reset beyond the groups")
        << QByteArray(R"({"bands": {"summary": {"height": 5, "items": [{"type": "field", "field": "a", "aggregate": "sum", "reset": 2}]}}})")
        << "bands.summary.items[0]: \"reset\" 應為 report、page 或群組層次";
}

// Runs once for each row of badLayouts_data, first on the bytes alone and then through a file.
void TestReport::badLayouts()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, expected);
    QString error;
    QVERIFY(!parseLayout(json, &error));
    // Only the start is compared, which leaves room for detail after it, such as the JSON parser's
    // own reason.
    QVERIFY2(error.startsWith(expected), qPrintable(error));
    // Loaded from a report folder, the refusal names the file and the entry.
    QTemporaryDir folder;
    QFile f(folder.filePath("rpbad.json"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(json);
    // Closed before loading, so that the buffered bytes are on disk when loadLayout opens the
    // file.
    f.close();
    QVERIFY(!loadLayout("rpbad", {folder.path()}, &error));
    QVERIFY2(error.startsWith(QStringLiteral("報表格式檔錯誤:") + f.fileName() + QLatin1Char(' ') + expected), qPrintable(error));
}

void TestReport::sampleToPdf()
{
    const Layout layout = sample();
    ListRowSource rows(sampleRows(), sampleFields());
    RenderOptions opt;
    opt.variables.insert("_xtitle", QStringLiteral("山景民宿"));
    QString error;
    // The page count is printed on the pages themselves but is known only after a full layout
    // pass. The report is therefore counted first and the result handed to the real run, which
    // must then come out at the same length. The same row source serves both passes.
    const int count = countPages(layout, rows, opt, &error);
    QCOMPARE(count, 2);
    opt.totalPages = count;
    auto pages = render(layout, rows, opt, &error);
    QVERIFY2(pages, qPrintable(error));
    QCOMPARE(pages->pageCount(), count);
    QVERIFY2(pages->errors.isEmpty(), qPrintable(pages->errors.join('\n')));
    // Every item kind is drawn: texts, lines, boxes and the picture.
    QSet<int> kinds;
    for (const PageOp &op : pages->page(0).ops)
        kinds.insert(op.kind);
    QCOMPARE(kinds, (QSet<int>{PageOp::Text, PageOp::Line, PageOp::Box, PageOp::Picture}));

    const QString pdf = m_dir.filePath("sample.pdf");
    QVERIFY2(writePdf(*pages, pdf, 0, 0, "rpsample", &error), qPrintable(error));
    const QStringList text = pdfPages(pdf);
    // The PDF has been written by now, so writePdf is tested even without the tool. An empty list
    // means only that pdftotext was not found: a conversion without output gives one empty entry
    // and fails the size check below.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    QCOMPARE(text.size(), 2);
    const QString p1 = text.at(0), p2 = text.at(1);
    // The Chinese texts come back out of the PDF: the title, company, headers and rows.
    QVERIFY(p1.contains("範例報表"));
    QVERIFY(p1.contains("山景民宿"));
    QVERIFY(p1.contains("品名"));
    QVERIFY(p2.contains("品名"));   // the page header on every page
    QVERIFY(p1.contains("烏龍茶25"));
    // Group breaks: each group opens with its header and closes with its own subtotal.
    QVERIFY(p1.indexOf("類別:飲料") < p1.indexOf("烏龍茶1 "));
    // 25 drinks of quantity 2 at 12.50 make 50 pieces and 25 x 25.00 = 625.00.
    QVERIFY(p1.contains(QRegularExpression("飲料 小計\\s+50\\s+625.00")));
    QVERIFY(p1.contains("類別:點心"));
    // The snack group runs over the page break, so its subtotal must wait for page 2 and still
    // include the rows printed on page 1: 40 x 30 = 1,200.00.
    QVERIFY(!p1.contains("點心 小計"));
    QVERIFY(p2.contains(QRegularExpression("點心 小計\\s+40\\s+1,200.00")));
    QVERIFY(p2.contains(QRegularExpression("客房 小計\\s+5\\s+9,000.00")));
    QVERIFY(p2.indexOf("點心 小計") < p2.indexOf("類別:客房"));
    // Totals: per page in the footer, the whole report in the summary.
    QVERIFY(p1.contains(QRegularExpression("本頁金額\\s+895.00")));
    // Page 1 holds all drinks and the first 9 snacks, 625 + 270 = 895. Page 2 holds the other 31
    // snacks and the rooms, 930 + 9,000 = 9,930. A page total that failed to reset would show
    // 10,825 here.
    QVERIFY(p2.contains(QRegularExpression("本頁金額\\s+9,930.00")));
    // Quantities 50 + 40 + 5 = 95, amounts 625 + 1,200 + 9,000 = 10,825, and 25 + 40 + 5 = 70
    // rows.
    QVERIFY(p2.contains(QRegularExpression("總計\\s+95\\s+10,825.00")));
    QVERIFY(p2.contains("大寫:NT$10825元整"));
    QVERIFY(p2.contains(QRegularExpression("筆數:\\s+70")));
    QVERIFY(!p1.contains("總計"));
    // Page number and the caller's page count.
    // (Text extraction drops the blanks inside a text.)
    QVERIFY(QString(p1).remove(' ').contains("第1頁/共2頁"));
    QVERIFY(QString(p2).remove(' ').contains("第2頁/共2頁"));
    // Dates in the Taiwan calendar.
    QVERIFY(p1.contains("115.12.02"));
}

void TestReport::pageRangeToPdfPrinter()
{
    // Three times the sample gives 210 rows, enough for a report that goes on after the printed
    // range of pages 3 to 4.
    ListRowSource rows(sampleRows() + sampleRows() + sampleRows(), sampleFields());
    QString error;
    auto pages = render(sample(), rows, {}, &error);
    QVERIFY(pages);
    QVERIFY(pages->pageCount() >= 5);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath("range.pdf");
    printer.setOutputFileName(pdf);
    QVERIFY2(printPages(*pages, printer, 3, 4, "range", &error), qPrintable(error));
    const QStringList text = pdfPages(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    // The output has just the two chosen pages, and they keep their numbers from the full report
    // instead of starting again at 1.
    QCOMPARE(text.size(), 2);
    QVERIFY(QString(text.at(0)).remove(' ').contains("第3頁"));
    QVERIFY(QString(text.at(1)).remove(' ').contains("第4頁"));
    // Ranges: 0 at an end is the whole report, ends are cut to the report, reversed is empty.
    QCOMPARE(pages->pageRange(0, 4).size(), pages->pageCount());
    QCOMPARE(pages->pageRange(2, 0).size(), pages->pageCount());
    // Arguments count pages from 1 while the result holds indexes from 0. In a report of 7 pages,
    // 4 to 99 is cut to 4 to 7 and gives the indexes 3 to 6, four entries.
    QCOMPARE(pages->pageRange(4, 99).first(), 3);
    QCOMPARE(pages->pageRange(4, 99).size(), pages->pageCount() - 3);
    QVERIFY(pages->pageRange(5, 3).isEmpty());
    QVERIFY(pages->pageRange(99, 100).isEmpty());
}

void TestReport::groupNewPageAndEmptyReport()
{
    Layout layout = sample();
    layout.groups[0].newPage = true;
    ListRowSource rows(sampleRows(), sampleFields());
    auto pages = render(layout, rows);
    QVERIFY(pages);
    // One page for each kind.
    QCOMPARE(pages->pageCount(), 3);
    // Counting must follow the same page breaks as rendering, or a printed page total would be
    // wrong.
    QCOMPARE(countPages(layout, rows), 3);
    // Returns the first text a band drew on a page, counted from 0, or a null string when the band
    // drew none there. The title check below relies on the null string.
    auto firstTextOf = [&](int page, BandKind band) {
        for (const PageOp &op : pages->page(page).ops)
            if (op.kind == PageOp::Text && op.band == band)
                return op.text;
        return QString();
    };
    QCOMPARE(firstTextOf(0, BandKind::GroupHeader), QStringLiteral("類別:飲料"));
    QCOMPARE(firstTextOf(1, BandKind::GroupHeader), QStringLiteral("類別:點心"));
    QCOMPARE(firstTextOf(2, BandKind::GroupHeader), QStringLiteral("類別:客房"));
    QCOMPARE(firstTextOf(1, BandKind::Title), QString());   // the title opens the first page only

    // No rows: one page with title, headers, footer and a zero summary.
    ListRowSource none({}, sampleFields());
    auto empty = render(layout, none);
    QVERIFY(empty);
    QCOMPARE(empty->pageCount(), 1);
    QStringList texts;
    for (const PageOp &op : empty->page(0).ops)
        if (op.band == BandKind::Summary)
            texts << op.text;
    // With nothing to add up, the sum still prints as a formatted zero rather than as a blank.
    QVERIFY(texts.contains("0.00"));
}

void TestReport::labelsAcrossAndDown()
{
    QString error;
    auto layout = loadLayout("lbsample", {m_dir.path()}, &error);
    QVERIFY2(layout, qPrintable(error));
    QList<QVariantMap> list;
    // 30 labels fill one sheet of 24 and leave 6 for the second.
    for (int i = 1; i <= 30; ++i)
        list.append({{"zip", "100"}, {"address", QStringLiteral("台北市中正區%1號").arg(i)}, {"name", QStringLiteral("王小明%1").arg(i)}});
    ListRowSource rows(list);
    auto pages = render(*layout, rows, {}, &error);
    QVERIFY(pages);
    QCOMPARE(pages->pageCount(), 2);   // 24 labels a page
    QList<QPointF> origins;
    // The layout draws one box for each label, so the boxes serve both to count the labels and to
    // locate their corners.
    for (const PageOp &op : pages->page(0).ops)
        if (op.kind == PageOp::Box)
            origins << op.rect.topLeft();
    QCOMPARE(origins.size(), 24);
    // Labels lie 70 mm apart across and 37 mm apart down. With three in a row, index 3 is the
    // first label of the second row: x is back at 1 and y is 1.5 + 37 = 38.5.
    QCOMPARE(origins.at(0), QPointF(1, 1.5));
    QCOMPARE(origins.at(1), QPointF(71, 1.5));     // across first
    QCOMPARE(origins.at(3), QPointF(1, 38.5));     // then down
    int second = 0;
    for (const PageOp &op : pages->page(1).ops)
        second += op.kind == PageOp::Box;
    QCOMPARE(second, 6);
}

void TestReport::expressionsAreSandboxed()
{
    vm::script::ReportExpr js;
    QString error;
    // typeof on an undeclared name gives "undefined" instead of throwing, so one expression can
    // probe four names, and a single one that existed would change the joined text.
    QCOMPARE(js.evaluateText("typeof console + typeof Qt + typeof require + typeof print"),
             QVariant("undefinedundefinedundefinedundefined"));
    // The import must already fail to compile, before anything could be run; -1 is the handle of a
    // refused expression.
    QCOMPARE(js.compile("import('/etc/passwd')", &error), -1);
    QVERIFY(!error.isEmpty());
    // The decimal reaches the script as a plain number, so the multiplication works and its result
    // comes back as a double.
    js.setVariable("qty", QVariant::fromValue(vm::text::Decimal::fromString("2.5")));
    js.setVariable("sold", QDate(2026, 1, 5));
    QCOMPARE(js.evaluateText("qty * 2"), QVariant(5.0));
    // A date prints in the Taiwan calendar, whose year is 2026 - 1911 = 115.
    QCOMPARE(js.evaluateText("sold"), QVariant("115.01.05"));
    QCOMPARE(js.evaluateText("capprice(12)"), QVariant("NT$12元整"));
    // Later calls passed no error string and a successful one leaves it alone, so it still holds
    // the message of the refused import.
    error.clear();
    // An unknown name is no syntax error: the expression compiles and fails only when it is run.
    QVERIFY(!js.evaluateText("nosuchname + 1", &error).isValid());
    QVERIFY(error.contains("nosuchname"));

    // In a report: a failing expression prints nothing and is reported; one that does not compile
    // or a field the rows lack stops the run with the reason.
    Layout layout = sample();
    // Items are picked by position, so reordering the detail items of rpsample changes what this
    // test edits.
    layout.detail.items[5].expression = "qty * missing";
    ListRowSource rows(sampleRows(), sampleFields());
    RenderOptions opt;
    // The sample layout prints _xtitle. Giving it a value leaves the changed item as the only
    // source of errors.
    opt.variables.insert("_xtitle", "x");
    auto pages = render(layout, rows, opt, &error);
    QVERIFY(pages);
    // The expression fails on all 70 rows but is listed once.
    QVERIFY2(pages->errors.size() == 1, qPrintable(pages->errors.join('\n')));
    QVERIFY(pages->errors.first().contains("missing"));
    layout.detail.items[5].expression = "qty *";
    QVERIFY(!render(layout, rows, {}, &error));
    QVERIFY2(error.startsWith("detail 運算式錯誤「qty *」"), qPrintable(error));
    // Starts again from an unchanged layout; otherwise the expression that does not compile could
    // stop the run before the missing field is noticed.
    layout = sample();
    layout.detail.items[0].field = "nofield";
    QVERIFY(!render(layout, rows, {}, &error));
    QCOMPARE(error, QStringLiteral("detail 找不到欄位「nofield」"));
}

// An expression that never ends is stopped by the watchdog of site scripts: the run prints
// nothing and names the layout and the expression; the evaluator stays stopped while the next
// one works again.
void TestReport::loopingExpressionStopsTheRun()
{
    Layout layout = sample();
    // The message quotes the layout's name, so it gets one that no other layout here has.
    layout.name = QStringLiteral("rploop");
    layout.detail.items[5].expression = "(function () { for (;;) {} })()";
    ListRowSource rows(sampleRows(), sampleFields());
    QString error;
    QElapsedTimer t;
    t.start();
    QVERIFY(!render(layout, rows, {}, &error));
    // A generous bound that allows for slow machines. It also shows that the run ends at the first
    // stop and does not wait again for each of the 70 rows.
    QVERIFY(t.elapsed() < 30000);
    QCOMPARE(error, QStringLiteral("報表格式「rploop」的運算式「(function () { for (;;) {} })()」執行過久,已停止,報表未產生"));

    // A short limit of 200 ms keeps this direct check of the evaluator quick.
    vm::script::ReportExpr js(std::chrono::milliseconds(200));
    QVERIFY(!js.evaluateText("(function () { while (true) {} })()", &error).isValid());
    QVERIFY(js.stopped());
    // Even a harmless expression is refused once the watch has fired. A caller has to make a new
    // evaluator, as the next lines do.
    QVERIFY(!js.evaluateText("1 + 1").isValid());
    vm::script::ReportExpr next(std::chrono::milliseconds(200));
    QCOMPARE(next.evaluateText("1 + 1"), QVariant(2.0));
    QVERIFY(!next.stopped());
}

void TestReport::plainTextColumns()
{
    ListRowSource rows(sampleRows(), sampleFields());
    auto pages = render(sample(), rows);
    QVERIFY(pages);
    const QString file = m_dir.filePath("sample.txt");
    QString error;
    // The range 2 to 2 writes the second page alone, so no form feed may appear between pages.
    QVERIFY(writePlainText(*pages, file, 2, 2, &error));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QVERIFY(!lines.join('\n').contains('\f'));   // one page only
    // Right-aligned amounts end in the same column, whatever Chinese stands before them.
    int col = -1;
    for (const QString &line : lines) {
        if (!line.contains("鳳梨酥"))
            continue;
        // Measured in Big5 columns, where a Chinese character takes two, and not in characters.
        // Names of different length would otherwise seem to shift the amounts.
        const int end = vm::text::big5Width(line);
        if (col < 0)
            col = end;
        QCOMPARE(end, col);
    }
    // If no line had matched, the loop would have compared nothing and passed; col would still be
    // -1.
    QVERIFY(col > 0);
    QVERIFY(lines.join('\n').contains("第 2 頁"));
}

void TestReport::modelRows()
{
    QStandardItemModel model(2, 2);
    model.setHorizontalHeaderLabels({"code", "qty"});
    model.setData(model.index(0, 0), "A1");
    model.setData(model.index(0, 1), QVariant::fromValue(vm::text::Decimal(3)));
    model.setData(model.index(1, 0), "A2");
    model.setData(model.index(1, 1), QVariant::fromValue(vm::text::Decimal(4)));
    ModelRowSource rows(&model);
    QCOMPARE(rows.rowCount(), 2);
    QCOMPARE(rows.fieldIndex("QTY"), 1);
    QCOMPARE(rows.value(1, 0), QVariant("A2"));
    // CODE is written in capitals although the model's header is code: names in expressions must
    // match the columns whatever their case.
    auto layout = parseLayout(R"({"bands": {"detail": {"height": 5, "items": [{"type": "expression", "expression": "CODE + ':' + qty"}]},
        "summary": {"height": 5, "items": [{"type": "field", "field": "qty", "aggregate": "sum"}]}}})");
    QVERIFY(layout);
    auto pages = render(*layout, rows);
    QVERIFY(pages);
    QStringList texts;
    for (const PageOp &op : pages->page(0).ops)
        texts << op.text;
    // Operations are kept in drawing order, the rows first and then the summary with 3 + 4 = 7.
    // Without a format, a whole decimal prints no fraction.
    QCOMPARE(texts, (QStringList{"A1:3", "A2:4", "7"}));
}

void TestReport::installKeepsSiteLayouts()
{
    QTemporaryDir site;
    // This subfolder does not exist yet, so installing has to create it.
    const QString rpt = site.filePath("rpt");
    QCOMPARE(installDefaultLayouts(rpt), int(defaultLayoutFiles().size()));
    QVERIFY(defaultLayoutFiles().contains("rpsample.json"));
    QVERIFY(defaultLayoutFiles().contains("logo.png"));
    QFile edited(rpt + "/rpsample.json");
    QVERIFY(edited.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Different content under a default name stands for a layout changed at the site. The second
    // install must write 0 files and leave these bytes as they are.
    edited.write("{\"name\": \"edited\"}");
    edited.close();
    QCOMPARE(installDefaultLayouts(rpt), 0);
    QVERIFY(edited.open(QIODevice::ReadOnly));
    QCOMPARE(edited.readAll(), QByteArray("{\"name\": \"edited\"}"));
}

void TestReport::previewShowsEveryPage()
{
    ListRowSource rows(sampleRows(), sampleFields());
    auto pages = render(sample(), rows);
    QVERIFY(pages);
    PreviewWindow w(*pages, "rpsample");
    w.show();
    QCOMPARE(w.pageCount(), 2);
    QCOMPARE(w.windowTitle(), QStringLiteral("rpsample"));
    QImage img = pageImage(*pages, 0, 50);
    // 210 / 25.4 x 50 = 413.4, cut to whole pixels.
    QCOMPARE(img.width(), 413);   // 210 mm at 50 dpi
    // An image left entirely black would also have the right width, so the middle of the page is
    // looked at too.
    QVERIFY(img.pixelColor(img.width() / 2, img.height() / 2) != QColor(Qt::black));
}

// The slots defined after this line still belong to the run, since the class above already
// declares them.
QTEST_MAIN(TestReport)

// A picture taken from a row's field: each row shows its own file, found as stored or in the
// picture folders; a missing, unreadable or blank path leaves the box empty and the run goes on.
void TestReport::rowPictures()
{
    const QString pictures = m_dir.filePath("pictures");
    QVERIFY(QDir().mkpath(pictures));
    auto solid = [](const QString &path, QColor colour) {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(colour);
        return img.save(path);
    };
    const QString red = m_dir.filePath("red.png");
    QVERIFY(solid(red, Qt::red));
    QVERIFY(solid(QDir(pictures).filePath("blue.jpg"), Qt::blue));
    // Has a picture's suffix but text inside, so the file is found and only its decoding can fail.
    const QString notPicture = m_dir.filePath("not.png");
    {
        QFile f(notPicture);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no picture in here");
    }
    // The margins leave 200 - 20 = 180 mm of height, so five bands of 30 mm fit on one page and
    // each row's picture has a fixed place.
    const QByteArray json = R"({"page": {"width": 100, "height": 200, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
        "bands": {"detail": {"height": 30, "items": [
            {"type": "picture", "x": 0, "y": 0, "width": 20, "height": 20, "field": "photo"},
            {"type": "field", "x": 30, "y": 0, "width": 40, "height": 6, "field": "name"}]}}})";
    QString error;
    auto layout = parseLayout(json, &error);
    QVERIFY2(layout, qPrintable(error));
    const QList<QVariantMap> rows = {{{"name", "R1"}, {"photo", red}},
                                     {{"name", "R2"}, {"photo", m_dir.filePath("gone.png")}},
                                     {{"name", "R3"}, {"photo", notPicture}},
                                     {{"name", "R4"}, {"photo", "   "}},
                                     {{"name", "R5"}, {"photo", "blue.jpg"}}};
    RenderOptions o;
    // Needed for R5 only, whose field holds a bare file name; the red picture is found by its full
    // path.
    o.pictureFolders = {pictures};
    const auto pages = render(*layout, ListRowSource(rows, {"name", "photo"}), o, &error);
    QVERIFY2(pages, qPrintable(error));
    QVERIFY2(pages->errors.isEmpty(), qPrintable(pages->errors.join('\n')));
    QCOMPARE(pages->pageCount(), 1);
    // Only the red and the blue file could be loaded; the three rows without a usable picture add
    // no image.
    QCOMPARE(pages->images().size(), 2);
    const QString pdf = m_dir.filePath("pictures.pdf");
    QVERIFY2(writePdf(*pages, pdf, 0, 0, "pictures", &error), qPrintable(error));
    QVERIFY(pdfPages(pdf).value(0).contains("R5"));
    const QImage page = vm::test::pdfPageImage(pdf, 1, 72);
    if (page.isNull())
        QSKIP("pdftoppm is not installed");
    const QList<QColor> expected = {Qt::red, Qt::white, Qt::white, Qt::white, Qt::blue};
    for (int r = 0; r < expected.size(); ++r) {
        // Takes the centre of each box: 10 mm margin plus half of 20 mm across, and the same plus
        // 30 mm for each row down, so the fifth row is read at 140 mm. The comparison allows a
        // tolerance because JPEG does not keep colours exactly.
        const QColor c = vm::test::pageColourAt(page, 20, 20 + 30 * r);
        QVERIFY2(vm::test::coloursNear(c, expected.at(r)), qPrintable(QStringLiteral("row %1: %2").arg(r + 1).arg(c.name())));
    }
    // A picture field the rows lack stops the run before anything is drawn.
    const auto none = render(*layout, ListRowSource(rows, {"name"}), o, &error);
    // The row maps still contain photo, but the source's field list does not, and the list is what
    // counts.
    QVERIFY(!none);
    QVERIFY2(error.contains("photo"), qPrintable(error));
}

// A pipe named as the layout's own picture or in a row's field, and a file larger than any
// picture: none is read (the run never waits on the pipe), each box stays empty, the run's list
// names each file, and the pictures beside them still print.
void TestReport::picturesOnlyFromRegularFilesWithinTheBound()
{
    const QString pipe = m_dir.filePath("pipe.png");
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so code that tried to read it would hang instead of failing.
    QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
    const QString huge = m_dir.filePath("huge.png");
    {
        // Begins as a real picture and is then grown to one byte over the bound, so that its size
        // is the reason for the refusal and not its content.
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::green);
        QVERIFY(img.save(huge));
        QFile f(huge);
        QVERIFY(f.resize(kMaxPictureBytes + 1));   // sparse: costs no disk
    }
    const QString red = m_dir.filePath("red2.png");
    {
        QImage img(40, 40, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(red));
    }
    const QByteArray json = QByteArray(R"({"page": {"width": 100, "height": 200, "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
        "bands": {"title": {"height": 25, "items": [
            {"type": "picture", "x": 0, "y": 0, "width": 20, "height": 20, "file": ")") + pipe.toUtf8() + R"("}]},
        "detail": {"height": 30, "items": [
            {"type": "picture", "x": 0, "y": 0, "width": 20, "height": 20, "field": "photo"},
            {"type": "field", "x": 30, "y": 0, "width": 40, "height": 6, "field": "name"}]}}})";
    QString error;
    auto layout = parseLayout(json, &error);
    QVERIFY2(layout, qPrintable(error));
    const QList<QVariantMap> rows = {{{"name", "R1"}, {"photo", pipe}},
                                     {{"name", "R2"}, {"photo", huge}},
                                     {{"name", "R3"}, {"photo", red}}};
    const auto pages = render(*layout, ListRowSource(rows, {"name", "photo"}), {}, &error);
    QVERIFY2(pages, qPrintable(error));
    QCOMPARE(pages->images().size(), 1);
    // The pipe is named by both the title and the first row but is listed once, and the files
    // appear in the order in which the run met them.
    QCOMPARE(pages->errors, (QStringList{QStringLiteral("圖片檔 %1 不是一般檔案,未讀取").arg(pipe),
                                         QStringLiteral("圖片檔 %1 超過 128 MB,未讀取").arg(huge)}));
    QCOMPARE(readPictureFile(red).pixelColor(5, 5), QColor(Qt::red));
    QVERIFY(readPictureFile(m_dir.filePath("nothing.png")).isNull());
}

#include "tst_report.moc"
