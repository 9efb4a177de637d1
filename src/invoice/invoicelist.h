#pragma once
// The invoice list precp "發票期間明細表": the payments, then the deposits, that carry an invoice
// number in a period, customer range and number range; the selection without widgets and the
// report window.

#include "framework/reporttable.h"

#include <QPair>
#include <QSqlDatabase>

namespace vm::invoice {

// Inputs: "dates" (date ends), "customers" and "numbers" (text ends; a blank start is open, the
// end always bounds), "novoid" (true: voided invoices left out).
ReportTable selectInvoiceList(const QSqlDatabase &db, const ReportInputs &in);
// The smallest and largest non-blank invoice number of any payment or deposit (empty when none).
QPair<QString, QString> invoiceNumberSpan(const QSqlDatabase &db);

void registerInvoiceList();

} // namespace vm::invoice
