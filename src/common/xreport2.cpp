/*
 * Turns a layout and a row source into printed pages, a preview, a text or PDF file, or a run of
 * an export script. Most paths go the same way: prepareReport loads the layout and bundles it with
 * the rows and options into a ReportJob, its render makes the pages, and a sink or preview window
 * takes them. Company values and the variables of the current ReportRunVariables scope are copied
 * into the options at that moment, so a scope has to be open before the output call. Three hooks,
 * kept for the whole program, let other code supply the windows and the script runner; setters
 * fill them and the output functions read them at each call.
 */
#include "common/xreport2.h"

#include "common/appcontext.h"
#include "common/csvexport.h"
#include "common/eprint.h"
#include "common/getppage.h"
#include "common/formatters.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/sitefiles.h"
#include "common/startup.h"
#include "common/tempfile.h"
#include "platform/report/defaults.h"
#include "platform/report/preview.h"
#include "platform/report/sinks.h"
#include "platform/script/reportexpr.h"
#include "platform/script/sitescript.h"
#include "platform/text/decimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vm {

namespace {

// Function-local static, so it is built on first use and a setter may be called early in start-up.
// It stays empty until set, and xReport2 tests for that before calling it. The two accessors below
// work the same way.
VmpreviewHook &vmpreviewHook()
{
    static VmpreviewHook h;
    return h;
}

PreviewHook &previewHook()
{
    static PreviewHook h;
    return h;
}

ExportScriptHost &exportHost()
{
    static ExportScriptHost h;
    return h;
}

// Runs the built-in preview and blocks until it closes, which is why the local window and the
// borrowed pages stay valid throughout. The printed signal is connected before exec, as it can
// only arrive while the window is open.
void showPreviewDefault(const ReportJob &job, const report::PageList &pages)
{
    report::PreviewWindow w(pages, job.title(), job.parent);
    QObject::connect(&w, &report::PreviewWindow::printed, &w, [](bool ok, const QString &error) {
        if (!ok)
            msgbox(tr2("W印表機無法列印:", "WThe printer cannot print:") + error);
    });
    // Adds the maximized flag to the state bits already set instead of replacing them.
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

// Mode 6: the export script protocol.
bool runExport(const QString &script, const report::RowSource &rows, QWidget *parent)
{
    // The script folder is searched first and the report folders only after it, so a script of the
    // same name in the script folder wins. A script that is found is run; otherwise the user is
    // offered raw data, then a generated script.
    const QString name = script.trimmed();
    const QString scriptFolder = app().programPath(QString::fromLatin1(kScriptFolder));
    QString file = script::findSiteScript(scriptFolder, name);
    if (file.isEmpty()) {
        for (const QString &folder : reportFolders()) {
            file = script::findSiteScript(folder, name);
            if (!file.isEmpty())
                break;
        }
    }
    if (!file.isEmpty()) {
        if (!exportHost()) {
            msgbox(tr2("W匯出格式檔無法執行,尚未安裝執行環境:", "WThe export format file cannot run yet:") + file);
            return false;
        }
        // The job carries no loaded layout here, just its name: the script works from the rows.
        // The options get a page count of 0 because no pages are counted for mode 6.
        ReportJob job;
        job.layoutName = name;
        job.rows = &rows;
        job.parent = parent;
        job.options = reportOptions(0);
        QString error;
        if (!exportHost()(file, job, &error)) {
            msgbox(tr2("W匯出格式檔執行錯誤:", "WThe export format file failed:") + file
                   + QStringLiteral("\r") + error);
            return false;
        }
        return true;
    }
    const QString shownName = name + QStringLiteral(".js");
    if (msgbox(tr2("Y匯出格式檔未製作,檔名:", "YExport format file is not produced,filename:") + shownName
               + tr2("  !以原始資料匯出EXCEL", "  !Export raw excel data"))
        == BoxYes) {
        exportRawCsv(reportTable(rows));
        return true;
    }
    // Reached only when the raw export was declined. Declining this too returns true, since a
    // choice of the user is not a failure.
    if (msgbox(tr2("Y自動產生匯出格式檔:", "YAutomatically generate the export format file:") + shownName)
        != BoxYes)
        return true;
    // Every file of the template's name becomes one of the script's name, extension kept.
    QDir dir(scriptFolder);
    // Two patterns are needed because the first matches the name without an extension and the
    // second any extension. It is a lambda so that the folder can be listed again after the
    // template is installed.
    auto templatesIn = [&dir] {
        return dir.entryList({QStringLiteral("stdrptexport"), QStringLiteral("stdrptexport.*")}, QDir::Files);
    };
    QStringList templates = templatesIn();
    if (templates.isEmpty()) {
        // A site without the template gets the one that comes with the program.
        QString error;
        if (report::installExportTemplate(scriptFolder, &error) < 0) {
            msgbox(QStringLiteral("W") + error);
            return false;
        }
        templates = templatesIn();
    }
    // An empty list after the installation counts as failure, as there would be nothing to copy.
    bool ok = !templates.isEmpty();
    for (const QString &t : templates) {
        const QString ext = QFileInfo(t).suffix();
        // With the name "sales", stdrptexport.js becomes sales.js and a bare stdrptexport becomes
        // sales.
        const QString target = dir.filePath(ext.isEmpty() ? name : name + QLatin1Char('.') + ext);
        // A file already there is kept, so a site's own edits are not overwritten, and skipping it
        // does not count as an error.
        if (QFileInfo::exists(target))
            continue;
        // The copy stands before && so that it is still tried for the remaining files after one
        // has failed; ok remembers any failure.
        ok = QFile::copy(dir.filePath(t), target) && ok;
    }
    if (!ok) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + dir.filePath(name));
        return false;
    }
    msgbox(tr2("S自生匯出格式檔:", "SAutomatically generate the export format file:")
           + QDir::toNativeSeparators(dir.filePath(name)) + QStringLiteral(".*")
           + tr2(" 已完成,修改格式請至調整功能修改",
                " Completed, modify the format to adjust the function to modify"));
    return true;
}

} // namespace

