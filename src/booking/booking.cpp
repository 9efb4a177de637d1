/*
 * Enters the booking windows under their names: two form classes through registerShape, the price
 * chooser through a lambda that makes a new object on each call, and the others through their own
 * register functions.
 */
#include "booking/booking.h"

#include "booking/bookingsearch.h"
#include "booking/getprice.h"
#include "booking/counter.h"
#include "booking/orsalc.h"
#include "booking/roomsearch.h"
#include "booking/todaywindows.h"
#include "booking/stay.h"
#include "booking/staysearch.h"

namespace vm {

void registerBooking()
{
    registerShape<booking::BookingForm>(QStringLiteral("orsalc"));
    booking::registerBookingSearch();
    booking::registerRoomSearch();
    booking::registerTodayLists();
    registerShape<booking::StayForm>(QStringLiteral("stay"));
    booking::registerStaySearch();
    FormFactory::instance().registerForm(QStringLiteral("getprice"), [] { return new booking::PriceChooser; });
    booking::registerCounter();
}

} // namespace vm
