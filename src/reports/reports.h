#pragma once
// The business reports: the monthly room statistics (porsalcm, pctmm, phousem), the goods and
// customer statistics (porsitemgm, pstaym). registerReports() makes them known to the form
// factory; the selections live without widgets in monthstats.h.

#include "framework/reportwindow.h"

namespace vm::reports {

// The declarations of the report windows of this area.
ReportDecl porsalcmDecl();
ReportDecl pctmmDecl();
ReportDecl phousemDecl();
ReportDecl porsitemgmDecl();
ReportDecl pstaymDecl();

// The year box's work: a year other than 0 sets the window's date range "dates".
void applyYear(reportwindow &w);

} // namespace vm::reports

namespace vm {
void registerReports();
}
