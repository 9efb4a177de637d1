/*
 * Registers the room, rest-day and room-print windows by calling each group's own registration
 * function.
 */
#include "masterdata/masterdata.h"

#include "masterdata/restday.h"
#include "masterdata/roomprints.h"
#include "masterdata/rooms.h"

namespace vm {

void registerMasterdata()
{
    masterdata::registerRoomWindows();
    masterdata::registerRestDayWindows();
    masterdata::registerRoomPrints();
}

} // namespace vm
