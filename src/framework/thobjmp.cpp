/*
 * Turns a left click on a goods tile into one more order line and, if set so, a message on a
 * serial display. click() looks the goods item up and appends the line through OrderingForm, then
 * total() sums all lines and writes the form's boxes. The display step comes last because it reads
 * the grand total back from one of those boxes. The form is held by plain pointer, so it must
 * outlive its use here.
 */
#include "framework/thobjmp.h"

#include "common/msgbox.h"
#include "common/libsettings.h"
#include "common/settings.h"
#include "platform/text/big5.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSerialPort>
#include <QtDebug>

namespace vm {

using text::Decimal;

OrderingForm::~OrderingForm() = default;

namespace {

// A number right-aligned in width characters with the decimals; fewer decimals when it does not
// fit, and asterisks when even its whole part does not.
QString fixed(Decimal n, int width, int decimals)
{
    // 12345.67 in width 7 is 8 characters with 2 decimals, so it is shown with 1.
    for (int d = std::clamp(decimals, 0, 4); d >= 0; --d) {
        const QString t = n.toString(d);
        if (t.size() <= width)
            return t.rightJustified(width);
    }
    return QString(width, QLatin1Char('*'));
}

// Cut to the Big5 width without splitting a character, then padded with blanks to it.
QString cell(const QString &s, int bytes)
{
    return text::big5PadRight(text::big5Left(s, bytes), bytes);
}

// Without the ASCII blanks at both ends (double-width blanks stay).
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

QString shown(Decimal n, int decimals)
{
    return n.isZero() ? QString() : n.toString(std::clamp(decimals, 0, 4));
}

} // namespace

QString doubleWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Full-width forms sit 0xfee0 above ASCII, so A (0x41) becomes 0xff21. The blank does not
        // follow that offset and maps to U+3000.
        const ushort u = c.unicode();
        if (u == ' ')
            out += QChar(0x3000);
        else if (u >= 0x21 && u <= 0x7e)
            out += QChar(ushort(u + 0xfee0));
        else
            out += c;
    }
    return out;
}

QByteArray poleDisplayBytes(const QString &model, const QString &goodsName, Decimal qty, Decimal lineAmount,
                            Decimal total, int qtyDecimals, int amountDecimals)
{
    // The rows follow one another without line breaks, so each must fill its 30 or 20 bytes
    // exactly, or the next would start in the wrong column.
    QString t = QString(QChar(12));
    if (model == QLatin1String("0")) {
        // The name takes at most 30 bytes, X 2, the quantity 5, the blanks 2 and the amount 7: 46
        // at most, so two rows of 30 hold it. A name of 15 wide characters fills the first row and
        // leaves 16 bytes for the second.
        const QString first = text::big5Left(doubleWidth(goodsName), 30) + doubleWidth(QStringLiteral("X"))
                              + fixed(qty, 5, qtyDecimals) + QStringLiteral("  ")
                              + fixed(lineAmount, 7, amountDecimals);
        const QString trimmed = trimBlanks(first);
        const QString line1 = text::big5Left(trimmed, 30);
        t += cell(line1, 30);
        t += cell(trimmed.mid(line1.size()), 30);
        const QString sum = doubleWidth(fixed(total, 7, amountDecimals).trimmed());
        // Right-aligns the sum in 12 columns: 120 is 6 wide once doubled and gets 6 blanks before
        // it. A wider sum gets none.
        const int pad = std::max(0, 12 - text::big5Width(sum));
        t += cell(QStringLiteral("小計：") + QString(pad, QLatin1Char(' ')) + sum, 30);
    } else {
        t += cell(QStringLiteral("PRICE:") + fixed(lineAmount, 14, amountDecimals), 20);
        t += cell(QStringLiteral("TOTAL:") + fixed(total, 14, amountDecimals), 20);
    }
    return text::toBig5(t);
}

