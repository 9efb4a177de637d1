#pragma once
// The unit-quantity tile thobjmt: the points tile (touch/pointstile.h) counting time units instead
// of points. A new line carries the goods' tunitqty; stextbox9 shows the order's units and
// stextbox11 the same total in hours, "(" + units / 60 + ")".

#include "touch/pointstile.h"

namespace vm::touch {

// The hours text of stextbox11 for a total of units (minutes): units / 60 rounded to 2
// decimals, 10 wide with 2 decimals, trimmed, in parentheses.
QString unitHoursText(Decimal units);

class thobjmt : public thobjmp
{
    Q_OBJECT
public:
    explicit thobjmt(TouchHost *host, QWidget *parent = nullptr);

    Decimal ptunitqty;

protected:
    QString figureText() const override;
    QString figureField() const override { return QStringLiteral("tunitqty"); }
    Decimal figureOf(const QVariantMap &goods) const override;
    void figureTotalShown(Decimal total) override;
};

} // namespace vm::touch