// Copies every cell, row by row in field order, so the result no longer depends on the row source.
// A source without rows still gives the field names.
TableRows reportTable(const report::RowSource &rows)
{
    TableRows t;
    t.fields = rows.fieldNames();
    for (int r = 0; r < rows.rowCount(); ++r) {
        QVariantList line;
        for (int c = 0; c < t.fields.size(); ++c)
            line << rows.value(r, c);
        t.rows << line;
    }
    return t;
}

QStringList reportFolders()
{
    // The start-up builds the search path; a run that skipped it (a tool, a test) gets it here.
    if (applicationFolders().isEmpty())
        buildSearchPath();
    return searchPath();
}

QString reportFolder()
{
    return app().programPath(QStringLiteral("rpt"));
}

namespace {
// The one store behind ReportRunVariables and reportOptions; empty outside any scope.
QVariantMap &runVariables()
{
    static QVariantMap v;
    return v;
}
} // namespace

// The old set is saved in the initializer, before the body replaces it. A nested scope replaces
// the outer variables completely rather than merging with them, and the destructor puts them back,
// so scopes must end in reverse order of their start.
ReportRunVariables::ReportRunVariables(const QVariantMap &variables) : m_previous(runVariables())
{
    runVariables() = variables;
}

ReportRunVariables::~ReportRunVariables()
{
    runVariables() = m_previous;
}

