#pragma once
// The goods tile of the ordering screen's goods area: it shows one goods (its name, or its
// picture with the name under it, and its price) and, when touched, adds that goods to the open
// order. The touch is TileClick, a rule without widgets over the host's local tables; the tile
// widget thobj only shows the slot and runs it. The other goods tiles are told as differences
// from TileClick's numbered steps (listed above TileClick below).

#include "common/touchsettingentries.h"
#include "platform/text/decimal.h"
#include "touch/conventions.h"
#include "touch/customerdisplay.h"
#include "touch/host.h"

#include <QFrame>
#include <QPointer>

#include <optional>

class QLabel;
class QLineEdit;

namespace vm {
struct LookupBounds;
}

namespace vm::touch {

// The bounds of a goods name read on the server: a touch screen has no Tab key to stop the
// remote lookup's repeated attempts, so there are at most 5 of them within 5 seconds.
LookupBounds serverNameLookupBounds();

using text::Decimal;

// The tile's messages.
QString tileStoppedText(const QDate &from, const QDate &to);   // "S 此商品目前於" ... "停賣狀態,請選擇其它商品"
QString tileUnknownGoodsText();                                // "S 無此貨品,請重新輸入"
QString tileNoWeightText();                                    // "S 讀取重量為0,請重試!"
QString tileTimedPromotionText();                              // "S 此商品為限時促銷"
QString tileSafetyStockText(Decimal left, int qtyDecimals);

// The two texts of the tile's pole display (before they are cut into pieces) for the
// thobj_pole_display_mode and _model, width n (bytes).
QStringList tilePoleTexts(const QString &mode, const QString &model, int width, const DisplayedLine &line);
// The bytes sent after the clear byte 12: the texts trimmed and cut into pieces of fixed length
// (Big5 bytes, a cut never splitting a character); empty for a model the tile does not know.
QByteArray tilePoleBytes(const QString &mode, const QString &model, int width, const DisplayedLine &line);
// The small tiles' full-width rows: mode 0, model 1 at 30 bytes, the name padded with blanks to
// its stored width first, so its full-width form fills the row.
QByteArray fullWidthPoleBytes(const DisplayedLine &line);

// The first `bytes` Big5 bytes of a name, never half a character.
QString tileNameCut(const QString &name, int bytes = 12);

// The host's order grid xbrowse1 with `row` (from 0) current and redrawn; a negative row only
// redraws it.
void showGridRow(TouchHost &host, int row);

// What a variant of the goods tile changes in the click, by the steps' numbers: where its reads
// go, the settings it reads in the places of thobj's, and the steps it leaves out or does its own
// way. The defaults are thobj's own click.
struct TileSteps
{
    Source source = Source::Local;     // every read of the click
    // The settings of the steps 7, 12, 20, 22 and 23.
    const settings::Switch *priceRule = &settings::thobjPriceRule;
    const settings::Switch *quantityPrice = &settings::thobjQuantityPrice;
    const settings::Switch *taxOnTaxableLines = &settings::thobjTaxOnTaxableLines;
    const settings::Switch *poleDisplayMode = &settings::thobjPoleDisplayMode;
    const settings::Switch *poleDisplayModel = &settings::thobjPoleDisplayModel;
    const settings::Text *poleDisplayWidth = &settings::thobjPoleDisplayWidth;
    const settings::Switch *editAfterPick = &settings::thobjEditAfterPick;
    // 22: empty for thobj's display (the pole display by pos_customer_display, or the second
    // screen by thobj_second_screen); else the switch ("1") of a pole display that is the only
    // display, with no second-screen rows anywhere in the click.
    const settings::Switch *poleDisplaySwitch = nullptr;
    bool padCustomer = true;           // 1: the customer number cut or padded to 10
    bool goodsHook = true;             // 2 and 13: pgmark and shape48
    bool compositeBarcode = true;      // 6.1 (thobj_split_barcode)
    bool discountGoods = true;         // 7: the price table's row of discount goods (kindno "折扣")
    bool latestPrice = true;           // 7: rule "5", the customer's latest price
    bool weighing = true;              // 9 to 11 (scale_enabled)
    bool accumulation = true;          // 9 (thobj_accumulate_quantity)
    bool stockWarning = true;          // 9 and 11 (thobj_safety_stock_warning)
    bool assemblyCheck = true;         // 14: only with _xSoftverno "001" and thobj_assembly_check "1"
    bool componentMarks = true;        // 14: prodno and gnote15 on component lines
    bool promotions = true;            // 15 to 18, and the preset flag of step 7
    bool lineAmounts = false;          // 11, 12, 14: gamount on each line written; 19: the amount sums gamount
    int levelPrices = 9;               // 7: dealer levels 1 .. n have a level price; under 9, any other level but 0 has 0
    bool openBeginDate = false;        // 3: an empty begin date stops from the first day on
    QString tierTable;                 // 12: empty for the goods row's tiers; else a table with the goods' row of tiers
    // Where reads can fail (any source but Local): the message of a failed read in steps 3 to 14,
    // which puts the order back as it was before the touch, and that of step 20, which ends the
    // click with the totals of step 19 written.
    QString failureText = channelFailureText();
    QString taxFailureText = channelFailureText();
};

// One touch of a goods tile, numbered as the steps of the tile's click. thobj's own click reads
// the host's local tables only (Source::Local, never the server):
//   1  inputs (customer padded to 10; an empty code ends at once)
//   6  goods number (composite barcode by splitBarcode, then number, then barcode), resolved
//      before 2 and 3
//   2  the hook flag pgmark
//   3  the stop-sale row of endsales, by the resolved goods number
//   4  next line number
//   5  customer terms (tile_dealer_prices "0": level 0)
//   7  goods and price (tilePrice; rule "4" the first cgitem row still valid, rule "5" the
//      customer's latest opitem price; unknown goods: message, then 19 to 23)
//   8  picture on gphoto.image3
//   9  accumulation: grows the first non-component line, rescales its components, rewrites the
//      second-screen rows
//  10, 11  a new line with its key from imaxno; weighing: weigh() (touch/scale.h) less the tare
//      wgw, a reading not above the tare is no weight, a failed weighing leaves the pick's key 0
//      so that 12 to 18 act on nothing
//  12  tiers (tierPrice)
//  13  shape48
//  14  components from bitem, numbered after the pick's line
//  15-18  promotions: lowest price limitprice under the preset flag, the timed promotion of
//      promotion1 from the line's price before any promotion, the second-screen row, the
//      quantity add-on of promotion2 (getitemg, largestAddOn as lnMaxqty), the stop mark removing
//      the pick's line with its component lines and second-screen rows
//  19  totals
//  20  tax (tileTax, 5 % fixed; outp_v.taxamount / taxamount0)
//  21  host boxes (stextbox1 the name's first 12 Big5 bytes, never half a character)
//  22  customer display (tilePoleTexts, tilePoleBytes; the second screen under
//      thobj_second_screen)
//  23  shape9
class TileClick
{
public:
    enum class End {
        Blank,          // 1: no code, nothing done
        Stopped,        // 3: the goods is stopped for sale, the order unchanged
        Unknown,        // 7: no such goods; totals and displays from the unchanged order
        NoWeight,       // 9/11: the scale gave no weight; no line added (or grown by 0)
        Added,          // 11: a new line
        Grown,          // 9: the goods' line grew
        TimedOut,       // 18: a timed promotion limits the goods to its days; its line removed
        Failed,         // a read failed (a variant whose reads can): its message shown
    };

