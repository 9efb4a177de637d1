// The adjust-window family: every window opens by name with its caption and options in both
// languages; a screen-shape and a report-shape window end to end (a script edited, saved and
// checked, its effect on the form's next opening; the export option; a layout edited with its
// preview following, a broken one refused); the invoice layout; the generic fallback.

#include "framefixture.h"

#include "common/xreport2.h"
#include "framework/adjustwindows.h"
#include "framework/layouteditor.h"
#include "framework/reportwindow.h"
#include "framework/scripteditor.h"

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace vm;
using namespace vm::example;

namespace {

// Drives the adjust windows from the form factory to the files they change. openAdjust makes a
// window by name, a test picks an option and clicks OK, and the messenger, the site's files and
// the editors show the outcome. The script and layout editors open through replaceable runners, so
// a test puts in a lambda that works the editor without a modal loop, and cleanup restores the
// normal runners. The Fixture in a test supplies the temporary site and must exist before a window
// is opened. This list is checked by name and by length, so a new declaration needs an entry here
// too.
const QStringList kListed = {
    "scr_sales", "scr_rstday", "scr_goods", "scr_housetype", "scr_house", "scr_orsalc", "scr_stay",
    "scr_orprepay", "scr_revoke", "scr_orcashin", "scr_ckind", "scr_posin", "scr_ctmarea", "scr_job",
    "scr_ctm", "scr_ctmrec", "scr_svevent", "scr_wkmsg", "scr_registry", "scr_wkregistry", "scr_cash",
    "scr_recpseq", "scr_pusermark", "scr_pgoods", "scr_phouse", "scr_pctm", "scr_plabelc", "scr_pdaypay",
    "scr_pdayorsitem", "scr_pcashfmt", "scr_paytax", "scr_spaytax", "scr_phousetype", "scr_pcashi",
    "scr_pbirth", "scr_pctmlist", "scr_porsalcm", "scr_pctmm", "scr_phousem", "scr_porsitemgm",
    "scr_pstaym", "scr_punpay", "scr_pctmde", "scr_pdaygoods", "scr_pdayhold", "scr_pdaystay",
    "scr_pcashback", "scr_psvevent", "scr_pdaymsg", "scr_pdwkmsg", "scr_pchksign", "scr_pcash",
    "scr_pcashlist", "scr_pcashdd", "scr_pcashio", "scr_pycashi", "scr_pycasho", "scr_precp",
    "scr_stdadj"};

// Returns null when the factory has no window of that name or makes one of another class. The name
// goes in twice, to the factory and to open(), and the window is opened before it is shown. The
// caller gets a visible window and releases it or leaves it to the fixture.
adjustwindow *openAdjust(const QString &name, const QVariantList &args = {})
{
    auto *w = qobject_cast<adjustwindow *>(FormFactory::instance().create(name));
    if (!w)
        return nullptr;
    w->open(args, name);
    w->show();
    // Only a warning, because QVERIFY returns without a value and so does not compile in a
    // function that has to return one.
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("adjust window not exposed");
    return w;
}

// Joins the captions of the visible buttons, counting ids from 1. A hidden button leaves no gap:
// with the second of three hidden the result is "first|third". A null group gives an empty string,
// which is how the data rows say that a window has no layout choice. isVisible() is false until
// the window itself is shown, so call this after openAdjust.
QString visibleOptions(const opkey *group)
{
    QStringList texts;
    for (int i = 1; group && i <= group->buttonCount(); ++i) {
        if (group->button(i)->isVisible())
            texts << group->button(i)->text();
    }
    return texts.join(QLatin1Char('|'));
}

// Makes the folder when needed and replaces what the file held. The file is flushed and closed
// when f goes out of scope, so the caller can read it back at once. A failed QVERIFY leaves this
// helper only; the test is marked failed but runs on.
void writeFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The marker keeps a file that cannot be opened apart from an empty one. Reading is binary, so
// comparisons are byte for byte, line ends included.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Flattens a rendered preview into one string, page by page and in drawing order, skipping
// operations that are not text. One staff row under the layout below gives "S1|Alice".
QString pageTexts(const report::PageList &pages)
{
    QStringList texts;
    for (const report::Page &p : pages.pages())
        for (const report::PageOp &op : p.ops)
            if (op.kind == report::PageOp::Text)
                texts << op.text;
    return texts.join(QLatin1Char('|'));
}

// A form whose per-form script re-captions its label.
class GoodsForm : public stdforms
{
public:
    // The name ties the form to its script: a form called goods runs the site's Scr_goods when it
    // opens.
    GoodsForm() : stdforms(QStringLiteral("goods")) {}
    QLabel *label = nullptr;

protected:
    // The label is made here, so it is null until open() has run.
    void buildControls() override
    {
        label = new QLabel(QStringLiteral("品名"), this);
        // The script reaches the label by this object name, as ooKey.label1.
        label->setObjectName(QStringLiteral("label1"));
    }
};

// A detail band with two fields that exist in the sales table, so it renders both from real rows
// and from field names alone. The preview test replaces the text from "salesno" to its x value, so
// the spacing in that line matters.
const char *kLayout = R"({
  "bands": {"detail": {"height": 8, "items": [
    {"type": "field", "field": "salesno", "x": 0, "y": 0, "width": 30, "height": 6},
    {"type": "field", "field": "salesname", "x": 40, "y": 0, "width": 60, "height": 6}]}}
})";

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the one it is named after.
class TstAdjustwindows : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The factory is a single shared instance, so the windows
    // stay registered for the whole run.
    void initTestCase() { registerAdjustWindows(); }
    // Qt Test calls this after each test function and each data row, failed ones included. The
    // runners set by the tests hold references to local variables, so they must not stay in place
    // once the test has returned.
    void cleanup()
    {
        scriptEditorRunner() = [](ScriptEditor &e) { e.exec(); };
        layoutEditorRunner() = [](LayoutEditor &e) { e.exec(); };
    }
    void everyWindowIsRegistered();
    void captionsAndOptions_data();
    void captionsAndOptions();
    void scriptSavedCheckedAndRunNextTime();
    void exportOptionEditsTheReportsScript();
    void layoutEditedWithPreview();
    void invoiceLayout_data();
    void invoiceLayout();
    void genericFallbackGetsTheFormSetsScript();
};

