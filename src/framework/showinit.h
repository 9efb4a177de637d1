#pragma once
// The set-up of a customer lookup window: its start key, its place and its list.

#include <QString>

namespace vm {

class stdforms;

// Sets the form's pkeyvalue to the key, moves it to top and left (character units, as the
// lookup windows are placed) and re-reads the customer seek view ctm_sv of its data session
// (opened there when the form has not opened it) from that key on.
void Showinit(stdforms &form, const QString &key, double top, double left);

} // namespace vm
