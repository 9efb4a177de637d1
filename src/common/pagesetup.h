#pragma once
// The printer and page set-up of the report printer.
//
// setprinter: the page set-up dialog on the current printer; a confirmed dialog's choice is
// recorded as the rows of csResult (structure, label, value as text with two decimals for
// numbers). What the desktop's page set-up structures held that this platform has no source for
// is written as blank text or 0 (see pageSetupRows).
//
// set92pzno: rewrites the printer settings stored in a layout from the current printer.

#include <QList>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace vm {

struct PageSetupRow {
    QString src;     // "PAGESETUPDLG", "DEVMODE" or "DEVNAMES"
    QString name;    // the label (Chinese with the English term, or English when english_ui)
    QString value;   // text, or a number with two decimals
    friend bool operator==(const PageSetupRow &, const PageSetupRow &) = default;
};

// The rows of csResult for a printer as it is set, in their fixed order. metric: sizes of the
// dialog part in hundredths of a millimetre (else thousandths of an inch), as the desktop's
// locale chooses.
QList<PageSetupRow> pageSetupRows(const QPrinter &printer, bool english, bool metric);

// Shows the page set-up dialog, starting on the default printer. Confirmed: csResult is made anew
// from the choice and returned; the report printer and the layouts are not changed by it.
// Cancelled: nothing changes (an earlier csResult stays), nothing is returned.
std::optional<QList<PageSetupRow>> setprinter(QWidget *parent = nullptr);
// The last csResult (empty before the first confirmed dialog).
QList<PageSetupRow> csResult();

// getPrn: with printer_pick_mode "0" the report writer's printer and page set-up dialog on the
// report printer; otherwise the list of the desktop's printers, whose choice becomes the report
// printer. Cancelling leaves the report printer as it was.
void getPrn(QWidget *parent = nullptr);

// The printer settings text of a layout rewritten from a printer's paper size code, paper
// source code, paper width and length (tenths of a millimetre) and copies: only the lines up to
// the first empty line are kept, each trimmed and ended by a carriage return; PAPERSIZE=,
// PAPERWIDTH=, PAPERLENGTH=, DEFAULTSOURCE= and COPIES= lines get the new numbers; no line is added.
QString rewritePrinterSettings(const QString &settings, int paperSize, int defaultSource,
                               int paperWidth, int paperLength, int copies);

// The paper size, source, width, length and copies of a printer in the stored settings' terms.
struct PrinterPaper {
    int paperSize = 0;      // the desktop's paper size code (9 = A4), 0 when the size has none
    int defaultSource = 0;  // the desktop's paper source code, 0 when unknown
    int paperWidth = 0;     // tenths of a millimetre
    int paperLength = 0;
    int copies = 1;         // 0 or less counts as 1
};
PrinterPaper printerPaper(const QPrinter &printer);

// set92pzno(layout): when store_paper_size_in_report is not "0", rewrites the printer settings
// stored in the layout (a bare name on the report folders, or a file path) from the current
// printer and clears its printer-driver data. Returns false after a message when the layout
// cannot be read or written; true also when nothing had to change.
bool set92pzno(const QString &layout);

} // namespace vm