// The loop finds a listed name that is not registered, and the size comparison finds a declared
// window that is missing from the list. Neither check is enough alone.
void TstAdjustwindows::everyWindowIsRegistered()
{
    for (const QString &name : kListed)
        QVERIFY2(FormFactory::instance().has(name), qPrintable(name));
    QCOMPARE(adjustDecls().size(), kListed.size());
}

// Twelve windows in two languages give 24 rows. The caption is what changes with the language; the
// option and layout texts are expected to be the same in both.
void TstAdjustwindows::captionsAndOptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QString>("layouts");
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    const QString all = QStringLiteral("報表格式調整(Report)|欄位名稱調整(Screen)|匯出程式調整(Export)");
    for (bool en : {false, true}) {
        // The suffix keeps the row names apart, for instance "goods zh" and "goods en".
        const char *lang = en ? " en" : " zh";
        const QString a = en ? QStringLiteral("Adjust window") : QStringLiteral("調整視窗");
        const QString b = en ? QStringLiteral("Adjust report window") : QStringLiteral("調整處理視窗");
        QTest::newRow(qPrintable(QStringLiteral("goods") + lang)) << "scr_goods" << en << a << screen + "|" + screen << "";
        // This window has a caption and a first option of its own, and both stay Chinese under the
        // English setting. The next row likewise keeps its own caption.
        QTest::newRow(qPrintable(QStringLiteral("sales") + lang)) << "scr_sales" << en << "員工資料調整劃面"
                                                                  << "欄位名稱調整|" + screen << "";
        QTest::newRow(qPrintable(QStringLiteral("rstday") + lang)) << "scr_rstday" << en << "員工資料管理調整劃面" << screen << "";
        QTest::newRow(qPrintable(QStringLiteral("stdadj") + lang)) << "scr_stdadj" << en << a << screen + "|" + screen << "";
        QTest::newRow(qPrintable(QStringLiteral("pcashdd") + lang)) << "scr_pcashdd" << en << b << all << "";
        // No screen option here: its button is hidden, so two texts remain.
        QTest::newRow(qPrintable(QStringLiteral("pusermark") + lang))
            << "scr_pusermark" << en << b << "報表格式調整(Report)|匯出程式調整(Export)" << "";
        QTest::newRow(qPrintable(QStringLiteral("pgoods") + lang))
            << "scr_pgoods" << en << b << all << "一般表格|規格表|包裝表|圖片表|單價表|成本表|圖片表(含成本)";
        QTest::newRow(qPrintable(QStringLiteral("phouse") + lang)) << "scr_phouse" << en << b << all << "一般|照片";
        QTest::newRow(qPrintable(QStringLiteral("pctm") + lang)) << "scr_pctm" << en << b << all << "一 般|地 址|電話加傳真";
        QTest::newRow(qPrintable(QStringLiteral("plabelc") + lang)) << "scr_plabelc" << en << b << all << "連續標籤紙|A4 標籤紙";
        QTest::newRow(qPrintable(QStringLiteral("pdaypay") + lang)) << "scr_pdaypay" << en << b << all << "總表|明細表";
        QTest::newRow(qPrintable(QStringLiteral("pdayorsitem") + lang)) << "scr_pdayorsitem" << en << b << all << "含小計|不含小計";
    }
}

