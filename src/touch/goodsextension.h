#pragma once
// The goods touch's promotions and customer display: the extension every goods touch uses,
// made of the promotion rules, the second screen and the pole display.

#include "touch/goodstouch.h"

namespace vm::touch {

class PromotionsAndDisplay : public GoodsTouchExtension
{
public:
    bool secondScreenLines(TouchHost &host) override;
    bool appendSecondScreenLine(TouchHost &host, int row) override;
    PromotionOutcome promote(TouchHost &host, const GoodsLineInput &line) override;
    void showOnDisplay(TouchHost &host, int row, Decimal amount, Decimal tax) override;
};

} // namespace vm::touch
