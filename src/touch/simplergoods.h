#pragma once
// The touch of the simpler screen's goods button (tgmenubtn), as a rule without widgets: the
// quantity, the goods row of tsmenui, the seasoning combinations on the flavour form, the
// weighing (local goods only), the member price (server only), the set meal's components, the
// counters, the goods' line and its component lines, then the tail: the boxes, the totals and
// the grid moved on. The pole display and the second screen plug in through
// SimplerDisplayExtension; without one nothing is sent to them.

#include "touch/host.h"
#include "touch/simpler.h"

#include <memory>

namespace vm::touch {

class SimplerDisplayExtension
{
public:
    virtual ~SimplerDisplayExtension();
    // One row of the second screen's line table for order line `row` of opitem_v (its name,
    // okind, rem, tradeqty, saleprice, prtmark, pkno and bpkno); false when its statement failed.
    virtual bool appendSecondScreenLine(TouchHost &host, int row);
    // The tail's displays for the order's last line (-1 for an empty order) after the totals:
    // the pole display under tile_pole_display and the second screen's header.
    virtual void showLast(TouchHost &host, int row, const SimplerTotals &totals);
};
void setSimplerDisplayExtension(std::shared_ptr<SimplerDisplayExtension> extension);
SimplerDisplayExtension *simplerDisplayExtension();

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