report::RenderOptions reportOptions(int nTotpage)
{
    const AppContext &c = app();
    report::RenderOptions o;
    o.totalPages = nTotpage;
    o.dateFormat = c.dateFormatCode;
    o.pictureFolders = {app().programPath(QString::fromLatin1(kPictureFolder))};
    o.variables = {{QStringLiteral("_xtitle"), c._xtitle},       {QStringLiteral("_xaddress"), c._xaddress},
                   {QStringLiteral("_xtel"), c._xtel},           {QStringLiteral("_xfax"), c._xfax},
                   {QStringLiteral("_xmail"), c._xmail},         {QStringLiteral("_xip"), c._xip},
                   {QStringLiteral("_xetitle"), c._xetitle},     {QStringLiteral("_xeaddress1"), c._xeaddress1},
                   {QStringLiteral("_xeaddress2"), c._xeaddress2}, {QStringLiteral("_xtoday"), c._xtoday}};
    // The places of amounts, prices and ledger amounts, for the layouts that show them so.
    for (const settings::Number *places : {&settings::amountDecimals, &settings::priceDecimals, &settings::ledgerAmountDecimals})
        o.variables.insert(places->key(), places->value());
    // Inserted last on purpose: insert overwrites an existing key, so a window's own variable wins
    // over a company value or a decimals setting of the same name.
    for (auto it = runVariables().cbegin(); it != runVariables().cend(); ++it)
        o.variables.insert(it.key(), it.value());
    return o;
}

void registerReportHelpers()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Text is parsed as a decimal directly, which avoids a detour through binary floating point.
    // Any other value is written with four decimals first, so 12.5 becomes "12.5000"; a missing
    // argument becomes "0.0000".
    auto amount = [](const QVariantList &a) {
        const QVariant v = a.value(0);
        return v.metaType() == QMetaType::fromType<QString>()
                   ? text::Decimal::fromString(v.toString())
                   : text::Decimal::fromString(QString::number(v.toDouble(), 'f', 4));
    };
    script::ReportExpr::registerHelper(QStringLiteral("capprice"), [amount](const QVariantList &a) {
        return QVariant(capprice(amount(a)));
    });
    script::ReportExpr::registerHelper(QStringLiteral("capnum"), [amount](const QVariantList &a) {
        return QVariant(capnum(amount(a)));
    });
}

// Works from the options as they stand now, so a page count has to be put into them before the
// call. Without rows it returns nothing and leaves error untouched.
std::optional<report::PageList> ReportJob::render(QString *error) const
{
    if (!rows)
        return std::nullopt;
    return report::render(layout, *rows, options, error);
}

// Climbs from parent and stops at the first window, captioned or not, so the caption of a window
// that owns that one is not used.
QString ReportJob::title() const
{
    for (const QWidget *w = parent; w; w = w->parentWidget()) {
        if (!w->windowTitle().trimmed().isEmpty())
            return w->windowTitle();
        if (w->isWindow())
            break;
    }
    return layoutName;
}

// The job keeps only a pointer to rows, so the row source must outlive it. Helpers are registered
// before the layout is loaded, and the options are fixed here: variables changed later do not
// reach this job.
std::optional<ReportJob> prepareReport(const QString &layoutName, const report::RowSource &rows,
                                       int nTotpage, QWidget *parent)
{
    registerReportHelpers();
    QString error;
    auto layout = report::loadLayout(layoutName, reportFolders(), &error);
    if (!layout) {
        msgbox(QStringLiteral("W") + error);
        return std::nullopt;
    }
    ReportJob job;
    job.layoutName = layoutName.trimmed();
    job.layout = *layout;
    job.rows = &rows;
    job.options = reportOptions(nTotpage);
    job.parent = parent;
    return job;
}

void setVmpreviewHook(VmpreviewHook hook)
{
    vmpreviewHook() = std::move(hook);
}

void setPreviewHook(PreviewHook hook)
{
    previewHook() = std::move(hook);
}

void setExportScriptHost(ExportScriptHost host)
{
    exportHost() = std::move(host);
}

