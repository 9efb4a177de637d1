/*
 * Moves printer and page settings between Qt's printer objects, a list of labelled rows and the
 * settings text stored in report layouts. The set-up dialog works on a printer of its own; once
 * accepted, its state becomes rows kept in one shared list, which later calls read back. Choosing
 * a printer instead changes the shared report printer in place, and storing the settings in a
 * layout reads that same printer. So the printer must be chosen before a layout is rewritten,
 * while the set-up dialog has no effect on either.
 */
#include "common/pagesetup.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "platform/report/layout.h"
#include "platform/report/sinks.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLocale>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>

namespace vm {

namespace {

// Handed out by reference so that setprinter can replace the list in place; it lives as long as
// the process and starts empty.
QList<PageSetupRow> &lastResult()
{
    static QList<PageSetupRow> rows;
    return rows;
}

QString number2(double v)
{
    return QString::number(v, 'f', 2);
}

// The desktop's paper source codes for Qt's paper sources.
int sourceCode(QPrinter::PaperSource s)
{
    // These codes end up in layout files through set92pzno, so they are spelled out and must not
    // follow the order of Qt's enum. A source not listed gives 0.
    switch (s) {
    case QPrinter::OnlyOne: return 1;
    case QPrinter::Lower: return 2;
    case QPrinter::Middle: return 3;
    case QPrinter::Manual: return 4;
    case QPrinter::Envelope: return 5;
    case QPrinter::EnvelopeManual: return 6;
    case QPrinter::Auto: return 7;
    case QPrinter::Tractor: return 8;
    case QPrinter::SmallFormat: return 9;
    case QPrinter::LargeFormat: return 10;
    case QPrinter::LargeCapacity: return 11;
    case QPrinter::Cassette: return 14;
    case QPrinter::FormSource: return 15;
    default: return 0;
    }
}

} // namespace

// Builds the rows block by block; their order is the order of the add calls. Values without a
// source still get a row, so the number of rows is the same for every printer.
QList<PageSetupRow> pageSetupRows(const QPrinter &printer, bool english, bool metric)
{
    QList<PageSetupRow> rows;
    QString src;
    const QString widthLabel = english ? QStringLiteral("Paper width") : QStringLiteral("紙張寬(Paper width)");
    const QString heightLabel = english ? QStringLiteral("Paper height") : QStringLiteral("紙張高(Paper height)");
    // src is captured by reference: setting it before a block of add calls marks all rows that
    // follow. Text is cut to 80 characters, and anything else is taken as a number, so a plain 0
    // is stored as "0.00".
    auto add = [&](const char *chinese, const char *eng, const QVariant &v) {
        PageSetupRow r;
        r.src = src;
        r.name = english ? QString::fromUtf8(eng) : QString::fromUtf8(chinese);
        if (v.metaType() == QMetaType::fromType<QString>()) {
            r.value = v.toString().left(80);
        } else {
            // The test is on the label, in the language chosen. For A4 in metric units the dialog
            // width of 21000 is stored as "2100.00", and the device width of 2100 as "210.00".
            // "Paper length" is another label, so 2970 stays "2970.00".
            double d = v.toDouble();
            // The paper width and height rows (of either structure) are stored divided by 10.
            if (r.name == widthLabel || r.name == heightLabel)
                d /= 10;
            r.value = number2(d);
        }
        rows.append(r);
    };

    // Example for the A4 width of 210 mm: 21000 in metric units, or 210 / 25.4 * 1000 = 8267.7,
    // rounded to 8268, in inches.
    const QPageLayout layout = printer.pageLayout();
    // The dialog's sizes: hundredths of a millimetre in a metric locale, else thousandths of an inch.
    // Sizes and margins in millimetres, then in the dialog's unit.
    auto fromMm = [&](double mm) { return std::round(metric ? mm * 100 : mm / 25.4 * 1000); };
    // The full rectangle follows the orientation, so A4 in landscape is 297 mm wide here, while
    // the DEVMODE rows below take the portrait size from printerPaper.
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    // margins and minimumMargins answer in the layout's own units, so a copy is switched to
    // millimetres and the printer's layout stays as it is.
    QPageLayout inMm = layout;
    inMm.setUnits(QPageLayout::Millimeter);
    const QMarginsF minMm = inMm.minimumMargins();
    const QMarginsF marMm = inMm.margins();

    src = QStringLiteral("PAGESETUPDLG");
    add("紙張寬(Paper width)", "Paper width", fromMm(paper.width()));
    add("紙張高(Paper height)", "Paper height", fromMm(paper.height()));
    add("最小左邊界(MinMargin left)", "MinMargin left", fromMm(minMm.left()));
    add("最小上邊界(MinMargin top)", "MinMargin top", fromMm(minMm.top()));
    add("最小右邊界(MinMargin right)", "MinMargin right", fromMm(minMm.right()));
    add("最小下邊界(MinMargin bottom)", "MinMargin bottom", fromMm(minMm.bottom()));
    add("左邊界(Margin left)", "Margin left", fromMm(marMm.left()));
    add("上編界(Margin top)", "Margin top", fromMm(marMm.top()));
    add("右編界(Margin right)", "Margin right", fromMm(marMm.right()));
    add("下編界(Margin bottom)", "Margin bottom", fromMm(marMm.bottom()));

    const PrinterPaper pp = printerPaper(printer);
    src = QStringLiteral("DEVMODE");
    add("印表機名稱(Device name)", "Device name", printer.printerName().left(31));
    add("紙張名稱(Form name)", "Form name", layout.pageSize().name().left(31));
    add("驅動程式版本(Driver version)", "Driver version", 0);          // no source here
    add("DEVMODE structure size", "DEVMODE structure size", 0);       // no source here
    // 2 stands for landscape and 1 for portrait.
    add("方向性(Orientation)", "Orientation", layout.orientation() == QPageLayout::Landscape ? 2 : 1);
    add("頁號(Paper size)", "Paper size", pp.paperSize);
    add("紙張長(Paper length)", "Paper length", pp.paperLength);
    add("紙張寬(Paper width)", "Paper width", pp.paperWidth);
    add("度量(Scale)", "Scale", 0);                                    // no source here
    add("列印份數(Copies)", "Copies", printer.copyCount());
    add("預設來源(Default source)", "Default source", pp.defaultSource);
    add("列印品質(Print quality)", "Print quality", printer.resolution());
    add("Y解析度(Y resolution)", "Y resolution", printer.resolution());
    add("媒體(Media type)", "Media type", 0);                          // no source here
    add("Ditherting type", "Ditherting type", 0);                      // no source here

    src = QStringLiteral("DEVNAMES");
    add("驅動程式(Device driver name)", "Device driver name", QString()); // no source here
    add("印表機名稱(Device name)", "Device name", printer.printerName());
    add("輸出埠(Output port)", "Output port",
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString());
    // Without the test for an empty name, a system with no printers would compare two empty names
    // and report a default printer.
    const bool isDefault = !printer.printerName().isEmpty()
                           && printer.printerName() == QPrinterInfo::defaultPrinterName();
    add("預設印表機(The printer is default)", "The printer is default", isDefault ? 1 : 0);
    return rows;
}

std::optional<QList<PageSetupRow>> setprinter(QWidget *parent)
{
    // The dialog starts on the default printer; what is chosen there is only recorded.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));   // the site's layouts are on A4
    QPageSetupDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Replaced only after the dialog is accepted, so a cancelled dialog leaves the earlier rows
    // for csResult.
    lastResult() = pageSetupRows(printer, englishUi(),
                                 QLocale::system().measurementSystem() == QLocale::MetricSystem);
    return lastResult();
}

QList<PageSetupRow> csResult()
{
    return lastResult();
}

void getPrn(QWidget *parent)
{
    // A reference to the shared report printer: both ways of choosing below change it directly, so
    // later reports and set92pzno see the choice.
    QPrinter &printer = report::currentPrinter();
    if (settings::printerPickMode.is("0")) {
        QPrintDialog dialog(&printer, parent);
        dialog.exec();
        return;
    }
    QInputDialog list(parent);
    list.setObjectName(QStringLiteral("getprn"));
    list.setWindowTitle(tr2("印表機", "Printer"));
    list.setLabelText(tr2("印表機", "Printer"));
    list.setComboBoxItems(QPrinterInfo::availablePrinterNames());
    list.setComboBoxEditable(false);
    list.setTextValue(printer.printerName());
    // With no printers installed the list is empty and so is its text. Qt turns to PDF output when
    // given an empty printer name, so that case must leave the printer alone.
    if (list.exec() != QDialog::Accepted || list.textValue().isEmpty())
        return;
    printer.setPrinterName(list.textValue());
}

QString rewritePrinterSettings(const QString &settings, int paperSize, int defaultSource,
                               int paperWidth, int paperLength, int copies)
{
    // Example with paper size 9 and 1 copy: the lines "PAPERSIZE=1", "copies=2", an empty line and
    // "X=1" become "PAPERSIZE=9" and "COPIES=1"; the rest is dropped.
    QString out;
    const QStringList lines = settings.split(QLatin1Char('\r'));
    for (const QString &raw : lines) {
        // Trimming also removes the line feed that stays at the start of a line when the text was
        // split at the carriage return of a CR LF pair.
        QString line = raw.trimmed();
        if (line.isEmpty())
            break;   // lines after the first empty one are not carried over
        // Replaces the whole line, so the key also takes the spelling given here. No key is the
        // start of another, so at most one of the calls below changes a line, and lines with other
        // keys pass unchanged.
        auto key = [&](const char *k, int value) {
            if (line.startsWith(QLatin1String(k), Qt::CaseInsensitive))
                line = QString::fromLatin1(k) + QString::number(value);
        };
        key("PAPERSIZE=", paperSize);
        key("PAPERWIDTH=", paperWidth);
        key("PAPERLENGTH=", paperLength);
        key("DEFAULTSOURCE=", defaultSource);
        key("COPIES=", copies);
        out += line + QLatin1Char('\r');
    }
    return out;
}

PrinterPaper printerPaper(const QPrinter &printer)
{
    PrinterPaper p;
    const QPageLayout layout = printer.pageLayout();
    p.paperSize = layout.pageSize().windowsId();
    p.defaultSource = sourceCode(printer.paperSource());
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);   // portrait size
    // Millimetres times 10, rounded: A4 gives 2100 by 2970, whatever the orientation.
    p.paperWidth = int(std::lround(mm.width() * 10));
    p.paperLength = int(std::lround(mm.height() * 10));
    p.copies = printer.copyCount() > 0 ? printer.copyCount() : 1;
    return p;
}

bool set92pzno(const QString &layout)
{
    if (settings::storePaperSizeInReport.is("0"))
        return true;
    const PrinterPaper p = printerPaper(report::currentPrinter());
    QString file = layout;
    // Only a bare file name is searched for in the report folders; a name with a slash is used as
    // a path as it stands.
    if (!QFileInfo(layout).isAbsolute() && !layout.contains(QLatin1Char('/')))
        file = report::findLayoutFile(layout, reportFolders());
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        msgbox(QStringLiteral("W") + tr2("找不到報表格式檔:", "Report layout not found:")
               + layout.trimmed());
        return false;
    }
    QString error;
    const auto settings = report::readPrinterSettings(file, &error);
    if (!settings) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    const QString text = rewritePrinterSettings(*settings, p.paperSize, p.defaultSource,
                                                p.paperWidth, p.paperLength, p.copies);
    // Happens when the stored text is empty or begins with an empty line. Nothing is written then,
    // and the layout file stays untouched.
    if (text.trimmed().isEmpty())
        return true;
    if (!report::storePrinterSettings(file, text, &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    return true;
}

} // namespace vm
