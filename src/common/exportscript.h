#pragma once
// The export scripts of the report windows: a site's own JavaScript file `ex_<window>.js` in the
// per-form script folder, run by the report output bar's export (xReport2 mode 6) over the rows
// of the report. A script sees:
//   fields          the report table's field names, in order
//   rows            the report table: one object per row, a member per field (amounts as
//                   numbers, dates as text in the date format, logicals as true or false)
//   _xtitle, _xaddress, _xtel, _xfax, _xmail, _xip, _xetitle, _xeaddress1, _xeaddress2, _xtoday
//   eprint(setup)   the spreadsheet report engine over the report table; `setup` holds the
//                   engine's variables by name: cFldtype (an array of column definitions),
//                   nmidcol, cfunction, cHead (an array of head lines), ncontentline, nlinetype,
//                   cSubmark, cSubtotprg and cEndprg ("*" the built-in subtotal and grand-total
//                   rows). Returns the workbook's file, or "" when the engine stopped.
//   exportCsv()     the raw export: the table as a comma-separated file opened in the
//                   spreadsheet program; returns the file, or "" when it could not be written.
//   msgbox(text)    a message box (code letter first); returns the result of the button.
// Nothing else: no console, no module loading, no file or process access of its own. A script
// whose own code runs longer than the time limit is stopped and reported as failing (time spent
// inside eprint, exportCsv and msgbox does not count).

#include "common/xreport2.h"

#include <QString>

#include <chrono>

namespace vm {

// Runs the export script file over the job's rows. False with the reason (the engine's error
// and its line) when the file cannot be read or the script fails.
bool runExportScript(const QString &file, const ReportJob &job, QString *error,
                     std::chrono::milliseconds limit = std::chrono::seconds(5));

// Makes runExportScript the export host of xReport2 (the start-up does this once).
void installExportScriptHost();

} // namespace vm