XReportResult xReport2(int mode, const QString &layout, int firstPage, int lastPage,
                       const QString &exportScript, const report::RowSource &rows, int *nTotpage,
                       QWidget *parent)
{
    XReportResult result;
    int ownCount = 0;
    int &count = nTotpage ? *nTotpage : ownCount;
    result.nTotpage = count;

    if (mode == 6) {
        result.ok = runExport(exportScript, rows, parent);
        return result;
    }
    if (mode != 1 && mode != 2 && mode != 3)
        return result;

    // Opens the status message; every return after this point has to go through endStatus first.
    msgbox(tr2("C報表資料整理中,請稍後!....", "CReport data compilation, please wait!...."));

    // The setting is tested before the caller's count, so '1' or '2' forces a counting run even
    // for a count of 7 or -3.
    enum class Count { None, Silent, Printed } how = Count::None;
    const QString method = settings::pageCountMethod.text();
    if (method == QLatin1String("1"))
        how = Count::Silent;
    else if (method == QLatin1String("2"))
        how = Count::Printed;
    else if (count == 0 || count == -2)
        how = Count::Silent;
    else if (count == -1)
        how = Count::Printed;

    auto job = prepareReport(layout, rows, 0, parent);
    if (!job) {
        endStatus();
        result.ok = false;
        return result;
    }
    QString error;
    if (how != Count::None) {
        // The layout sees 0 pages during the counting run.
        count = 0;
        job->options.totalPages = 0;
        // Stays -1 unless a counting run succeeds, which tells a failure from a report of 0 pages.
        // On failure the caller's count has already been set to 0.
        int pages = -1;
        if (how == Count::Silent) {
            pages = report::countPages(job->layout, rows, job->options, &error);
        } else {
            // A run printed into a temporary file: its last page number is the count.
            const QString temp = tempfile(QStringLiteral("F"));
            auto printed = report::render(job->layout, rows, job->options, &error);
            if (printed && report::writePlainText(*printed, temp + QStringLiteral(".txt"), 0, 0, &error))
                pages = printed->pageCount();
            erasetemp(temp);
        }
        if (pages < 0) {
            endStatus();
            msgbox(QStringLiteral("W") + tr2("報表格式錯誤:", "Report layout error:") + job->layoutName
                   + QStringLiteral("\r") + error);
            result.ok = false;
            result.nTotpage = count;
            return result;
        }
        count = pages;
        result.counted = true;
    }
    result.nTotpage = count;
    // The job was prepared with 0 pages, so the final count must be entered here, before the hook
    // or render uses it.
    job->options.totalPages = count;

    if (mode == 3 && vmpreviewHook()) {
        // The status window goes as the window that shows the report opens.
        endStatus();
        // The hook gets the job unrendered and does its own rendering; the result stays ok
        // whatever happens in that window.
        vmpreviewHook()(*job);
        return result;
    }
    auto pages = job->render(&error);
    endStatus();
    if (!pages) {
        msgbox(QStringLiteral("W") + tr2("報表格式錯誤:", "Report layout error:") + job->layoutName
               + QStringLiteral("\r") + error);
        result.ok = false;
        return result;
    }
    if (mode == 1) {
        // One zero end cancels the range: 3 and 0 become 0 and 0, the whole report.
        const int from = firstPage == 0 || lastPage == 0 ? 0 : firstPage;
        const int to = firstPage == 0 || lastPage == 0 ? 0 : lastPage;
        if (!report::printPages(*pages, report::currentPrinter(), from, to, job->layoutName, &error)) {
            msgbox(tr2("W印表機無法列印:", "WThe printer cannot print:") + error);
            result.ok = false;
            return result;
        }
        result.pagesPrinted = int(pages->pageRange(from, to).size());
        return result;
    }
    // Mode 2, and mode 3 until the conversion window is installed: the report writer's preview.
    if (previewHook())
        previewHook()(*job, *pages);
    else
        showPreviewDefault(*job, *pages);
    return result;
}

