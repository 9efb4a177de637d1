#include "masterdata/masterdata.h"

#include "masterdata/goods.h"
#include "masterdata/lists.h"
#include "masterdata/restday.h"
#include "masterdata/roomprints.h"
#include "masterdata/staff.h"
#include "masterdata/rooms.h"

namespace vm {

void registerMasterdata()
{
    masterdata::registerRoomWindows();
    masterdata::registerRestDayWindows();
    masterdata::registerRoomPrints();
    masterdata::registerListWindows();
    masterdata::registerGoodsWindows();
    masterdata::registerStaffWindows();
}

} // namespace vm
