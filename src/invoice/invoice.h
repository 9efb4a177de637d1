#pragma once
// The tax-invoice area: seller companies, letter tracks and purchased number ranges, with their
// search, pick and browse windows. Numbers and check codes: invoice/invoicenumbers.h.

namespace vm {

// Registers the area's windows and pick lists with the form factory.
void registerInvoice();

} // namespace vm
