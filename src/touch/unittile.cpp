#include "touch/unittile.h"

namespace vm::touch {

using text::Decimal;

QString unitHoursText(Decimal units)
{
    return QLatin1Char('(') + (units / Decimal(60)).round(2).toString(2) + QLatin1Char(')');
}

thobjmt::thobjmt(QWidget *parent)
    : thobjmp(parent)
{
}

QString thobjmt::figureText(int) const
{
    return ptunitqty.isZero() ? QString() : ptunitqty.toString(0);
}

void thobjmt::setFigure(OrderLine &line, const TouchGoods &goods) const
{
    line.units = goods.tunitqty;
}

void thobjmt::figureTotalShown(Decimal total)
{
    if (OrderingForm *form = orderingForm())
        form->setBoxText(QStringLiteral("stextbox11"), unitHoursText(total));
}

} // namespace vm::touch