// Opens one window per row and compares its texts with the row. The site is new each time, so the
// language setting of one row does not reach the next.
void TstAdjustwindows::captionsAndOptions()
{
    QFETCH(QString, name);
    QFETCH(bool, english);
    QFETCH(QString, caption);
    QFETCH(QString, options);
    QFETCH(QString, layouts);
    Fixture fx;
    QVERIFY(fx.isValid());
    // Set before the window is made, so that it opens in the language under test.
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    adjustwindow *w = openAdjust(name);
    QVERIFY(w);
    QVERIFY(w->isModalWindow());
    // The same mode number as a form that is editing.
    QCOMPARE(w->pcondflag(), 3);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(visibleOptions(w->options()), options);
    QCOMPARE(visibleOptions(w->layoutChoice()), layouts);
    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("Slabel1"))->text(),
             english ? QStringLiteral("Adjust items") : QStringLiteral("調  整  項  目"));
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
}

// Follows one window through three states of its script: no file, a good script and a broken one.
// The window stays open throughout, so each click on OK has to look at the folder again.
void TstAdjustwindows::scriptSavedCheckedAndRunNextTime()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    adjustwindow *w = openAdjust(QStringLiteral("scr_goods"));
    // Lower case, as the window was named. The first message must show this path, because there is
    // no file yet whose spelling could be used.
    const QString path = QDir(siteScriptFolder()).filePath(QStringLiteral("scr_goods.js"));
    // No script yet: the message names the file, nothing is made and the window stays open.
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    QCOMPARE(fx.messenger().texts(),
             QStringList{QStringLiteral("S欄位名稱調整檔(") + QDir::toNativeSeparators(path) + QStringLiteral("),不存在")});
    QVERIFY(!QFileInfo::exists(path));
    QVERIFY(!w->isReleased());

    // The site's script Scr_goods (any case) is the one the window edits.
    const QString site = QDir(siteScriptFolder()).filePath(QStringLiteral("Scr_goods.js"));
    // An empty file is enough: the window edits a script that exists and does not make one.
    writeFile(site, "");
    QString typed = QStringLiteral("ooKey.label1.caption = \"改過的品名\";\n");
    // Holds typed by reference, so the same runner enters the broken script further down once
    // typed has been changed. The checks inside it return from the lambda only.
    scriptEditorRunner() = [&typed, site](ScriptEditor &e) {
        QCOMPARE(QFileInfo(e.path()).fileName(), QStringLiteral("Scr_goods.js"));
        e.textBox()->setPlainText(typed);
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        QTest::mouseClick(e.closeButton(), Qt::LeftButton);
    };
    fx.messenger().clear();
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    // The editor has closed by now. This one message, with no warning after it, means the script
    // passed the check.
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("S請按確定鈕開始編譯程式!")});
    QCOMPARE(QString::fromUtf8(readFile(site)), typed);
    // A script runs when a form opens, so the effect needs a form made after the save. The label
    // starts as 品名 and open() alone changes it, without the form being shown.
    auto *form = new GoodsForm;
    form->open();
    QCOMPARE(form->label->text(), QStringLiteral("改過的品名"));
    form->release();

    // A syntax error: its message and line; the file stays as saved.
    typed = QStringLiteral("var a = 1;\nvar = ;\n");
    fx.messenger().clear();
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    // The prompt comes first and the warning second, hence index 1 below.
    QCOMPARE(fx.messenger().texts().size(), 2);
    QVERIFY2(fx.messenger().texts().at(1).startsWith(QStringLiteral("W調整程式")), qPrintable(fx.messenger().texts().at(1)));
    QVERIFY2(fx.messenger().texts().at(1).contains(QStringLiteral("第 2 行")), qPrintable(fx.messenger().texts().at(1)));
    // The editor saved before the syntax was checked, so a script with an error is kept on disk
    // for the user to correct.
    QCOMPARE(QString::fromUtf8(readFile(site)), typed);
    // The blank line counts: the text breaks off in the unfinished if on its third line.
    QCOMPARE(checkScriptSyntax(QStringLiteral("x = 1;\n\n  if (")).line, 3);
    QVERIFY(checkScriptSyntax(QStringLiteral("return 1;")).ok);   // the body of a function
}

