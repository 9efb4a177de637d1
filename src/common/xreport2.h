#pragma once
// The report output switch: every report window sends its run through xReport2 to the printer
// (whole report or a page range), the report writer's preview, the preview and conversion window
// or its export script.
//
// The page count nTotpage travels as an explicit in/out argument: on entry it says how the
// pages are counted, on return it holds the count; the layout reads it as `nTotpage`.
//   0 (or no count given), -2   a silent run counts the pages
//   -1                          a run printed into a temporary file counts them (the file goes)
//   -3, or a count of the caller's own: no counting
// The setting page_count_method '1' always counts by a silent run, '2' always by a printed run.

#include "common/csvexport.h"
#include "platform/report/layout.h"
#include "platform/report/pagelist.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vm {

// The folders a layout or an export script is looked for in: the search path of the start-up
// (the program folder, then the application folders of _xsyspath or the default list).
QStringList reportFolders();
// The site's report folder (<program folder>/rpt), where new sites get the shipped layouts.
QString reportFolder();

// What a layout sees besides the rows: the company variables (_xtitle, _xaddress, _xtel, _xfax,
// _xmail, _xip, _xetitle, _xeaddress1, _xeaddress2), the date format, the picture folder and
// the page count.
// Variables set by the running ReportRunVariables scope come on top.
report::RenderOptions reportOptions(int nTotpage);

// Variables a report window adds to its layout for one output (its criteria as shown: the
// range ends and the like), seen by reportOptions() while the scope lives.
class ReportRunVariables
{
public:
    explicit ReportRunVariables(const QVariantMap &variables);
    ~ReportRunVariables();
    ReportRunVariables(const ReportRunVariables &) = delete;
    ReportRunVariables &operator=(const ReportRunVariables &) = delete;

private:
    QVariantMap m_previous;
};

// Makes the helpers of the common library (capprice, capnum) callable from layouts. xReport2
// does it on first use; the start-up may do it earlier.
void registerReportHelpers();

// One report run as the preview and conversion window gets it: the layout found and read, the
// rows, and the options with the page count.
struct ReportJob {
    QString layoutName;
    report::Layout layout;
    const report::RowSource *rows = nullptr;
    report::RenderOptions options;
    QWidget *parent = nullptr;
    // Renders every page (nothing, with the reason, when the layout cannot run).
    std::optional<report::PageList> render(QString *error = nullptr) const;
    // The preview's caption: the caption of the window the report was asked from (the nearest
    // one with a caption at or above parent), else the layout's name.
    QString title() const;
};

// Finds and reads the layout; on failure shows the reason (W box) and gives nothing.
std::optional<ReportJob> prepareReport(const QString &layoutName, const report::RowSource &rows,
                                       int nTotpage, QWidget *parent = nullptr);

// The rows of a report as the spreadsheet exports take them.
TableRows reportTable(const report::RowSource &rows);

// ---- hooks the later windows fill ----

// Mode 3: the preview and conversion window (modal; returns when it is closed). Until one is
// installed, mode 3 shows the report writer's preview.
using VmpreviewHook = std::function<void(const ReportJob &job)>;
void setVmpreviewHook(VmpreviewHook hook);

// Mode 2: the report writer's preview (modal). The default shows report::PreviewWindow.
using PreviewHook = std::function<void(const ReportJob &job, const report::PageList &pages)>;
void setPreviewHook(PreviewHook hook);   // an empty hook puts the default back

// Mode 6: runs an export script file over the report rows. Returns false with the reason when the
// script fails. Without a host installed, an export script that exists is refused with a message.
using ExportScriptHost = std::function<bool(const QString &scriptFile, const ReportJob &job,
                                            QString *error)>;
void setExportScriptHost(ExportScriptHost host);

// ---- the switch ----

struct XReportResult {
    bool counted = false;     // a counting run was made
    int nTotpage = 0;         // the page count after the call
    int pagesPrinted = 0;     // mode 1: pages handed to the printer
    bool ok = true;           // false: a layout, printer or script failure (the message was shown)
    QString file;             // xReport mode 3: the file the conversion wrote
};

// Modes: 1 printer (firstPage and lastPage both non-zero: that range, else the whole report),
// 2 preview, 3 the preview and conversion window, 6 the export script `exportScript` (a bare
// name, found in the per-form script folder). Any other mode does nothing. nTotpage is the
// caller's page count (in/out); nullptr when the caller has none (then a silent count is made
// and not handed back). Returns when the output is finished.
XReportResult xReport2(int mode, const QString &layout, int firstPage, int lastPage,
                       const QString &exportScript, const report::RowSource &rows,
                       int *nTotpage = nullptr, QWidget *parent = nullptr);

struct EprintParams;

// The older output switch: 1 printer (when ask_print_page_range is '1' the range that getpageno
// asks, with the caller's page count as its total, else the whole report), 2 preview, 3 the
// conversion `kind` (0 takes report_export_kind, where 0 or blank means 3): 1 the spreadsheet
// report engine over the rows with the caller's set-up, 2 nothing, 3 a plain-text file in the
// temporary folder, which stays. Any other mode does nothing. No page count, no status message;
// the layout reads the caller's count (0 when it has none) as nTotpage.
XReportResult xReport(int mode, const QString &layout, int kind, const report::RowSource &rows,
                      std::optional<int> nTotpage = std::nullopt, EprintParams *eprintSetup = nullptr,
                      QWidget *parent = nullptr);

// Prints a layout straight to a PDF file (the PDF printer of the original, its name and display
// options have no effect here). False after a message when the layout or the file fails.
bool bz_rpt2pdf(const QString &printerName, const QString &layout, const QString &outputFile,
                const report::RowSource &rows);

} // namespace vm
