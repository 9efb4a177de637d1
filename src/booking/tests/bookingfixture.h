#pragma once
// A store site with the booking windows registered, a working date in Taiwan year 115 and the
// helpers that open and drive the booking form.

#include "booking/booking.h"
#include "booking/orsalc.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace vm::test {

class BookingSite : public StoreSite
{
public:
    BookingSite()
    {
        registerBooking();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("booking_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("booking_number_prefix"), QStringLiteral(" "));
        setSetting(QStringLiteral("date_format"), QStringLiteral("0"));
        setSetting(QStringLiteral("amount_decimals"), QStringLiteral("0"));
        app()._xtoday = QDate(2026, 12, 21);
    }
    ~BookingSite() override { closeOpenForms(); }

    booking::BookingForm *openForm(const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(QStringLiteral("orsalc"));
        if (!f)
            return nullptr;
        f->open(args, QStringLiteral("orsalc"));
        app()._xtoday = QDate(2026, 12, 21); // the form's Init set the day's date
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("orsalc not exposed");
        return qobject_cast<booking::BookingForm *>(f);
    }
};

} // namespace vm::test
