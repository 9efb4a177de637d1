#pragma once
// The store-server goods tile thobjs: the goods tile for a shop whose goods, customers, prices,
// stop-sale periods, quantity tiers and bills of materials stand on the database server (the st_
// tables). Its click is the goods tile's click (TileClick) with the steps of serverTileSteps():
// always the server, its own thobjs_* settings, every pick a new line of quantity 1 with its
// amount gamount, and none of the composite barcodes, latest price, weighing, accumulation, stock
// warning, goods hook, promotions or second screen.

#include "touch/goodstile.h"
#include "touch/twintile.h"

namespace vm::touch {

// The message of a failed read of the tax marks (step 20).
QString serverTileTaxFailureText();          // "S 通道無法建立，請重新進入系統。"

// The steps of the store-server tile's click.
TileSteps serverTileSteps();

// The widget: the twin tiles' widget (thobj's members and properties, the Refresh that lets the
// switches decide last), whose touch runs the goods tile's click with the steps above.
class thobjs : public TwinTile
{
    Q_OBJECT
public:
    explicit thobjs(TouchHost *host, QWidget *parent = nullptr);

    // The click of Shape3 (hold the tile by its own class: the click is its own, not thobj's).
    TileClick::End click();

protected:
    void runClick() override { click(); }
};

} // namespace vm::touch
