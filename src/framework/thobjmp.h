#pragma once
// thobjmp: a goods tile of a touch-screen ordering screen that counts points. A click adds one
// line of its goods item to the open order of the ordering form that hosts it, totals the order
// again, and sends the line to the pole display when thobjmp_pole_display is "1".
//
// The ordering form is reached through OrderingForm: its order lines and header counter, the
// goods rows (with their point kind), its boxes by name (stextbox1..10, getkey6, getkey7,
// getkey11), its decimals and its pole-display port (pdispport).

#include "platform/text/decimal.h"

#include <QFrame>
#include <QList>

#include <optional>

class QLabel;
class QLineEdit;

namespace vm {

// A goods row as the tile reads it.
struct TouchGoods
{
    QString goodname;
    text::Decimal listPrice;
    text::Decimal cost;
    text::Decimal standardCost;   // scost
    int stopmark = 0;             // 1 stopped
    int pointtype = 1;            // 1 no points, 2 bonus points, 3 points redeemed
    text::Decimal pointqty;
    text::Decimal tunitqty;       // time units per unit sold
};

// One line of the open order.
struct OrderLine
{
    int pkno = 0;
    int lineNo = 0;
    QString goodno;
    text::Decimal qty, price, price2, cost, points;
    text::Decimal units;          // tunitqty
};

class OrderingForm
{
public:
    virtual ~OrderingForm();
    // The goods row of the number (padded to 20 characters), or nothing.
    virtual std::optional<TouchGoods> goodsItem(const QString &goodno) = 0;
    virtual QList<OrderLine> orderLines() const = 0;
    // Raises the order header's line counter iMaxno by one and gives it.
    virtual int raiseLineCounter() = 0;
    virtual void appendLine(const OrderLine &line) = 0;
    // The order header's tax rate (percent).
    virtual text::Decimal taxRate() const = 0;
    // Makes the line with that pkno current (the last line when there is none) and refreshes the
    // detail grid.
    virtual void showLine(int pkno) = 0;
    virtual QString boxText(const QString &name) const = 0;
    virtual void setBoxText(const QString &name, const QString &text) = 0;
    virtual int qtyDecimals() const = 0;     // cQtydec
    virtual int priceDecimals() const = 0;   // cPridec
    virtual int amountDecimals() const = 0;  // cAmodec
    // The price input mask (cPripic): a QLineEdit input mask, empty for none.
    virtual QString pricePicture() const { return {}; }
    // pdispport: a port number, or a device path.
    virtual QString displayPort() const = 0;
};

// The bytes of one line on the pole display. Model "0": the 2 x 30 display with the name in
// double-width characters, the quantity and line amount, then "小計：" and the total; any other
// model: the 2 x 20 display "PRICE:" and "TOTAL:". Lines are cut and padded in Big5 bytes and no
// character is split between two lines.
QByteArray poleDisplayBytes(const QString &model, const QString &goodsName, text::Decimal qty,
                            text::Decimal lineAmount, text::Decimal total, int qtyDecimals, int amountDecimals);

// The text in double-width characters (ASCII letters, digits, signs and the blank).
QString doubleWidth(const QString &text);

// The serial device of a pole-display port: a path as it is; a number through the setting
// pole_display_ports ("1=/dev/ttyUSB0;2=/dev/ttyS1"), else port n is /dev/ttyS(n-1).
QString poleDisplayDevice(const QString &port);

// Writes the bytes to the device with handshaking off. False (nothing sent) when the port cannot
// be opened.
bool sendToPoleDisplay(const QString &device, const QByteArray &bytes);

class thobjmp : public QFrame
{
    Q_OBJECT
public:
    explicit thobjmp(QWidget *parent = nullptr);

    QString pgoodno, pgoodname;
    text::Decimal pprice, ppoint;

    void setOrderingForm(OrderingForm *form) { m_form = form; }
    OrderingForm *orderingForm() const { return m_form; }

    QLabel *Slabel1() const { return m_label; }
    QLineEdit *Stextbox1() const { return m_points; }
    QLineEdit *Stextbox2() const { return m_price; }
    QFrame *Shape1() const { return m_shape; }

    void refresh();
    // Adds the line; false when nothing was added (blank number, stopped or unknown goods item).
    bool click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // What the tile counts: the figure shown in Stextbox1, the figure of a new line, a line's
    // figure in the totals and what the totals write beside stextbox9.
    virtual QString figureText(int qtyDecimals) const;
    virtual void setFigure(OrderLine &line, const TouchGoods &goods) const;
    virtual text::Decimal figureOf(const OrderLine &line) const { return line.points; }
    virtual void figureTotalShown(text::Decimal) {}

private:
    void total();

    OrderingForm *m_form = nullptr;
    QLabel *m_label;
    QLineEdit *m_points;
    QLineEdit *m_price;
    QFrame *m_shape;
};

} // namespace vm
