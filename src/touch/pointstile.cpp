/*
 * Shows one goods as a tile and, on a touch, appends it to the open order as a new line of
 * quantity 1. Refresh paints the public fields the host has set, and a left-button release on the
 * overlay reaches click through the event filter. click reads and checks the goods record, writes
 * the line into the order cursor and hands over to totals, which sums the order into the host's
 * boxes, and then to showCurrent, which moves the cursor, the grid and the pole display to the new
 * line. The order lives in the host's two cursors, not in the tile. The virtual figure methods let
 * a derived tile run the same steps over another field.
 */
#include "touch/pointstile.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "framework/controls.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "touch/conventions.h"
#include "touch/customerdisplay.h"
#include "touch/touchsettings.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>

namespace vm::touch {

namespace {

const QString kOpitem = QStringLiteral("opitem_v");
const QString kHeader = QStringLiteral("outp_v");

// A number in `width` characters, trimmed; empty for 0.
QString shownFigure(Decimal value, int width, int decimals)
{
    return value.isZero() ? QString() : trimmedNumber(value, width, decimals);
}

} // namespace

QString tileItemStoppedText()
{
    return QStringLiteral("S 此品項目前停用狀態,請選擇其它品項");
}

Decimal pointsOf(int pointtype, Decimal pointqty)
{
    // Kind 2 has no case of its own and shares the default with unlisted kinds. With pointqty 5,
    // kinds 1, 2 and 3 give 0, 5 and -5.
    switch (pointtype) {
    case 1: return Decimal();
    case 3: return -pointqty;
    default: return pointqty;
    }
}

QByteArray smallTilePoleBytes(const QString &model, const DisplayedLine &line)
{
    if (model == QLatin1String("0"))
        return fullWidthPoleBytes(line);
    return tilePoleBytes(QStringLiteral("1"), QStringLiteral("0"), 20, line);
}

thobjmp::thobjmp(TouchHost *host, QWidget *parent) : QFrame(parent), m_host(host)
{
    setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    m_label = new slabel(this);
    m_label->setObjectName(QStringLiteral("Slabel1"));
    m_label->setWordWrap(true);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("Stextbox2"));
    m_price->setEnabled(false);
    m_shape = new QFrame(this);
    m_shape->setObjectName(QStringLiteral("Shape1"));
    m_shape->setFrameShape(QFrame::NoFrame);
    m_figure = new QLineEdit(this);
    m_figure->setObjectName(QStringLiteral("Stextbox1"));
    m_figure->setEnabled(false);
    // The mask goes in before the first text, so the starting 0 and the later texts from Refresh
    // are laid out under it.
    if (host && !host->pricePicture().isEmpty())
        m_figure->setInputMask(host->pricePicture());
    m_figure->setText(QStringLiteral("0"));
    grid->addWidget(m_label, 0, 0, 1, 2);
    grid->addWidget(m_figure, 1, 0);
    grid->addWidget(m_price, 1, 1);
    grid->addWidget(m_shape, 0, 0, 2, 2);
    // The touch surface lies over the disabled texts, so a touch anywhere on the tile is its click.
    m_shape->raise();
    // A plain QFrame has no click signal, so the tile watches its events and makes the click
    // itself.
    m_shape->installEventFilter(this);
}

QString thobjmp::figureText() const
{
    return shownFigure(ppoint, 13, m_host ? m_host->qtyDecimals() : 0);
}

Decimal thobjmp::figureOf(const QVariantMap &goods) const
{
    // An override is handed the same goods row, so a column it needs has to be in the SELECT of
    // click.
    return pointsOf(wholeOf(goods.value(QStringLiteral("pointtype"))), decimalOf(goods.value(QStringLiteral("pointqty"))));
}

