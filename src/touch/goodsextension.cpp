/*
 * Adapts the goods touch to the promotion rules and the customer displays. Wherever the second
 * screen is needed a fresh SecondScreen is built on the host, so nothing is kept here between
 * calls.
 */
#include "touch/goodsextension.h"

#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "touch/customerdisplay.h"
#include "touch/promotions.h"

namespace vm::touch {

bool PromotionsAndDisplay::secondScreenLines(TouchHost &host)
{
    return SecondScreen(host).linesOn();
}

bool PromotionsAndDisplay::appendSecondScreenLine(TouchHost &host, int row)
{
    return SecondScreen(host).appendLine(row);
}

PromotionOutcome PromotionsAndDisplay::promote(TouchHost &host, const GoodsLineInput &line)
{
    SecondScreen screen(host);
    // The rules take the screen by address, so it is declared before them and outlives them.
    Promotions rules(host, &screen);
    const PromotionResult r = rules.apply({line.row, line.keys.menu, line.keys.row, line.addPrices, line.sizeName});
    PromotionOutcome out;
    out.ok = r.ok;
    out.failure = r.failure;
    out.refused = r.refused;
    out.refusal = r.refusal;
    out.addedLines = int(r.addedRows.size());
    return out;
}

void PromotionsAndDisplay::showOnDisplay(TouchHost &host, int row, Decimal amount, Decimal tax)
{
    // The total shown includes the tax: amount 100 and tax 5 show 105.
    const DisplayedLine line = displayedLine(host, row, amount + tax);
    const QString display = settings::posCustomerDisplay.text();
    if (display == QLatin1String("1"))
        showOnPoleDisplay(host, line);
    else if (display == QLatin1String("2"))
        SecondScreen(host).writeHeader(line);
}

} // namespace vm::touch
