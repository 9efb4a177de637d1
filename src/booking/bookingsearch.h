#pragma once
// The booking pick list, query window, hit list and browse window, and the customer search of
// the booking form.

#include <QString>

namespace vm::booking {

// The code text the hit list shows for a state, tax kind, confirmation or queue value: the
// offered captions for the offered values, blank for any other value.
QString codeText(const QString &field, int value);

void registerBookingSearch();

} // namespace vm::booking
