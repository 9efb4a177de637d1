#include "touch/rentaltile.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "touch/conventions.h"
#include "touch/touchsettings.h"

namespace vm::touch {

thobjr::thobjr(TouchHost *host, QWidget *parent) : TwinTile(host, parent)
{
}

thobjr::End thobjr::click()
{
    if (!host())
        return End::Blank;
    TouchHost &h = *host();
    TwinClick c(h, Source::Local, TwinOrder::rental());
    // 1. Start.
    if (!c.begin(pgoodno))
        return End::Blank;
    // 2. Customer and goods, local only (a local read has no failure of its own).
    c.readCustomer();
    c.findGoods();
    End end = End::Unknown;
    if (!c.found()) {
        // 5. No such goods, in either language.
        msgbox(tileUnknownGoodsText());
    } else {
        // 3. The list price, or the dealer price of levels 1 to 5 as it stands: a rental has no
        // fallback, so a dealer price of 0 rents at 0.
        const int level = c.dealerLevel();
        const bool dealer = !settings::thobjrDealerPrices.is("0") && level >= 1 && level <= 5;
        const Decimal price = decimalOf(c.goods().value(dealer ? QStringLiteral("listprice%1").arg(level)
                                                               : QStringLiteral("listprice")));
        // 4. Always a new line.
        const int key = c.raise(QStringLiteral("imaxno"));
        c.setPick(c.appendLine({
            {QStringLiteral("line_no"), dec(Decimal(c.highestLine() + 1))},
            {QStringLiteral("goodno"), c.goodno()},
            {QStringLiteral("rentqty"), dec(Decimal(1))},
            {QStringLiteral("tradeqty"), dec(Decimal(1))},
            {QStringLiteral("saleprice"), dec(price)},
            {QStringLiteral("pkno"), dec(Decimal(key))},
            {QStringLiteral("unitp"), c.goods().value(QStringLiteral("unitp")).toString()},
        }));
        end = End::Added;
    }
    // 6 to 9. Totals of rentqty, tax on the whole amount at 5 %, boxes, pole display.
    c.totals(true);
    c.tax({nullptr, false, false});
    c.showCurrent();
    if (settings::thobjrPoleDisplay.is("1"))
        c.poleDisplay(twinPoleOfModel(settings::thobjrPoleDisplayModel.text()));
    // 10. The host's hook.
    if (settings::thobjrEditAfterPick.is("1"))
        h.touchShape(QStringLiteral("shape9"));
    return end;
}

} // namespace vm::touch