// Option 3 works on the report's export script, whose file name is ex_ and the report's name. A
// missing file gives a message and is not created; an existing one opens in the editor.
void TstAdjustwindows::exportOptionEditsTheReportsScript()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    const QString path = QDir(siteScriptFolder()).filePath(QStringLiteral("ex_pgoods.js"));
    // With and without the report's name as argument the path must be the same, so without it the
    // window falls back on a name of its own: scr_pgoods gives pgoods.
    for (const QVariantList &args : {QVariantList{QStringLiteral("pgoods")}, QVariantList{}}) {
        adjustwindow *w = openAdjust(QStringLiteral("scr_pgoods"), args);
        w->options()->setValue(3);
        fx.messenger().clear();
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QCOMPARE(fx.messenger().texts(),
                 QStringList{QStringLiteral("S匯出檔(") + QDir::toNativeSeparators(path) + QStringLiteral("),不存在")});
        QVERIFY(!QFileInfo::exists(path));
        w->release();
    }
    writeFile(path, "exportCsv();\n");
    QString edited;
    // Records the path and saves nothing. The prompt to compile is still expected, so it does not
    // depend on a change to the script.
    scriptEditorRunner() = [&edited](ScriptEditor &e) { edited = e.path(); };
    adjustwindow *w = openAdjust(QStringLiteral("scr_pgoods"), {QStringLiteral("pgoods")});
    w->options()->setValue(3);
    fx.messenger().clear();
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    QCOMPARE(edited, path);
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("S請按確定鈕開始編譯程式!")});
    // The voucher print's window acts on its layout option only.
    adjustwindow *fmt = openAdjust(QStringLiteral("scr_pcashfmt"), {QStringLiteral("pcashfmt")});
    fx.messenger().clear();
    // Cleared so that a path left from the step above cannot pass for a new call of the editor.
    edited.clear();
    for (int option : {2, 3}) {
        fmt->options()->setValue(option);
        QTest::mouseClick(fmt->okButton(), Qt::LeftButton);
    }
    QVERIFY(fx.messenger().texts().isEmpty());
    QVERIFY(edited.isEmpty());
}

