#pragma once
// The rules the twin goods tiles share: the process-goods tile thobjpr, the commission and ticket
// tile thobjp and the rental tile thobjr. Each is the goods tile thobj's widget with another
// Refresh and its own click; the click is built from the steps of TwinClick below, each variant
// choosing its settings:
//
//   step                         thobjpr                      thobjp                        thobjr
//   source (customer, goods)     Source::Host                 Source::Host                  Source::Local
//   order                        TwinOrder::sales()           TwinOrder::sales()            TwinOrder::rental()
//   price rule                   thobjpr_price_rule           thobjp_price_rule             "0"/"1" by thobjr_dealer_prices
//   cost from scost              tile_cost_from_standard "1"  thobjp_cost_from_standard "1" (no cost)
//   totals: attached lines       left out                     counted                       counted (no okind)
//   tax rule                     thobjpr_tax_on_taxable_lines thobjp_tax_on_taxable_lines   none (taxamount = amount)
//   tax rate / kind              header taxrate / "Plus_tax"  5 % / "Plus_tax"              5 % / "三聯" only
//   pole display                 thobjpr_pole_display(_model) tile_pole_display(_model)     thobjr_pole_display(_model)
//
// thobjp (tickettile.*) uses every step here with its own settings and adds its own: the weight
// less the goods' gw (the scale's retries), the commission rates rate1-rate5 on a new line from
// gdrate1-gdrate5, and peopleqty through peopleadd. It writes those on the pick's line itself,
// through TwinClick::lines() and pickRow().
//
// A click goes:
//   TwinClick c(host, Source::Host);
//   if (!c.begin(pgoodno)) return;                       // empty slot: nothing at all
//   if (!c.readCustomer() || !c.findGoods()) return;     // a failed server statement: message shown
//   if (c.found()) { price, lines through appendLine/grow, c.setPick(row) }
//   else msgbox(twinUnknownGoodsText(english));
//   c.totals(countAttached);
//   if (!c.tax(rule)) return;
//   c.showCurrent();
//   c.poleDisplay(layout);
//
// Every server statement goes through readRecords with bound values. A statement that fails shows
// "S 無法建立通道,請重新進入系統", ends the click and puts the order back as it was before the
// touch (TouchRun: no half-written pick is left with stale totals).

#include "touch/conventions.h"
#include "touch/customerdisplay.h"
#include "touch/goodstile.h"

#include <optional>

namespace vm::touch {

using text::Decimal;

// "S 無此貨品,請重新輸入", or "S The absence of such goods, please re-enter" when english.
QString twinUnknownGoodsText(bool english);

// The cursors a twin writes: the order header, its lines and the lines' quantity field.
struct TwinOrder
{
    QString header, lines, qtyField;
    static TwinOrder sales();       // outp_v, opitem_v, tradeqty
    static TwinOrder rental();      // rent_v, rentitem_v, rentqty
};

// The price of step 6: rule "0" listprice; "1" the level price (listprice1-5 for dealer levels 1
// to 5, listprice for any other level); "2" the level price x the goods factor; "3" the level
// price x the customer factor (both rounded to the price decimals); any other rule listprice. A
// price of 0 becomes listprice. `goods` is the goods row as read (listprice, listprice1-5,
// discrate).
Decimal twinPrice(const QString &rule, int dealerLevel, const QVariantMap &goods, Decimal customerFactor,
                  int priceDecimals);

// How a twin taxes the order (step 11).
struct TwinTaxRule
{
    const settings::Switch *taxableSetting = nullptr;   // the switch whose "1" sums the taxable base over the lines; none: never
    bool headerRate = true;     // the header's taxrate (percent); false: a fixed 5 %
    bool englishKind = true;    // the tax kind is "Plus_tax" under english_ui (else "三聯" only)
};

// What the pole display shows: the full-width text 30 bytes a row, the PRICE/TOTAL lines 20 bytes
// a row (both on vmmscom), the price display's commands (on vmmscom2), or nothing.
enum class TwinPole { None, FullWidth, PriceTotal, Commands };
// The layout of thobjp's and thobjr's model settings: "0" full width, "1" price and total, "2"
// commands, any other nothing. (thobjpr: "0" full width, any other price and total.)
TwinPole twinPoleOfModel(const QString &model);
// The rows sent after the clear byte for FullWidth and PriceTotal (the goods tile's texts and
// pieces: mode "0" model "1" at width 30, and a mode other than "0" with model "0" at width 20);
// empty for the others.
QByteArray twinPoleBytes(TwinPole layout, const DisplayedLine &line);
// The rows on vmmscom through the frame's writePoleDisplay: the port set to the host's pdispport,
// flow control noted and switched off, the port opened, the byte 12 and the rows sent, the flow
// control restored and the port closed. A port that cannot be opened takes nothing (no message).
// True when every byte went out; nothing is sent for no rows.
bool sendPoleRows(TouchHost &host, const QByteArray &rows);
// The price display's commands on vmmscom2 as it stands (neither set nor opened here): the unit
// price with ESC s 1 under pole_display_show_total "0", else the order total with ESC s 2.
bool sendPriceCommands(TouchHost &host, const DisplayedLine &line);

// One click of a twin tile: the steps it shares, over the host's cursors.
class TwinClick
{
public:
    TwinClick(TouchHost &host, Source source, TwinOrder order = TwinOrder::sales());

