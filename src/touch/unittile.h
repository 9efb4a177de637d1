#pragma once
// The unit-quantity tile: the points tile (thobjmp) counting time units instead of points. A new
// line carries the goods' tunitqty; stextbox9 shows the order's units and stextbox11 the same
// total in hours, "(" + units / 60 + ")".

#include "framework/thobjmp.h"

namespace vm::touch {

// The hours text of stextbox11 for a total of units (minutes).
QString unitHoursText(text::Decimal units);

class thobjmt : public thobjmp
{
    Q_OBJECT
public:
    explicit thobjmt(QWidget *parent = nullptr);

    text::Decimal ptunitqty;

protected:
    QString figureText(int qtyDecimals) const override;
    void setFigure(OrderLine &line, const TouchGoods &goods) const override;
    text::Decimal figureOf(const OrderLine &line) const override { return line.units; }
    void figureTotalShown(text::Decimal total) override;
};

} // namespace vm::touch