    TileClick(TouchHost &host, const QString &code);
    // The click of a variant.
    TileClick(TouchHost &host, const QString &code, const TileSteps &steps);
    End run();

    // After run(): the pick's key (0 when no line was added or grown), the pick's row in
    // opitem_v (-1 for none), the preset flag after the promotions' first step, and the amount
    // and tax written to the host.
    int pickKey() const { return m_key; }
    bool preset() const { return m_preset; }
    Decimal amount() const { return m_amount; }
    Decimal tax() const { return m_tax; }

private:
    struct Goods;
    [[nodiscard]] ReadResult read(const QString &statement, const QVariantList &values = {});
    QString nameOf(const QString &goodno);
    bool readsServer() const;
    QString tableOrder(const QString &before = {}) const;
    QString goodsFields() const;
    End failAll();
    void poleDisplay(const DisplayedLine &l, const QString &mode);
    bool resolve(const QString &code, QString *goodno, QString *remark, bool *composite, Decimal *barcodePrice);
    bool stoppedNow(const QString &goodno);
    Decimal weighOnce(const Goods &g, bool *ok);
    void safetyWarning(const Goods &g, Decimal lineQty);
    int pickRow() const;
    void secondScreenRow(const QString &name, const QString &okind, Decimal qty, Decimal price, int pkno);
    void secondScreenRewrite(int row);
    void promotions(const Goods &g, Decimal base, bool *stop);
    void quantityPromotion(const Goods &g);
    bool totals();      // 19, 20: false when a read of step 20 failed
    void showCurrent();
    void customerDisplay(int row, const QString &name);

    TouchHost &m_host;
    QString m_code;
    TileSteps m_steps;
    QString m_pickGoods, m_pickName;   // the goods of step 7 and its name
    std::optional<TouchRun> m_run;   // the order before the touch, for a variant whose reads can fail
    bool m_failed = false;
    QString m_customer;
    int m_key = 0;
    bool m_preset = false;
    bool m_linesOn = false;          // thobj_second_screen and _lines both "1"
    Decimal m_amount, m_tax;
    End m_end = End::Blank;
};

// The tile widget. The host sets pgoodno, pgoodname, pprice and ppath, then calls Refresh; a
// touch on Shape3 runs the click.
class thobj : public QFrame
{
    Q_OBJECT
public:
    explicit thobj(TouchHost *host, QWidget *parent = nullptr);

    QString pgoodno, pgoodname, ppath;
    Decimal pprice;
    bool pshowpic = false, pshowpri = false, pshowname = false;

    QLabel *Image1() const { return m_image; }
    QLabel *Slabel1() const { return m_label; }
    QFrame *Shape1() const { return m_shape1; }
    QLineEdit *Stextbox1() const { return m_price; }
    QFrame *Shape2() const { return m_shape2; }
    QLineEdit *Stextbox2() const { return m_name; }
    QFrame *Shape3() const { return m_shape3; }

    virtual void Refresh();
    // The click of Shape3.
    TileClick::End click();

protected:
    // Refresh's steps 3 to 5: the picture or the name label, the price band and box, the name
    // band and box, by pshowpic, pshowpri and pshowname.
    void showParts(bool filled);
    TouchHost *host() const { return m_host; }
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TouchHost *m_host;
    QLabel *m_image, *m_label;
    QFrame *m_shape1, *m_shape2, *m_shape3;
    QLineEdit *m_price, *m_name;
};

} // namespace vm::touch
