#pragma once
// The ledger's period reports and monthly analyses as report windows.

#include "framework/reportwindow.h"

namespace vm::ledger {

// pcash, pcashlist, pcashdd (opened as pcashd) and pcashio.
QList<ReportDecl> ledgerReportDecls();
// Registers them and the monthly analyses pycashi and pycasho.
void registerLedgerReports();

} // namespace vm::ledger
