/*
 * Configures the shared goods tile click for the server tile and runs it, building a fresh
 * TileSteps at each touch and passing it with pgoodno to a TileClick that exists for that one
 * call.
 */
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
    // These are the addresses of the tile's own settings, not values read here.
    s.priceRule = &settings::thobjsPriceRule;
    s.quantityPrice = &settings::thobjsQuantityPrice;
    s.taxOnTaxableLines = &settings::thobjsTaxOnTaxableLines;
    s.poleDisplayMode = &settings::thobjsPoleDisplayMode;
    s.poleDisplayModel = &settings::thobjsPoleDisplayModel;
    s.poleDisplayWidth = &settings::thobjsPoleDisplayWidth;
    s.editAfterPick = &settings::thobjsEditAfterPick;
    s.poleDisplaySwitch = &settings::thobjsPoleDisplay;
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
    // The click works on the host by reference, so a tile without one ends as Blank before host()
    // is dereferenced.
    if (!host())
        return TileClick::End::Blank;
    TileClick c(*host(), pgoodno, serverTileSteps());
    return c.run();
}

} // namespace vm::touch
