#pragma once
// The commission and ticket tile thobjp: a twin of the goods tile (touch/twintile.h) that weighs
// goods sold by weight less their tare `gw`, copies the goods' commission rates onto a new line
// and, for ticket goods on the store server, asks the number of people of the pick. Its Refresh,
// customer and goods lookups, price rules, repeated pick, totals, tax, boxes and pole display are
// the twins' steps under its own settings (thobjp_*, tile_pole_display, tile_pole_display_model).

#include "platform/text/decimal.h"
#include "touch/host.h"
#include "touch/twintile.h"

#include <QVariantMap>

namespace vm::touch {

using text::Decimal;

// The quantity of one pick: 1, or for goods sold by weight (scale_enabled "1", scale_manual "0",
// weightmk 1) the first reading that is not 0 of up to scale_retries readings, less the tare `gw`.
// A reading not above the tare is no weight.
struct TicketQuantity
{
    bool weighed = false;   // the goods is weighed
    bool ok = true;         // a quantity was found (false: the scale gave no weight)
    Decimal qty = Decimal(1);
    int readings = 0;       // readings asked of the scale
};
TicketQuantity ticketQuantity(TouchHost &host, const QVariantMap &goods);

// Both thobjp_commission_enabled and thobjp_commission_by_goods are "1".
bool ticketCommissionOn();

// One touch of the tile.
class TicketClick
{
public:
    enum class End {
        Blank,          // an empty slot: nothing done
        Failed,         // a server statement failed: message shown, the order as before
        Unknown,        // no such goods: totals and displays from the unchanged order
        NoWeight,       // the scale gave no weight: no line added, or the line grown by 0
        Added,          // a new line
        Grown,          // the goods' line grew (repeated pick)
    };

    TicketClick(TouchHost &host, const QString &code);
    End run();

private:
    bool askPeople(TwinClick &c, int row);

    TouchHost &m_host;
    QString m_code;
};

// The tile widget: the twins' members and Refresh; a touch on Shape3 runs the click.
class thobjp : public TwinTile
{
    Q_OBJECT
public:
    explicit thobjp(TouchHost *host, QWidget *parent = nullptr);

    // The click of Shape3.
    TicketClick::End click();

protected:
    void runClick() override;
};

} // namespace vm::touch