void thobjmp::Refresh()
{
    registerTouchSettings();
    // 1. The texts.
    m_label->setText(pgoodname);
    m_figure->setText(figureText());
    m_price->setText(shownFigure(pprice, 14, m_host ? m_host->priceDecimals() : 0));
    // 2. An empty slot shows nothing.
    const bool filled = !pgoodno.trimmed().isEmpty();
    // Hiding the shape as well takes the touch surface away, so an empty slot gets no mouse
    // release. The casts give the list one element type.
    for (QWidget *w : {static_cast<QWidget *>(m_shape), static_cast<QWidget *>(m_figure), static_cast<QWidget *>(m_price),
                       static_cast<QWidget *>(m_label)})
        w->setVisible(filled);
    // 3. The name's font size: two digits, 0 is 12.
    int size = settings::thobjmpFontSize.value();
    if (size <= 0)
        size = 12;
    QFont f = m_label->font();
    f.setPointSize(size);
    m_label->setFont(f);
}

TileClick::End thobjmp::click()
{
    registerTouchSettings();
    // 1. Inputs.
    const QString code = pgoodno.trimmed();
    // Without a host both cursors stay null and the click ends as Blank by the same test as an
    // empty code. Past that test m_host is used without a check, in totals and showCurrent too.
    db::BufferedView *lines = m_host ? m_host->cursor(kOpitem) : nullptr;
    db::BufferedView *head = m_host ? m_host->cursor(kHeader) : nullptr;
    if (code.isEmpty() || !lines || !head)
        return TileClick::End::Blank;
    // The line stores the number at exactly 20 characters, padded with spaces or cut, while the
    // query looks for the trimmed code.
    const QString goodno = code.leftJustified(20, QLatin1Char(' '), true);
    const ReadResult found = readRecords(*m_host,
                                         QStringLiteral("SELECT goodname, stopmark, listprice, cost, scost, pointtype, pointqty, "
                                                        "tunitqty FROM {goods} WHERE goodno = ? LIMIT 1"),
                                         {code}, Source::Local);
    // With no row found this is an empty map, so the stop check below can run before the unknown
    // goods are reported.
    const QVariantMap goods = found.rows.value(0);

    // 3. Stop check.
    if (wholeOf(goods.value(QStringLiteral("stopmark"))) == 1) {
        msgbox(tileItemStoppedText());
        head->first();
        return TileClick::End::Stopped;
    }

    // 4. The next line number.
    int lastLine = 0;
    for (int r = 0; r < lines->rowCount(); ++r)
        lastLine = std::max(lastLine, wholeOf(lines->value(r, QStringLiteral("line_no"))));

    // 7. The goods, by number only: a barcode is no goods number. Not found, the click ends with
    // the message and the order, its totals and displays stay as they were.
    if (found.rows.isEmpty()) {
        msgbox(tileUnknownGoodsText());
        return TileClick::End::Unknown;
    }
    auto field = [&](const char *f) { return decimalOf(goods.value(QString::fromLatin1(f))); };
    const Decimal price = field("listprice");
    const Decimal cost = settings::thobjmpCostFromStandard.is("1") ? field("scost") : field("cost");
    const QString name = goods.value(QStringLiteral("goodname")).toString();

    // 11. The new line.
    const int key = m_host->raiseLineCounter();
    const int row = lines->append();
    if (row < 0)
        return TileClick::End::Blank;
    lines->setValue(row, QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno")));
    lines->setValue(row, QStringLiteral("line_no"), dec(Decimal(lastLine + 1)));
    lines->setValue(row, QStringLiteral("goodno"), goodno);
    lines->setValue(row, QStringLiteral("tradeqty"), dec(Decimal(1)));
    lines->setValue(row, QStringLiteral("saleprice"), dec(price));
    lines->setValue(row, QStringLiteral("saleprice2"), dec(price));
    lines->setValue(row, QStringLiteral("pkno"), dec(Decimal(key)));
    lines->setValue(row, QStringLiteral("cost"), dec(cost));
    // Field name and value both come from virtual methods; an override of one usually needs the
    // other, because totals reads the same field back.
    lines->setValue(row, figureField(), dec(figureOf(goods)));

    totals(row, name);
    return TileClick::End::Added;
}

void thobjmp::totals(int row, const QString &goodsName)
{
    // The sums are taken over the whole cursor again instead of adding the new line to the boxes,
    // so lines changed since the last touch are counted as they stand now.
    const db::BufferedView *lines = m_host->cursor(kOpitem);
    const int qd = m_host->qtyDecimals(), ad = m_host->amountDecimals();
    // 19. Line count, the figure's total and the amount.
    Decimal figures, amount;
    for (int r = 0; r < lines->rowCount(); ++r) {
        const Decimal q = decimalOf(lines->value(r, QStringLiteral("tradeqty")));
        // Each product is rounded before it is added, so the total equals the sum of the rounded
        // lines. With 0 decimals, three lines of 1 at 0.4 give 0, where rounding the sum 1.2 would
        // give 1.
        figures += (q * decimalOf(lines->value(r, figureField()))).round(qd);
        amount += (q * decimalOf(lines->value(r, QStringLiteral("saleprice")))).round(ad);
    }
    figures = figures.round(qd);
    m_host->setBoxText(QStringLiteral("stextbox8"), QString::number(lines->rowCount()));
    m_host->setBoxText(QStringLiteral("stextbox9"), figures.toString(qd));
    // Does nothing in this class; an override can show the same rounded total in a further place.
    figureTotalShown(figures);
    m_host->setBoxText(QStringLiteral("getkey6"), amount.toString(ad));
    // 20. Tax at the header's rate on a three-part invoice, else the tax shown.
    const Decimal tax = addsTax(m_host->boxText(QStringLiteral("getkey11")), false)
                            ? (amount * m_host->taxRate() * Decimal::fromString(QStringLiteral("0.01"))).round(ad)
                            : decimalOf(m_host->boxText(QStringLiteral("getkey7")));
    showCurrent(row, goodsName, amount, tax);
}

void thobjmp::showCurrent(int row, const QString &goodsName, Decimal amount, Decimal tax)
{
    db::BufferedView *lines = m_host->cursor(kOpitem);
    const int qd = m_host->qtyDecimals(), ad = m_host->amountDecimals();
    // 21. The new line is the current one; the host's boxes and grid.
    lines->goTo(row);
    m_host->setBoxText(QStringLiteral("getkey7"), tax.toString(ad));
    m_host->setBoxText(QStringLiteral("stextbox3"), (tax + amount).toString(ad));
    if (auto *grid = qobject_cast<xbrowse *>(m_host->member(QStringLiteral("xbrowse1")))) {
        if (QTableView *t = grid->Grid1()) {
            // The column is pactivecol less 1 because the model counts from 0; the lower bound
            // keeps a pactivecol of 0 from giving an invalid index.
            if (t->model())
                t->setCurrentIndex(t->model()->index(row, std::max(0, grid->pactivecol - 1)));
            t->viewport()->update();
        }
        ++grid->pactiverow;
    }
    DisplayedLine l;
    l.qtyDecimals = qd;
    l.priceDecimals = m_host->priceDecimals();
    l.amountDecimals = ad;
    l.name = goodsName;
    // Quantity and price are read back from the cursor, so the display shows what the line holds.
    // The line's amount is its own product, while the total is that of the whole order with tax.
    l.qty = decimalOf(lines->value(row, QStringLiteral("tradeqty")));
    l.price = decimalOf(lines->value(row, QStringLiteral("saleprice")));
    l.amount = (l.qty * l.price).round(ad);
    l.total = tax + amount;
    m_host->setBoxText(QStringLiteral("stextbox1"), tileNameCut(goodsName, 12));
    m_host->setBoxText(QStringLiteral("stextbox2"), QString::number(wholeOf(lines->value(row, QStringLiteral("line_no")))));
    m_host->setBoxText(QStringLiteral("stextbox10"), l.qty.toString(qd));
    // 22. The pole display; a port that cannot be opened takes nothing and the order stays.
    if (settings::thobjmpPoleDisplay.is("1"))
        writePoleDisplay(*m_host, smallTilePoleBytes(settings::thobjmpPoleDisplayModel.text(), l));
}

bool thobjmp::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_shape && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The click comes on release, not on press, and its result is dropped here; a caller that
        // needs the outcome calls click() directly. Returning true ends the handling of this
        // event.
        click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vm::touch
