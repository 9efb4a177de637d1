#include "booking/booking.h"

#include "booking/bookingsearch.h"
#include "booking/getprice.h"
#include "booking/orsalc.h"

namespace vm {

void registerBooking()
{
    registerShape<booking::BookingForm>(QStringLiteral("orsalc"));
    booking::registerBookingSearch();
    FormFactory::instance().registerForm(QStringLiteral("getprice"), [] { return new booking::PriceChooser; });
}

} // namespace vm