QString poleDisplayDevice(const QString &port)
{
    const QString p = port.trimmed();
    if (p.startsWith(QLatin1Char('/')))
        return p;
    // Anything that is neither a path nor a number from 1 up gives an empty name, which
    // sendToPoleDisplay() refuses.
    bool isNumber = false;
    const int n = p.toInt(&isNumber);
    if (!isNumber || n < 1)
        return {};
    const QString map = librarySetting(QStringLiteral("pole_display_ports"));
    // The first entry with the port's number wins, even when its device is empty. With no match,
    // port 3 becomes /dev/ttyS2.
    for (const QString &entry : map.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = entry.section(QLatin1Char('='), 0, 0).trimmed();
        if (key.toInt() == n)
            return entry.section(QLatin1Char('='), 1).trimmed();
    }
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

bool sendToPoleDisplay(const QString &device, const QByteArray &bytes)
{
    if (device.isEmpty())
        return false;
    QSerialPort port(device);
    if (!port.open(QIODevice::WriteOnly)) {
        qWarning("pole display %s: %s", qPrintable(device), qPrintable(port.errorString()));
        return false;
    }
    port.setBaudRate(QSerialPort::Baud9600);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    const QSerialPort::FlowControl before = port.flowControl();
    port.setFlowControl(QSerialPort::NoFlowControl);
    bool ok = port.write(bytes) == bytes.size();
    // write() may only queue the bytes, so they are drained before the port closes. Each wait
    // blocks the caller for up to 2 seconds; a failed one gives false, though some bytes may
    // already be out.
    while (ok && port.bytesToWrite() > 0)
        ok = port.waitForBytesWritten(2000);
    port.setFlowControl(before);
    port.close();
    return ok;
}

thobjmp::thobjmp(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Slabel1"));
    m_label->setWordWrap(true);
    m_points = new QLineEdit(this);
    m_points->setObjectName(QStringLiteral("Stextbox1"));
    m_points->setEnabled(false);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("Stextbox2"));
    m_price->setEnabled(false);
    m_shape = new QFrame(this);
    m_shape->setObjectName(QStringLiteral("Shape1"));
    m_shape->setFrameShape(QFrame::NoFrame);
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_points, 1, 0);
    grid->addWidget(m_price, 1, 1);
    grid->addWidget(m_shape, 0, 0, 2, 2);
    // The frame spans the whole tile and must lie on top, so that its one event filter gets the
    // clicks meant for the label and boxes.
    m_shape->raise();
    m_shape->installEventFilter(this);
}

// Changes to the public fields show only after this call. Without a form the decimals come from
// the settings.
void thobjmp::refresh()
{
    const int qtyDec = m_form ? m_form->qtyDecimals() : setting(QStringLiteral("qty_decimals")).toInt();
    const int priDec = m_form ? m_form->priceDecimals() : setting(QStringLiteral("price_decimals")).toInt();
    if (m_form && !m_form->pricePicture().isEmpty())
        m_points->setInputMask(m_form->pricePicture());
    m_label->setText(pgoodname);
    m_points->setText(figureText(qtyDec));
    m_price->setText(shown(pprice, priDec));
    int size = setting(QStringLiteral("thobjmp_font_size")).trimmed().toInt();
    if (size <= 0)
        size = 12;
    QFont f = m_label->font();
    f.setPointSize(size);
    m_label->setFont(f);
    // A blank goods number hides the click-catching frame too, so an empty tile cannot be pressed.
    const bool visible = !pgoodno.trimmed().isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(m_label), static_cast<QWidget *>(m_points),
                       static_cast<QWidget *>(m_price), static_cast<QWidget *>(m_shape)})
        w->setVisible(visible);
}

