#include "booking/booking.h"

#include "booking/bookingsearch.h"
#include "booking/orsalc.h"

namespace vm {

void registerBooking()
{
    registerShape<booking::BookingForm>(QStringLiteral("orsalc"));
    booking::registerBookingSearch();
}

} // namespace vm
