#include "touch/servertile.h"

namespace vm::touch {

QString serverTileTaxFailureText()
{
    return QStringLiteral("S 通道無法建立，請重新進入系統。");
}

TileSteps serverTileSteps()
{
    TileSteps s;
    s.source = Source::Server;
    s.priceRule = QStringLiteral("thobjs_price_rule");
    s.quantityPrice = QStringLiteral("thobjs_quantity_price");
    s.taxOnTaxableLines = QStringLiteral("thobjs_tax_on_taxable_lines");
    s.poleDisplayMode = QStringLiteral("thobjs_pole_display_mode");
    s.poleDisplayModel = QStringLiteral("thobjs_pole_display_model");
    s.poleDisplayWidth = QStringLiteral("thobjs_pole_display_width");
    s.editAfterPick = QStringLiteral("thobjs_edit_after_pick");
    s.poleDisplaySwitch = QStringLiteral("thobjs_pole_display");
    s.padCustomer = false;
    s.goodsHook = false;
    s.compositeBarcode = false;
    s.discountGoods = false;
    s.latestPrice = false;
    s.weighing = false;
    s.accumulation = false;
    s.stockWarning = false;
    s.assemblyCheck = false;
    s.componentMarks = false;
    s.promotions = false;
    s.lineAmounts = true;
    s.levelPrices = 5;
    s.openBeginDate = true;
    s.tierTable = QStringLiteral("goods2");
    s.taxFailureText = serverTileTaxFailureText();
    return s;
}

thobjs::thobjs(TouchHost *host, QWidget *parent) : TwinTile(host, parent) {}

TileClick::End thobjs::click()
{
    if (!host())
        return TileClick::End::Blank;
    TileClick c(*host(), pgoodno, serverTileSteps());
    return c.run();
}

} // namespace vm::touch
