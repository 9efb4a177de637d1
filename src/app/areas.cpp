#include "app/areas.h"

#include "reports/reports.h"

namespace vm {

const QList<FeatureArea> &featureAreas()
{
    // One line per feature area, in the order the areas may use one another:
    //   {"masterdata", &registerMasterdata},
    static const QList<FeatureArea> areas{
        {"reports", &registerReports},
    };
    return areas;
}

void registerFeatureAreas()
{
    for (const FeatureArea &a : featureAreas())
        a.registerWindows();
}

} // namespace vm
