#pragma once
// A store site with the booking and stay windows registered, a working date in Taiwan year 115,
// and the helpers that open and drive the stay form.

#include "bookingfixture.h"

#include "booking/stay.h"
#include "framework/cmdmenu.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"

namespace vm::test {

class StaySite : public BookingSite
{
public:
    StaySite()
    {
        setSetting(QStringLiteral("stay_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("stay_number_prefix"), QStringLiteral("S"));
        setSetting(QStringLiteral("price_decimals"), QStringLiteral("0"));
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    }

    booking::StayForm *openStay(const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(QStringLiteral("stay"));
        if (!f)
            return nullptr;
        f->open(args, QStringLiteral("stay"));
        app()._xtoday = QDate(2026, 12, 21); // the form's Init set the day's date
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("stay not exposed");
        return qobject_cast<booking::StayForm *>(f);
    }

    // A room of a type with its list, Friday and extra-bed prices.
    void addRoom(const QString &room, const QString &type, int list, int friday, int extra)
    {
        using text::Decimal;
        if (!type.isEmpty() && column(QStringLiteral("SELECT hstno FROM housetype WHERE hstno = ?"), {type}).isEmpty())
            add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), type},
                                              {QStringLiteral("hstname"), type + QStringLiteral(" type")},
                                              {QStringLiteral("listprice"), QVariant::fromValue(Decimal(list))},
                                              {QStringLiteral("friprice"), QVariant::fromValue(Decimal(friday))},
                                              {QStringLiteral("addprice"), QVariant::fromValue(Decimal(extra))}});
        add(QStringLiteral("house"), {{QStringLiteral("hsno"), room},
                                      {QStringLiteral("hsname"), room + QStringLiteral(" room")},
                                      {QStringLiteral("hstno"), type}});
    }
};

inline void press(booking::StayForm *f, CmdButtons::Button b)
{
    click(f->bar()->button(b));
}

inline text::Decimal decOf(const QVariant &v)
{
    return v.value<text::Decimal>();
}

inline QVariant decv(const char *text)
{
    return QVariant::fromValue(text::Decimal::fromString(QString::fromLatin1(text)));
}

} // namespace vm::test
