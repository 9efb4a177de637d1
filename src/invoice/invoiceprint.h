#pragma once
// The invoice printing windows: paytax "繳款發票列印處理" over the settlement payments and spaytax
// "預收發票列印處理" over the deposits. One window class for both; the run numbers each document
// of the chosen range from a purchased number range and prints it on the layout of the seller
// company's invoice form, or sends it to the serial invoice printer (form 9).
//
// Every output (印表列印, preview, conversion, export) takes numbers, registers them, writes them
// back and marks the document printed once its layout ran (on the printer: once pages reached
// it); form 9 sends to the serial printer whatever the output. Before the first number the run
// checks the range, the seller company, the form's layout and, for form 9, the port. Each document is numbered in one
// write transaction committed before anything is printed or sent (invoicerun.h); a send that
// fails after that voids the number and blanks the document's number, and the run stops.
//
// Site properties (set by the window's start-up script): preclineno (detail lines of forms 2 and
// 10, 0 = 8), pcomport (serial port number), pmachtype (payment stream's printer type),
// ptrans_id (document field of the exit's change-log row).

#include "invoice/invoicerun.h"

#include <QString>

namespace vm::invoice {

// The layout of an invoice form (empty for form 9 and the forms without one) and its lines.
int invoiceFormLines(int recpform, int preclineno);
// The filler text of the first filler row.
QString invoiceFillerText();

void registerInvoicePrinting();

} // namespace vm::invoice
