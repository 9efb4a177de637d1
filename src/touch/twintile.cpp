/*
 * Carries out one touch on a goods tile as separate steps on the host's header and line cursors,
 * and refreshes the tile widget. TwinClick holds the state of the touch: begin comes first, then
 * readCustomer and findGoods, which supply what pricing and the line steps need. Afterwards
 * totals, tax, showCurrent and poleDisplay run in that order, because each leaves a member that a
 * later one reads: the amount, the tax and the current row. When a customer, goods or tax mark
 * statement fails, the step calls m_run.fail() and returns, and the caller must stop there.
 */
#include "touch/twintile.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"
#include "touch/touchsettings.h"

#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>

namespace vm::touch {

namespace {

// The longest time, in milliseconds, that sendPriceCommands blocks while the port takes the bytes.
constexpr int kWriteWaitMs = 2000;

} // namespace

QString twinUnknownGoodsText(bool english)
{
    return english ? QStringLiteral("S The absence of such goods, please re-enter") : tileUnknownGoodsText();
}

// The header cursor, the line cursor and the quantity column. Rentals count in rentqty, so the
// shared steps must go through m_order.qtyField and not name a quantity column.
TwinOrder TwinOrder::sales()
{
    return {QStringLiteral("outp_v"), QStringLiteral("opitem_v"), QStringLiteral("tradeqty")};
}

TwinOrder TwinOrder::rental()
{
    return {QStringLiteral("rent_v"), QStringLiteral("rentitem_v"), QStringLiteral("rentqty")};
}

// Levels 1 to 5 pick listprice1 to listprice5; other levels, and rules other than "1" to "3", use
// listprice. Under rule "3" with level 2, listprice2 90, a customer factor of 0.95 and one
// decimal, the price is 85.5. A result of 0 falls back to listprice.
Decimal twinPrice(const QString &rule, int level, const QVariantMap &goods, Decimal customerFactor, int pd)
{
    const Decimal list = decimalOf(goods.value(QStringLiteral("listprice")));
    const Decimal levelPrice = level >= 1 && level <= 5 ? decimalOf(goods.value(QStringLiteral("listprice%1").arg(level))) : list;
    Decimal price = list;
    if (rule == QLatin1String("1"))
        price = levelPrice;
    else if (rule == QLatin1String("2"))
        price = (levelPrice * factorOf(goods.value(QStringLiteral("discrate")))).round(pd);
    else if (rule == QLatin1String("3"))
        price = (levelPrice * customerFactor).round(pd);
    return price.isZero() ? list : price;
}

// An unlisted model gives None, for which poleDisplay sends nothing.
TwinPole twinPoleOfModel(const QString &model)
{
    if (model == QLatin1String("0"))
        return TwinPole::FullWidth;
    if (model == QLatin1String("1"))
        return TwinPole::PriceTotal;
    if (model == QLatin1String("2"))
        return TwinPole::Commands;
    return TwinPole::None;
}

// Commands has no rows: its bytes are built and sent by sendPriceCommands, and the empty result
// here makes sendPoleRows return false.
QByteArray twinPoleBytes(TwinPole layout, const DisplayedLine &line)
{
    if (layout == TwinPole::FullWidth)
        return fullWidthPoleBytes(line);
    if (layout == TwinPole::PriceTotal)
        return tilePoleBytes(QStringLiteral("1"), QStringLiteral("0"), 20, line);
    return {};
}

bool sendPoleRows(TouchHost &host, const QByteArray &rows)
{
    return !rows.isEmpty() && writePoleDisplay(host, rows);
}

bool sendPriceCommands(TouchHost &host, const DisplayedLine &line)
{
    QSerialPort &price = host.vmmscom2();
    const QByteArray commands = priceDisplayCommands(!settings::poleDisplayShowTotal.is("0"), line);
    // The order of the tests matters: a closed port is not written to, and a write that was not
    // accepted in full is not waited for.
    return price.isOpen() && price.write(commands) == commands.size() && price.waitForBytesWritten(kWriteWaitMs);
}

// ---------------------------------------------------------------------------------------------
// The click's steps.

TwinClick::TwinClick(TouchHost &host, Source source, TwinOrder order)
    : m_host(host), m_source(source), m_order(std::move(order)), m_run(host)
{
    // The steps below read settings, so their entries must be registered before the first one
    // runs.
    registerTouchSettings();
}

ReadResult TwinClick::read(const QString &statement, const QVariantList &values) const
{
    return readRecords(m_host, statement, values, m_source);
}

db::BufferedView *TwinClick::header() const
{
    return m_host.cursor(m_order.header);
}

db::BufferedView *TwinClick::lines() const
{
    return m_host.cursor(m_order.lines);
}

bool TwinClick::begin(const QString &pgoodno)
{
    m_value = pgoodno.trimmed();
    db::BufferedView *l = lines();
    // False means there is nothing to work on. Steps such as raise, appendLine and grow use the
    // cursors without a check, so they may run only after this has returned true.
    if (m_value.isEmpty() || !l || !header())
        return false;
    // The maximum is taken because rows need not stand in line order: numbers 1, 3, 2 give 3, and
    // an empty order gives 0. appendLine does not update it, so a caller that adds several lines
    // has to count on by itself.
    m_highestLine = 0;
    for (int r = 0; r < l->rowCount(); ++r)
        m_highestLine = std::max(m_highestLine, wholeOf(l->value(r, QStringLiteral("line_no"))));
    return true;
}

bool TwinClick::readCustomer()
{
    // The defaults are set before the read, so a customer who is not found buys at list price with
    // factor 1. Only a failed statement makes the step return false.
    m_level = 0;
    m_customerFactor = Decimal(1);
    const ReadResult c = read(QStringLiteral("SELECT outside, discrate FROM {ctm} WHERE ctmno = ? LIMIT 1"),
                              {keyText(m_host.boxText(QStringLiteral("fgetkey2")).trimmed())});
    if (!c.ok)
        return m_run.fail();
    if (!c.rows.isEmpty()) {
        m_level = wholeOf(c.rows.first().value(QStringLiteral("outside")));
        m_customerFactor = factorOf(c.rows.first().value(QStringLiteral("discrate")));
    }
    return true;
}

// Finding no goods is not a failure: the step returns true with m_goods empty, and the caller has
// to test for that before adding a line.
bool TwinClick::findGoods()
{
    m_goods.reset();
    m_goodno = m_value;
    // The goods number, then the barcode: two statements, the second only when the first finds none.
    for (const char *field : {"goodno", "gbarcode"}) {
        const ReadResult r = read(QStringLiteral("SELECT goodno FROM {goods} WHERE %1 = ? LIMIT 1").arg(QLatin1String(field)),
                                  {keyText(m_value)});
        if (!r.ok)
            return m_run.fail();
        if (!r.rows.isEmpty()) {
            // From here on the store's own goods number is used, so a touch by barcode matches
            // order lines by goodno. If neither field matches, m_goodno stays the tile's value and
            // the full read below looks for that.
            m_goodno = keyText(r.rows.first().value(QStringLiteral("goodno")).toString());
            break;
        }
    }
    const ReadResult g = read(QStringLiteral("SELECT * FROM {goods} WHERE goodno = ? LIMIT 1"), {m_goodno});
    if (!g.ok)
        return m_run.fail();
    if (!g.rows.isEmpty())
        m_goods = g.rows.first();
    return true;
}

const QVariantMap &TwinClick::goods() const
{
    // An empty map that outlives the call, so a reference can be returned even when no goods was
    // found.
    static const QVariantMap none;
    return m_goods ? *m_goods : none;
}

Decimal TwinClick::goodsDecimal(const QString &field) const
{
    return decimalOf(goods().value(field));
}

int TwinClick::goodsWhole(const QString &field) const
{
    return wholeOf(goods().value(field));
}

Decimal TwinClick::price(const QString &rule) const
{
    // Needs readCustomer for the level and factor and findGoods for the goods; before them it
    // would price from whatever those members hold.
    return twinPrice(rule, m_level, goods(), m_customerFactor, m_host.priceDecimals());
}

Decimal TwinClick::lineCost(bool fromStandard) const
{
    return goodsDecimal(fromStandard ? QStringLiteral("scost") : QStringLiteral("cost"));
}

QString TwinClick::attachedKind() const
{
    return attachedLineName(m_host, LineNames::Tiles);
}

// Both names are accepted whatever the current language, so an attached line is recognised under
// either name.
bool TwinClick::isAttached(const QVariant &okind)
{
    const QString k = okind.toString().trimmed();
    return k == QStringLiteral("附") || k == QLatin1String("Attach");
}

// The raised value is written back to the header before it is returned: a counter at 7 becomes 8
// and 8 is handed out, so the next call gives 9.
int TwinClick::raise(const QString &counter)
{
    db::BufferedView *h = header();
    const int value = wholeOf(h->value(counter)) + 1;
    h->setValue(counter, dec(Decimal(value)));
    return value;
}

int TwinClick::appendLine(const QVariantHash &values)
{
    QVariantHash v = values;
    // Inserting replaces a tradeno passed in by the caller, so the line always belongs to the
    // current header.
    v.insert(QStringLiteral("tradeno"), header()->value(QStringLiteral("tradeno")));
    return lines()->appendValues(v);
}

// Gives the first own line of the goods. Attached lines are skipped because their quantity follows
// another line and must not be grown by itself.
int TwinClick::repeatLine() const
{
    const db::BufferedView *l = lines();
    for (int r = 0; r < l->rowCount(); ++r)
        if (sameText(l->value(r, QStringLiteral("goodno")).toString(), m_goodno) && !isAttached(l->value(r, QStringLiteral("okind"))))
            return r;
    return -1;
}

// The row must be a line of m_goodno, since the attached lines to adjust are found by that number
// in prodno. Their quantity is worked out afresh from the new total, not increased: a line growing
// from 2 to 3 sets an attached line with gnote15 0.5 to 1.5, given at least one quantity decimal.
void TwinClick::grow(int row, Decimal add)
{
    db::BufferedView *l = lines();
    const QString q = m_order.qtyField;
    const Decimal qty = decimalOf(l->value(row, q)) + add;
    l->setValue(row, q, dec(qty));
    for (int r = 0; r < l->rowCount(); ++r)
        if (sameText(l->value(r, QStringLiteral("prodno")).toString(), m_goodno) && isAttached(l->value(r, QStringLiteral("okind"))))
            l->setValue(r, q, dec((decimalOf(l->value(r, QStringLiteral("gnote15"))) * qty).round(m_host.qtyDecimals())));
}

// The pick is remembered by its pkno and not by its row, so pickRow still finds it if rows shift.
// A negative row clears it.
void TwinClick::setPick(int row)
{
    m_pickKey = row >= 0 ? wholeOf(lines()->value(row, QStringLiteral("pkno"))) : 0;
}

int TwinClick::pickRow() const
{
    const db::BufferedView *l = lines();
    // Key 0 stands for no pick, so lines whose pkno reads 0 are never matched.
    if (!l || m_pickKey <= 0)
        return -1;
    for (int r = 0; r < l->rowCount(); ++r)
        if (wholeOf(l->value(r, QStringLiteral("pkno"))) == m_pickKey)
            return r;
    return -1;
}

// The flag affects only the quantity sum; the amount and the line count take in attached lines
// either way.
void TwinClick::totals(bool countAttached)
{
    const db::BufferedView *l = lines();
    const int qd = m_host.qtyDecimals(), ad = m_host.amountDecimals();
    const bool hasKind = l->columnIndex(QStringLiteral("okind")) >= 0;
    // Kept so that tax can repeat these totals in the same way after a failed read.
    m_countAttached = countAttached;
    Decimal qty, amount;
    for (int r = 0; r < l->rowCount(); ++r) {
        const Decimal q = decimalOf(l->value(r, m_order.qtyField));
        if (countAttached || !hasKind || !isAttached(l->value(r, QStringLiteral("okind"))))
            qty += q;
        // Each line is rounded before it is added: at 0 decimals two lines of 10.4 make 20,
        // whereas rounding the sum would make 21. tax rounds its lines the same way so that the
        // figures agree.
        amount += (q * decimalOf(l->value(r, QStringLiteral("saleprice")))).round(ad);
    }
    m_amount = amount;
    m_host.setBoxText(QStringLiteral("stextbox8"), QString::number(l->rowCount()));
    m_host.setBoxText(QStringLiteral("stextbox9"), qty.round(qd).toString(qd));
    m_host.setBoxText(QStringLiteral("getkey6"), amount.toString(ad));
}

// Uses m_amount, so totals must have run on the same lines. False means a statement failed and the
// touch must end.
bool TwinClick::tax(const TwinTaxRule &rule)
{
    const db::BufferedView *l = lines();
    db::BufferedView *h = header();
    const int ad = m_host.amountDecimals();
    // Read before anything is written, because this figure stays as the tax when the invoice kind
    // in getkey11 adds none.
    const Decimal shown = decimalOf(m_host.boxText(QStringLiteral("getkey7")));
    const bool overLines = rule.taxableSetting && rule.taxableSetting->is("1");
    Decimal base = m_amount, zero;
    if (overLines) {
        // The tax marks of the order's goods, a few statements for the whole order; a line whose
        // goods is not found counts with all marks 0.
        QStringList goodsOfOrder;
        for (int r = 0; r < l->rowCount(); ++r) {
            const QString g = keyText(l->value(r, QStringLiteral("goodno")).toString());
            if (!goodsOfOrder.contains(g))
                goodsOfOrder << g;
        }
        QHash<QString, QVariantMap> marks;
        // Limits the placeholders of one statement: 900 different goods take three statements, of
        // 400, 400 and 100 keys.
        constexpr int kChunk = 400;
        for (qsizetype from = 0; from < goodsOfOrder.size(); from += kChunk) {
            const QStringList part = goodsOfOrder.mid(from, kChunk);
            const QVariantList keys(part.cbegin(), part.cend());
            const ReadResult gr = read(QStringLiteral("SELECT goodno, notaxmk, staxmk, stax, shmark, zmark FROM {goods} WHERE goodno IN (%1)")
                                           .arg(QStringList(part.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                       keys);
            if (!gr.ok) {
                // The order goes back to what it was before the touch, and the boxes of the
                // totals with it; the tax fields and the tax box are not written.
                m_run.fail();
                // Has to come after fail(), since it recounts the lines as they then stand.
                totals(m_countAttached);
                return false;
            }
            for (const QVariantMap &x : gr.rows) {
                const QString g = keyText(x.value(QStringLiteral("goodno")).toString());
                // The first row of a goods number wins; a plain insert would let a later row
                // replace it.
                if (!marks.contains(g))
                    marks.insert(g, x);
            }
        }
        // For example, 2 pieces at 100 with staxmk 1, shmark 0 and stax 5 add 200 and take off 10.
        // A further line of 50 with zmark 1 adds 50 to both sums, leaving base 240 and zero 50.
        // The tax below is then 5 % of 190, which is 9.5 at one decimal.
        base = Decimal();
        for (int r = 0; r < l->rowCount(); ++r) {
            const Decimal q = decimalOf(l->value(r, m_order.qtyField));
            const Decimal lineAmount = (q * decimalOf(l->value(r, QStringLiteral("saleprice")))).round(ad);
            const QVariantMap x = marks.value(keyText(l->value(r, QStringLiteral("goodno")).toString()));
            if (wholeOf(x.value(QStringLiteral("notaxmk"))) == 0)
                base += lineAmount;
            if (wholeOf(x.value(QStringLiteral("staxmk"))) == 1 && wholeOf(x.value(QStringLiteral("shmark"))) == 0)
                base -= (q * decimalOf(x.value(QStringLiteral("stax")))).round(ad);
            if (wholeOf(x.value(QStringLiteral("zmark"))) == 1)
                zero += lineAmount;
        }
    }
    // Without a current header row there is nothing to write to. taxamount0 is written only where
    // the header has that column.
    if (!h->eof()) {
        h->setValue(QStringLiteral("taxamount"), dec(base));
        if (h->columnIndex(QStringLiteral("taxamount0")) >= 0)
            h->setValue(QStringLiteral("taxamount0"), dec(zero));
    }
    m_tax = shown;
    if (addsTax(m_host.boxText(QStringLiteral("getkey11")), rule.englishKind)) {
        // The header holds the rate in percent, so a taxrate of 5 becomes 0.05.
        const Decimal rate = rule.headerRate ? decimalOf(h->value(QStringLiteral("taxrate"))) * Decimal::fromString(QStringLiteral("0.01"))
                                             : Decimal::fromString(QStringLiteral("0.05"));
        m_tax = ((overLines ? base - zero : m_amount) * rate).round(ad);
    }
    m_host.setBoxText(QStringLiteral("getkey7"), m_tax.toString(ad));
    m_host.setBoxText(QStringLiteral("stextbox3"), (m_amount + m_tax).toString(ad));
    return true;
}

// No row gives an empty name, as value(0) of an empty list is an empty map. A failure here does
// not go through m_run.fail(), because the name is only for display.
QString TwinClick::goodsName(const QString &goodno) const
{
    const ReadResult r = read(QStringLiteral("SELECT goodname FROM {goods} WHERE goodno = ? LIMIT 1"), {keyText(goodno)});
    return r.rows.value(0).value(QStringLiteral("goodname")).toString();
}

int TwinClick::showCurrent()
{
    db::BufferedView *l = lines();
    int row = pickRow();
    // Without a findable pick the last line is shown. In an empty order the row becomes -1: the
    // grid is told so, the three boxes below keep their text, and poleDisplay then sends nothing.
    if (row < 0)
        row = l->rowCount() - 1;
    m_current = row;
    if (row >= 0)
        l->goTo(row);
    showGridRow(m_host, row);
    if (row < 0)
        return row;
    m_host.setBoxText(QStringLiteral("stextbox1"), tileNameCut(goodsName(l->value(row, QStringLiteral("goodno")).toString()), 12));
    m_host.setBoxText(QStringLiteral("stextbox2"), QString::number(wholeOf(l->value(row, QStringLiteral("line_no")))));
    m_host.setBoxText(QStringLiteral("stextbox10"), decimalOf(l->value(row, m_order.qtyField)).toString(m_host.qtyDecimals()));
    return row;
}

// A row outside the order gives only the decimals. The total comes from m_amount and m_tax, so
// totals and tax must have run before.
DisplayedLine TwinClick::displayed(int row)
{
    const db::BufferedView *l = lines();
    DisplayedLine d;
    d.qtyDecimals = m_host.qtyDecimals();
    d.priceDecimals = m_host.priceDecimals();
    d.amountDecimals = m_host.amountDecimals();
    if (row < 0 || row >= l->rowCount())
        return d;
    d.name = goodsName(l->value(row, QStringLiteral("goodno")).toString());
    d.qty = decimalOf(l->value(row, m_order.qtyField));
    d.price = decimalOf(l->value(row, QStringLiteral("saleprice")));
    d.amount = (d.qty * d.price).round(d.amountDecimals);
    d.total = m_amount + m_tax;
    return d;
}

// Works on the row left by showCurrent. The result of sending is dropped, so a display that does
// not answer leaves the order as it is.
void TwinClick::poleDisplay(TwinPole layout)
{
    if (layout == TwinPole::None || m_current < 0)
        return;
    const DisplayedLine d = displayed(m_current);
    if (layout == TwinPole::Commands)
        sendPriceCommands(m_host, d);
    else
        sendPoleRows(m_host, twinPoleBytes(layout, d));
}

// ---------------------------------------------------------------------------------------------
// The widget.

TwinTile::TwinTile(TouchHost *host, QWidget *parent) : thobj(host, parent) {}

void TwinTile::Refresh()
{
    // 1. Values and switches.
    Slabel1()->setText(pgoodname);
    Stextbox2()->setText(pgoodname);
    Stextbox1()->setText(host() ? pprice.toString(host()->priceDecimals()) : pprice.toString());
    // A tile without a host shows neither picture nor price.
    pshowpic = host() && host()->props().pshowpic;
    pshowpri = host() && host()->props().pshowpri;
    // 2. The six parts follow the slot.
    const bool filled = !pgoodno.trimmed().isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(Shape1()), static_cast<QWidget *>(Shape2()), static_cast<QWidget *>(Stextbox1()),
                       static_cast<QWidget *>(Stextbox2()), static_cast<QWidget *>(Image1()), static_cast<QWidget *>(Slabel1())})
        w->setVisible(filled);
    // 3. The name box shows exactly when pictures show.
    pshowname = pshowpic;
    // 4. The switches decide last.
    showParts(filled);
    // Shape3 is shown even for an empty slot and raised last, above the other parts, because
    // eventFilter looks for the touch on this widget.
    Shape3()->show();
    Shape3()->raise();
}

// The touch acts on release. Returning true ends the event here, so the base class's filter does
// not handle the same release again; other events go on to it.
bool TwinTile::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Shape3() && event->type() == QEvent::MouseButtonRelease) {
        runClick();
        return true;
    }
    return thobj::eventFilter(watched, event);
}

} // namespace vm::touch