// Takes a layout through the editor twice, first without and then with the report window open, and
// then asks for one that does not exist. The option group is left as the window opens it, which
// leads to the layout editor.
void TstAdjustwindows::layoutEditedWithPreview()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S1"), QStringLiteral("Alice"));
    const QString file = QDir(reportFolder()).filePath(QStringLiteral("rpgood1.json"));
    writeFile(file, kLayout);

    // Without the report window open, the preview shows each field's name.
    QString firstPreview;
    layoutEditorRunner() = [&firstPreview](LayoutEditor &e) {
        QVERIFY(e.lastPages());
        firstPreview = pageTexts(*e.lastPages());
    };
    adjustwindow *w = openAdjust(QStringLiteral("scr_pgoods"), {QStringLiteral("pgoods")});
    // Choice 2 opens rpgood1 and choice 3, at the end of this test, asks for rpgood2.
    w->layoutChoice()->setValue(2);   // 規格表
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    QCOMPARE(firstPreview, QStringLiteral("salesno|salesname"));

    // With the report window open, its rows; typing re-renders after a pause.
    ReportDecl d;
    // The same name as the argument given to the adjust window above. The table holds the row S1,
    // so the preview can now show data in place of field names.
    d.name = QStringLiteral("pgoods");
    d.title = "品項資料列印";
    d.table = QStringLiteral("sales");
    d.layouts = {QStringLiteral("rpgood1")};
    auto *report = new reportwindow(d);
    report->open();
    report->show();
    // The stray comma is on the second line: two spaces, then "bands": in columns 3 to 10, the
    // brace in 12, "detail": in 13 to 21 and the comma in 23. The error label is checked for
    // exactly that place.
    const QByteArray broken = "{\n  \"bands\": {\"detail\": ,}\n}";
    // References to locals are fine here, because the click on OK runs this before it returns.
    layoutEditorRunner() = [&, file](LayoutEditor &e) {
        QVERIFY(e.lastPages());
        QCOMPARE(pageTexts(*e.lastPages()), QStringLiteral("S1|Alice"));
        // Rendering follows the typing after a delay, so the test waits for the counter to pass
        // its old value. The counter also rises for text that fails to load.
        const int before = e.renderCount();
        e.textBox()->setPlainText(QString::fromUtf8(broken));
        QTRY_VERIFY(e.renderCount() > before);
        // Asks whether the label is hidden within the editor. isVisible() would also depend on the
        // editor being on screen, and the runner does not show it.
        QVERIFY(e.errorLabel()->isVisibleTo(&e));
        QVERIFY2(e.errorLabel()->text().contains(QStringLiteral("第 2 行 第 23 欄")), qPrintable(e.errorLabel()->text()));
        fx.messenger().clear();
        // A layout that does not load is not saved: one warning, the old file untouched and the
        // typed text still in the editor.
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        QCOMPARE(fx.messenger().count(QLatin1Char('W')), 1);
        QCOMPARE(readFile(file), QByteArray(kLayout));
        QCOMPARE(e.textBox()->toPlainText().toUtf8(), broken);
        // A layout that loads: the preview follows and the save writes it.
        QString fixed = QString::fromUtf8(kLayout).replace(QStringLiteral("\"salesno\", \"x\": 0"),
                                                            QStringLiteral("\"salesno\", \"x\": 100"));
        const int again = e.renderCount();
        e.textBox()->setPlainText(fixed);
        QTRY_VERIFY(e.renderCount() > again);
        // The good text has to clear the earlier error as well as give new pages.
        QVERIFY(!e.errorLabel()->isVisibleTo(&e));
        QVERIFY(e.lastPages());
        QTest::mouseClick(e.saveButton(), Qt::LeftButton);
        QCOMPARE(QString::fromUtf8(readFile(file)), fixed);
    };
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    // A layout that is not there: the reason, nothing opened.
    w->layoutChoice()->setValue(3);
    fx.messenger().clear();
    // The flag proves that the editor is not even created for a missing file; the warning names
    // the layout instead.
    bool opened = false;
    layoutEditorRunner() = [&opened](LayoutEditor &) { opened = true; };
    QTest::mouseClick(w->okButton(), Qt::LeftButton);
    QVERIFY(!opened);
    QCOMPARE(fx.messenger().count(QLatin1Char('W')), 1);
    QVERIFY(fx.messenger().texts().first().contains(QStringLiteral("rpgood2")));
}

