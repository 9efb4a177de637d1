#pragma once
// The customer area: the customer form ctm, the customer code lists (ckind, job, posin, ctmarea)
// with the category pick list seekckind, and the customer pickers seekctm, lookctmbrs, lookctm and
// lookctm2, the customer form's detail windows, the condition builder with the customer query
// ctmsfmt, and the customer import ctmin.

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

} // namespace vm::customers
