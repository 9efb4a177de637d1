#include "app/areas.h"

#include "booking/booking.h"
#include "comms/comms.h"
#include "customers/customers.h"
#include "invoice/invoice.h"
#include "ledger/ledger.h"
#include "masterdata/masterdata.h"
#include "payments/payments.h"
#include "reports/reports.h"
#include "touch/touch.h"

namespace vm {

const QList<FeatureArea> &featureAreas()
{
    // One line per feature area, in the order the areas may use one another:
    //   {"masterdata", &registerMasterdata},
    static const QList<FeatureArea> areas{
        {"masterdata", &registerMasterdata},
        {"booking", &registerBooking},
        {"payments", &registerPayments},
        {"customers", &registerCustomers},
        {"reports", &registerReports},
        {"comms", &registerComms},
        {"ledger", &registerLedger},
        {"invoice", &registerInvoice},
        {"touch", &registerTouch},
    };
    return areas;
}

void registerFeatureAreas()
{
    for (const FeatureArea &a : featureAreas())
        a.registerWindows();
}

} // namespace vm
