/*
 * Adjusts the order line a goods touch has just added by running up to five promotion rules over
 * opitem_v, each reading its own table through read(). apply() fixes the time once and calls the
 * switched-on rules in turn; a rule returns false to end the touch, leaving a failure or a refusal
 * in the shared PromotionResult. A rule that goes on may reprice the line through priceLine() or
 * append lines through appendPromotionLine(). The rules affect one another through the order: a
 * line marked "促" or gnote15 "Y" no longer counts towards a later rule's required quantity, so
 * their sequence matters.
 */
#include "touch/promotions.h"

#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"
#include "touch/conventions.h"
#include "touch/customerdisplay.h"
#include "touch/outsideforms.h"

#include <QHash>

namespace vm::touch {

namespace {

// The okind of a promoted line. priceLine() and appendPromotionLine() write it and
// countsAsOrdered() looks for the same character, so the two must stay in step or promoted lines
// would start earning further promotions.
const QString kPromoted = QStringLiteral("促");

Decimal field(const QVariantMap &row, const char *name)
{
    return decimalOf(row.value(QString::fromLatin1(name)));
}

int flagOf(const QVariantMap &row, const QString &name)
{
    return int(toWhole(row.value(name)));
}

// Lines that never count: components, deleted and discount lines, promoted lines.
bool countsAsOrdered(const QString &okind)
{
    // The literals are UTF-8 bytes and must be decoded as such; fromLatin1, which field() uses for
    // its plain column names, would turn them into other characters and nothing would match.
    for (const char *k : {"附", "刪", "折", "促"})
        if (sameText(okind, QString::fromUtf8(k)))
            return false;
    return true;
}

} // namespace

QString timedSaleRefusal()
{
    return QStringLiteral("S 此商品為限時銷售");
}

QString timedPromotionRefusal()
{
    return QStringLiteral("S 此商品為限時促銷");
}

bool dateHolds(QDate today, QDate begin, QDate end)
{
    // An empty begin date is the earliest date; an empty end date lets nothing through.
    if (!end.isValid() || !today.isValid())
        return false;
    // With both dates set, an end before the begin fails for each day, since no day can be on or
    // after the one and on or before the other.
    return (!begin.isValid() || begin <= today) && today <= end;
}

bool timeHolds(QTime now, int beginHour, int beginMinute, int endHour, int endMinute)
{
    // Hours and minutes are checked before the arithmetic below, because an hour of 24 or a minute
    // of 75 would still give a plausible minute count and shift the window silently.
    auto valid = [](int h, int m) { return h >= 0 && h <= 23 && m >= 0 && m <= 59; };
    if (!now.isValid() || !valid(beginHour, beginMinute) || !valid(endHour, endMinute))
        return false;
    // Times are compared as minutes since midnight with the seconds dropped. A window 10:00-14:30
    // becomes 600 to 870, and 14:30:59 is still 870, so it holds until 14:31.
    const int t = now.hour() * 60 + now.minute();
    const int b = beginHour * 60 + beginMinute;
    const int e = endHour * 60 + endMinute;
    if (b <= e)
        return b <= t && t <= e;
    return t >= b || t <= e;     // spans midnight
}

bool anyDayFlag(const QVariantMap &row, bool timedPromotion)
{
    // A row with none of these flags set is not limited by day at all; holdsByDays() relies on
    // this to tell "no day chosen" from "not today". For the timed promotion day9 and day10 count
    // too, so either of them alone makes the row limited by day.
    const int last = timedPromotion ? 10 : 8;
    for (int i = 1; i <= last; ++i)
        if (flagOf(row, QStringLiteral("day%1").arg(i)) == 1)
            return true;
    return false;
}

bool dayHolds(const QVariantMap &row, QDate today, bool holiday, bool timedPromotion)
{
    // Qt numbers Monday 1 to Sunday 7, so day1 to day7 are the weekdays in that order.
    bool holds = flagOf(row, QStringLiteral("day%1").arg(today.dayOfWeek())) == 1;
    if (timedPromotion && holiday && flagOf(row, QStringLiteral("day9")) == 1)
        holds = true;
    // Tested last so that it wins: on a holiday a set day8 closes the row even when the weekday
    // flag or day9 has just opened it. On other days day8 and day9 change nothing.
    if (holiday && flagOf(row, QStringLiteral("day8")) == 1)
        holds = false;
    return holds;
}

Decimal largestAddOn(Decimal counted, Decimal required, Decimal perRequired)
{
    // Also keeps the division below from a zero divisor.
    if (counted <= Decimal() || required <= Decimal())
        return Decimal();
    // The quotient is cut, not rounded, so that an unfinished multiple earns nothing: with 7
    // counted, 3 required and 2 per multiple, 7 / 3 is cut to 2 and the result is 4.
    return (counted / required).trunc() * perRequired;
}

Promotions::Promotions(TouchHost &host, SecondScreen *screen) : m_host(host), m_screen(screen)
{
}

PromotionResult Promotions::apply(const PromotionInput &in)
{
    PromotionResult r;
    // One clock reading serves all the rules of this touch, so a minute or midnight passing
    // between two of them cannot make them disagree. The holiday answer depends on that date and
    // is therefore reset together with it.
    m_now = m_host.now();
    m_holiday = -1;
    // Without the cursor or with a row outside it there is nothing to price, and the untouched
    // result (ok, not refused, no added rows) is returned. The rules index in.row without checking
    // it again.
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    if (!v || in.row < 0 || in.row >= v->rowCount())
        return r;
    // A switched-off rule is skipped by its &&, and the first rule to return false makes the ||
    // chain true, so the later rules do not run. A refused goods is thus never offered add-on or
    // bundle goods.
    const bool stop = (settings::gmenubtnTimedSales.is("1") && !timedSale(in, r))
                      || (settings::gmenubtnTimedPromotion.is("1") && !timedPromotion(in, r))
                      || (settings::gmenubtnQuantityPromotion.is("1") && !quantityAddOn(in, r))
                      || (settings::gmenubtnAmountPromotion.is("1") && !amountThreshold(in, r))
                      || (settings::gmenubtnBundlePromotion.is("1") && !bundle(in, r));
    // Only a refusal clears the second screen's row; a failed read leaves the screen alone. The
    // row is found by the line's pkno, so this has to run while the line is still in opitem_v, and
    // nothing here deletes it from there.
    if (stop && r.ok && r.refused && m_screen) {
        // The refused goods' line leaves the order, and so its row on the second screen.
        const int pkno = int(toWhole(v->value(in.row, QStringLiteral("pkno"))));
        if (!m_screen->removeLine(pkno)) {
            r.ok = false;
            r.failure = channelFailureText();
        }
    }
    return r;
}

// Fetches the rows of one goods on one menu. With windowed set, rows outside their dates or hours
// are dropped, so the caller's rows.first() is the first row open now. False means only that the
// read failed; finding no row is a success with an empty list.
bool Promotions::read(const QString &table, const PromotionInput &in, bool windowed, QList<QVariantMap> *rows)
{
    // The table's stored order decides which row is first.
    const QString order = m_host.props().psqlquery ? QString() : QStringLiteral(" ORDER BY rowid");
    const ReadResult got = readRecords(m_host, QStringLiteral("SELECT * FROM {%1} WHERE tsmno = ? AND gpkno = ?%2").arg(table, order),
                                       {text::trimBlanksRight(in.menu), in.goodsRow});
    if (!got.ok)
        return false;
    rows->clear();
    for (const QVariantMap &row : got.rows) {
        if (windowed && !(dateHolds(m_now.date(), row.value(QStringLiteral("begdate")).toDate(),
                                    row.value(QStringLiteral("enddate")).toDate())
                          && timeHolds(m_now.time(), flagOf(row, QStringLiteral("beghour")),
                                       flagOf(row, QStringLiteral("begmin")), flagOf(row, QStringLiteral("endhour")),
                                       flagOf(row, QStringLiteral("endmin")))))
            continue;
        *rows << row;
    }
    return true;
}

// Looks today up in the holiday table at most once per touch, and keeps the answer in m_holiday
// for the later rules. A failed read leaves m_holiday at -1, so it is not mistaken for an ordinary
// day.
bool Promotions::holidayToday(bool *holiday)
{
    if (m_holiday < 0) {
        const QDate today = m_now.date();
        // The server gets a date value, the local tables the date as ISO text such as 2024-05-01.
        const QVariant key = m_host.props().psqlquery ? QVariant(today) : QVariant(today.toString(Qt::ISODate));
        const ReadResult got = readRecords(m_host, QStringLiteral("SELECT holdate FROM {holitem} WHERE holdate = ?"), {key});
        if (!got.ok)
            return false;
        m_holiday = got.rows.isEmpty() ? 0 : 1;
    }
    *holiday = m_holiday == 1;
    return true;
}

// The return value tells whether the reads worked, and *holds carries the answer; on false *holds
// is not set, so callers must test the return value first.
bool Promotions::holdsByDays(const QVariantMap &first, bool timedPromotion, bool *holds)
{
    if (!anyDayFlag(first, timedPromotion)) {
        *holds = true;
        return true;
    }
    bool holiday = false;
    // The holiday table is read only when a holiday flag is set that could change the answer;
    // otherwise holiday stays false, which dayHolds() then ignores.
    const bool asks = flagOf(first, QStringLiteral("day8")) == 1
                      || (timedPromotion && flagOf(first, QStringLiteral("day9")) == 1);
    if (asks && !holidayToday(&holiday))
        return false;
    *holds = dayHolds(first, m_now.date(), holiday, timedPromotion);
    return true;
}

// Sets the promotional price: a fixed price wins over a rate, and the rate is a percentage of the
// line's present saleprice2. When both are zero the line keeps its price and its okind. As
// saleprice2 is overwritten, a rate from a later rule works on the price an earlier rule left.
void Promotions::priceLine(int row, Decimal price, Decimal rate, Decimal addPrices)
{
    db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    Decimal base = decimalOf(v->value(row, QStringLiteral("saleprice2")));
    if (!price.isZero())
        base = price;
    else if (!rate.isZero())
        base = (base * rate * Decimal::fromString(QStringLiteral("0.01"))).round(m_host.priceDecimals());
    else
        return;
    // saleprice2 holds the goods' price alone and saleprice adds the options, which are not
    // discounted. With saleprice2 50, rate 90 and add prices of 5, base becomes 45, saleprice2 45
    // and saleprice 50.
    v->setValue(row, QStringLiteral("saleprice2"), dec(base));
    v->setValue(row, QStringLiteral("saleprice"), dec(base + addPrices));
    v->setValue(row, QStringLiteral("okind"), kPromoted);
}

// A chosen size that no row names gives a zero price and a zero rate, which priceLine() takes as
// "leave the line alone"; it does not fall back to the first row. Only a blank size uses the first
// row.
std::pair<Decimal, Decimal> Promotions::sizePrice(const QList<QVariantMap> &rows, const QString &sizeName)
{
    if (rows.isEmpty())
        return {};
    if (sizeName.trimmed().isEmpty())
        return {field(rows.first(), "promprice"), field(rows.first(), "promdis")};
    for (const QVariantMap &row : rows)
        if (row.value(QStringLiteral("gsize")).toString().trimmed() == sizeName.trimmed())
            return {field(row, "promprice"), field(row, "promdis")};
    return {};
}

// Sums the quantity of this goods over the whole order, not just the touched line, so several
// single touches together can reach a required quantity. Lines already spent on a promotion
// (gnote15 "Y") and those countsAsOrdered() rejects are left out.
Decimal Promotions::countedQty(const PromotionInput &in) const
{
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    Decimal sum;
    for (int r = 0; r < v->rowCount(); ++r) {
        if (!sameText(v->value(r, QStringLiteral("tsmno")).toString(), in.menu)
            || toWhole(v->value(r, QStringLiteral("tsgno"))) != in.goodsRow
            || !countsAsOrdered(v->value(r, QStringLiteral("okind")).toString())
            || sameText(v->value(r, QStringLiteral("gnote15")).toString(), QStringLiteral("Y")))
            continue;
        // Each line is rounded before it is added, so the sum is made of quantities at the host's
        // own precision.
        sum += decimalOf(v->value(r, QStringLiteral("tradeqty"))).round(m_host.qtyDecimals());
    }
    return sum;
}

// Marks all lines of the goods as spent, so countedQty() gives 0 for them until more are ordered.
// Whole lines are marked: if 7 were counted and 3 are required, the odd one is spent as well.
void Promotions::markUsed(const PromotionInput &in)
{
    db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    for (int r = 0; r < v->rowCount(); ++r)
        if (sameText(v->value(r, QStringLiteral("tsmno")).toString(), in.menu)
            && toWhole(v->value(r, QStringLiteral("tsgno"))) == in.goodsRow)
            v->setValue(r, QStringLiteral("gnote15"), QStringLiteral("Y"));
}

// Adds one promoted line to the order and returns its row, or -1 when the append fails; callers
// then report no added row and send nothing to the second screen. The trade number, date and
// customer number are copied from the touched line.
int Promotions::appendPromotionLine(const PromotionInput &in, const NewLine &l)
{
    db::BufferedView *h = m_host.cursor(QStringLiteral("outp_v"));
    db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    int pkno = 0, bpkno = 0;
    // The new line takes the next pkno and a bpkno of its own, and the header is raised at once so
    // that the next line appended gets different numbers. Without a header row both stay 0.
    if (h && !h->eof()) {
        pkno = int(toWhole(h->value(QStringLiteral("imaxno")))) + 1;
        bpkno = int(toWhole(h->value(QStringLiteral("bmaxno")))) + 1;
        h->setValue(QStringLiteral("imaxno"), dec(Decimal(pkno)));
        h->setValue(QStringLiteral("bmaxno"), dec(Decimal(bpkno)));
    }
    qint64 lastLine = 0;
    for (int r = 0; r < v->rowCount(); ++r)
        lastLine = std::max(lastLine, toWhole(v->value(r, QStringLiteral("line_no"))));
    const QVariantMap stamps{{QStringLiteral("tradeno"), v->value(in.row, QStringLiteral("tradeno"))},
                             {QStringLiteral("tradedate"), v->value(in.row, QStringLiteral("tradedate"))},
                             {QStringLiteral("ctmno"), v->value(in.row, QStringLiteral("ctmno"))}};
    const int row = v->append();
    if (row < 0)
        return -1;
    for (auto it = stamps.cbegin(); it != stamps.cend(); ++it)
        v->setValue(row, it.key(), it.value());
    v->setValue(row, QStringLiteral("line_no"), dec(Decimal(lastLine + 1)));
    v->setValue(row, QStringLiteral("pkno"), dec(Decimal(pkno)));
    v->setValue(row, QStringLiteral("bpkno"), dec(Decimal(bpkno)));
    v->setValue(row, QStringLiteral("goodno"), l.goodno);
    v->setValue(row, QStringLiteral("goodname2"), l.goodname2);
    v->setValue(row, QStringLiteral("tsmno"), text::trimBlanksRight(l.tsmno2));
    v->setValue(row, QStringLiteral("tskno"), dec(Decimal(l.tskno)));
    v->setValue(row, QStringLiteral("tsgno"), dec(Decimal(l.tsgno)));
    v->setValue(row, QStringLiteral("tradeqty"), dec(l.qty));
    // Both prices are the same because an appended line has no option add prices.
    v->setValue(row, QStringLiteral("saleprice"), dec(l.price));
    v->setValue(row, QStringLiteral("saleprice2"), dec(l.price));
    v->setValue(row, QStringLiteral("cost"), dec(l.cost));
    v->setValue(row, QStringLiteral("okind"), kPromoted);
    if (l.used)
        v->setValue(row, QStringLiteral("gnote15"), QStringLiteral("Y"));
    return row;
}

// A goods missing from the menu is not a failure: the result is true with an empty *row, and
// callers must check for that before using the fields.
bool Promotions::menuGoods(const QString &menu, int pkno, QVariantMap *row)
{
    const ReadResult got = readRecords(m_host, QStringLiteral("SELECT goodno, goodname2, mkdname, listprice, kpkno "
                                                              "FROM {tsmmg} WHERE tsmno = ? AND pkno = ?"),
                                       {text::trimBlanksRight(menu), pkno});
    if (!got.ok)
        return false;
    *row = got.rows.isEmpty() ? QVariantMap() : got.rows.first();
    return true;
}

// A goods without a record costs 0; false is kept for a failed read.
bool Promotions::goodsCost(const QString &goodno, Decimal *cost)
{
    const ReadResult got = readRecords(m_host, QStringLiteral("SELECT cost FROM {goods} WHERE goodno = ?"),
                                       {text::trimBlanksRight(goodno)});
    if (!got.ok)
        return false;
    *cost = got.rows.isEmpty() ? Decimal() : field(got.rows.first(), "cost");
    return true;
}

// Each kind: false when the touch goes no further (a read failed, or the goods was refused).
#define VM_READ_OR_FAIL(expr)                                                                                          \
    if (!(expr)) {                                                                                                     \
        r.ok = false;                                                                                                  \
        r.failure = channelFailureText();                                                                              \
        return false;                                                                                                  \
    }

// Limits when a goods may be sold at all. The rows are read without the window filter, because no
// rows (sold at any time) must be told apart from rows whose window is closed (refused).
bool Promotions::timedSale(const PromotionInput &in, PromotionResult &r)
{
    QList<QVariantMap> rows;
    VM_READ_OR_FAIL(read(QStringLiteral("promotion3"), in, false, &rows));
    if (rows.isEmpty())
        return true;
    // The first row's dates and hours decide for the goods as a whole; the other rows serve only
    // to find the price of the chosen size.
    const QVariantMap &first = rows.first();
    const bool open = dateHolds(m_now.date(), first.value(QStringLiteral("begdate")).toDate(),
                                first.value(QStringLiteral("enddate")).toDate())
                      && timeHolds(m_now.time(), flagOf(first, QStringLiteral("beghour")),
                                   flagOf(first, QStringLiteral("begmin")), flagOf(first, QStringLiteral("endhour")),
                                   flagOf(first, QStringLiteral("endmin")));
    if (!open) {
        r.refused = true;
        r.refusal = timedSaleRefusal();
        return false;
    }
    const auto [price, rate] = sizePrice(rows, in.sizeName);
    priceLine(in.row, price, rate, in.addPrices);
    return true;
}

// Unlike timedSale(), being outside the dates or hours refuses nothing: such rows are filtered out
// and the goods keeps its price. A refusal needs a row inside its window whose days do not hold
// today and whose day10 is 1.
bool Promotions::timedPromotion(const PromotionInput &in, PromotionResult &r)
{
    QList<QVariantMap> rows;
    VM_READ_OR_FAIL(read(QStringLiteral("promotion1"), in, true, &rows));
    if (!rows.isEmpty()) {
        bool holds = false;
        VM_READ_OR_FAIL(holdsByDays(rows.first(), true, &holds));
        if (holds) {
            const auto [price, rate] = sizePrice(rows, in.sizeName);
            priceLine(in.row, price, rate, in.addPrices);
        } else if (flagOf(rows.first(), QStringLiteral("day10")) == 1) {
            r.refused = true;
            r.refusal = timedPromotionRefusal();
            return false;
        }
    }
    // Runs whether or not this rule priced the line, since timedSale() may have changed its price
    // just before.
    if (m_screen)
        VM_READ_OR_FAIL(m_screen->rewriteLine(in.row));
    return true;
}

// Offers a second goods at a special price once enough of the touched goods is on the order. Apart
// from a failed read, each way out returns true, so a missing add-on, too small a quantity or a
// declined offer still lets the following rules run.
bool Promotions::quantityAddOn(const PromotionInput &in, PromotionResult &r)
{
    QList<QVariantMap> rows;
    VM_READ_OR_FAIL(read(QStringLiteral("promotion2"), in, true, &rows));
    if (rows.isEmpty())
        return true;
    const QVariantMap &first = rows.first();
    bool holds = false;
    VM_READ_OR_FAIL(holdsByDays(first, false, &holds));
    if (!holds)
        return true;
    const QString menu2 = first.value(QStringLiteral("tsmno2")).toString();
    const int goods2 = int(toWhole(first.value(QStringLiteral("gpkno2"))));
    QVariantMap addOn;
    VM_READ_OR_FAIL(menuGoods(menu2, goods2, &addOn));
    if (addOn.isEmpty())
        return true;                // no such add-on goods: nothing is offered
    const QString goodno = addOn.value(QStringLiteral("goodno")).toString();
    Decimal cost;
    VM_READ_OR_FAIL(goodsCost(goodno, &cost));
    const Decimal required = field(first, "tradeqty");
    // Counted after the timed rules have run: if one of them has just promoted the touched line,
    // that line is no longer in the sum.
    const Decimal counted = countedQty(in);
    if (required <= Decimal() || required > counted)
        return true;
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    AddOnOffer offer;
    offer.goodname = v->value(in.row, QStringLiteral("goodname2")).toString();
    offer.goodno = goodno;
    offer.name = addOn.value(QStringLiteral("goodname2")).toString();
    offer.cost = cost;
    offer.listPrice = field(addOn, "listprice");
    offer.kind = int(toWhole(addOn.value(QStringLiteral("kpkno"))));
    offer.countedQty = counted;
    offer.maxQty = largestAddOn(counted, required, field(first, "tradeqty2"));
    // The cursor's rows count from 0, the offer's line from 1.
    offer.currentLine = in.row + 1;
    const AddOnAnswer answer = offerAddOn(m_host, offer);
    if (!answer.taken || answer.qty <= Decimal())
        return true;
    // Marked only once the offer is taken, so a declined offer leaves the quantity available to
    // bundle() and to later touches. Once taken, countedQty() finds nothing left of this goods,
    // and bundle() offers nothing for it in the same touch.
    markUsed(in);
    NewLine line;
    line.goodno = goodno;
    line.goodname2 = offer.name;
    line.tsmno2 = menu2;
    line.tskno = offer.kind;
    line.tsgno = goods2;
    line.qty = answer.qty;
    const Decimal promprice = field(first, "promprice");
    // A fixed price above 0 wins; otherwise promdis is a percentage of the menu's list price, so a
    // list price of 60 with promdis 50 gives 30.
    line.price = promprice > Decimal()
                     ? promprice
                     : (offer.listPrice * field(first, "promdis") * Decimal::fromString(QStringLiteral("0.01")))
                           .round(m_host.priceDecimals());
    line.cost = cost;
    line.used = true;
    const int row = appendPromotionLine(in, line);
    if (row >= 0) {
        r.addedRows << row;
        if (m_screen)
            VM_READ_OR_FAIL(m_screen->appendLine(row, true));
    }
    return true;
}

// Gives the touched goods a special price when the rest of the order is worth enough. It never
// refuses: below the threshold the line simply keeps its price.
bool Promotions::amountThreshold(const PromotionInput &in, PromotionResult &r)
{
    QList<QVariantMap> rows;
    VM_READ_OR_FAIL(read(QStringLiteral("promotion4"), in, true, &rows));
    // Must come before rows.first() is taken, so that a row of another dstype cannot supply the
    // threshold and the price.
    rows.removeIf([](const QVariantMap &row) { return toWhole(row.value(QStringLiteral("dstype"))) != 2; });
    if (!rows.isEmpty()) {
        const QVariantMap &first = rows.first();
        bool holds = false;
        VM_READ_OR_FAIL(holdsByDays(first, false, &holds));
        if (holds) {
            const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
            // Lines sharing the touched line's bpkno are left out of the sum below, so neither the
            // goods nor the lines grouped with it help to reach the threshold.
            const qint64 group = toWhole(v->value(in.row, QStringLiteral("bpkno")));
            Decimal rest;
            for (int i = 0; i < v->rowCount(); ++i) {
                if (sameText(v->value(i, QStringLiteral("okind")).toString(), QStringLiteral("刪"))
                    || toWhole(v->value(i, QStringLiteral("bpkno"))) == group)
                    continue;
                rest += (decimalOf(v->value(i, QStringLiteral("tradeqty")))
                         * decimalOf(v->value(i, QStringLiteral("saleprice"))))
                            .round(m_host.amountDecimals());
            }
            const Decimal threshold = field(first, "setamo");
            // Reaching the threshold exactly is enough: other lines of 180 and 120 meet a setamo
            // of 300. A threshold of 0 means no promotion, not one that always applies.
            if (!threshold.isZero() && !rest.isZero() && rest >= threshold)
                priceLine(in.row, field(first, "promprice"), field(first, "promdis"), in.addPrices);
        }
    }
    if (m_screen)
        VM_READ_OR_FAIL(m_screen->rewriteLine(in.row));
    return true;
}

// Offers a choice of goods once the touched goods reaches the required quantity, and appends one
// promoted line for each row taken. The touched goods leads to the first promotion5 row, whose
// promno then brings in all rows of that bundle, whichever goods they are stored under.
bool Promotions::bundle(const PromotionInput &in, PromotionResult &r)
{
    QList<QVariantMap> rows;
    VM_READ_OR_FAIL(read(QStringLiteral("promotion5"), in, true, &rows));
    if (rows.isEmpty())
        return true;
    const QVariantMap &first = rows.first();
    bool holds = false;
    VM_READ_OR_FAIL(holdsByDays(first, false, &holds));
    const Decimal required = field(first, "tradeqty");
    if (!holds || required <= Decimal() || required > countedQty(in))
        return true;
    const QString order = m_host.props().psqlquery ? QStringLiteral("line_no") : QStringLiteral("line_no, rowid");
    // These rows are not tested for dates, hours or days again; the first row's test stands for
    // the whole bundle.
    const ReadResult all = readRecords(m_host, QStringLiteral("SELECT * FROM {promotion5} WHERE promno = ? ORDER BY %1").arg(order),
                                       {text::trimBlanksRight(first.value(QStringLiteral("promno")).toString())});
    VM_READ_OR_FAIL(all.ok);
    // The working copy: the bundle's rows whose goods are on the menu, priced.
    QList<BundleRow> offered;
    // Keeps each goods' menu record so that rows naming the same goods cost one read, and so that
    // goodno and kpkno, which are taken from here again after the offer, are still at hand. A
    // missing goods is stored as an empty map and not looked up twice.
    QHash<QString, QVariantMap> goodsOf;     // tsmno2 + gpkno2 -> its menu goods
    for (const QVariantMap &row : all.rows) {
        BundleRow b;
        b.tsmno2 = row.value(QStringLiteral("tsmno2")).toString();
        b.gpkno2 = int(toWhole(row.value(QStringLiteral("gpkno2"))));
        const QString key = menuKey(b.tsmno2) + QString::number(b.gpkno2);
        if (!goodsOf.contains(key)) {
            QVariantMap g;
            VM_READ_OR_FAIL(menuGoods(b.tsmno2, b.gpkno2, &g));
            goodsOf.insert(key, g);
        }
        // value() returns a copy, which the const reference keeps alive to the end of the loop
        // body; later inserts into goodsOf do not affect it.
        const QVariantMap &g = goodsOf.value(key);
        if (g.isEmpty())
            continue;               // no such bundle goods: its row is left out
        b.goodname2 = g.value(QStringLiteral("goodname2")).toString();
        b.mkdname = g.value(QStringLiteral("mkdname")).toString();
        b.saleprice = field(g, "listprice");
        b.promprice = field(row, "promprice");
        // A zero promprice means the percentage applies: a list price of 80 with promdis 75 gives
        // 60.
        if (b.promprice.isZero())
            b.promprice = (b.saleprice * Decimal::fromString(QStringLiteral("0.01")) * field(row, "promdis"))
                              .round(m_host.priceDecimals());
        b.selqty = field(row, "tradeqty2");
        offered << b;
    }
    if (offered.isEmpty())
        return true;
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    const QList<BundleRow> taken = offerBundle(m_host, v->value(in.row, QStringLiteral("goodname2")).toString(), offered);
    // An empty answer skips the loop, so nothing is marked as used and the quantity still counts
    // at the next touch.
    for (const BundleRow &b : taken) {
        if (b.selqty <= Decimal())
            continue;
        const QVariantMap &g = goodsOf.value(menuKey(b.tsmno2) + QString::number(b.gpkno2));
        NewLine line;
        line.goodno = g.value(QStringLiteral("goodno")).toString();
        VM_READ_OR_FAIL(goodsCost(line.goodno, &line.cost));
        // Repeated for each row taken, which does no harm as it writes the same mark. It stands
        // after the quantity test and the cost read, so a row without quantity or a failed first
        // read does not spend the goods.
        markUsed(in);
        line.goodname2 = b.goodname2;
        line.tsmno2 = b.tsmno2;
        line.tskno = int(toWhole(g.value(QStringLiteral("kpkno"))));
        line.tsgno = b.gpkno2;
        line.qty = b.selqty;
        line.price = b.promprice;
        const int row = appendPromotionLine(in, line);
        if (row >= 0) {
            r.addedRows << row;
            if (m_screen)
                VM_READ_OR_FAIL(m_screen->appendLine(row, true));
        }
    }
    return true;
}

#undef VM_READ_OR_FAIL

} // namespace vm::touch