// Maps the company's invoice form number to the layout expected. The numbers do not run parallel
// to the names: 7 gives rprecp5 and 6 gives none. An empty layout means that the window must
// refuse, either for the number or, in the last row, for a range that is not on file.
void TstAdjustwindows::invoiceLayout_data()
{
    QTest::addColumn<int>("recpform");
    QTest::addColumn<QString>("range");
    QTest::addColumn<QString>("layout");
    QTest::newRow("form 1") << 1 << "R1" << "rprecp1";
    QTest::newRow("form 2") << 2 << "R1" << "rprecpn";
    QTest::newRow("form 3") << 3 << "R1" << "rprecpa";
    QTest::newRow("form 4") << 4 << "R1" << "rprecp6";
    QTest::newRow("form 5") << 5 << "R1" << "rprecpa6";
    QTest::newRow("form 7") << 7 << "R1" << "rprecp5";
    QTest::newRow("form 10") << 10 << "R1" << "rprecps";
    QTest::newRow("form 6 has none") << 6 << "R1" << "";
    QTest::newRow("form 0") << 0 << "R1" << "";
    QTest::newRow("no such range") << 1 << "R9" << "";
}

// The window goes from the range typed in to the layout in steps: R1 finds the recpseq row, its
// titleno T1 finds the company, and that company's recpform picks the layout.
void TstAdjustwindows::invoiceLayout()
{
    QFETCH(int, recpform);
    QFETCH(QString, range);
    QFETCH(QString, layout);
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("company"), {{QStringLiteral("titleno"), QStringLiteral("T1")},
                                               {QStringLiteral("recpform"), recpform}}) > 0);
    QVERIFY(fx.add(QStringLiteral("recpseq"), {{QStringLiteral("tradeno"), QStringLiteral("R1")},
                                               {QStringLiteral("titleno"), QStringLiteral("T1")}}) > 0);
    bool opened = false;
    QString openedFile;
    layoutEditorRunner() = [&](LayoutEditor &e) { opened = true; openedFile = QFileInfo(e.file()).baseName(); };
    // Written only where a layout is expected. In the other rows the refusal must come from the
    // missing format.
    if (!layout.isEmpty())
        writeFile(QDir(reportFolder()).filePath(layout + QStringLiteral(".json")), kLayout);
    for (const QString &name : {QStringLiteral("scr_paytax"), QStringLiteral("scr_spaytax")}) {
        // mid(4) drops "scr_", so scr_paytax is opened with the argument paytax.
        adjustwindow *w = openAdjust(name, {name.mid(4)});
        QVERIFY(w->rangeInput());
        QCOMPARE(w->rangeInput()->Label1()->text(), QStringLiteral("發票設定序號"));
        w->rangeInput()->Text1()->setText(range);
        fx.messenger().clear();
        // Reset for the second window, which would otherwise inherit the result of the first.
        opened = false;
        QTest::mouseClick(w->okButton(), Qt::LeftButton);
        QCOMPARE(opened, !layout.isEmpty());
        if (layout.isEmpty())
            QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("W(發票格式)資料不完全，無法列印發票")});
        else
            QCOMPARE(openedFile, layout);
        w->release();
    }
}

// The window named in pscrprg is not registered, so the generic one has to open, and it must edit
// the script of the calling form and not one named after the missing window.
void TstAdjustwindows::genericFallbackGetsTheFormSetsScript()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    StaffForm *f = fx.openForm();
    f->pscrprg = QStringLiteral("Scr_nosuch");   // no window of that name: the generic one
    QString script;
    // Set up before the click, because the click does not return while the modal window is open.
    // The release inside ends that wait.
    test::onNextModal<adjustwindow>([&script](adjustwindow *w) {
        script = QFileInfo(w->screenScriptPath()).fileName();
        w->release();
    });
    QTest::mouseClick(f->bar()->button(CmdButtons::showbtn), Qt::LeftButton);
    QCOMPARE(script, QStringLiteral("Scr_sales.js"));
}

// Supplies main() with a QApplication. The moc file is included below because the class with
// Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstAdjustwindows)
#include "tst_adjustwindows.moc"
