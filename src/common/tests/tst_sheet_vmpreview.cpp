/*
 * Renders one three-page report and runs a preview window through its toolbar, options dialog,
 * conversions, printing, document reopening and mail. Test code stands in for the user: static
 * hooks on the window class answer the options dialog, the print range question and the document
 * chooser, and a printer can be substituted. Results are then read back from disk with independent
 * readers, and the messages shown are taken from the temporary site's messenger. The report is
 * rendered once and shared, while each test gets a fresh site and window. Relative output names
 * work because the current directory is moved into that site before each test.
 */
#include "common/appcontext.h"
#include "common/frmoptions.h"
#include "common/mail.h"
#include "common/vmpreview.h"
#include "common/xreport2.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/sheet/reportconvert.h"
#include "platform/sheet/workbookreader.h"
#include "platform/text/decimal.h"
#include "testsupport/tempsite.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <minizip/unzip.h>

using vm::text::Decimal;

namespace {

// Three pages: a page header, 30 detail rows of 8 mm on the first pages, a page footer.
const char *kLayout = R"({
  "name": "rpstay",
  "page": {"width": 210, "height": 297, "orientation": "portrait",
           "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}},
  "font": {"family": "Noto Sans CJK TC", "size": 10},
  "bands": {
    "pageHeader": {"height": 10, "items": [
      {"type": "text", "x": 0, "y": 1, "width": 30, "height": 7, "text": "房號"},
      {"type": "text", "x": 40, "y": 1, "width": 60, "height": 7, "text": "旅客"},
      {"type": "text", "x": 110, "y": 1, "width": 30, "height": 7, "text": "金額", "align": "right"},
      {"type": "line", "x": 0, "y": 9, "width": 190, "height": 0, "pen": 0.3}]},
    "detail": {"height": 8, "items": [
      {"type": "field", "x": 0, "y": 0, "width": 30, "height": 7, "field": "hno"},
      {"type": "field", "x": 40, "y": 0, "width": 60, "height": 7, "field": "guest"},
      {"type": "field", "x": 110, "y": 0, "width": 30, "height": 7, "field": "amt", "decimals": 0, "align": "right"}]},
    "pageFooter": {"height": 10, "items": [
      {"type": "expression", "x": 0, "y": 2, "width": 60, "height": 6, "expression": "'PAGE ' + _pageno"}]}
  }
})";

// Room numbers run from 房101 to 房175 and amounts from 1001 to 1075, so a row's number tells which
// page it is on. The page leaves 297 - 20 (margins) - 10 (header) - 10 (footer) = 257 mm, room for
// 32 rows of 8 mm. Pages therefore start at 房101, 房133 and 房165, and the tests rely on these
// values.
QList<QVariantMap> rows()
{
    QList<QVariantMap> out;
    // Row 2 carries markup characters in the guest name, which the HTML conversion test looks for
    // in escaped form. It falls on page 1, so a conversion of pages 2 to 3 doesn't contain it.
    for (int i = 1; i <= 75; ++i)
        out.append({{QStringLiteral("hno"), QStringLiteral("房%1").arg(100 + i)},
                    {QStringLiteral("guest"), i == 2 ? QStringLiteral("<b>王&小明</b>") : QStringLiteral("旅客%1").arg(i)},
                    {QStringLiteral("amt"), QVariant::fromValue(Decimal(1000 + i))}});
    return out;
}

// Runs pdftotext and splits its output at form feeds, one entry per page. If the tool can't be
// started, the result is still one empty string, so a page count of 1 proves nothing unless the
// text is checked too.
QStringList pdfPages(const QString &pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // pdftotext ends each page with a form feed, the last one included. Three pages give
    // "a\fb\fc\f", which would split into four entries if the final one stayed.
    if (text.endsWith(QLatin1Char('\f')))
        text.chop(1);
    return text.split(QLatin1Char('\f'));
}

// Unpacks one named entry of a zip package into memory. A package that can't be opened or an entry
// that isn't there gives an empty array, which makes the caller's content checks fail.
QByteArray zipPart(const QString &path, const char *name)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    QByteArray data;
    if (zip && unzLocateFile(zip, name, 0) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[8192];
        int n;
        // The read returns the number of bytes delivered, 0 at the end of the entry and a negative
        // value on an error, so both of the latter end the loop.
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            data.append(buf, n);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return data;
}

