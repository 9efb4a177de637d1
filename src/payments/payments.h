#pragma once
// The payments area: the settlement form and its allocation, the payment remark windows.

namespace vm {

void registerPayments();

} // namespace vm
