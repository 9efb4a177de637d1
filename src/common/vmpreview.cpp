/*
 * Shows a finished report in a modal window and lets the user page through it, search it, print
 * it, convert it to other file formats, send mail or open a saved report in its place. Drawing
 * goes through shownPages(), while printing and conversion work on m_report, the pages given to
 * the constructor. Where a button needs an answer from the user, a replaceable function can supply
 * it instead of a dialog; these functions are shared by all preview windows. installVmpreview()
 * connects the window to report jobs, which are rendered first and shown only when that succeeds.
 */
#include "common/vmpreview.h"

#include "common/sitefiles.h"

#include "common/getppage.h"
#include "common/mail.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/sitefiles.h"
#include "common/xreport2.h"
#include "platform/report/sinks.h"
#include "platform/sheet/reportconvert.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QInputDialog>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

namespace vm {

namespace {
// The four accessors here each keep their value in a local static, built on first use, so a setter
// may run before any window exists. They return references because the setters assign through
// them.
std::function<void(frmoptions &)> &optionsDriver()
{
    static std::function<void(frmoptions &)> f;
    return f;
}
std::function<QString(QWidget *)> &printRangeAsker()
{
    static std::function<QString(QWidget *)> f;
    return f;
}
std::function<QString(QWidget *)> &documentChooser()
{
    static std::function<QString(QWidget *)> f;
    return f;
}
QPrinter *&printerOverride()
{
    static QPrinter *p = nullptr;
    return p;
}

// A number read as far as it goes, blanks before it skipped; 0 when there is none.
int leadingInt(const QString &text)
{
    // Compiled once and kept, since the pattern never changes. Anything after the digits is
    // ignored: " 12abc" gives 12, "abc" gives 0.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d+)"));
    const auto m = re.match(text);
    // Nine digits always fit an int, so an overlong number is cut instead of overflowing to a
    // failed conversion: "12345678901" gives 123456789.
    return m.hasMatch() ? m.captured(1).left(9).toInt() : 0;
}

// The library's target code of a conversion button's target.
QString libraryTarget(const QString &target)
{
    // Only TXT is renamed; other codes pass through unchanged.
    return target == QLatin1String("TXT") ? QStringLiteral("PLAIN") : target;
}

// At 150 dots per inch, a page 8 inches wide becomes 1200 pixels wide.
constexpr int kJpgDpi = 150;
} // namespace

// Turns typed text into an ordered page pair, both at least 1: "3-5" and "5-3" give {3, 5}, "4"
// gives {4, 4}, "-6" gives {1, 6}. Empty text gives {1, 1}, so callers that mean the whole report
// must test for that first. The upper end is not held to the report's page count.
std::pair<int, int> pageTextRange(const QString &text)
{
    const int hyphen = int(text.indexOf(QLatin1Char('-')));
    int first = leadingInt(hyphen < 0 ? text : text.left(hyphen));
    int last = hyphen < 0 ? 0 : leadingInt(text.mid(hyphen + 1));
    if (first == 0)
        first = 1;
    // Missing ends are filled in before the swap: "5-" becomes {5, 5} here, whereas swapping first
    // would turn 5 and 0 into {0, 5}.
    if (last == 0)
        last = first;
    if (last < first)
        std::swap(first, last);
    return {first, last};
}

// An empty function brings the normal dialog back, because each use tests whether one is set.
void vmpreview::setOptionsDriver(std::function<void(frmoptions &)> driver) { optionsDriver() = std::move(driver); }
void vmpreview::setPrintRangeAsker(std::function<QString(QWidget *)> asker) { printRangeAsker() = std::move(asker); }
void vmpreview::setDocumentChooser(std::function<QString(QWidget *)> chooser) { documentChooser() = std::move(chooser); }
// The printer is neither copied nor owned, so it must outlive its use here; nullptr returns to the
// current printer.
void vmpreview::setPrinterOverride(QPrinter *printer) { printerOverride() = printer; }

// The screen printer gets its page layout before the preview widget is built on it, because the
// widget takes its paper from that printer and does not own it. The pages are painted later, when
// the widget asks.
vmpreview::vmpreview(const QString &layoutName, report::PageList pages, QWidget *parent)
    : QDialog(parent), m_layoutName(layoutName), m_report(std::move(pages))
{
    const QString caption = tr2("報表預覽器 V1.0", "Report Preview V1.0");
    setObjectName(QStringLiteral("vmpreview"));
    setModal(true);
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    m_screenPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    // The report's own paper: a landscape layout is previewed on a landscape page.
    m_screenPrinter->setFullPage(true);
    m_screenPrinter->setPageLayout(report::pageLayoutOf(m_report));
    m_preview = new QPrintPreviewWidget(m_screenPrinter.get(), this);
    m_preview->setObjectName(QStringLiteral("container"));
    // Runs again on each updatePreview(). shownPages() is asked every time, so a change of
    // document needs no new connection.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        const report::PageList &shown = shownPages();
        QPainter painter(printer);
        for (int i = 0; i < shown.pageCount(); ++i) {
            // A QPrinter already starts on its first page, so newPage() comes only between pages:
            // three pages need two calls. Calling it for page 0 too would put a blank sheet in
            // front.
            if (i > 0)
                printer->newPage();
            shown.paintPage(painter, i);
        }
    });

    m_toolbar = new QToolBar(QStringLiteral("Report Tool v1.0"), this);
    m_toolbar->setObjectName(QStringLiteral("tbrpreviewer"));
    // The object name lets a button be found from outside by name. With no tip given, QAction
    // falls back on the button's text.
    auto tool = [this](const QString &name, const QString &text, const QString &tip, auto slot) {
        QAction *a = m_toolbar->addAction(text);
        a->setObjectName(name);
        if (!tip.isEmpty())
            a->setToolTip(tip);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // The viewing tools of the container.
    tool(QStringLiteral("cmdFirst"), QStringLiteral("|<"), QString(), [this] { m_preview->setCurrentPage(1); });
    // Page numbers in the widget start at 1, so both step buttons clamp: back from page 1 stays at
    // 1, and forward stops at pageCount().
    tool(QStringLiteral("cmdPrior"), QStringLiteral("<"), QString(),
         [this] { m_preview->setCurrentPage(std::max(1, m_preview->currentPage() - 1)); });
    tool(QStringLiteral("cmdNext"), QStringLiteral(">"), QString(),
         [this] { m_preview->setCurrentPage(std::min(m_preview->pageCount(), m_preview->currentPage() + 1)); });
    tool(QStringLiteral("cmdLast"), QStringLiteral(">|"), QString(), [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    tool(QStringLiteral("cmdZoomIn"), QStringLiteral("+"), QString(), [this] { m_preview->zoomIn(); });
    tool(QStringLiteral("cmdZoomOut"), QStringLiteral("-"), QString(), [this] { m_preview->zoomOut(); });
    tool(QStringLiteral("cmdFit"), QStringLiteral("[ ]"), QString(), [this] { m_preview->fitInView(); });
    tool(QStringLiteral("cmdFind"), QStringLiteral("?"), QStringLiteral("Seek string data"), [this] { find(); });
    m_toolbar->addSeparator();
    // The application's buttons.
    tool(QStringLiteral("cmdPrint"), QStringLiteral("列印"), QStringLiteral("列印文件"), [this] { cmdPrint(); });
    tool(QStringLiteral("Command1"), QStringLiteral("開啟"), QString(), [this] { openDocument(); });
    tool(QStringLiteral("Command5"), QStringLiteral("EXCEL"), QStringLiteral("轉EXCEL"), [this] { convert(QStringLiteral("XLS")); });
    tool(QStringLiteral("Command2"), QStringLiteral("WORD"), QStringLiteral("轉WORD"), [this] { convert(QStringLiteral("DOC")); });
    tool(QStringLiteral("Command3"), QStringLiteral("PDF"), QStringLiteral("轉英文PDF"), [this] { convert(QStringLiteral("PDF")); });
    tool(QStringLiteral("Command4"), QStringLiteral("HTML"), QStringLiteral("轉HTML"), [this] { convert(QStringLiteral("HTML")); });
    tool(QStringLiteral("Command6"), QStringLiteral("JPG"), QStringLiteral("轉JPG"), [this] { convertJpg(); });
    tool(QStringLiteral("txtbtn"), QStringLiteral("TXT"), QStringLiteral("轉文字檔TXT"), [this] { convert(QStringLiteral("TXT")); });
    tool(QStringLiteral("Xffbtn"), QStringLiteral("XFF"), QStringLiteral("轉XFF行動報表檔"), [this] { convert(QStringLiteral("XFF")); });
    tool(QStringLiteral("vmmailbtn"), QStringLiteral("E-MAIL"), QStringLiteral("E-MAIL電子郵件"), [this] { mail(); });
    m_toolbar->addSeparator();
    tool(QStringLiteral("cmdQuit"), QStringLiteral("結束"), QStringLiteral("結束"), [this] { accept(); });
    m_toolbar->setWindowTitle(caption);

    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_toolbar);
    box->addWidget(m_preview, 1);
    // Fills the screen, also where no window manager honours the maximised state.
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
}

// Defined here, where QPrinter is a complete type, as std::unique_ptr needs in order to delete it.
vmpreview::~vmpreview() = default;

// Repaints first, then goes to page 1, so that the page number applies to the new content and not
// to the document shown before.
void vmpreview::showPages()
{
    m_preview->updatePreview();
    m_preview->setCurrentPage(1);
}

void vmpreview::find()
{
    bool ok = false;
    const QString text = QInputDialog::getText(this, QStringLiteral("Seek string data"), QString(), QLineEdit::Normal,
                                               QString(), &ok);
    if (!ok || text.isEmpty())
        return;
    const report::PageList &shown = shownPages();
    // The widget counts from 1 and the page list from 0, so the current number is already the
    // index of the next page. On page 3 of 5 the order is pages 4, 5, 1, 2, 3, with the current
    // page last. An empty report never enters the loop, so the modulo cannot divide by zero.
    const int start = m_preview->currentPage();   // look from the page after the current one
    for (int k = 0; k < shown.pageCount(); ++k) {
        const int p = (start + k) % shown.pageCount();
        // A match must lie within one text operation; words drawn by two operations are not
        // joined. Without a match the view stays where it is.
        for (const report::PageOp &op : shown.page(p).ops)
            if (op.kind == report::PageOp::Text && op.text.contains(text, Qt::CaseInsensitive)) {
                m_preview->setCurrentPage(p + 1);
                return;
            }
    }
}

void vmpreview::cmdPrint()
{
    const QString answer = printRangeAsker() ? printRangeAsker()(this) : getppageWindow(getppageCaption(true), this);
    if (answer == QLatin1String("NOPRT"))
        return;
    // Zero for both stands for the whole report. pageTextRange() never returns 0, so the two cases
    // cannot be confused.
    int from = 0, to = 0;
    // Empty and "ALL" are kept away from pageTextRange(), which would read either as page 1 alone.
    if (!answer.isEmpty() && answer != QLatin1String("ALL"))
        std::tie(from, to) = pageTextRange(answer);
    QPrinter &printer = printerOverride() ? *printerOverride() : report::currentPrinter();
    QString error;
    if (!report::printPages(m_report, printer, from, to, m_layoutName, &error))
        msgbox(tr2("W列印失敗:", "WPrinting failed:") + error);
}

// Whether to go on is judged by the output file name, not by the result of exec(). That works for
// an installed driver too, which may fill the holder without running the dialog. A name of blanks
// counts as none.
bool vmpreview::runOptions(cusoptions &holder)
{
    frmoptions dialog(holder, conversionHint(holder.cTarget, englishUi()), this);
    if (optionsDriver())
        optionsDriver()(dialog);
    else
        dialog.exec();
    return !holder.cOutputFile.trimmed().isEmpty();
}

void vmpreview::convert(const QString &target)
{
    cusoptions holder{QString(), target, QStringLiteral("output")};
    if (!runOptions(holder))
        return;
    const QString file = holder.cOutputFile.trimmed();
    if (const QString refusal = siteFileRefusal(file); !refusal.isEmpty()) {
        msgbox(refusal);
        return;
    }
    int from = 0, to = 0;
    // A blank scope leaves 0 and 0, the whole report; parsing it would give page 1 only.
    if (!holder.cPagescope.trimmed().isEmpty()) {
        if (target != QLatin1String("HTML"))
            msgbox(QStringLiteral("D") + holder.cPagescope);
        std::tie(from, to) = pageTextRange(holder.cPagescope);
    }
    QString error;
    if (!sheet::convertReport(m_report, libraryTarget(holder.cTarget), file, from, to, &error))
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + file);
}

