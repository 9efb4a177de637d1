/*
 * Turns a touch on a menu slot into lines in the order cursor opitem_v, then refreshes the totals,
 * grid focus and customer display. GoodsTouch::run first reads menu and goods rows and collects
 * size, seasoning or set-meal choices, and only then raises the counters in outp_v and appends the
 * goods' line. An optional GoodsTouchExtension, held in one process-wide slot, can then add
 * second-screen lines and promotions and may refuse the goods. Component lines wait for that
 * verdict, because they are numbered after whatever the promotion left. writeOrderTotals runs last
 * over the finished lines, and its sums go to the display.
 */
#include "touch/goodstouch.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"
#include "touch/conventions.h"
#include "touch/outsideforms.h"
#include "touch/touchsettings.h"

#include <QTableView>

namespace vm::touch {

namespace {

// Holds the installed extension as a function-local static, so it is constructed on first use. The
// slot starts empty, and run() treats an empty slot as no second screen, no promotions and no
// display.
std::shared_ptr<GoodsTouchExtension> &extensionSlot()
{
    static std::shared_ptr<GoodsTouchExtension> e;
    return e;
}

// A component line of a chosen set-meal item, kept until the goods' line is in.
struct Component
{
    // The name already carries its leading "-", which run() later uses to leave components out of
    // the piece count. itemKey is the key found in the meal's pmemo and becomes the component
    // line's own pmemo.
    QString name, itemKey, goodno;
    Decimal qty;
};

// The grid after a touch: the row current, the given column focused.
void focusGrid(TouchHost &host, int row, int column, bool nextRow)
{
    // A host without an xbrowse1 of this type, or a grid whose table has no model yet, is left
    // alone; the touch itself still counts.
    auto *grid = qobject_cast<xbrowse *>(host.member(QStringLiteral("xbrowse1")));
    if (!grid)
        return;
    QTableView *t = grid->Grid1();
    if (!t || !t->model())
        return;
    if (nextRow) {
        t->setFocus();
        // With nextRow set, the column argument is ignored and the grid's own pactivecol decides.
        // It counts from 1 while model columns count from 0, so pactivecol 3 selects column 2, and
        // 0 is held at column 0. A row of -1, meaning no current line, is likewise held at 0.
        t->setCurrentIndex(t->model()->index(std::max(0, row), std::max(0, grid->pactivecol - 1)));
        ++grid->pactiverow;
    } else {
        t->setFocus();
        t->setCurrentIndex(t->model()->index(std::max(0, row), column));
    }
    t->viewport()->update();
}

} // namespace

GoodsTouchExtension::~GoodsTouchExtension() = default;
// With this default false, run() never calls appendSecondScreenLine, since both of its calls
// depend on this answer. An extension that returns true must therefore override both.
bool GoodsTouchExtension::secondScreenLines(TouchHost &) { return false; }
bool GoodsTouchExtension::appendSecondScreenLine(TouchHost &, int) { return true; }
PromotionOutcome GoodsTouchExtension::promote(TouchHost &, const GoodsLineInput &) { return {}; }
void GoodsTouchExtension::showOnDisplay(TouchHost &, int, Decimal, Decimal) {}

// Replaces the previous extension and drops the slot's share in it. A pointer obtained earlier
// from goodsTouchExtension() may dangle afterwards, so it should not be kept across this call.
void setGoodsTouchExtension(std::shared_ptr<GoodsTouchExtension> extension)
{
    extensionSlot() = std::move(extension);
}

// Returns a borrowed pointer, null when nothing is installed; ownership stays with the slot.
GoodsTouchExtension *goodsTouchExtension()
{
    return extensionSlot().get();
}

QString stoppedGoodsText()
{
    return QStringLiteral("S 此商品已停售");
}

QString flagsFailureText()
{
    return QStringLiteral("S 通道無法建立,請重新進入系統");
}

GoodsTouch::GoodsTouch(TouchHost &host, const GoodsSlotKeys &keys) : m_host(host), m_keys(keys) {}

// Recomputes everything from the lines on each call, so it can be repeated after any change to
// them. Without an opitem_v cursor the sums stay at zero and the boxes are still written.
OrderTotals writeOrderTotals(TouchHost &host)
{
    OrderTotals t;
    const int places = host.amountDecimals();
    const db::BufferedView *lines = host.cursor(QStringLiteral("opitem_v"));
    const QString discount = discountLineName(host, LineNames::Other);
    for (int r = 0; lines && r < lines->rowCount(); ++r) {
        // Each line is rounded before it is summed, so the total equals the sum of the line
        // amounts shown at that precision. With 0 places, two lines of 1 x 10.4 give 10 + 10 = 20,
        // not 20.8 rounded to 21.
        const Decimal amount = (decimalOf(lines->value(r, QStringLiteral("tradeqty")))
                                * decimalOf(lines->value(r, QStringLiteral("saleprice")))).round(places);
        t.amount += amount;
        // Discount lines count in both sums: t.discounts is a part of t.amount, not something
        // still to be taken off it.
        if (sameText(lines->value(r, QStringLiteral("okind")).toString(), discount))
            t.discounts += amount;
    }
    // The setting "!" takes the rate from the host; any other value means a fixed 5 percent. An
    // amount of 200 at 5 gives 200 x 5 x 0.01 = 10 of tax. When addsTax says no, the figure
    // already in getkey7 is kept instead.
    const bool headerRate = settings::gmenubtnTaxRateFromOrder.is("!");
    const Decimal rate = headerRate ? host.taxRate() : Decimal(5);
    if (addsTax(host.boxText(QStringLiteral("getkey11")), false))
        t.tax = (t.amount * rate * Decimal::fromString(QStringLiteral("0.01"))).round(places);
    else
        t.tax = Decimal::fromString(host.boxText(QStringLiteral("getkey7")).trimmed());
    host.setBoxText(QStringLiteral("getkey6"), t.amount.toString(places));
    host.setBoxText(QStringLiteral("stextbox4"), t.discounts.toString(places));
    // The tax is added to the amount in both cases, including when it was read back from getkey7.
    host.setBoxText(QStringLiteral("stextbox3"), (t.tax + t.amount).toString(places));
    return t;
}

// Returns true only for End::Added; the other outcomes are told apart by m_end. The steps depend
// on their order: choices before counters, the goods' line before the promotion, the promotion
// before the components, and all lines before the totals.
bool GoodsTouch::run()
{
    // Comes before the first setting is read further down.
    registerTouchSettings();
    // 1. A slot without a goods does nothing.
    if (m_keys.goodname.trimmed().isEmpty()) {
        m_end = End::Blank;
        return false;
    }
    // Created before run() raises a counter or appends a line, so it starts from the order as it
    // was before the touch. Failure exits from here on go through touch.fail by way of the lambda
    // below.
    TouchRun touch(m_host);
    auto failed = [&](const QString &message = {}) {
        m_end = End::Failed;
        return touch.fail(message);
    };
    const QString menu = keyText(menuKey(m_keys.menu));
    // Serves two queries, so the order menu, kind, row must match the placeholders of both the
    // tsmmg and the tsmmgp statement.
    const QVariantList menuKeys{menu, m_keys.kind, m_keys.row};

    // 2. The goods' flags from its menu row.
    const ReadResult flags = readRecords(m_host,
                                         QStringLiteral("SELECT pakmark, tstqty, sizeqty, pakqty, stopmark, kbmark, nosmark, "
                                                        "notdis, cost FROM {tsmmg} WHERE tsmno = ? AND kpkno = ? AND pkno = ? "
                                                        "LIMIT 1"),
                                         menuKeys);
    if (!flags.ok)
        return failed(flagsFailureText());
    // A missing menu row is not a failure: rows.value(0) then gives an empty map. hasRow remembers
    // the difference, so that step 10 does not replace the goods' cost with a value from a row
    // that does not exist.
    const bool hasRow = !flags.rows.isEmpty();
    const QVariantMap row = flags.rows.value(0);
    const int pakmark = wholeOf(row.value(QStringLiteral("pakmark")));
    int tstqty = wholeOf(row.value(QStringLiteral("tstqty")));
    const int sizeqty = wholeOf(row.value(QStringLiteral("sizeqty")));
    const int pakqty = wholeOf(row.value(QStringLiteral("pakqty")));
    const int kbmark = wholeOf(row.value(QStringLiteral("kbmark")));
    const int nosmark = wholeOf(row.value(QStringLiteral("nosmark")));

    // 3. A goods no longer sold.
    if (wholeOf(row.value(QStringLiteral("stopmark"))) == 1) {
        msgbox(stoppedGoodsText());
        m_end = End::Stopped;
        return false;
    }

    // 4. Seasoning groups of the kind as a whole.
    QString source = QStringLiteral("0");
    // The kind is asked only when the goods has no seasoning groups of its own. source becomes "1"
    // when the kind's row supplied the count, which tells the seasoning form where to look.
    if (tstqty == 0) {
        const ReadResult kind = readRecords(m_host, QStringLiteral("SELECT tstqty FROM {tsmmk} WHERE tsmno = ? AND pkno = ? LIMIT 1"),
                                            {menu, m_keys.kind});
        if (!kind.ok)
            return failed(flagsFailureText());
        if (!kind.rows.isEmpty()) {
            tstqty = wholeOf(kind.rows.first().value(QStringLiteral("tstqty")));
            source = QStringLiteral("1");
        }
    }

    // 5. The goods record: list price and cost.
    const ReadResult goods = readRecords(m_host, QStringLiteral("SELECT listprice, cost, scost FROM {goods} WHERE goodno = ? LIMIT 1"),
                                         {keyText(m_keys.goodno)});
    if (!goods.ok)
        return failed();
    const QVariantMap goodsRow = goods.rows.value(0);
    Decimal listPrice = decimalOf(goodsRow.value(QStringLiteral("listprice")));
    // The setting "0" picks scost, anything else picks cost. Either one lasts only when the menu
    // has no row for this goods, because step 10 otherwise overwrites it.
    const bool standardCost = settings::tileCostFromStandard.is("0");
    Decimal cost = decimalOf(goodsRow.value(standardCost ? QStringLiteral("scost") : QStringLiteral("cost")));

    // 6. The slot's price wins.
    if (m_keys.price > Decimal())
        listPrice = m_keys.price;

    // 7. Sizes and seasonings.
    SizeSeasoningChoice sizes;
    // Sizes need pakmark 0 and set meals need pakmark 1, so one touch opens at most one of the two
    // forms.
    if ((sizeqty > 0 || tstqty > 0) && pakmark == 0) {
        sizes = askSizesAndSeasonings(m_host, m_keys.kind, m_keys.row, menuKey(m_keys.menu), source);
        // The last price set wins: a list price of 50, a slot price of 45 and a confirmed size
        // price of 60 sell at 60. A size price of zero keeps the 45.
        if (sizes.confirmed && !sizes.sizePrice.isZero())
            listPrice = sizes.sizePrice;
        // Clears whatever an unconfirmed form returned, so that its memos and added price cannot
        // reach the goods' line.
        if (!sizes.confirmed)
            sizes = {};
    }

    // 8. Set-meal choices and their component lines.
    SetMealChoice meal;
    QList<Component> components;
    if (pakmark == 1 && pakqty > 0) {
        meal = askSetMeal(m_host, m_keys.kind, m_keys.row, menuKey(m_keys.menu));
        // The choices come back as one text, so the meal's groups and items are walked again and
        // each item's key is searched for in it. Components therefore follow the menu's line_no
        // order, not the order of choosing.
        if (!meal.pmemo.trimmed().isEmpty()) {
            const ReadResult groups = readRecords(m_host,
                                                  QStringLiteral("SELECT gtstno FROM {tsmmgp} WHERE tsmno = ? AND kpkno = ? "
                                                                 "AND gpkno = ? ORDER BY line_no, gtstno"),
                                                  menuKeys);
            if (!groups.ok)
                return failed();
            for (const QVariantMap &g : groups.rows) {
                const QString group = g.value(QStringLiteral("gtstno")).toString();
                const ReadResult items = readRecords(m_host,
                                                     QStringLiteral("SELECT pkno, pkgoodname, goodno FROM {tststgi} "
                                                                    "WHERE gtstno = ? ORDER BY line_no, pkno"),
                                                     {keyText(group)});
                if (!items.ok)
                    return failed();
                for (const QVariantMap &item : items.rows) {
                    const QString key = itemKey(group, wholeOf(item.value(QStringLiteral("pkno"))));
                    const qsizetype at = meal.pmemo.indexOf(key);
                    if (at < 0)
                        continue;
                    // The five characters after the key hold the quantity: a key 6 long found at
                    // position 7 is followed by its quantity at 13 to 17. A quantity that reads as
                    // zero counts as 1.
                    Decimal qty = Decimal::fromString(meal.pmemo.mid(at + key.size(), 5).trimmed());
                    if (qty.isZero())
                        qty = Decimal(1);
                    components << Component{QStringLiteral("-") + item.value(QStringLiteral("pkgoodname")).toString().trimmed(),
                                            key, goodsKey(item.value(QStringLiteral("goodno")).toString().trimmed()), qty};
                }
            }
        }
    }

    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    db::BufferedView *lines = m_host.cursor(QStringLiteral("opitem_v"));

    // 9. The option form left without a choice.
    const bool hasOptions = sizeqty != 0 || tstqty != 0 || pakmark != 0;
    // sizes is confirmed only in step 7, which a set meal skips, so for a set meal an empty pmemo
    // alone abandons the touch. A size form that was confirmed with nothing chosen goes on and
    // adds the goods.
    if (sizes.smemo.trimmed().isEmpty() && sizes.omemo.trimmed().isEmpty() && meal.pmemo.trimmed().isEmpty()
        && hasOptions && !sizes.confirmed) {
        m_end = End::Abandoned;
        if (lines && lines->rowCount() > 0) {
            lines->last();
            focusGrid(m_host, lines->currentRow(), 0, false);
        }
        return false;
    }
    // The last check before run() writes to the order: the header row must exist, since it
    // supplies tradeno and both counters.
    if (!head || !lines || head->eof())
        return failed();

    // 10, 11. Cost and no-discount flag from the menu row.
    if (hasRow)
        cost = decimalOf(row.value(QStringLiteral("cost")));
    const int notdis = settings::gmenubtnReadNoDiscount.is("1") ? wholeOf(row.value(QStringLiteral("notdis"))) : 0;

    // 12. Counters: the line id and the click's group serial.
    const int pkno = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
    // pkno identifies a single line, while the serial goes into bpkno of the goods' line and all
    // its components, tying them together. With imaxno 7 and bmaxno 3, the goods' line gets pkno 8
    // and bpkno 4, and the header then holds 8 and 4.
    const int serial = wholeOf(head->value(QStringLiteral("bmaxno"))) + 1;
    head->setValue(QStringLiteral("imaxno"), dec(Decimal(pkno)));
    head->setValue(QStringLiteral("bmaxno"), dec(Decimal(serial)));

    // 13. The goods' line.
    auto lastLineNo = [&] {
        int m = 0;
        for (int r = 0; r < lines->rowCount(); ++r)
            m = std::max(m, wholeOf(lines->value(r, QStringLiteral("line_no"))));
        return m;
    };
    const int lineNo = lastLineNo() + 1;
    // The extras go into saleprice only; saleprice2 keeps the price without them. A list price of
    // 60 with 10 added is stored as saleprice2 60 and saleprice 70.
    const Decimal addPrices = sizes.oaddPrice + meal.paddPrice;
    QString rem = sizes.smemon.trimmed();
    if (!sizes.omemon.trimmed().isEmpty())
        rem += QLatin1Char('/') + sizes.omemon.trimmed();
    const int at = lines->appendValues({
        {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
        {QStringLiteral("goodname2"), m_keys.goodname.trimmed()},
        {QStringLiteral("goodno"), goodsKey(m_keys.goodno.trimmed())},
        {QStringLiteral("tradeqty"), dec(Decimal(1))},
        {QStringLiteral("saleprice2"), dec(listPrice)},
        {QStringLiteral("saleprice"), dec(listPrice + addPrices)},
        {QStringLiteral("cost"), dec(cost)},
        {QStringLiteral("pkno"), dec(Decimal(pkno))},
        {QStringLiteral("bpkno"), dec(Decimal(serial))},
        {QStringLiteral("line_no"), dec(Decimal(lineNo))},
        {QStringLiteral("smemo"), sizes.smemo},
        {QStringLiteral("sizerem"), sizes.smemon},
        {QStringLiteral("omemo"), sizes.omemo},
        {QStringLiteral("orem"), sizes.omemon},
        {QStringLiteral("oaddpri"), dec(sizes.oaddPrice)},
        {QStringLiteral("pmemo"), meal.pmemo},
        {QStringLiteral("pgrem"), meal.pmemon},
        {QStringLiteral("paddpri"), dec(meal.paddPrice)},
        {QStringLiteral("rem"), rem},
        {QStringLiteral("tsmno"), menuKey(m_keys.menu)},
        {QStringLiteral("tskno"), dec(Decimal(m_keys.kind))},
        {QStringLiteral("tsgno"), dec(Decimal(m_keys.row))},
        {QStringLiteral("notdis"), dec(Decimal(notdis))},
        {QStringLiteral("nosmark"), dec(Decimal(nosmark))},
    });
    if (at < 0)
        return failed();

    // 14. The customer's discount.
    if (settings::gmenubtnCustomerDiscount.is("1") && notdis == 0) {
        // The customer number is padded to 10 to match the stored key. An unknown customer is no
        // failure: the rate is then read from an empty map.
        const QString customer = m_host.boxText(QStringLiteral("fgetkey2")).trimmed();
        const ReadResult c = readRecords(m_host, QStringLiteral("SELECT discrate FROM {ctm} WHERE ctmno = ? LIMIT 1"),
                                         {keyText(padKey(customer, 10))});
        if (!c.ok)
            return failed();
        const Decimal rate = decimalOf(c.rows.value(0).value(QStringLiteral("discrate")));
        // The rate is the percentage still to be paid, applied to the price including extras: 70
        // at 90 gives 63. Zero means no discount is set, not a free goods. saleprice2 is left as
        // it was.
        if (!rate.isZero()) {
            const Decimal price = decimalOf(lines->value(at, QStringLiteral("saleprice")));
            lines->setValue(at, QStringLiteral("saleprice"),
                            dec((price * rate * Decimal::fromString(QStringLiteral("0.01"))).round(m_host.priceDecimals())));
        }
    }

    // 15, 16. The second screen and the promotions.
    GoodsTouchExtension *ext = goodsTouchExtension();
    // Asked once and reused for the components, so all lines of this touch are treated alike.
    const bool secondScreen = ext && ext->secondScreenLines(m_host);
    if (secondScreen && !ext->appendSecondScreenLine(m_host, at))
        return failed();
    PromotionOutcome promoted;
    if (ext) {
        // The list price and extras are handed over as they were before the customer's discount;
        // the discounted price is found only on the line at row `at`.
        promoted = ext->promote(m_host, {at, m_keys, listPrice, addPrices, sizes.smemo, sizes.smemon});
        if (!promoted.ok)
            return failed(promoted.failure);
    }

    // 17, 18. The component lines follow the click's last line; a refused goods loses its line.
    int next = lastLineNo() + 1;
    // A refusal is not a failure: the goods' line goes and the components are never added, but the
    // raised counters stay, leaving a gap in the ids. The totals below are still rewritten, and
    // the return value is false.
    if (promoted.refused) {
        m_end = End::Refused;
        msgbox(promoted.refusal);
        lines->deleteRowAt(at);
    } else {
        const QString attached = attachedLineName(m_host, LineNames::Other);
        // Numbering starts from a maximum taken again after promote, so lines the promotion
        // appended keep their place ahead of the components.
        for (const Component &c : std::as_const(components)) {
            QVariantHash values{
                {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
                {QStringLiteral("tradeqty"), dec(c.qty)},
                {QStringLiteral("tradeqty2"), dec(c.qty)},
                {QStringLiteral("okind"), attached},
                {QStringLiteral("goodname2"), c.name},
                {QStringLiteral("pmemo"), c.itemKey},
                {QStringLiteral("goodno"), c.goodno},
                {QStringLiteral("bpkno"), dec(Decimal(serial))},
                {QStringLiteral("tsmno"), menuKey(m_keys.menu)},
                {QStringLiteral("tskno"), dec(Decimal(m_keys.kind))},
                {QStringLiteral("tsgno"), dec(Decimal(m_keys.row))},
                {QStringLiteral("line_no"), dec(Decimal(next++))},
                {QStringLiteral("pkno"), dec(Decimal())},
            };
            // The second screen needs the line's final id when it is appended, so it is drawn
            // here. Otherwise the line goes in with 0 and the loop after the components gives it
            // one.
            if (secondScreen)
                values.insert(QStringLiteral("pkno"), dec(Decimal(m_host.raiseLineCounter())));
            const int added = lines->appendValues(values);
            if (added < 0 || (secondScreen && !ext->appendSecondScreenLine(m_host, added)))
                return failed();
        }
        // Every line still without an id takes the next one.
        for (int r = 0; r < lines->rowCount(); ++r)
            if (wholeOf(lines->value(r, QStringLiteral("pkno"))) == 0)
                lines->setValue(r, QStringLiteral("pkno"), dec(Decimal(m_host.raiseLineCounter())));
        m_host.setBoxText(QStringLiteral("stextbox1"), m_keys.goodname.trimmed());
        m_host.setBoxText(QStringLiteral("stextbox10"), Decimal(1).toString(m_host.qtyDecimals()));
        // Counts all rows, component and discount lines included, unlike the piece count in
        // stextbox5.
        m_host.setBoxText(QStringLiteral("stextbox8"), QString::number(lines->rowCount()));
        const QString deleted = QStringLiteral("刪");
        const QString discount = discountLineName(m_host, LineNames::Other);
        const QString service = serviceLineName(m_host, LineNames::Other);
        Decimal total;
        // Sums pieces sold, leaving out discount, deleted and service lines and the names starting
        // with "-". A meal of quantity 1 with three components plus a drink of quantity 2 makes 3.
        // Each quantity is rounded to a whole number before it is added.
        for (int r = 0; r < lines->rowCount(); ++r) {
            const QString kind = lines->value(r, QStringLiteral("okind")).toString();
            const QString name = lines->value(r, QStringLiteral("goodname2")).toString();
            if (sameText(kind, discount) || sameText(kind, deleted) || name.trimmed() == service
                || name.startsWith(QLatin1Char('-')))
                continue;
            total += decimalOf(lines->value(r, QStringLiteral("tradeqty"))).round(0);
        }
        m_host.setBoxText(QStringLiteral("stextbox5"), total.toString(0));
        m_end = End::Added;
    }

    // 20. Totals.
    const OrderTotals totals = writeOrderTotals(m_host);

    // 21. The current line, and the quantity keypad for a goods that asks for it.
    int current = -1;
    // The line is looked up by its id because other lines may have been added since it was
    // appended. With _xMobilemark other than 0 the line still becomes current, but shape7 is not
    // touched.
    if (kbmark == 1 && m_end == End::Added && lines->locate(QStringLiteral("pkno"), dec(Decimal(pkno)))) {
        current = lines->currentRow();
        if (m_host.publics()._xMobilemark == 0)
            m_host.touchShape(QStringLiteral("shape7"));
    } else if (lines->rowCount() > 0) {
        // Also covers a refused goods, where the last remaining line becomes current. If no line
        // is left, current stays -1 and the customer display is not updated.
        lines->last();
        current = lines->currentRow();
        focusGrid(m_host, current, 0, false);
    }

    // 22. The customer display.
    if (ext && current >= 0)
        ext->showOnDisplay(m_host, current, totals.amount, totals.tax);

    // 23. The next touch lands on the next grid row.
    focusGrid(m_host, current, 1, true);
    return m_end == End::Added;
}

} // namespace vm::touch
