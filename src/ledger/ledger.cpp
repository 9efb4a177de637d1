#include "ledger/ledger.h"

#include "ledger/cashform.h"
#include "ledger/ledgerreportwindows.h"

namespace vm {

void registerLedger()
{
    ledger::registerVoucherWindows();
    ledger::registerLedgerReports();
}

} // namespace vm