// A file that can't be opened gives a null string rather than a failure here; callers notice it
// through their checks on the content.
QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Reduces a page to its text operations in drawing order, skipping lines and other kinds. Two
// pages can then be compared by what they say without comparing coordinates.
QStringList texts(const vm::report::Page &page)
{
    QStringList t;
    for (const auto &op : page.ops)
        if (op.kind == vm::report::PageOp::Text)
            t << op.text;
    return t;
}

} // namespace

// Qt Test runs the private slots in the order of declaration, with init() and cleanup() around
// each data row. A slot ending in _data fills the table for the slot of the same name and runs
// before init(), at a time when no site or window exists.
class TestVmpreview : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Parses the layout and renders the rows once for the whole run. A failure here stops the run
    // before any test, since everything after it depends on m_pages having exactly three pages.
    void initTestCase()
    {
        QString error;
        const auto layout = vm::report::parseLayout(QByteArray(kLayout), &error);
        QVERIFY2(layout, qPrintable(error));
        vm::report::ListRowSource source(rows(), {QStringLiteral("hno"), QStringLiteral("guest"), QStringLiteral("amt")});
        const auto pages = vm::report::render(*layout, source, {}, &error);
        QVERIFY2(pages, qPrintable(error));
        m_pages = *pages;
        QCOMPARE(m_pages.pageCount(), 3);
    }

    // The site comes first and becomes the current directory before the window is made, so a bare
    // name such as output.PDF lands in the site and not in the directory the test was started
    // from.
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        QVERIFY(m_site->isValid());
        QDir::setCurrent(m_site->path());
        m_window = std::make_unique<vm::vmpreview>(QStringLiteral("rpstay"), m_pages);
    }
    // The hooks and the printer override are static and outlive the window. Several of them refer
    // to local variables of the test that has just ended, so they must be cleared before another
    // test can trigger them. The window goes before the site it worked in.
    void cleanup()
    {
        vm::vmpreview::setOptionsDriver({});
        vm::vmpreview::setPrintRangeAsker({});
        vm::vmpreview::setDocumentChooser({});
        vm::vmpreview::setPrinterOverride(nullptr);
        m_window.reset();
        m_site.reset();
    }

    void windowAndToolbar()
    {
        QCOMPARE(m_window->windowTitle(), QStringLiteral("報表預覽器 V1.0"));
        QCOMPARE(m_window->toolbar()->windowTitle(), QStringLiteral("報表預覽器 V1.0"));
        QCOMPARE(m_window->preportname(), QStringLiteral("rpstay"));
        const QStringList buttons = {QStringLiteral("cmdPrint"), QStringLiteral("Command1"), QStringLiteral("Command5"),
                                     QStringLiteral("Command2"), QStringLiteral("Command3"), QStringLiteral("Command4"),
                                     QStringLiteral("Command6"), QStringLiteral("txtbtn"), QStringLiteral("Xffbtn"),
                                     QStringLiteral("vmmailbtn")};
        QStringList order;
        // Only the listed buttons are picked out, so separators and other actions may stand
        // between them without failing the test. What counts is the relative order.
        for (QAction *a : m_window->toolbar()->actions())
            if (buttons.contains(a->objectName()))
                order << a->objectName();
        QCOMPARE(order, buttons);
        QCOMPARE(m_window->findChild<QAction *>(QStringLiteral("Command3"))->toolTip(), QStringLiteral("轉英文PDF"));
        QCOMPARE(m_window->findChild<QAction *>(QStringLiteral("cmdFind"))->toolTip(), QStringLiteral("Seek string data"));
        // It fills the screen also where nothing honours the maximised state.
        QCOMPARE(m_window->geometry(), m_window->screen()->availableGeometry());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QVERIFY(m_window->windowState() & Qt::WindowMaximized);
        QCOMPARE(m_window->container()->pageCount(), 3);
    }

    // The preview shows the report on its own paper: a landscape layout on a landscape page.
    void paperFollowsLayout()
    {
        QCOMPARE(m_window->container()->orientation(), QPageLayout::Portrait);
        // The paper is changed on a copy, because m_pages is shared with the tests that follow and
        // they expect portrait pages.
        vm::report::PageList wide = m_pages;
        wide.setPageSize(QSizeF(297, 210), true);
        vm::vmpreview landscape(QStringLiteral("rpstay"), wide);
        QCOMPARE(landscape.container()->orientation(), QPageLayout::Landscape);
    }

    // The entry column counts the format list from 1, while the combo box index starts at 0; XLS
    // as entry 1 is index 0. Entries 6 and 8 have no row here.
    void optionsDialogProposals_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("file");
        QTest::newRow("XLS") << "XLS" << 1 << "output.XLS";
        QTest::newRow("HTML") << "HTML" << 2 << "output.HTML";
        QTest::newRow("PDF") << "PDF" << 3 << "output.PDF";
        QTest::newRow("DOC") << "DOC" << 4 << "output.DOC";
        QTest::newRow("XFF") << "XFF" << 5 << "output.XFF";
        QTest::newRow("TXT") << "TXT" << 7 << "output.TXT";
        QTest::newRow("JPG") << "JPG" << 9 << "output.JPG";
    }
    void optionsDialogProposals()
    {
        QFETCH(QString, target);
        QFETCH(int, entry);
        QFETCH(QString, file);
        // The dialog both reads its proposal from this structure and writes the answer back into
        // it. The proposal carries a folder and no suffix: /some/folder/output with target PDF
        // must appear as output.PDF.
        vm::cusoptions holder{QString(), target, QStringLiteral("/some/folder/output")};
        vm::frmoptions dialog(holder, vm::conversionHint(target, false));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("轉檔處理視窗"));
        QCOMPARE(dialog.formatList()->currentIndex() + 1, entry);
        QVERIFY(!dialog.formatList()->isEnabled());
        QCOMPARE(dialog.fileInput()->text(), file);
        QVERIFY(dialog.allOption()->isChecked());
        QVERIFY(!dialog.pageInput()->isEnabled());
        QVERIFY(dialog.confirmButton()->isDefault());
        QVERIFY(!dialog.hintLabel()->text().isEmpty());
        // The page field is closed while all pages are chosen and opens with the other option, so
        // the option has to be checked before keys can be typed into the field.
        dialog.pagesOption()->setChecked(true);
        QVERIFY(dialog.pageInput()->isEnabled());
        QTest::keyClicks(dialog.pageInput(), QStringLiteral("3-5"));
        // Confirming copies the inputs into the holder. The target must come back unchanged, as
        // the format list is locked.
        dialog.confirmButton()->click();
        QCOMPARE(holder.cPagescope, QStringLiteral("3-5"));
        QCOMPARE(holder.cOutputFile, file);
        QCOMPARE(holder.cTarget, target);
    }

    void cancelLeavesNothing()
    {
        // The driver receives the dialog in place of a user and has to end it by pressing one of
        // its buttons.
        vm::vmpreview::setOptionsDriver([](vm::frmoptions &d) { d.cancelButton()->click(); });
        m_window->convert(QStringLiteral("XLS"));
        QVERIFY(!QFile::exists(QStringLiteral("output.XLS")));
        // A cleared name is a cancel too.
        vm::vmpreview::setOptionsDriver([](vm::frmoptions &d) {
            d.fileInput()->setText(QStringLiteral("   "));
            d.confirmButton()->click();
        });
        m_window->convert(QStringLiteral("PDF"));
        // The pattern covers output files of both attempts, and the empty message list shows that
        // giving up is silent in either way.
        QVERIFY(QDir(m_site->path()).entryList({QStringLiteral("output*")}).isEmpty());
        QVERIFY(m_site->messenger().texts().isEmpty());
    }

    void convertsEveryTarget_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("scope");
        // Six targets times two scopes make twelve rows. The range is deliberately given
        // backwards: 3-2 must convert pages 2 and 3. JPG writes one file per page and has its own
        // test.
        for (const char *t : {"XLS", "DOC", "PDF", "HTML", "TXT", "XFF"}) {
            QTest::newRow(QByteArray(t).append(" all").constData()) << t << "";
            QTest::newRow(QByteArray(t).append(" 3-2").constData()) << t << "3-2";
        }
    }
    void convertsEveryTarget()
    {
        QFETCH(QString, target);
        QFETCH(QString, scope);
        QString proposed;
        // The proposed name is kept for checking after the conversion. The page option is touched
        // only for rows with a scope, so the others also prove that all pages is the default.
        vm::vmpreview::setOptionsDriver([&](vm::frmoptions &d) {
            proposed = d.fileInput()->text();
            if (!scope.isEmpty()) {
                d.pagesOption()->setChecked(true);
                d.pageInput()->setText(scope);
            }
            d.confirmButton()->click();
        });
        m_window->convert(target);
        const QString file = m_site->filePath(QStringLiteral("output.") + target);
        QCOMPARE(proposed, QStringLiteral("output.") + target);
        QVERIFY2(QFile::exists(file), qPrintable(file));
        // A range shows itself first in a window that waits for a key, except for HTML.
        const QStringList shown = m_site->messenger().texts();
        if (scope.isEmpty() || target == QLatin1String("HTML"))
            QVERIFY(shown.isEmpty());
        else
            QCOMPARE(shown, QStringList{QStringLiteral("D3-2")});

        // Pages 2 and 3 start at 房133, because page 1 holds 房101 to 房132. The value that must be
        // missing is 房101 for the range; for the whole report it is 房999, which no row has.
        const int pages = scope.isEmpty() ? 3 : 2;
        const QString firstRow = scope.isEmpty() ? QStringLiteral("房101") : QStringLiteral("房133");
        const QString notThere = scope.isEmpty() ? QStringLiteral("房999") : QStringLiteral("房101");
        if (target == QLatin1String("XLS")) {
            QString error;
            const auto book = vm::sheet::readWorkbook(file, &error);
            QVERIFY2(book, qPrintable(error));
            const auto &s = book->sheets.first();
            QCOMPARE(s.text(0, 0), QStringLiteral("房號"));
            QCOMPARE(s.text(0, 1), QStringLiteral("旅客"));
            QCOMPARE(s.text(0, 2), QStringLiteral("金額"));
            QCOMPARE(s.text(1, 0), firstRow);
            // The amount has to arrive as a number and not as text, so that the sheet can
            // calculate with it. Row 1 is the first detail row, below the header: 1001 for the
            // whole report, 1033 for the range.
            QCOMPARE(s.cell(1, 2).typeId(), int(QMetaType::Double));
            QCOMPARE(s.cell(1, 2).toDouble(), scope.isEmpty() ? 1001.0 : 1033.0);
            QStringList all;
            for (int r = 0; r < s.rowCount(); ++r)
                all << s.text(r, 0);
            // The page header is repeated in the sheet for each converted page, so counting its
            // first caption in column 0 gives the number of pages.
            QCOMPARE(all.count(QStringLiteral("房號")), pages);
            QVERIFY(!all.contains(notThere));
        } else if (target == QLatin1String("DOC")) {
            // The file named .DOC is an OpenDocument text package: a zip whose text is in
            // content.xml and whose type is in the mimetype entry. Counting the header caption
            // again gives the pages.
            const QString content = QString::fromUtf8(zipPart(file, "content.xml"));
            QVERIFY(content.contains(firstRow));
            QVERIFY(!content.contains(notThere));
            QCOMPARE(int(content.count(QStringLiteral("房號"))), pages);
            QCOMPARE(QString::fromUtf8(zipPart(file, "mimetype")), QStringLiteral("application/vnd.oasis.opendocument.text"));
        } else if (target == QLatin1String("PDF")) {
            const QStringList text = pdfPages(file);
            QCOMPARE(text.size(), pages);
            QVERIFY(text.first().contains(firstRow));
            // The footer keeps the page number of the report. In a two-page PDF of pages 2 and 3
            // the last page still says PAGE 3, not PAGE 2.
            QVERIFY(text.last().contains(QStringLiteral("PAGE 3")));
        } else if (target == QLatin1String("HTML")) {
            const QString html = readText(file);
            QCOMPARE(int(html.count(QStringLiteral("class=\"page\""))), pages);
            QVERIFY(html.contains(QStringLiteral(">") + firstRow + QStringLiteral("<")));
            QVERIFY(!html.contains(notThere));
            if (scope.isEmpty()) {   // row texts are escaped, never markup
                QVERIFY(html.contains(QStringLiteral("&lt;b&gt;王&amp;小明&lt;/b&gt;")));
                QVERIFY(!html.contains(QStringLiteral("<b>王")));
            }
        } else if (target == QLatin1String("TXT")) {
            const QString text = readText(file);
            // Form feeds stand between pages and not after the last one, so three pages contain
            // two of them.
            QCOMPARE(int(text.count(QLatin1Char('\f'))) + 1, pages);
            QVERIFY(text.contains(firstRow));
            QVERIFY(!text.contains(notThere));
        } else if (target == QLatin1String("XFF")) {
            QString error;
            const auto doc = vm::sheet::readXff(file, &error);
            QVERIFY2(doc, qPrintable(error));
            QCOMPARE(doc->pageCount(), pages);
            // Page indexes start at 0 and the document holds only the converted pages. For the
            // range, document page 0 is matched with report page 1 and document page 1 with report
            // page 2.
            const int first = scope.isEmpty() ? 0 : 1;
            for (int p = 0; p < pages; ++p)
                QCOMPARE(texts(doc->page(p)), texts(m_pages.page(first + p)));
            // The font table is written whole even when only some pages are, so its size doesn't
            // depend on the range.
            QCOMPARE(doc->fonts().size(), m_pages.fonts().size());
            // Reopened into the window: the screen shows the document, print and conversions
            // still use the report.
            vm::vmpreview::setDocumentChooser([&](QWidget *) { return file; });
            m_window->openDocument();
            QVERIFY(m_window->oreport());
            // With the range, the window shows 2 pages while the report behind it still has 3; the
            // two lists must stay apart.
            QCOMPARE(m_window->shownPages().pageCount(), pages);
            QCOMPARE(m_window->reportPages().pageCount(), 3);
            QCOMPARE(m_window->container()->pageCount(), pages);
        }
    }

    // A typed name that is one of the site's own files or folders, as the file system opens it,
    // is refused naming it, and nothing is written; every other name is converted.
    void refusesTheSitesOwnFiles_data()
    {
        // The typed names cover plain names, folders, paths with dots, absolute paths and links.
        // The accepted ones look similar to refused ones, for example datafile.PDF beside data, or
        // sysinit.exe in a subfolder, so that a mere comparison of name beginnings or endings
        // would fail.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        const struct { const char *target, *typed; bool refused; } cases[] = {
            {"XLS", "sysinit.exe", true},
            {"PDF", "SYSINIT.EXE", true},
            {"TXT", "sysinit.set", true},
            {"TXT", "sysinit.pas", true},
            {"HTML", "sysinit.ovl", true},
            {"XFF", "sysvmlog.db", true},
            {"DOC", "data/vmerp.db", true},
            {"PDF", "data/new.PDF", true},
            {"PDF", "data", true},
            {"XLS", "rpt/rpstay.json", true},
            {"XLS", "bak/old.XLS", true},
            {"TXT", "sub/../sysinit.exe", true},
            {"TXT", "./sub/./../data/../sysinit.set", true},
            {"PDF", "@site@/data/vmerp.db", true},
            {"PDF", "tomarker.PDF", true},   // a link to sysinit.exe, not there yet
            {"PDF", "todata/x.PDF", true},   // a link to the data folder
            {"PDF", "report.PDF", false},
            {"PDF", "sub/sysinit.exe", false},
            {"PDF", "datafile.PDF", false},
            {"PDF", "sysinit.exe.PDF", false},
            {"PDF", "away/../sysinit.exe", false},   // ".." from where the link leads
        };
        for (const auto &c : cases)
            QTest::newRow(c.typed) << QString::fromLatin1(c.target) << QString::fromLatin1(c.typed) << c.refused;
    }
    void refusesTheSitesOwnFiles()
    {
        QFETCH(QString, target);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // A second directory outside the site gives the link named away a place to lead to. It has
        // to live until the end of the test, when the written file has been checked.
        QTemporaryDir elsewhere;
        QVERIFY(QDir(elsewhere.path()).mkpath(QStringLiteral("deep")));
        QDir site(m_site->path());
        // mkpath also succeeds for a folder that is already there, so it doesn't matter which of
        // these the site brought along.
        QVERIFY(site.mkpath(QStringLiteral("sub")) && site.mkpath(QStringLiteral("data")) && site.mkpath(QStringLiteral("rpt"))
                && site.mkpath(QStringLiteral("bak")));
        // QFile::link takes the target first and the link's name second. The target sysinit.exe
        // doesn't exist at this point, so the link dangles, and writing through it would create
        // the file.
        QVERIFY(QFile::link(site.filePath(QStringLiteral("sysinit.exe")), site.filePath(QStringLiteral("tomarker.PDF"))));
        QVERIFY(QFile::link(site.filePath(QStringLiteral("data")), site.filePath(QStringLiteral("todata"))));
        QVERIFY(QFile::link(QDir(elsewhere.path()).filePath(QStringLiteral("deep")), site.filePath(QStringLiteral("away"))));
        // What stands there now, to be found as it was.
        QStringList kept;
        // Files already present are kept as they are and missing ones are filled with a known
        // word. The contents are held as hex so that binary data can be compared and printed as
        // text.
        for (const char *f : {"sysinit.ovl", "data/vmerp.db", "rpt/rpstay.json", "sysinit.set"}) {
            QFile file(site.filePath(QString::fromLatin1(f)));
            if (!file.exists()) {
                QVERIFY(file.open(QIODevice::WriteOnly));
                file.write("kept");
                file.close();
            }
            QVERIFY(file.open(QIODevice::ReadOnly));
            kept << QString::fromLatin1(file.readAll().toHex());
        }
        // The table couldn't contain the site's path, since the site is made only after the table
        // is filled. The marker is replaced here, which gives an absolute name.
        const QString name = QString(typed).replace(QStringLiteral("@site@"), m_site->path());
        vm::vmpreview::setOptionsDriver([&](vm::frmoptions &d) {
            d.fileInput()->setText(name);
            d.confirmButton()->click();
        });
        m_window->convert(target);
        const QStringList shown = m_site->messenger().texts();
        if (refused) {
            // The message repeats the name just as it was typed, not the path it resolves to.
            QCOMPARE(shown, QStringList{QStringLiteral("S檔案名稱:") + name
                                        + QStringLiteral(" 為系統檔案,不可做為轉檔檔案,請改用其他檔名")});
            // These would be new files, so their absence is the proof; existing files are compared
            // by content below. data/x.PDF is where a write through the link todata would have
            // landed.
            QVERIFY(!QFile::exists(site.filePath(QStringLiteral("sysinit.exe"))));
            QVERIFY(!QFile::exists(site.filePath(QStringLiteral("data/new.PDF"))));
            QVERIFY(!QFile::exists(site.filePath(QStringLiteral("data/x.PDF"))));
            QVERIFY(!QFile::exists(site.filePath(QStringLiteral("bak/old.XLS"))));
            QStringList now;
            for (const char *f : {"sysinit.ovl", "data/vmerp.db", "rpt/rpstay.json", "sysinit.set"}) {
                QFile file(site.filePath(QString::fromLatin1(f)));
                QVERIFY(file.open(QIODevice::ReadOnly));
                now << QString::fromLatin1(file.readAll().toHex());
            }
            QCOMPARE(now, kept);
        } else {
            QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('|'))));
            // away leads to the folder deep in the other directory, so away/../sysinit.exe is that
            // directory's own sysinit.exe. Shortening the path as text would wrongly give the
            // site's file.
            const QString written = typed == QLatin1String("away/../sysinit.exe")
                                        ? QDir(elsewhere.path()).filePath(QStringLiteral("sysinit.exe"))
                                        : site.filePath(name);
            QVERIFY2(QFileInfo(written).size() > 0, qPrintable(written));
        }
        // The pictures: each page's name is looked at before any is written.
        m_site->messenger().clear();
        vm::vmpreview::setOptionsDriver([](vm::frmoptions &d) {
            d.fileInput()->setText(QStringLiteral("todata/page"));
            d.confirmButton()->click();
        });
        m_window->convertJpg();
        // Page numbers are added before the check, so the message names page1.JPG and not the
        // typed page. It comes once, not once for each of the three pages.
        QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("S檔案名稱:todata/page1.JPG 為系統檔案,不可做為轉檔檔案,請改用其他檔名")});
        QVERIFY(QDir(site.filePath(QStringLiteral("data"))).entryList({QStringLiteral("page*")}).isEmpty());
    }

    // The page number and .JPG are appended to the complete typed name, so report.jpg becomes
    // report.jpg1.JPG to report.jpg3.JPG.
    void jpgPicturePerPage()
    {
        vm::vmpreview::setOptionsDriver([](vm::frmoptions &d) {
            QCOMPARE(d.fileInput()->text(), QStringLiteral("output.JPG"));
            d.pagesOption()->setChecked(true);
            d.pageInput()->setText(QStringLiteral("2-2"));   // the range is not used
            d.fileInput()->setText(QStringLiteral("report.jpg"));
            d.confirmButton()->click();
        });
        m_window->convertJpg();
        for (int i = 1; i <= 3; ++i) {
            const QString name = m_site->filePath(QStringLiteral("report.jpg%1.JPG").arg(i));
            QImageReader reader(name);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            // 210 mm / 25.4 * 150 is about 1240.2 and 297 mm / 25.4 * 150 about 1753.9, rounded to
            // whole pixels.
            QCOMPARE(reader.size(), QSize(1240, 1754));   // A4 at 150 dots to the inch
        }
        QVERIFY(!QFile::exists(m_site->filePath(QStringLiteral("report.jpg4.JPG"))));
        QCOMPARE(m_site->messenger().texts(),
                 QStringList{QStringLiteral("S轉檔完成,共轉    3張,主檔名為:report.jpg1.JPG....")});
        // Setting the variable to a path keeps the first picture for looking at. QFile::copy
        // doesn't overwrite, so a file already at that path stays as it is.
        if (qEnvironmentVariableIsSet("VMERP_KEEP_JPG"))
            QFile::copy(m_site->filePath(QStringLiteral("report.jpg1.JPG")), qEnvironmentVariable("VMERP_KEEP_JPG"));
    }

    // The result is always an ordered pair starting at 1 or higher in these cases: 9-5 is swapped
    // to 5 and 9, 0-4 is raised to 1 and 4, and a missing end takes the start, so 7- is 7 and 7.
    // Text without a number means page 1.
    void pageTextRanges_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::newRow("range") << "3-5" << 3 << 5;
        QTest::newRow("reversed") << "9-5" << 5 << 9;
        QTest::newRow("hyphen alone") << "-" << 1 << 1;
        QTest::newRow("open end") << "7-" << 7 << 7;
        QTest::newRow("blanks of the mask") << "  3-  5" << 3 << 5;
        QTest::newRow("zero first") << "0-4" << 1 << 4;
        QTest::newRow("no number") << "abc" << 1 << 1;
    }
    void pageTextRanges()
    {
        QFETCH(QString, text);
        QFETCH(int, first);
        QFETCH(int, last);
        QCOMPARE(vm::pageTextRange(text), std::make_pair(first, last));
    }

    // NOPRT is the only answer here that prints nothing; an empty answer, as from a closed window,
    // prints the whole report like ALL. The range 3-2 gives pages 2 and 3, and 3- gives page 3
    // alone.
    void printsWithPageRange_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("pages");
        QTest::newRow("NOPRT") << "NOPRT" << 0;
        QTest::newRow("ALL") << "ALL" << 3;
        QTest::newRow("closed window") << "" << 3;
        QTest::newRow("reversed range") << "3-2" << 2;
        QTest::newRow("open end") << "3-" << 1;
    }
    void printsWithPageRange()
    {
        QFETCH(QString, answer);
        QFETCH(int, pages);
        // Printing goes to a PDF file, so no real printer is needed and the pages can be counted.
        // The window gets only a pointer, which is why this object must outlive cmdPrint().
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = m_site->filePath(QStringLiteral("printed.pdf"));
        printer.setOutputFileName(pdf);
        vm::vmpreview::setPrinterOverride(&printer);
        vm::vmpreview::setPrintRangeAsker([&](QWidget *) { return answer; });
        m_window->cmdPrint();
        if (pages == 0) {
            QVERIFY(!QFile::exists(pdf));
            return;
        }
        const QStringList text = pdfPages(pdf);
        QCOMPARE(text.size(), pages);
        // Each answer that prints includes the report's last page, so this holds for three, two or
        // one printed pages.
        QVERIFY(text.last().contains(QStringLiteral("PAGE 3")));
    }

    // The file ends in .dat, so its suffix says nothing about XML; the myXmlDocs folder in its
    // path has to. Only page 1 is written, which makes the opened document distinguishable from
    // the three-page report.
    void opensXmlByItsPathAndRefusesDamagedDocuments()
    {
        const QString folder = m_site->filePath(QStringLiteral("myXmlDocs"));
        QVERIFY(QDir().mkpath(folder));
        const QString doc = folder + QStringLiteral("/stay.dat");
        QVERIFY(vm::sheet::writeReportXml(m_pages, doc, 1, 1));
        vm::vmpreview::setDocumentChooser([&](QWidget *) { return doc; });
        m_window->openDocument();
        QVERIFY(m_window->oreport());
        QCOMPARE(m_window->shownPages().pageCount(), 1);
        QCOMPARE(texts(m_window->shownPages().page(0)), texts(m_pages.page(0)));

        const QString bad = m_site->filePath(QStringLiteral("bad.XFF"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a report");
        // Closing flushes the text to disk; the window opens the file by its path and would
        // otherwise find it empty.
        f.close();
        vm::vmpreview::setDocumentChooser([&](QWidget *) { return bad; });
        m_window->openDocument();
        // A failed open also gives up the document opened before: the window goes from its 1 page
        // back to the report's 3 pages, and the message names the rejected file.
        QVERIFY(!m_window->oreport());
        QCOMPARE(m_window->shownPages().pageCount(), 3);
        QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("W無法開啟報表文件:") + bad});
    }

    // A small shell script takes the place of the mail program and appends its arguments to a log.
    // An empty message means that --utf8 is the only argument, with no recipient, subject or
    // attachment.
    void mailStartsAnEmptyMessage()
    {
        const QString log = m_site->filePath(QStringLiteral("mail.txt"));
        const QString recorder = m_site->filePath(QStringLiteral("mail.sh"));
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" >> \"" + log.toUtf8() + "\"\n");
        // The script has to be closed before it is run, so that its text is on disk and it is no
        // longer open for writing; the execute permission is then added to the existing ones.
        script.close();
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        const QString before = QDir::currentPath();
        vm::setMailCommand(recorder);
        m_window->mail();
        // The log is read straight after mail() returns, so the test depends on the program having
        // finished by then.
        QCOMPARE(readText(log).trimmed(), QStringLiteral("--utf8"));
        QVERIFY(m_site->messenger().texts().isEmpty());
        vm::setMailCommand(m_site->filePath(QStringLiteral("no-such-program")));
        m_window->mail();
        QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員")});
        QCOMPARE(QDir::currentPath(), before);
        // cleanup() doesn't reset the mail command, so it is put back here to keep later tests
        // from using the missing program.
        vm::setMailCommand(QString());
    }

    // Goes the whole way from a layout file through xReport2 to the window, instead of
    // constructing the window directly. The layout must be in the report folder under the report's
    // name before the call.
    void reportSwitchModeThreeOpensTheWindow()
    {
        QVERIFY(QDir().mkpath(vm::reportFolder()));
        QFile layout(vm::reportFolder() + QStringLiteral("/rpstay.json"));
        QVERIFY(layout.open(QIODevice::WriteOnly));
        layout.write(kLayout);
        layout.close();
        vm::installVmpreview();
        // The starting values of -1 can't come from a real report, so a window that never appeared
        // is noticed in the comparisons below.
        int shownPages = -1;
        QString caption;
        // xReport2 blocks while the modal window is open, so the timer is set beforehand and fires
        // inside the window's own event loop. It notes what is shown and triggers cmdQuit; without
        // that the call wouldn't return.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<vm::vmpreview *>(QApplication::activeModalWidget());
            if (w) {
                shownPages = w->container()->pageCount();
                caption = w->preportname();
                w->findChild<QAction *>(QStringLiteral("cmdQuit"))->trigger();
            }
        });
        vm::report::ListRowSource source(rows(), {QStringLiteral("hno"), QStringLiteral("guest"), QStringLiteral("amt")});
        int nTotpage = -1;
        const auto result = vm::xReport2(3, QStringLiteral("rpstay"), 0, 0, QString(), source, &nTotpage);
        QVERIFY(result.ok);
        QCOMPARE(nTotpage, 3);
        QCOMPARE(shownPages, 3);
        QCOMPARE(caption, QStringLiteral("rpstay"));
        // Removes the hook that connects reports with the preview window; cleanup() leaves it
        // alone.
        vm::setVmpreviewHook({});
    }

private:
    // Rendered once in initTestCase() and used as the reference by the tests, so a test that needs
    // other pages must alter a copy.
    vm::report::PageList m_pages;
    // Declared before m_window so that it is also destroyed after it, the same order as in
    // cleanup().
    std::unique_ptr<vm::test::TempSite> m_site;
    std::unique_ptr<vm::vmpreview> m_window;
};

// Supplies main() with an application object for the widgets. The generated moc code is included
// after it because the Q_OBJECT class is defined in a .cpp file and not in a header.
QTEST_MAIN(TestVmpreview)
#include "tst_sheet_vmpreview.moc"
