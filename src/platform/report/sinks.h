#pragma once
// Where a rendered report goes: the printer, a PDF file, a picture per page, plain text.
// Page ranges are 1-based and inclusive; 0 at either end means the whole report.

#include "platform/report/pagelist.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

class QPrinter;

namespace vm::report {

// The report writer's current printer: every print of the program goes there until another is
// chosen. Made on first use (the system's default printer).
QPrinter &currentPrinter();

// The paper of the report as a printer takes it: its size, with the orientation of the layout
// (a page wider than high is landscape), no margins.
QPageLayout pageLayoutOf(const PageList &pages);

// Prints pages from..to to the printer without any dialog. The printer takes the report's paper
// size and orientation; pages outside the report are skipped (a range wholly outside prints
// nothing and is not an error). False with *error when the printer cannot start or fails.
bool printPages(const PageList &pages, QPrinter &printer, int from = 0, int to = 0,
                const QString &docName = {}, QString *error = nullptr);

// Writes pages from..to as a PDF file (fonts embedded, so the Chinese texts travel with it).
bool writePdf(const PageList &pages, const QString &file, int from = 0, int to = 0,
              const QString &title = {}, QString *error = nullptr);

// Page `index` (0-based) as a picture on white at the given resolution.
QImage pageImage(const PageList &pages, int index, int dpi = 150);

// The texts of pages from..to laid out in fixed columns (10 to the inch, 6 lines to the inch;
// a Chinese character takes two columns), pages parted by a form feed.
QString plainText(const PageList &pages, int from = 0, int to = 0);
// The same into a file in UTF-8.
bool writePlainText(const PageList &pages, const QString &file, int from = 0, int to = 0,
                    QString *error = nullptr);

} // namespace vm::report
