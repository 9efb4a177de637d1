#include "ledger/ledger.h"

#include "ledger/cashform.h"

namespace vm {

void registerLedger()
{
    ledger::registerVoucherWindows();
}

} // namespace vm
