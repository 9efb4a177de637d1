#pragma once
// The income and expense ledger: the item list, the voucher form with its finders, the voucher
// and receipt prints and the ledger reports. The postings of other documents are in
// ledger/posting.h; the voucher rules without widgets in ledger/voucherrules.h.

namespace vm {

// Registers the area's windows and pick lists with the form factory.
void registerLedger();

} // namespace vm
