/*
 * Feeds the tile it derives from with the goods' tunitqty as the figure to count, and shows the
 * running total a second time as hours.
 */
#include "touch/unittile.h"

#include "touch/conventions.h"
#include "touch/customerdisplay.h"

namespace vm::touch {

QString unitHoursText(Decimal units)
{
    // 100 units give 1.666..., rounded to 1.67 and shown as "(1.67)".
    return QLatin1Char('(') + trimmedNumber((units / Decimal(60)).round(2), 10, 2) + QLatin1Char(')');
}

thobjmt::thobjmt(TouchHost *host, QWidget *parent) : thobjmp(host, parent)
{
}

QString thobjmt::figureText() const
{
    return ptunitqty.isZero() ? QString() : trimmedNumber(ptunitqty, 10, 0);
}

Decimal thobjmt::figureOf(const QVariantMap &goods) const
{
    return decimalOf(goods.value(QStringLiteral("tunitqty")));
}

void thobjmt::figureTotalShown(Decimal total)
{
    host()->setBoxText(QStringLiteral("stextbox11"), unitHoursText(total));
}

} // namespace vm::touch
