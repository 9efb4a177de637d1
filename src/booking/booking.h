#pragma once
// The booking windows: the booking form orsalc with its pick list, query window, hit list and
// browse window, and the customer search of the booking form, registered by name.

namespace vm {

void registerBooking();

} // namespace vm