void vmpreview::convertJpg()
{
    cusoptions holder{QString(), QStringLiteral("JPG"), QStringLiteral("output")};
    if (!runOptions(holder))
        return;
    QString main = holder.cOutputFile.trimmed();
    // The ending is taken off because each picture gets its own number and ending: "out.JPG"
    // becomes "out", then out1.JPG, out2.JPG and so on.
    main.remove(QStringLiteral(".JPG"));
    const int count = m_report.pageCount();
    // Every picture's name is looked at before the first is written.
    for (int i = 1; i <= count; ++i) {
        if (const QString refusal = siteFileRefusal(main + QString::number(i) + QStringLiteral(".JPG"));
            !refusal.isEmpty()) {
            msgbox(refusal);
            return;
        }
    }
    for (int i = 1; i <= count; ++i) {
        const QString name = main + QString::number(i) + QStringLiteral(".JPG");
        QImageWriter writer(name, "jpg");
        writer.setQuality(80);
        // JPEG has no alpha channel, hence the plain RGB format. File numbers start at 1 and page
        // indexes at 0. If a write fails the loop stops, and pictures already written stay on
        // disk.
        if (!writer.write(report::pageImage(m_report, i - 1, kJpgDpi).convertToFormat(QImage::Format_RGB888))) {
            msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + name);
            return;
        }
    }
    msgbox(QStringLiteral("S轉檔完成,共轉") + QString::number(count).rightJustified(5, QLatin1Char(' '))
           + QStringLiteral("張,主檔名為:") + main + QStringLiteral("1.JPG...."));
}

