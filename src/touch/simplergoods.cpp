#include "touch/simplergoods.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"
#include "touch/outsideforms.h"
#include "touch/scale.h"
#include "touch/touchsettings.h"

#include <QTableView>

namespace vm::touch {

namespace {

std::shared_ptr<SimplerDisplayExtension> &extensionSlot()
{
    static std::shared_ptr<SimplerDisplayExtension> e;
    return e;
}

Decimal decimalOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    return Decimal::fromString(v.toString());
}

QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

int wholeOf(const QVariant &v)
{
    return int(toWhole(v));
}

bool is(const char *name, const char *value)
{
    return sameText(setting(QString::fromLatin1(name)), QString::fromLatin1(value));
}

// The quantity form: a number above 0; 0, a negative answer, no number or a cancel is none.
std::optional<Decimal> askSimplerQuantity(TouchHost &host)
{
    const OutsideAnswer a = host.outsideForm(QStringLiteral("qtyadd"), {{QStringLiteral("top"), 113},
                                                                        {QStringLiteral("left"), 447},
                                                                        {QStringLiteral("qty"), 1}});
    if (!a.accepted)
        return std::nullopt;
    const std::optional<Decimal> q = Decimal::parse(a.values.value(QStringLiteral("qty")).toString().trimmed());
    if (!q || *q <= Decimal())
        return std::nullopt;
    return q;
}

void focusGrid(TouchHost &host, bool moveOn)
{
    auto *grid = qobject_cast<xbrowse *>(host.member(QStringLiteral("xbrowse1")));
    if (!grid || !grid->Grid1() || !grid->Grid1()->model())
        return;
    QTableView *t = grid->Grid1();
    const db::BufferedView *lines = host.cursor(QStringLiteral("opitem_v"));
    const int row = lines ? std::max(0, lines->rowCount() - 1) : 0;
    t->setFocus();
    t->setCurrentIndex(t->model()->index(row, 0));
    if (moveOn) {
        t->setCurrentIndex(t->model()->index(row, 1));
        t->setCurrentIndex(t->model()->index(grid->pactiverow, std::max(0, grid->pactivecol - 1)));
        ++grid->pactiverow;
    }
    t->viewport()->update();
}

struct Component
{
    QString name, menuName;
    Decimal price;
};

} // namespace

SimplerDisplayExtension::~SimplerDisplayExtension() = default;
bool SimplerDisplayExtension::appendSecondScreenLine(TouchHost &, int) { return true; }
void SimplerDisplayExtension::showLast(TouchHost &, int, const SimplerTotals &) {}

void setSimplerDisplayExtension(std::shared_ptr<SimplerDisplayExtension> extension)
{
    extensionSlot() = std::move(extension);
}

SimplerDisplayExtension *simplerDisplayExtension()
{
    return extensionSlot().get();
}

QString zeroWeightText()
{
    return QStringLiteral("S 讀取重量為0,請重試!");
}

SimplerGoodsTouch::SimplerGoodsTouch(TouchHost &host, const SimplerSlotKeys &keys) : m_host(host), m_keys(keys) {}

