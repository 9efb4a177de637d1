/*
 * Wraps the host's other forms in typed functions. Each one packs its arguments into named values,
 * calls host.outsideForm with the form's name, and turns the returned values back into a struct,
 * list or number. The value names are the contract with the forms, so a changed name must change
 * on both sides. What an unaccepted answer means differs by function: some pass the flag on, some
 * return nothing taken, and some look only at which values came back.
 */
#include "touch/outsideforms.h"

#include "touch/conventions.h"

namespace vm::touch {

namespace {

bool handheld(TouchHost &host)
{
    return host.publics()._xMobilemark == 1;
}

// Decimals cross to the forms as text; decimalOf turns the answers back.
QVariant decVar(Decimal d)
{
    return d.toString();
}

// The given position applies to the full-size forms; a handheld form opens at 0, 0.
QVariantMap placed(TouchHost &host, int top, int left)
{
    const bool small = handheld(host);
    return {{QStringLiteral("top"), small ? 0 : top}, {QStringLiteral("left"), small ? 0 : left}};
}

} // namespace

// The values are returned whether or not the form was accepted, so the caller has to check the
// flag first. The names read here are those OptionSelection::answer() writes. The result is built
// by position, so its order must match the fields of SizeSeasoningChoice.
SizeSeasoningChoice askSizesAndSeasonings(TouchHost &host, int kind, int goodsRow, const QString &menu,
                                          const QString &seasoningSource)
{
    QVariantMap a = placed(host, 113, 447);
    a.insert(QStringLiteral("kind"), kind);
    a.insert(QStringLiteral("goodsrow"), goodsRow);
    a.insert(QStringLiteral("menu"), padKey(menu, 10));
    a.insert(QStringLiteral("one"), 1);
    a.insert(QStringLiteral("source"), seasoningSource);
    const OutsideAnswer r = host.outsideForm(handheld(host) ? QStringLiteral("mtsbomadd1") : QStringLiteral("tsbomadd1"), a);
    const QVariantMap &v = r.values;
    return {r.accepted, v.value(QStringLiteral("smemo")).toString(), v.value(QStringLiteral("smemon")).toString(),
            decimalOf(v.value(QStringLiteral("sizeprice"))), v.value(QStringLiteral("omemo")).toString(),
            v.value(QStringLiteral("omemon")).toString(), decimalOf(v.value(QStringLiteral("oaddprice")))};
}

// Works like askSizesAndSeasonings, but reads the set-meal part of the same answer: pmemo, pmemon
// and paddprice.
SetMealChoice askSetMeal(TouchHost &host, int kind, int goodsRow, const QString &menu)
{
    QVariantMap a = placed(host, 113, 447);
    a.insert(QStringLiteral("kind"), kind);
    a.insert(QStringLiteral("goodsrow"), goodsRow);
    a.insert(QStringLiteral("menu"), padKey(menu, 10));
    a.insert(QStringLiteral("one"), 1);
    const OutsideAnswer r = host.outsideForm(handheld(host) ? QStringLiteral("mtsbomadd2") : QStringLiteral("tsbomadd2"), a);
    return {r.accepted, r.values.value(QStringLiteral("pmemo")).toString(),
            r.values.value(QStringLiteral("pmemon")).toString(), decimalOf(r.values.value(QStringLiteral("paddprice")))};
}

Decimal askItemQuantity(TouchHost &host, Decimal start)
{
    QVariantMap a = placed(host, 113, 447);
    a.insert(QStringLiteral("qty"), decVar(start));
    const OutsideAnswer r = host.outsideForm(handheld(host) ? QStringLiteral("mtqtyadd") : QStringLiteral("tqtyadd"), a);
    // The presence of qty decides, not the accepted flag; an answer without it leaves the starting
    // quantity as it was.
    return r.values.contains(QStringLiteral("qty")) ? decimalOf(r.values.value(QStringLiteral("qty"))) : start;
}

// Has one form and one position for both kinds of device. An answer without qty counts as 1, the
// same number the form is opened with.
Decimal askQuantity(TouchHost &host)
{
    const OutsideAnswer r = host.outsideForm(QStringLiteral("qtyadd"),
                                             {{QStringLiteral("top"), 113}, {QStringLiteral("left"), 447},
                                              {QStringLiteral("qty"), 1}});
    return r.values.contains(QStringLiteral("qty")) ? decimalOf(r.values.value(QStringLiteral("qty")))
                                                    : Decimal::fromString(QStringLiteral("1"));
}

TasteChoice askTastes(TouchHost &host, const QString &menu, int goodsSerial, const QString &codes,
                      const QString &lineName, const QString &names)
{
    const OutsideAnswer r = host.outsideForm(
        QStringLiteral("flavorform"),
        {{QStringLiteral("top"), 38}, {QStringLiteral("left"), 98}, {QStringLiteral("menu"), padKey(menu, 10)},
         {QStringLiteral("serial"), goodsSerial}, {QStringLiteral("pmemo"), codes},
         {QStringLiteral("linename"), lineName}, {QStringLiteral("prem"), names}});
    // The codes and names passed in are also the fallback, so an answer that lacks them leaves the
    // line's tastes unchanged. The added price has no such fallback.
    return {r.accepted, r.values.value(QStringLiteral("pmemo"), codes).toString(),
            r.values.value(QStringLiteral("prem"), names).toString(), decimalOf(r.values.value(QStringLiteral("paddprice")))};
}

AddOnAnswer offerAddOn(TouchHost &host, const AddOnOffer &o)
{
    const OutsideAnswer r = host.outsideForm(
        QStringLiteral("getitemg"),
        {{QStringLiteral("goodname"), o.goodname}, {QStringLiteral("goodno"), o.goodno}, {QStringLiteral("name"), o.name},
         {QStringLiteral("cost"), decVar(o.cost)}, {QStringLiteral("listprice"), decVar(o.listPrice)},
         {QStringLiteral("kind"), o.kind}, {QStringLiteral("countedqty"), decVar(o.countedQty)},
         {QStringLiteral("maxqty"), decVar(o.maxQty)}, {QStringLiteral("currentline"), o.currentLine}});
    AddOnAnswer a;
    // Taken needs both the accepted form and an ok value of 1; an accepted answer without ok
    // counts as declined.
    a.taken = r.accepted && r.values.value(QStringLiteral("ok")).toInt() == 1;
    // Without a qty value the quantity stays as AddOnAnswer initialises it, while goods number and
    // name fall back to those offered.
    if (r.values.contains(QStringLiteral("qty")))
        a.qty = decimalOf(r.values.value(QStringLiteral("qty")));
    a.goodno = r.values.value(QStringLiteral("goodno"), o.goodno).toString();
    a.name = r.values.value(QStringLiteral("name"), o.name).toString();
    return a;
}

// The form gets the rows as maps and answers with indexes into them. Of three rows offered, an
// answer of row 1 with selqty 2 returns a copy of the second row with quantity 2. A form that was
// not accepted gives an empty list. The result follows the order of the answer, and a row named
// twice comes back twice.
QList<BundleRow> offerBundle(TouchHost &host, const QString &goodname, const QList<BundleRow> &rows)
{
    QVariantList offered;
    for (const BundleRow &b : rows)
        offered << QVariantMap{{QStringLiteral("tsmno2"), b.tsmno2}, {QStringLiteral("gpkno2"), b.gpkno2},
                               {QStringLiteral("goodname2"), b.goodname2}, {QStringLiteral("mkdname"), b.mkdname},
                               {QStringLiteral("promprice"), decVar(b.promprice)},
                               {QStringLiteral("saleprice"), decVar(b.saleprice)},
                               {QStringLiteral("selqty"), decVar(b.selqty)}};
    const OutsideAnswer r = host.outsideForm(QStringLiteral("gettsmenui2"),
                                             {{QStringLiteral("goodname"), goodname}, {QStringLiteral("rows"), offered}});
    QList<BundleRow> taken;
    if (!r.accepted)
        return taken;
    // The answer: for each row taken, its index among the rows offered and its quantity.
    for (const QVariant &t : r.values.value(QStringLiteral("taken")).toList()) {
        const QVariantMap m = t.toMap();
        // A missing index becomes -1 and is skipped like one past the end, so rows.at is not
        // called out of range.
        const int i = m.value(QStringLiteral("row"), -1).toInt();
        if (i < 0 || i >= rows.size())
            continue;
        // Names and prices come from the caller's own row; the answer can change just the
        // quantity.
        BundleRow b = rows.at(i);
        if (m.contains(QStringLiteral("selqty")))
            b.selqty = decimalOf(m.value(QStringLiteral("selqty")));
        taken << b;
    }
    return taken;
}

// The form's answer is not used, so the caller learns nothing about how it was closed. Table and
// area are trimmed, while time and staff are passed on as given.
void openTableOrder(TouchHost &host, const QString &table, const QString &time, const QString &area,
                    const QString &staff, bool addMode)
{
    host.outsideForm(QStringLiteral("output4"),
                     {{QStringLiteral("first"), 5}, {QStringLiteral("second"), 1},
                      {QStringLiteral("table"), table.trimmed()}, {QStringLiteral("time"), time},
                      {QStringLiteral("area"), area.trimmed()}, {QStringLiteral("staff"), staff},
                      {QStringLiteral("addmode"), addMode}});
}

StaffAnswer askStaff(TouchHost &host, bool secondForm)
{
    const OutsideAnswer r = host.outsideForm(secondForm ? QStringLiteral("class3") : QStringLiteral("class2"), {});
    // The accepted flag is not passed on; a form closed without an answer shows up as empty staff
    // and code texts.
    return {r.values.value(QStringLiteral("staff")).toString(), r.values.value(QStringLiteral("code")).toString()};
}

// An answer without parts gives an empty list, which callers must take as no split. A part that
// lacks usetime or prncond gets 0 there.
QList<TablePart> askTableSplit(TouchHost &host, const QString &table, const QString &area, int pkno)
{
    const OutsideAnswer r = host.outsideForm(QStringLiteral("sptable"),
                                             {{QStringLiteral("table"), table.trimmed()},
                                              {QStringLiteral("area"), area.trimmed()},
                                              {QStringLiteral("pkno"), pkno}});
    QList<TablePart> parts;
    for (const QVariant &p : r.values.value(QStringLiteral("parts")).toList()) {
        const QVariantMap m = p.toMap();
        parts << TablePart{m.value(QStringLiteral("tableno")).toString(), decimalOf(m.value(QStringLiteral("tbtop"))),
                           decimalOf(m.value(QStringLiteral("tbleft"))), decimalOf(m.value(QStringLiteral("tbwidth"))),
                           decimalOf(m.value(QStringLiteral("tbheight"))), decimalOf(m.value(QStringLiteral("tbpamt"))),
                           m.value(QStringLiteral("usetime")).toInt(), m.value(QStringLiteral("prncond")).toInt()};
    }
    return parts;
}

// The reading of the answer is kept apart in peopleOf, so an answer obtained elsewhere goes
// through the same checks.
int askPeople(TouchHost &host)
{
    return peopleOf(host.outsideForm(QStringLiteral("peopleadd"),
                                     {{QStringLiteral("arg1"), 0}, {QStringLiteral("arg2"), 0}, {QStringLiteral("arg3"), 0}}));
}

// Turns an answer into a head count from 0 to 99999, where 0 also stands for no usable answer.
// "12" gives 12; "2.5", "-1", "100000" and text that is no number give 0.
int peopleOf(const OutsideAnswer &answer)
{
    constexpr int most = 99999;   // what peopleqty (5 digits) holds
    const QVariant v = answer.values.value(QStringLiteral("lnPeopkeqty"));
    if (!answer.accepted || !v.isValid())
        return 0;
    std::optional<Decimal> n;
    // Decimals and whole numbers are taken directly; other types, a double among them, go through
    // their text.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        n = v.value<Decimal>();
    else if (v.metaType() == QMetaType::fromType<int>() || v.metaType() == QMetaType::fromType<qlonglong>())
        n = Decimal(v.toLongLong());
    else
        n = Decimal::parse(v.toString().trimmed());
    // The trunc comparison rejects fractions instead of rounding them: 2.5 becomes 2, which
    // differs. After these checks the text has at most five digits, so toInt cannot overflow.
    if (!n || *n < Decimal() || *n > Decimal(most) || n->trunc() != *n)
        return 0;
    return n->toString(0).toInt();
}

} // namespace vm::touch
