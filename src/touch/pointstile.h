#pragma once
// The points tile thobjmp of the tile screen: one goods (its name, its price and the loyalty
// points one unit gives or takes) that a touch adds to the open order at the list price with
// quantity 1, every touch a new line. The order's total points go to stextbox9. The touch is the
// goods tile's click (TileClick) cut to its steps 1, 3, 4, 7, 11 and 19 to 22: no picture,
// barcode, customer price, scale, accumulation, tiers, components, promotions or second screen.
// The tile reads the host's local goods and works on its cursors outp_v and opitem_v; the line
// goes to the pole display under thobjmp_pole_display through writePoleDisplay.
//
// The unit-quantity tile thobjmt (touch/unittile.h) is this tile counting time units.

#include "platform/text/decimal.h"
#include "touch/goodstile.h"
#include "touch/host.h"

#include <QFrame>
#include <QVariantMap>

class QLabel;
class QLineEdit;

namespace vm::touch {

QString tileItemStoppedText();   // "S 此品項目前停用狀態,請選擇其它品項"

// The points of one unit of a goods by its pointtype: 1 none, 2 bonus (pointqty), 3 redeemed
// (minus pointqty), any other kind pointqty as stored.
Decimal pointsOf(int pointtype, Decimal pointqty);

// The pole display's bytes of the two small tiles (after the clear byte): with
// thobjmp_pole_display_model "0" the 30-byte name text (the goods tile's mode "0", model "1":
// two pieces of the full-width name, padded as stored to its field, and quantity text, then the
// "小計：" row); any other model the 20-byte PRICE and TOTAL rows (the goods tile's price rows,
// model "0").
QByteArray smallTilePoleBytes(const QString &model, const DisplayedLine &line);

class thobjmp : public QFrame
{
    Q_OBJECT
public:
    explicit thobjmp(TouchHost *host, QWidget *parent = nullptr);

    // Set by the host before Refresh; an empty pgoodno is an empty slot.
    QString pgoodno, pgoodname;
    Decimal pprice, ppoint;

    TouchHost *host() const { return m_host; }
    QLabel *Slabel1() const { return m_label; }
    QLineEdit *Stextbox2() const { return m_price; }
    QFrame *Shape1() const { return m_shape; }
    QLineEdit *Stextbox1() const { return m_figure; }

    void Refresh();
    // The click of Shape1: Blank (no code), Stopped, Unknown (the message; the order, its totals
    // and displays as they were) or Added.
    TileClick::End click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What the tile counts: the text of its figure in Stextbox1, the field of opitem_v that
    // holds a line's figure, the figure of a new line from its goods row, and what the totals
    // write besides stextbox9.
    virtual QString figureText() const;
    virtual QString figureField() const { return QStringLiteral("pointqty"); }
    virtual Decimal figureOf(const QVariantMap &goods) const;
    virtual void figureTotalShown(Decimal) {}

private:
    // Steps 19 to 22 over the order; the new line is at `row`.
    void totals(int row, const QString &goodsName);
    void showCurrent(int row, const QString &goodsName, Decimal amount, Decimal tax);

    TouchHost *m_host;
    QLabel *m_label;
    QLineEdit *m_price;
    QFrame *m_shape;
    QLineEdit *m_figure;
};

} // namespace vm::touch