    // Step 2: the goods value is pgoodno trimmed and the highest line number is read. False for an
    // empty value (or a host without the order's cursors): the click ends with nothing written.
    bool begin(const QString &pgoodno);
    QString value() const { return m_value; }
    int highestLine() const { return m_highestLine; }

    // Step 3: the customer of fgetkey2 (trimmed): its dealer level `outside` and factor from
    // `discrate`; level 0 and factor 1 when there is none. False when a server statement failed.
    bool readCustomer();
    int dealerLevel() const { return m_level; }
    Decimal customerFactor() const { return m_customerFactor; }

    // Steps 4 and 5: the goods number (goods number, then barcode: two statements on the server;
    // the value itself when neither matches) and every column of its goods record. False when a
    // server statement failed; found() tells whether the record exists.
    bool findGoods();
    bool found() const { return m_goods.has_value(); }
    QString goodno() const { return m_goodno; }
    const QVariantMap &goods() const;
    Decimal goodsDecimal(const QString &field) const;
    int goodsWhole(const QString &field) const;

    // Step 6 over the goods found: the price by the rule's value, and the line cost (scost when
    // fromStandard, else cost).
    Decimal price(const QString &rule) const;
    Decimal lineCost(bool fromStandard) const;

    // The attached-line kind of the repeated-pick test: "附", or "Attach" under english_ui.
    QString attachedKind() const;
    // Either kind is an attached line, in either language (lines are written "附" whatever the
    // language, and other tiles write "Attach").
    static bool isAttached(const QVariant &okind);

    // The order: header and lines.
    db::BufferedView *header() const;
    db::BufferedView *lines() const;
    // Raises a header counter (imaxno, bmaxno) by one and gives the new value.
    int raise(const QString &counter);
    // Appends a line with the header's tradeno and the values given; its row.
    int appendLine(const QVariantHash &values);
    // Step 7.1: the first line of the goods found that is not an attached line (-1 for none).
    int repeatLine() const;
    // Step 7.1: the line's quantity grows by `add`, and every attached line of the goods (prodno)
    // takes its gnote15 x the new quantity, rounded to the quantity decimals.
    void grow(int row, Decimal add);
    // The pick's line by its row (its pkno is kept); -1 for none.
    void setPick(int row);
    // The pick's line by its key pkno (0: none).
    void setPickKey(int pkno) { m_pickKey = pkno; }
    int pickRow() const;

    // Step 10: stextbox8 the number of lines, stextbox9 the sum of the quantity field (attached
    // lines left out unless countAttached), getkey6 the amount (each line's quantity x saleprice
    // rounded to the amount decimals).
    void totals(bool countAttached);
    Decimal amount() const { return m_amount; }
    // Step 11: the header's taxamount (and taxamount0 where the header has it) and the tax in
    // getkey7, stextbox3 amount plus tax. False when a server statement failed: the order is put
    // back as it was before the touch and the totals' boxes with it; the tax fields and the tax
    // box are not written.
    bool tax(const TwinTaxRule &rule);
    Decimal taxValue() const { return m_tax; }
    // Step 12: the current line is the pick's line, or the last one; the grid refreshed;
    // stextbox1 the first 12 bytes of its goods' name, stextbox2 its line_no, stextbox10 its
    // quantity. The current line's row, -1 for an empty order.
    int showCurrent();
    // Step 13: the current line and the order total on the pole display in the layout given.
    void poleDisplay(TwinPole layout);
    // The current line as the displays show it (name from the goods of the click's source).
    DisplayedLine displayed(int row);

    TouchHost &host() const { return m_host; }
    TouchRun &run() { return m_run; }
    Source source() const { return m_source; }
    // The goods name by number from the click's source (empty when none or when the read fails).
    QString goodsName(const QString &goodno) const;

private:
    [[nodiscard]] ReadResult read(const QString &statement, const QVariantList &values) const;

    TouchHost &m_host;
    Source m_source;
    TwinOrder m_order;
    TouchRun m_run;
    QString m_value, m_goodno;
    int m_highestLine = 0;
    int m_level = 0;
    Decimal m_customerFactor = Decimal(1);
    std::optional<QVariantMap> m_goods;
    int m_pickKey = 0;
    int m_current = -1;
    Decimal m_amount, m_tax;
    bool m_countAttached = false;
};

// The widget of the twin tiles: thobj's members (Image1, Slabel1, Shape1, Stextbox1 with the
// host's cPripic as mask, Shape2, Stextbox2, Shape3 on top) and properties, with the twins'
// Refresh; the store-server tile thobjs (servertile.h) shares it too. A touch on Shape3 runs
// runClick(). Hold the twins by their own class: Refresh and the
// click are theirs, not thobj's.
class TwinTile : public thobj
{
    Q_OBJECT
public:
    explicit TwinTile(TouchHost *host, QWidget *parent = nullptr);

    // thobj's steps in another order: values and switches, then the empty-slot step, then the
    // picture, price and name steps deciding every member again, so an empty slot shows its empty
    // name label (pictures off), its name band and box (pictures on) and its price band (prices on).
    void Refresh() override;

protected:
    virtual void runClick() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace vm::touch
