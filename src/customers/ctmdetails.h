#pragma once
// The detail windows of the customer form: the user-defined values ctmsetff, the talk records
// ctmritem with the memo editor recform_uv, the pitched products ctmsitem, the contacts ctmcitem
// and the talk header ctmrec_rem. Each is a detail window (framework/detailwindow.h) over the
// customer form's views, opened with the form's mode and session.

#include "framework/detailwindow.h"
#include "platform/text/decimal.h"

namespace vm::customers {

// The margin of a pitched product once its trade price is left: the quoted minus the trade price
// when the margin is 0, else the margin as it stands.
text::Decimal productMargin(text::Decimal quoted, text::Decimal trade, text::Decimal margin);

void registerDetailWindows();

} // namespace vm::customers