void vmpreview::openDocument()
{
    QString path;
    if (documentChooser()) {
        path = documentChooser()(this);
    } else {
        QFileDialog dialog(this, QStringLiteral("Select a report to open"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilters({QStringLiteral("XFF File (*.XFF *.xff)"), QStringLiteral("XML File (*.XML *.xml)")});
        dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Report:"));
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Open"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    // A cancelled choice returns before m_opened is touched, so the current document stays in
    // view.
    if (path.isEmpty())
        return;
    // Cleared before reading, so a failed read does not leave the previously opened document in
    // place; showPages() then redraws without it.
    m_opened.reset();
    QString error;
    std::optional<report::PageList> doc = path.toUpper().contains(QLatin1String("XML"))
        ? sheet::readReportXml(path, &error)
        : sheet::readXff(path, &error);
    if (!doc) {
        msgbox(tr2("W無法開啟報表文件:", "WCannot open the report document:")
               + path);
        showPages();
        return;
    }
    m_opened = std::move(doc);
    showPages();
}

void vmpreview::mail()
{
    // The working directory belongs to the whole process, and relative file names depend on it, so
    // it is put back after the mail window whatever happened there.
    const QString folder = QDir::currentPath();
    const auto result = vmmail(QString(), QString(), QString(), QString());
    if (!result.ok)
        msgbox(mailFailureText());
    QDir::setCurrent(folder);
}

// The window takes its own copy of the pages, leaving the caller's list untouched. exec() returns
// only once the window is closed.
void openVmpreview(const QString &layoutName, const report::PageList &pages, QWidget *parent)
{
    vmpreview window(layoutName, pages, parent);
    window.exec();
}

void installVmpreview()
{
    setVmpreviewHook([](const ReportJob &job) {
        QString error;
        const auto pages = job.render(&error);
        // A failed render is reported with the layout's name and its error text, and no window
        // opens. The result is dereferenced only after this test.
        if (!pages) {
            msgbox(QStringLiteral("W")
                   + tr2("報表格式錯誤:", "Report layout error:")
                   + job.layoutName + QStringLiteral("\r") + error);
            return;
        }
        openVmpreview(job.layoutName, *pages, job.parent);
    });
}

} // namespace vm
