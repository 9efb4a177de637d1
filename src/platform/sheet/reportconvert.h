#pragma once
// Conversions of a rendered report (a page list) into files of other programs, and our own saved
// report document that the preview window reopens.
//
// Targets: "XLS" an .xlsx workbook (one sheet row per text line, columns where the texts begin),
// "DOC" an OpenDocument text (one paragraph per text line, a page break per page), "PDF",
// "HTML" (every page a block with its texts, lines and boxes where they were printed), "PLAIN"
// fixed-column text, "XFF" our saved report document, "XML" the same document as XML.
// Page ranges are 1-based and inclusive; 0 at either end means every page.

#include "platform/report/pagelist.h"

#include <QString>
#include <optional>

namespace vm::sheet {

// Writes the pages from..to of the report as the target into file. False with *error when the
// target is unknown or the file cannot be written.
bool convertReport(const report::PageList &pages, const QString &target, const QString &file,
                   int from = 0, int to = 0, QString *error = nullptr);

bool isConversionTarget(const QString &target);

// The saved report document: every page with its texts, lines, boxes, pictures and fonts.
bool writeXff(const report::PageList &pages, const QString &file, int from = 0, int to = 0,
              QString *error = nullptr);
std::optional<report::PageList> readXff(const QString &file, QString *error = nullptr);
bool writeReportXml(const report::PageList &pages, const QString &file, int from = 0, int to = 0,
                    QString *error = nullptr);
std::optional<report::PageList> readReportXml(const QString &file, QString *error = nullptr);

// The text lines of one page: texts whose tops lie within a millimetre form one line, left to
// right. Used by the workbook and word-processor conversions.
struct TextLine {
    double top = 0;
    QList<const report::PageOp *> texts;
};
QList<TextLine> textLines(const report::Page &page);

} // namespace vm::sheet
