#pragma once
// The customer area: the customer form ctm, the customer code lists (ckind, job, posin, ctmarea)
// with the category pick list seekckind, and the customer pickers seekctm, lookctmbrs, lookctm and
// lookctm2, the customer form's detail windows, the condition builder with the customer query
// ctmsfmt, the talk-record form ctmrec with its lookups, the customer import ctmin, and the address tree windows getaddr, seekcity1, addredit,
// addrtran and addrtran2.

namespace vm {

// Registers every window of the area with the form factory.
void registerCustomers();

} // namespace vm

namespace vm::customers {

// Rows the customer pick list reads at a time.
inline constexpr int kSeekRows = 60;

void registerCodeLists();
void registerPickers();
void registerCustomerForm();
void registerCustomerImport();
void registerDetailWindows();
void registerCustomerQuery();
void registerAddressWindows();
void registerTalkRecords();

} // namespace vm::customers
