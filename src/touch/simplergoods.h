#pragma once
// The touch of the simpler screen's goods button (tgmenubtn), as a rule without widgets: the
// quantity, the goods row of tsmenui, the seasoning combinations on the flavour form, the
// weighing (local goods only), the member price (server only), the set meal's components, the
// counters, the goods' line and its component lines with their second-screen rows, then the
// tail: the boxes, the totals, the pole display, the second screen's header and the grid moved
// on.

#include "touch/host.h"
#include "touch/simpler.h"

#include <memory>

namespace vm::touch {

// The simpler button's second screen (tgmenubtn_second_screen "1" and
// tgmenubtn_second_screen_lines "0"): one row of the line table for order line `row` with its
// goodname2, okind, rem, tradeqty, saleprice, prtmark, pkno and bpkno. True when off or written.
bool simplerSecondScreenOn();
bool appendSimplerSecondScreenLine(TouchHost &host, int row);
// The tail's displays for the order's last line `row` (-1: an empty order): the pole display
// under tile_pole_display by tile_pole_display_model ("0" full-width rows of 30 bytes, "1" PRICE
// and TOTAL rows of 20, "2" the price display's commands), a port that fails its test skipped
// without a message; and the second screen's header (itemcount the order's total quantity).
void showSimplerTail(TouchHost &host, int row, const SimplerTotals &totals);
// The bytes of the pole display's models "0" and "1" (after the clear byte); empty for others.
QByteArray simplerPoleRows(const QString &model, const QString &name, Decimal qty, Decimal amount, Decimal total,
                           int qtyDecimals, int amountDecimals);

// What a simpler goods slot hands to its touch.
struct SimplerSlotKeys
{
    QString goodname;       // pgoodname; blank: nothing happens
    QString menu;           // ptsmenuno
    int row = 0;            // ptsgno
    bool picture = false;   // pimgmk
};

class SimplerGoodsTouch
{
public:
    enum class End { Added, Blank, Cancelled, NotWeighed, Failed };
    SimplerGoodsTouch(TouchHost &host, const SimplerSlotKeys &keys);
    bool run();
    End end() const { return m_end; }

private:
    void tail(const QString &name, const QString &qty);
    TouchHost &m_host;
    SimplerSlotKeys m_keys;
    End m_end = End::Blank;
};

QString zeroWeightText();

} // namespace vm::touch
