/*
 * Turns a touch on a goods button into order lines and shows the result. SimplerGoodsTouch::run
 * asks for quantity and tastes, weighs, works out the price and reads a set meal's components
 * before it raises the counters, so a cancel or a failed read up to there leaves the order
 * unchanged. It then appends the goods line and its components, gives missing line ids and ends in
 * tail, which writes the totals before the pole display, second screen and grid use them. One
 * object serves one touch, and m_end records how it ended.
 */
#include "touch/simplergoods.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"
#include "touch/customerdisplay.h"
#include "touch/outsideforms.h"
#include "touch/scale.h"
#include "touch/touchsettings.h"

#include <QSerialPort>
#include <QSqlQuery>
#include <QTableView>

namespace vm::touch {

namespace {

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
    // The last line is the one just added; an order without lines gives row 0.
    const int row = lines ? std::max(0, lines->rowCount() - 1) : 0;
    t->setFocus();
    t->setCurrentIndex(t->model()->index(row, 0));
    // Goes on from the last line to the cell given by the grid's own position. With pactiverow 2
    // and pactivecol 1 the current cell becomes model row 2, column 0, and pactiverow is then
    // raised to 3. A cancelled quantity passes false and leaves that position alone.
    if (moveOn) {
        t->setCurrentIndex(t->model()->index(row, 1));
        t->setCurrentIndex(t->model()->index(grid->pactiverow, std::max(0, grid->pactivecol - 1)));
        ++grid->pactiverow;
    }
    t->viewport()->update();
}

// One part of a set meal, held in memory so that all parts are read before the first line is
// appended.
struct Component
{
    QString name, menuName;
    Decimal price;
};

} // namespace

bool simplerSecondScreenOn()
{
    registerTouchSettings();
    // Two settings decide together: the first has to be 1 and the second exactly 0.
    return settings::tgmenubtnSecondScreen.is("1") && settings::tgmenubtnSecondScreenLines.is("0");
}

