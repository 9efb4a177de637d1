#include "touch/tickettile.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "touch/conventions.h"
#include "touch/outsideforms.h"
#include "touch/scale.h"
#include "touch/touchsettings.h"

namespace vm::touch {

TicketQuantity ticketQuantity(TouchHost &host, const QVariantMap &goods)
{
    registerTouchSettings();
    TicketQuantity q;
    q.weighed = settings::scaleEnabled.is("1") && settings::scaleManual.is("0")
                && toWhole(goods.value(QStringLiteral("weightmk"))) == 1;
    if (!q.weighed)
        return q;
    const Weighing w = weigh(host.vmmscomqty());
    const Decimal net = w.weight - decimalOf(goods.value(QStringLiteral("gw")));
    q.readings = w.calls;
    q.ok = w.ok && net > Decimal();
    q.qty = q.ok ? net : Decimal();
    return q;
}

bool ticketCommissionOn()
{
    registerTouchSettings();
    return settings::thobjpCommissionEnabled.is("1") && settings::thobjpCommissionByGoods.is("1");
}

TicketClick::TicketClick(TouchHost &host, const QString &code) : m_host(host), m_code(code) {}

// The number of people of the pick's line: asked under thobjp_ticket_people "1" on the server for
// goods marked peoplemk 1 (of the goods' st_goods row; goods not found read 0).
bool TicketClick::askPeople(TwinClick &c, int row)
{
    db::BufferedView *lines = c.lines();
    if (!settings::thobjpTicketPeople.is("1") || !m_host.props().psqlquery || !lines || row < 0
        || row >= lines->rowCount() || !c.found() || c.goodsWhole(QStringLiteral("peoplemk")) != 1)
        return false;
    // The form gives the number back, never through a shared variable, so a form that gives
    // nothing back stores 0.
    lines->setValue(row, QStringLiteral("peopleqty"), dec(Decimal(vm::touch::askPeople(m_host))));
    return true;
}

TicketClick::End TicketClick::run()
{
    registerTouchSettings();
    TwinClick c(m_host, Source::Host);
    if (!c.begin(m_code))
        return End::Blank;
    if (!c.readCustomer() || !c.findGoods())
        return End::Failed;

    End end = End::Unknown;
    if (c.found()) {
        const Decimal price = c.price(settings::thobjpPriceRule.text());
        const Decimal cost = c.lineCost(settings::thobjpCostFromStandard.is("1"));
        const TicketQuantity q = ticketQuantity(m_host, c.goods());
        const int repeated = settings::thobjpAccumulateQuantity.is("1") ? c.repeatLine() : -1;
        if (repeated >= 0) {
            // The repeated pick grows the goods' line (by 0 when the scale gave nothing) and keeps
            // its commission rates.
            if (!q.ok)
                msgbox(tileNoWeightText());
            c.grow(repeated, q.qty);
            c.setPick(repeated);
            askPeople(c, repeated);
            end = q.ok ? End::Grown : End::NoWeight;
        } else if (!q.ok) {
            // No weight: no line, no people asked; the line of the header's last key is shown.
            msgbox(tileNoWeightText());
            c.setPickKey(int(toWhole(c.header()->value(QStringLiteral("imaxno")))));
            end = End::NoWeight;
        } else {
            const int key = c.raise(QStringLiteral("imaxno"));
            QVariantHash values{
                {QStringLiteral("line_no"), dec(Decimal(c.highestLine() + 1))},
                {QStringLiteral("goodno"), c.goodno()},
                {QStringLiteral("tradeqty"), dec(q.qty)},
                {QStringLiteral("saleprice"), dec(price)},
                {QStringLiteral("saleprice2"), dec(price)},
                {QStringLiteral("pkno"), dec(Decimal(key))},
                {QStringLiteral("rem"), QString()},
                {QStringLiteral("cost"), dec(cost)},
                {QStringLiteral("stax"), dec(c.goodsDecimal(QStringLiteral("stax")))},
            };
            if (ticketCommissionOn())
                for (int i = 1; i <= 5; ++i)
                    values.insert(QStringLiteral("rate%1").arg(i), dec(c.goodsDecimal(QStringLiteral("gdrate%1").arg(i))));
            const int row = c.appendLine(values);
            c.setPick(row);
            askPeople(c, row);
            end = End::Added;
        }
    } else {
        msgbox(twinUnknownGoodsText(englishUi()));
    }

    // Totals over every line, attached lines included; tax at 5 % on "三聯" ("Plus_tax").
    c.totals(true);
    if (!c.tax({&settings::thobjpTaxOnTaxableLines, false, true}))
        return End::Failed;
    c.showCurrent();
    if (settings::tilePoleDisplay.is("1"))
        c.poleDisplay(twinPoleOfModel(settings::tilePoleDisplayModel.text()));
    if (settings::thobjpEditAfterPick.is("1"))
        m_host.touchShape(QStringLiteral("shape9"));
    return end;
}

thobjp::thobjp(TouchHost *host, QWidget *parent) : TwinTile(host, parent) {}

TicketClick::End thobjp::click()
{
    if (!host())
        return TicketClick::End::Blank;
    TicketClick c(*host(), pgoodno);
    return c.run();
}

void thobjp::runClick()
{
    click();
}

} // namespace vm::touch