bool SimplerGoodsTouch::run()
{
    registerTouchSettings();
    const QString name = m_keys.goodname.trimmed();
    if (name.isEmpty())
        return false;
    TouchRun touch(m_host);
    auto failed = [&] {
        m_end = End::Failed;
        return touch.fail();
    };
    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    db::BufferedView *lines = m_host.cursor(QStringLiteral("opitem_v"));
    if (!head || !lines || head->eof())
        return failed();
    const bool server = m_host.props().psqlquery;
    const QString menu = menuKey(m_keys.menu);
    const QString bareMenu = text::trimBlanksRight(menu);
    const QString attached = attachedLineName(m_host, LineNames::Simpler);

    // Quantity.
    Decimal qty(1);
    if (is("tgmenubtn_ask_quantity", "1") && m_keys.picture) {
        const std::optional<Decimal> q = askSimplerQuantity(m_host);
        if (!q) {
            m_end = End::Cancelled;
            focusGrid(m_host, false);
            return false;
        }
        qty = *q;
    }

    // The menu's name and the goods row.
    const ReadResult menuRow = readRecords(m_host, QStringLiteral("SELECT tsmname FROM {tsmenu} WHERE tsmno = ? LIMIT 1"), {bareMenu});
    if (!menuRow.ok)
        return failed();
    const QString menuName = menuRow.rows.value(0).value(QStringLiteral("tsmname")).toString();
    const ReadResult goodsRow = readRecords(m_host,
                                            QStringLiteral("SELECT goodtype, saleprice, cost, probdate, proedate, proprice, nodismk, "
                                                           "goodno, mebprice, weightmk FROM {tsmenui} WHERE tsmno = ? AND pkno = ? LIMIT 1"),
                                            {bareMenu, m_keys.row});
    if (!goodsRow.ok)
        return failed();
    const QVariantMap row = goodsRow.rows.value(0);
    const int goodtype = wholeOf(row.value(QStringLiteral("goodtype")));
    Decimal price = decimalOf(row.value(QStringLiteral("saleprice")));
    const bool weighed = !server && wholeOf(row.value(QStringLiteral("weightmk"))) == 1 && is("scale_enabled", "1")
                         && is("scale_manual", "0");

    // Seasoning combinations (local tables only).
    TasteChoice tastes;
    if (!server && is("tgmenubtn_seasoning_sets", "1") && goodtype == 1 && is("tgmenubtn_seasoning_sets_off", "0")) {
        const ReadResult sets = readRecords(m_host, QStringLiteral("SELECT count(*) AS n FROM {tsfset} WHERE tsmno = ? AND pkno = ?"),
                                            {bareMenu, m_keys.row}, Source::Local);
        if (!sets.ok)
            return failed();
        if (toWhole(sets.rows.value(0).value(QStringLiteral("n"))) > 0) {
            tastes = askTastes(m_host, menu, m_keys.row, {}, {}, {});
            if (!tastes.confirmed)
                tastes = {};
        }
    }

    // Weighing: the first reading other than 0.
    Decimal weight = qty;
    bool weighingFailed = false;
    if (weighed) {
        const Weighing w = weigh(m_host.vmmscomqty());
        weighingFailed = !w.ok;
        weight = w.weight;
    }

    // Member price (server only).
    if (server && !is("tgmenubtn_member_price", "0")) {
        const QString customer = text::trimBlanksRight(head->value(QStringLiteral("ctmno")).toString());
        const ReadResult c = readRecords(m_host, QStringLiteral("SELECT discrate FROM {ctm} WHERE ctmno = ? LIMIT 1"), {customer});
        if (!c.ok)
            return failed();
        const Decimal rate = decimalOf(c.rows.value(0).value(QStringLiteral("discrate")));
        const Decimal member = decimalOf(row.value(QStringLiteral("mebprice")));
        if (is("tgmenubtn_member_price", "1") && !rate.isZero())
            price = (price * rate * Decimal::fromString(QStringLiteral("0.01"))).round(m_host.priceDecimals());
        else if (is("tgmenubtn_member_price", "2") && !member.isZero())
            price = member;
    }

    // A set meal's components.
    QList<Component> components;
    if (goodtype == 2) {
        const ReadResult parts = readRecords(m_host, QStringLiteral("SELECT tsmno, goodname, saleprice FROM {tststg2} "
                                                                     "WHERE tsmno = ? AND pkno = ?"),
                                             {bareMenu, m_keys.row});
        if (!parts.ok)
            return failed();
        for (const QVariantMap &p : parts.rows) {
            const ReadResult m = readRecords(m_host, QStringLiteral("SELECT tsmname FROM {tsmenu} WHERE tsmno = ? LIMIT 1"),
                                             {p.value(QStringLiteral("tsmno")).toString()});
            if (!m.ok)
                return failed();
            components << Component{QStringLiteral("-") + p.value(QStringLiteral("goodname")).toString().trimmed(),
                                    m.rows.value(0).value(QStringLiteral("tsmname")).toString(),
                                    decimalOf(p.value(QStringLiteral("saleprice")))};
        }
    }

    // Counters, also for a weighing that read nothing.
    const int pkno = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
    const int batch = wholeOf(head->value(QStringLiteral("bmaxno"))) + 1;
    head->setValue(QStringLiteral("imaxno"), dec(Decimal(pkno)));
    head->setValue(QStringLiteral("bmaxno"), dec(Decimal(batch)));
    int last = 0;
    for (int r = 0; r < lines->rowCount(); ++r)
        last = std::max(last, wholeOf(lines->value(r, QStringLiteral("line_no"))));

    if (weighingFailed) {
        msgbox(zeroWeightText());
        m_end = End::NotWeighed;
        tail(QString(), Decimal().toString(m_host.qtyDecimals()));
        return false;
    }

    SimplerDisplayExtension *ext = simplerDisplayExtension();
    const bool secondScreen = ext && is("tgmenubtn_second_screen", "1") && is("tgmenubtn_second_screen_lines", "0");

    // The goods' line: a running promotion's price, both days in, stands without the tastes.
    Decimal price2 = price;
    Decimal sale = price + tastes.paddprice;
    const QDate today = m_host.now().date();
    const QDate from = row.value(QStringLiteral("probdate")).toDate();
    const QDate to = row.value(QStringLiteral("proedate")).toDate();
    if (from.isValid() && to.isValid() && from <= today && today <= to) {
        price2 = decimalOf(row.value(QStringLiteral("proprice")));
        sale = price2 + tastes.paddprice;
    }
    const int at = lines->appendValues({
        {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
        {QStringLiteral("goodname2"), name},
        {QStringLiteral("tradeqty"), dec(weight)},
        {QStringLiteral("saleprice2"), dec(price2)},
        {QStringLiteral("cost"), dec(decimalOf(row.value(QStringLiteral("cost"))))},
        {QStringLiteral("pkno"), dec(Decimal(pkno))},
        {QStringLiteral("bpkno"), dec(Decimal(batch))},
        {QStringLiteral("line_no"), dec(Decimal(last + 1))},
        {QStringLiteral("tsmno"), menu},
        {QStringLiteral("tsgno"), dec(Decimal(m_keys.row))},
        {QStringLiteral("notdis"), dec(Decimal(wholeOf(row.value(QStringLiteral("nodismk")))))},
        {QStringLiteral("mkdname"), menuName},
        {QStringLiteral("goodno"), row.value(QStringLiteral("goodno")).toString()},
        {QStringLiteral("oaddpri"), dec(tastes.paddprice)},
        {QStringLiteral("omemo"), tastes.pmemo},
        {QStringLiteral("rem"), tastes.prem},
        {QStringLiteral("saleprice"), dec(sale)},
    });
    if (at < 0 || (secondScreen && !ext->appendSecondScreenLine(m_host, at)))
        return failed();
    int next = last + 2;
    for (const Component &c : std::as_const(components))
        if (lines->appendValues({{QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
                                 {QStringLiteral("goodname2"), c.name},
                                 {QStringLiteral("listprice"), dec(c.price)},
                                 {QStringLiteral("okind"), attached},
                                 {QStringLiteral("tradeqty"), dec(qty)},
                                 {QStringLiteral("mkdname"), c.menuName},
                                 {QStringLiteral("bpkno"), dec(Decimal(batch))},
                                 {QStringLiteral("tsmno"), menu},
                                 {QStringLiteral("tsgno"), dec(Decimal(m_keys.row))},
                                 {QStringLiteral("line_no"), dec(Decimal(next++))}})
            < 0)
            return failed();
    // Lines without an id take the next ones (and go to the second screen with their own batch).
    for (int r = 0; r < lines->rowCount(); ++r)
        if (wholeOf(lines->value(r, QStringLiteral("pkno"))) == 0) {
            lines->setValue(r, QStringLiteral("pkno"), dec(Decimal(m_host.raiseLineCounter())));
            if (secondScreen && !ext->appendSecondScreenLine(m_host, r))
                return failed();
        }
    m_end = End::Added;
    tail(name, weight.toString(m_host.qtyDecimals()));
    return true;
}

void SimplerGoodsTouch::tail(const QString &name, const QString &qty)
{
    m_host.setBoxText(QStringLiteral("stextbox1"), name);
    m_host.setBoxText(QStringLiteral("stextbox10"), qty);
    const SimplerTotals totals = writeSimplerTotals(m_host);
    const db::BufferedView *lines = m_host.cursor(QStringLiteral("opitem_v"));
    if (SimplerDisplayExtension *ext = simplerDisplayExtension())
        ext->showLast(m_host, lines ? lines->rowCount() - 1 : -1, totals);
    focusGrid(m_host, true);
}

bool tgmenubtn::click()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    return SimplerGoodsTouch(*host, {pgoodname, ptsmenuno, ptsgno, pimgmk}).run();
}

} // namespace vm::touch
