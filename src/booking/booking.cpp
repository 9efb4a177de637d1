#include "booking/booking.h"

#include "booking/bookingsearch.h"
#include "booking/counter.h"
#include "booking/orsalc.h"
#include "booking/roomsearch.h"
#include "booking/todaywindows.h"

namespace vm {

void registerBooking()
{
    registerShape<booking::BookingForm>(QStringLiteral("orsalc"));
    booking::registerBookingSearch();
    booking::registerRoomSearch();
    booking::registerTodayLists();
    booking::registerCounter();
}

} // namespace vm
