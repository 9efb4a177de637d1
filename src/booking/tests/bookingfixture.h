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

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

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
    ~BookingSite() override
    {
        QList<QPointer<stdforms>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w))
                open << f;
        for (const QPointer<stdforms> &f : open)
            if (f) {
                f->release();
                delete f.data();
            }
    }

    booking::BookingForm *openForm(const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(QStringLiteral("orsalc"));
        if (!f)
            return nullptr;
        f->open(args, QStringLiteral("orsalc"));
        app()._xtoday = QDate(2026, 12, 21);   // the form's Init set the day's date
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("orsalc not exposed");
        return qobject_cast<booking::BookingForm *>(f);
    }
};

inline void retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    box->del();
    typeText(box, text);
}

inline void leave(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_Tab);
}

} // namespace vm::test