// The count is taken by value and only passed to the layout, so nothing is written back to the
// caller. Kinds 1 and 2 return before the layout is loaded and need none.
XReportResult xReport(int mode, const QString &layout, int kind, const report::RowSource &rows,
                      std::optional<int> nTotpage, EprintParams *eprintSetup, QWidget *parent)
{
    XReportResult result;
    result.nTotpage = nTotpage.value_or(0);
    if (mode != 1 && mode != 2 && mode != 3)
        return result;
    if (mode == 3) {
        if (kind == 0) {
            const QString k = settings::reportExportKind.text().trimmed();
            // Text that is not a number gives 0 from toInt, which matches no kind below, so
            // nothing is produced.
            kind = k.isEmpty() || k == QLatin1String("0") ? 3 : k.toInt();
        }
        if (kind == 1) {
            EprintParams none;
            const EprintResult r = eprint(eprintSetup ? *eprintSetup : none, reportTable(rows));
            result.ok = r.ok;
            result.file = r.file;
            return result;
        }
        if (kind != 3)
            return result;
    }
    auto job = prepareReport(layout, rows, result.nTotpage, parent);
    if (!job) {
        result.ok = false;
        return result;
    }
    QString error;
    auto pages = job->render(&error);
    if (!pages) {
        msgbox(QStringLiteral("W") + tr2("報表格式錯誤:", "Report layout error:") + job->layoutName
               + QStringLiteral("\r") + error);
        result.ok = false;
        return result;
    }
    if (mode == 1) {
        // Both stay 0, meaning the whole report, unless the setting asks for a range. Answers 0
        // and 5 print pages 1 to 5; 3 and 2 print nothing and still return ok.
        int from = 0, to = 0;
        if (settings::askPrintPageRange.is("1")) {
            const PageNumbers range = getpageno(nTotpage, parent);
            // Page 0 is taken as the first page; a last page of 0 prints nothing.
            from = std::max(range.first, 1);
            to = range.last;
            if (to < from)
                return result;
        }
        if (!report::printPages(*pages, report::currentPrinter(), from, to, job->layoutName, &error)) {
            msgbox(tr2("W印表機無法列印:", "WThe printer cannot print:") + error);
            result.ok = false;
            return result;
        }
        result.pagesPrinted = int(pages->pageRange(from, to).size());
        return result;
    }
    if (mode == 2) {
        if (previewHook())
            previewHook()(*job, *pages);
        else
            showPreviewDefault(*job, *pages);
        return result;
    }
    // Mode 3, kind 3: the report as plain text in a file of its own.
    result.file = tempfile(QStringLiteral("F")) + QStringLiteral(".txt");
    msgbox(tr2("C檔案名稱:", "CFilename:") + result.file);
    if (!report::writePlainText(*pages, result.file, 0, 0, &error)) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + result.file);
        result.ok = false;
        return result;
    }
    msgbox(tr2("S檔案名稱:", "SFilename:") + result.file + tr2("  轉檔完成", "  Conversion to complete"));
    return result;
}

// The target is checked before any work is done, and a refusal is shown as it comes. No counting
// run is made, so the layout reads nTotpage as 0. Rendering and writing failures share one
// message, with the reason in error.
bool bz_rpt2pdf(const QString & /*printerName*/, const QString &layout, const QString &outputFile,
                const report::RowSource &rows)
{
    if (const QString refusal = siteFileRefusal(outputFile); !refusal.isEmpty()) {
        msgbox(refusal);
        return false;
    }
    auto job = prepareReport(layout, rows, 0);
    if (!job)
        return false;
    QString error;
    auto pages = job->render(&error);
    if (!pages || !report::writePdf(*pages, outputFile, 0, 0, job->layoutName, &error)) {
        msgbox(QStringLiteral("W") + tr2("報表轉檔失敗:", "Report conversion failed:") + error);
        return false;
    }
    return true;
}

} // namespace vm