bool thobjmp::click()
{
    if (!m_form || pgoodno.trimmed().isEmpty())
        return false;
    const QString goodno = pgoodno.leftJustified(20, QLatin1Char(' '), true);
    const std::optional<TouchGoods> goods = m_form->goodsItem(goodno);
    if (goods && goods->stopmark == 1) {
        msgbox(QStringLiteral("S 此品項目前停用狀態,請選擇其它品項"));
        return false;
    }
    if (!goods) {
        // Nothing was added: the order, its totals and the pole display stay as they are.
        msgbox(QStringLiteral("S 無此貨品,請重新輸入"));
        return false;
    }
    int highest = 0;
    for (const OrderLine &l : m_form->orderLines())
        highest = std::max(highest, l.lineNo);

    OrderLine line;
    // Raised only after the checks above, so a refused click uses up no counter value. showLine()
    // finds the new line by this pkno, not by lineNo.
    line.pkno = m_form->raiseLineCounter();
    line.lineNo = highest + 1;
    line.goodno = goodno;
    line.qty = 1;
    line.price = goods->listPrice;
    line.price2 = goods->listPrice;
    line.cost = setting(QStringLiteral("thobjmp_cost_from_standard")) == QLatin1String("1") ? goods->standardCost
                                                                                             : goods->cost;
    setFigure(line, *goods);
    m_form->appendLine(line);

    total();

    const int qtyDec = m_form->qtyDecimals();
    const int amoDec = m_form->amountDecimals();
    const QString name = goods->goodname.isEmpty() ? pgoodname : goods->goodname;
    m_form->showLine(line.pkno);
    m_form->setBoxText(QStringLiteral("stextbox1"), text::big5Left(name.trimmed(), 12));
    m_form->setBoxText(QStringLiteral("stextbox2"), QString::number(line.lineNo));
    m_form->setBoxText(QStringLiteral("stextbox10"), line.qty.toString(std::clamp(qtyDec, 0, 4)));

    if (setting(QStringLiteral("thobjmp_pole_display")) == QLatin1String("1")) {
        const Decimal amount = (line.qty * line.price).round(std::clamp(amoDec, 0, 4));
        const Decimal sum = Decimal::fromString(m_form->boxText(QStringLiteral("stextbox3")));
        const QByteArray bytes = poleDisplayBytes(setting(QStringLiteral("thobjmp_pole_display_model")), name.trimmed(),
                                                  line.qty, amount, sum, qtyDec, amoDec);
        // The result is ignored: the line is already in the order, so click() returns true even
        // when the display fails.
        sendToPoleDisplay(poleDisplayDevice(m_form->displayPort()), bytes);
    }
    return true;
}

QString thobjmp::figureText(int qtyDecimals) const
{
    return shown(ppoint, qtyDecimals);
}

// Stores the points of one unit; total() multiplies by the quantity. Redeemed points are negative
// so that they lower the sum: two units at 5 bonus points and one redeeming 3 give 10 - 3 = 7. An
// override that fills another field needs a matching figureOf().
void thobjmp::setFigure(OrderLine &line, const TouchGoods &goods) const
{
    // 1 no points, 2 bonus points, 3 points redeemed; any other kind as stored.
    switch (goods.pointtype) {
    case 1: line.points = Decimal(); break;
    case 3: line.points = -goods.pointqty; break;
    default: line.points = goods.pointqty; break;
    }
}

void thobjmp::total()
{
    const int qtyDec = std::clamp(m_form->qtyDecimals(), 0, 4);
    const int amoDec = std::clamp(m_form->amountDecimals(), 0, 4);
    const QList<OrderLine> lines = m_form->orderLines();
    Decimal points, amount;
    // Each line is rounded before it is added, so the total equals the sum of the rounded lines:
    // three of 0.333 at 2 decimals give 0.99.
    for (const OrderLine &l : lines) {
        points += (l.qty * figureOf(l)).round(qtyDec);
        amount += (l.qty * l.price).round(amoDec);
    }
    points = points.round(qtyDec);
    m_form->setBoxText(QStringLiteral("stextbox8"), QString::number(lines.size()));
    m_form->setBoxText(QStringLiteral("stextbox9"), points.toString(qtyDec));
    figureTotalShown(points);
    m_form->setBoxText(QStringLiteral("getkey6"), amount.toString(amoDec));
    // The tax already in the box is kept and added unless getkey11 holds 三聯. Then it is worked out
    // afresh: 200 at a rate of 5 gives 10, and stextbox3 shows 210.
    Decimal tax = Decimal::fromString(m_form->boxText(QStringLiteral("getkey7")));
    if (m_form->boxText(QStringLiteral("getkey11")).trimmed() == QStringLiteral("三聯"))
        tax = (amount * m_form->taxRate() * Decimal::fromString(QStringLiteral("0.01"))).round(amoDec);
    m_form->setBoxText(QStringLiteral("getkey7"), tax.toString(amoDec));
    m_form->setBoxText(QStringLiteral("stextbox3"), (tax + amount).toString(amoDec));
}

bool thobjmp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shape && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vm
