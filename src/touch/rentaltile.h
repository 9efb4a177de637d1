#pragma once
// The rental tile thobjr: a twin of the goods tile (touch/twintile.h) on a rental order, the
// host's cursors rent_v (header) and rentitem_v (lines), over the local tables only. Every tap
// adds a new line of rented quantity 1, quantity 1, the goods' unit unitp and the list price or
// (thobjr_dealer_prices other than "0", blank included) the customer's dealer price of levels 1
// to 5; a dealer price of 0 rents at 0 (unlike the other tiles, no fallback). The header's
// taxamount is the whole amount; a "三聯" tax kind adds 5 %.

#include "touch/twintile.h"

namespace vm::touch {

class thobjr : public TwinTile
{
    Q_OBJECT
public:
    enum class End {
        Blank,        // no goods value: nothing at all
        Unknown,      // no such goods: message, totals and displays from the unchanged order
        Added,        // a new line
    };

    explicit thobjr(TouchHost *host, QWidget *parent = nullptr);

    // The click of Shape3.
    End click();

protected:
    void runClick() override { click(); }
};

} // namespace vm::touch
