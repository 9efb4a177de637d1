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
        app()._xtoday = QDate(2026, 12, 21); // the form's Init set the day's date
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("orsalc not exposed");
        return qobject_cast<booking::BookingForm *>(f);
    }
};

// Runs step on the window of class W as soon as one is shown (the opener waits in its own loop).
template <class W>
void whenOpen(const std::function<void(W *)> &step)
{
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [step, poll, tries] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<W *>(w); s && s->isVisible() && !s->isReleased()) {
                step(s);
                *poll = nullptr;
                return;
            }
        if (++*tries < 300)
            QTimer::singleShot(10, [poll] {
                if (*poll)
                    (*poll)();
            });
    };
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
}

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
