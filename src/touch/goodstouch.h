#pragma once
// The touch of a goods slot on the ordering screen, as a rule without widgets: it reads the
// goods' menu row, asks the option forms, appends the goods' line (and its set-meal component
// lines) to opitem_v with ids from the header outp_v, prices it with the customer's discount,
// lets the promotions and the customer display act, and writes the totals into the host's boxes.
//
// The promotions and the customer display plug in through GoodsTouchExtension: one extension
// for the process (setGoodsTouchExtension); without one the touch runs as with every promotion
// setting off and no display.

#include "platform/text/decimal.h"
#include "touch/host.h"

#include <memory>

namespace vm::touch {

using text::Decimal;

// What a goods slot hands to its touch (the slot's properties).
struct GoodsSlotKeys
{
    QString goodno;         // pgoodno
    QString goodname;       // pgoodname; blank: the touch does nothing
    Decimal price;          // pprice; above 0 it is the line's list price
    QString menu;           // ptsmenuno (used padded to 10)
    int kind = 0;           // ptskno
    int row = 0;            // ptsgno: the goods row within the menu
};

// The goods' line as the promotions see it: its row in opitem_v (the cursor of the host) and the
// values it was priced from.
struct GoodsLineInput
{
    int row = -1;           // the goods' line in opitem_v
    GoodsSlotKeys keys;
    Decimal listPrice;      // saleprice2 before the promotions
    Decimal addPrices;      // oaddpri + paddpri: a promoted base price gets them added again
    QString sizeKey;        // smemo (the chosen size, right-aligned in 10; empty for none)
    QString sizeName;       // sizerem
};

// What the promotions did to the goods' line.
struct PromotionOutcome
{
    bool ok = true;             // false: a statement failed; `failure` is shown and the touch ends
    QString failure;
    bool refused = false;       // the goods is not sold now: `refusal` is shown and its line removed
    QString refusal;
    int addedLines = 0;         // promotion lines appended after the goods' line
};

class GoodsTouchExtension
{
public:
    virtual ~GoodsTouchExtension();
    // Whether the lines of this touch also go to the second screen's line table.
    virtual bool secondScreenLines(TouchHost &host);
    // Appends the order line `row` of opitem_v to the second screen's line table; false when its
    // statement failed (the touch then ends with the channel failure).
    virtual bool appendSecondScreenLine(TouchHost &host, int row);
    // The promotions of the goods' line just appended and discounted, in their order (timed
    // sale, timed promotion, quantity add-on, amount threshold, bundle). They may change the
    // line's prices and okind ("促"), append promotion lines after it (each taking the header's
    // imaxno + 1 and bmaxno + 1 as pkno and bpkno), or refuse the goods.
    virtual PromotionOutcome promote(TouchHost &host, const GoodsLineInput &line);
    // The customer display of the current line `row` after the totals were written.
    virtual void showOnDisplay(TouchHost &host, int row, Decimal amount, Decimal tax);
};

// The extension every goods touch uses (nullptr: none, the default).
void setGoodsTouchExtension(std::shared_ptr<GoodsTouchExtension> extension);
GoodsTouchExtension *goodsTouchExtension();

// One touch of a goods slot.
class GoodsTouch
{
public:
    enum class End {
        Added,          // the goods' line (and its component lines) were added
        Blank,          // the slot shows no goods: nothing happened
        Stopped,        // "S 此商品已停售": nothing added
        Abandoned,      // the option form was left: nothing added, no counter moved
        Refused,        // a promotion refused the goods: its line removed, the counters stay raised
        Failed,         // a statement failed: its message shown, the order as before the touch
    };

    GoodsTouch(TouchHost &host, const GoodsSlotKeys &keys);
    // Runs the touch; true when the goods was added.
    bool run();
    End end() const { return m_end; }

private:
    TouchHost &m_host;
    GoodsSlotKeys m_keys;
    End m_end = End::Blank;
};

// The order's totals into the host's boxes (amount getkey6, discount lines stextbox4, amount with
// tax stextbox3); the tax (recomputed for the invoice kind "三聯" only, never written to
// getkey7) and the amount come back.
struct OrderTotals
{
    Decimal amount, tax, discounts;
};
OrderTotals writeOrderTotals(TouchHost &host);

// The stopped-goods and the flag-read failure texts.
QString stoppedGoodsText();
QString flagsFailureText();

} // namespace vm::touch
