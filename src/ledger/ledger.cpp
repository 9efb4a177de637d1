/*
 * Makes the ledger's windows, reports and prints available by calling their three registration
 * functions.
 */
#include "ledger/ledger.h"

#include "ledger/cashform.h"
#include "ledger/ledgerreportwindows.h"
#include "ledger/voucherprint.h"

namespace vm {

void registerLedger()
{
    ledger::registerVoucherWindows();
    ledger::registerLedgerReports();
    ledger::registerVoucherPrints();
}

} // namespace vm