// Copies one order line to the second screen's table. A screen that is switched off counts as
// success, because run() treats false as a failed touch.
bool appendSimplerSecondScreenLine(TouchHost &host, int row)
{
    if (!simplerSecondScreenOn())
        return true;
    const db::BufferedView *v = host.cursor(QStringLiteral("opitem_v"));
    const QSqlDatabase db = host.localData();
    if (!v || row < 0 || row >= v->rowCount() || !SecondScreen::build(db))
        return false;
    const db::TableDef &t = secondScreenLinesDef();
    QStringList names, marks;
    QVariantList bound;
    // The columns come from the table definition. A field that is not among the shared names gets
    // its empty value, so each column is always bound.
    for (const db::FieldDef &f : t.fields) {
        QVariant value = db::emptyValue(f);
        for (const char *shared : {"goodname2", "okind", "rem", "tradeqty", "saleprice", "prtmark", "pkno", "bpkno"})
            if (f.name.compare(QLatin1String(shared), Qt::CaseInsensitive) == 0) {
                // A null on the order line is replaced by the field's empty value, so no null is
                // passed on from the order.
                const QVariant own = v->value(row, QString::fromLatin1(shared));
                value = own.isNull() ? db::emptyValue(f) : own;
            }
        names << db::quoteName(f.name);
        marks << QStringLiteral("?");
        bound << db::toStorage(f, value);
    }
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(db::quoteName(t.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; ok && i < bound.size(); ++i)
        q.bindValue(i, bound.at(i));
    // The commit is reached only when the statement was prepared and executed.
    return ok && q.exec() && tx.commit();
}

// Lays out the bytes for the pole display by model. Any other model gives an empty array, which
// showSimplerTail takes as nothing to send in this form.
QByteArray simplerPoleRows(const QString &model, const QString &name, Decimal qty, Decimal amount, Decimal total,
                           int qtyDecimals, int amountDecimals)
{
    if (model == QLatin1String("0")) {
        // In full width each character takes two bytes in Big5, so a row of 30 bytes has 15
        // places: X, 5 for the quantity, 2 blanks and 7 for the amount. The third row fills the
        // same 15 with its 3-character label and 12 places for the total.
        const QString second = QLatin1Char('X') + fixedNumber(qty, 5, qtyDecimals) + QStringLiteral("  ")
                               + fixedNumber(amount, 7, amountDecimals);
        const QString third = QStringLiteral("小計：") + fullWidth(trimmedNumber(total, 7, amountDecimals).rightJustified(12));
        return text::toBig5(fitBytes(fullWidth(big5Safe(name)), 30) + fitBytes(fullWidth(second), 30) + fitBytes(third, 30));
    }
    if (model == QLatin1String("1")) {
        // Each part is 20 characters long, a label of 6 and a number set right in 14, so the two
        // follow each other without a separator.
        const QString price = QStringLiteral("PRICE:") + trimmedNumber(amount, 7, amountDecimals).rightJustified(14);
        const QString sum = QStringLiteral("TOTAL:") + trimmedNumber(total, 14, amountDecimals).rightJustified(14);
        return text::toBig5(price + sum);
    }
    return {};
}

// Shows one line and the order total on the customer's displays. It returns nothing and reports no
// failure, because the order lines already stand by now and a display problem must not undo them.
void showSimplerTail(TouchHost &host, int row, const SimplerTotals &totals)
{
    registerTouchSettings();
    const db::BufferedView *v = host.cursor(QStringLiteral("opitem_v"));
    // A row outside the lines, such as -1 for an empty order, leaves the name blank and the
    // quantity and price zero; the total is still shown.
    const bool has = v && row >= 0 && row < v->rowCount();
    const QString name = has ? v->value(row, QStringLiteral("goodname2")).toString() : QString();
    const QString rem = has ? v->value(row, QStringLiteral("rem")).toString() : QString();
    const Decimal qty = has ? decimalOf(v->value(row, QStringLiteral("tradeqty"))) : Decimal();
    const Decimal price = has ? decimalOf(v->value(row, QStringLiteral("saleprice"))) : Decimal();
    const int qd = host.qtyDecimals(), pd = host.priceDecimals(), ad = host.amountDecimals();
    const Decimal amount = (qty * price).round(ad);
    const Decimal total = totals.tax + totals.amount;
    if (settings::tilePoleDisplay.is("1")) {
        const QString model = settings::tilePoleDisplayModel.text();
        QSerialPort &pole = host.vmmscom();
        bool tested = true;
        if (model != QLatin1String("2")) {
            // The port test: opened and closed again; any error skips the display.
            const QString device = serialDevice(host.props().pdispport);
            if (pole.isOpen())
                pole.close();
            pole.setPortName(device);
            tested = !device.isEmpty() && pole.open(QIODevice::WriteOnly);
            if (tested)
                pole.close();
        }
        const QByteArray rows = simplerPoleRows(model, name, qty, amount, total, qd, ad);
        // Model 2 has no byte rows, so it passes on to the branch below, which sends commands
        // through the second port. That port is used only if it is already open.
        if (tested && !rows.isEmpty()) {
            writePoleDisplay(host, rows);
        } else if (model == QLatin1String("2")) {
            QSerialPort &commands = host.vmmscom2();
            if (commands.isOpen()) {
                DisplayedLine l{name, rem, qty, price, amount, total, qd, pd, ad};
                const QByteArray bytes = priceDisplayCommands(!settings::poleDisplayShowTotal.is("0"), l);
                // The wait of up to 2 seconds follows only when the port accepted all the bytes.
                if (commands.write(bytes) == bytes.size())
                    commands.waitForBytesWritten(2000);
            }
        }
    }
    if (simplerSecondScreenOn()) {
        const QSqlDatabase db = host.localData();
        if (!SecondScreen::build(db))
            return;
        const db::TableDef &t = secondScreenHeaderDef();
        // Brings a value into the stored form of its field; a name missing from the definition
        // passes the value through unchanged.
        auto stored = [&](const char *field, const QVariant &value) {
            const db::FieldDef *f = t.field(QString::fromLatin1(field));
            return f ? db::toStorage(*f, value) : value;
        };
        const QString first = text::big5Left(big5Safe(name.trimmed() + rem.trimmed()), 100);
        // For a quantity of 2 at 60 without decimals this reads "2 X 60=120".
        const QString second = text::big5Left(trimmedNumber(qty, 13, qd) + QStringLiteral(" X ") + trimmedNumber(price, 14, pd)
                                                  + QLatin1Char('=') + trimmedNumber(amount, 14, ad),
                                              100);
        db::WriteTransaction tx(db);
        if (!tx.isActive())
            return;
        // The statement has no condition, so it sets the values in every row of the header table.
        // The bind numbers below follow the order of the question marks and have to be changed
        // along with them.
        QSqlQuery q(db);
        if (q.prepare(QStringLiteral("UPDATE %1 SET scr_line1 = ?, scr_line2 = ?, scr_line3 = ?, ItemCount = ?, Tamount = ?, "
                                     "Cashpay = ?, Retcash = ?")
                          .arg(db::quoteName(t.name)))) {
            q.bindValue(0, stored("scr_line1", first));
            q.bindValue(1, stored("scr_line2", second));
            q.bindValue(2, stored("scr_line3", QString()));
            // Weighed goods can make the quantity a fraction, while the item count is a whole
            // number: 2.6 becomes 3.
            q.bindValue(3, stored("ItemCount", int(totals.qty.round(0).integerPart())));
            q.bindValue(4, stored("Tamount", QVariant::fromValue(total.round(ad))));
            // Both payment fields go back to zero with each line shown, so no earlier payment
            // stands beside the new total.
            q.bindValue(5, stored("Cashpay", QVariant::fromValue(Decimal())));
            q.bindValue(6, stored("Retcash", QVariant::fromValue(Decimal())));
            if (q.exec())
                tx.commit();
        }
    }
}

QString zeroWeightText()
{
    return QStringLiteral("S 讀取重量為0,請重試!");
}

SimplerGoodsTouch::SimplerGoodsTouch(TouchHost &host, const SimplerSlotKeys &keys) : m_host(host), m_keys(keys) {}

// Returns true only when the lines were added. Apart from the blank slot, each early way out sets
// m_end first.
bool SimplerGoodsTouch::run()
{
    registerTouchSettings();
    const QString name = m_keys.goodname.trimmed();
    // A slot that was reset has no goods name, so touching it does nothing at all.
    if (name.isEmpty())
        return false;
    TouchRun touch(m_host);
    auto failed = [&] {
        m_end = End::Failed;
        return touch.fail();
    };
    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    db::BufferedView *lines = m_host.cursor(QStringLiteral("opitem_v"));
    // The header row supplies tradeno and both counters, so no line can be made without it.
    if (!head || !lines || head->eof())
        return failed();
    const bool server = m_host.props().psqlquery;
    const QString menu = menuKey(m_keys.menu);
    // The key is used in two forms: without trailing blanks as the value in the queries, and as
    // menuKey gives it on the order lines.
    const QString bareMenu = text::trimBlanksRight(menu);
    const QString attached = attachedLineName(m_host, LineNames::Simpler);

    // Quantity.
    Decimal qty(1);
    // The question needs both the setting and a button with its picture mark; in other cases the
    // quantity stays 1. A cancel ends here, before any counter is raised.
    if (settings::tgmenubtnAskQuantity.is("1") && m_keys.picture) {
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
    // value(0) gives an empty map when no row was found, so the lookups below meet empty values
    // and not an index out of range.
    const QVariantMap row = goodsRow.rows.value(0);
    const int goodtype = wholeOf(row.value(QStringLiteral("goodtype")));
    Decimal price = decimalOf(row.value(QStringLiteral("saleprice")));
    const bool weighed = !server && wholeOf(row.value(QStringLiteral("weightmk"))) == 1 && settings::scaleEnabled.is("1")
                         && settings::scaleManual.is("0");

    // Seasoning combinations (local tables only).
    TasteChoice tastes;
    // The choice is offered only for goodtype 1 and only if the item has rows in tsfset. Closing
    // it without confirming drops the tastes, but the goods are still added, unlike a cancelled
    // quantity.
    if (!server && settings::tgmenubtnSeasoningSets.is("1") && goodtype == 1 && settings::tgmenubtnSeasoningSetsOff.is("0")) {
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
    // The weight replaces the quantity on the goods line. A failed weighing is only noted here and
    // dealt with after the counters have been raised.
    if (weighed) {
        const Weighing w = weigh(m_host.vmmscomqty());
        weighingFailed = !w.ok;
        weight = w.weight;
    }

    // Member price (server only).
    if (server && !settings::tgmenubtnMemberPrice.is("0")) {
        const QString customer = text::trimBlanksRight(head->value(QStringLiteral("ctmno")).toString());
        const ReadResult c = readRecords(m_host, QStringLiteral("SELECT discrate FROM {ctm} WHERE ctmno = ? LIMIT 1"), {customer});
        if (!c.ok)
            return failed();
        // The rate is a percentage: a price of 60 at rate 90 becomes 54 under setting 1. Setting 2
        // takes the item's mebprice instead. A zero rate or member price leaves the normal price
        // standing.
        const Decimal rate = decimalOf(c.rows.value(0).value(QStringLiteral("discrate")));
        const Decimal member = decimalOf(row.value(QStringLiteral("mebprice")));
        if (settings::tgmenubtnMemberPrice.is("1") && !rate.isZero())
            price = (price * rate * Decimal::fromString(QStringLiteral("0.01"))).round(m_host.priceDecimals());
        else if (settings::tgmenubtnMemberPrice.is("2") && !member.isZero())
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
            // The leading dash sets a component apart from its meal on the order. The menu name is
            // that of the component's own menu, not of the meal's.
            components << Component{QStringLiteral("-") + p.value(QStringLiteral("goodname")).toString().trimmed(),
                                    m.rows.value(0).value(QStringLiteral("tsmname")).toString(),
                                    decimalOf(p.value(QStringLiteral("saleprice")))};
        }
    }

    // Counters, also for a weighing that read nothing.
    const int pkno = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
    // imaxno numbers the line and bmaxno the batch. The batch goes into bpkno of the goods line
    // and its components, and putTastes later uses it to find the line that carries the price.
    const int batch = wholeOf(head->value(QStringLiteral("bmaxno"))) + 1;
    head->setValue(QStringLiteral("imaxno"), dec(Decimal(pkno)));
    head->setValue(QStringLiteral("bmaxno"), dec(Decimal(batch)));
    int last = 0;
    // New numbers follow the highest line_no and not the number of lines, so gaps do no harm:
    // after 1, 2 and 5 comes 6.
    for (int r = 0; r < lines->rowCount(); ++r)
        last = std::max(last, wholeOf(lines->value(r, QStringLiteral("line_no"))));

    if (weighingFailed) {
        msgbox(zeroWeightText());
        m_end = End::NotWeighed;
        // The boxes are written with no name and a zero quantity, and the totals and displays are
        // renewed from the lines already there.
        tail(QString(), Decimal().toString(m_host.qtyDecimals()));
        return false;
    }

    const bool secondScreen = simplerSecondScreenOn();

    // The goods' line: a running promotion's price, both days in, stands without the tastes.
    Decimal price2 = price;
    Decimal sale = price + tastes.paddprice;
    const QDate today = m_host.now().date();
    const QDate from = row.value(QStringLiteral("probdate")).toDate();
    const QDate to = row.value(QStringLiteral("proedate")).toDate();
    // Both days must be valid, and both belong to the period. The promotion price replaces a
    // member price worked out above. With a price of 60, a promotion at 50 and tastes at 10,
    // saleprice2 is 50 and saleprice 60.
    if (from.isValid() && to.isValid() && from <= today && today <= to) {
        price2 = decimalOf(row.value(QStringLiteral("proprice")));
        sale = price2 + tastes.paddprice;
    }
    // saleprice2 is stored without the tastes because putTastes starts from it at each later
    // change. omemo holds the code list that the taste buttons read back.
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
    if (at < 0 || (secondScreen && !appendSimplerSecondScreenLine(m_host, at)))
        return failed();
    // The goods line took last + 1, so the components go on from last + 2.
    int next = last + 2;
    // A component's price goes to listprice and no saleprice is given, as the meal is charged on
    // its main line. It also gets no pkno here, which is what the loop below looks for. Its
    // quantity is the one asked for, not the weight.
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
            // The id has to be set before the copy, because pkno is among the fields sent to the
            // second screen. The goods line already has its id and was copied above, so it is not
            // sent twice.
            lines->setValue(r, QStringLiteral("pkno"), dec(Decimal(m_host.raiseLineCounter())));
            if (secondScreen && !appendSimplerSecondScreenLine(m_host, r))
                return failed();
        }
    m_end = End::Added;
    tail(name, weight.toString(m_host.qtyDecimals()));
    return true;
}

// Closes a touch that added lines or failed to weigh. The totals come first because the displays
// need them, and the grid moves on last.
void SimplerGoodsTouch::tail(const QString &name, const QString &qty)
{
    m_host.setBoxText(QStringLiteral("stextbox1"), name);
    m_host.setBoxText(QStringLiteral("stextbox10"), qty);
    const SimplerTotals totals = writeSimplerTotals(m_host);
    const db::BufferedView *lines = m_host.cursor(QStringLiteral("opitem_v"));
    // The last line is the one displayed, which for a set meal is its last component. An empty
    // order gives -1, which showSimplerTail accepts.
    showSimplerTail(m_host, lines ? lines->rowCount() - 1 : -1, totals);
    focusGrid(m_host, true);
}

bool tgmenubtn::click()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    // pimgmk goes in as the picture mark, so it also decides whether this button can ask for a
    // quantity.
    return SimplerGoodsTouch(*host, {pgoodname, ptsmenuno, ptsgno, pimgmk}).run();
}

} // namespace vm::touch
