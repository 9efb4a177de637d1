/*
 * Runs the touch choice of sizes, seasonings and set-meal items for one goods entry.
 * fillOptionGroups fills the group slots; touching a group stores its number in the host's props
 * and loads its items; touching an item changes the host's OptionSelection, reprices the whole
 * choice from the database and writes names and totals to the form's boxes. Slots and pagers hold
 * display state only, so paging rebuilds them from the selection. Page counts and page numbers
 * live in host properties and must be set before a page is filled, because the fills read them to
 * decide whether a pager shows.
 */
#include "touch/optionbuttons.h"

#include "common/msgbox.h"
#include "common/shorthand.h"
#include "platform/text/trim.h"
#include "touch/paging.h"

#include <QVBoxLayout>

namespace vm::touch {

namespace {

// The host property, slot container, table and column names that differ between the two option
// families, so that one set of functions serves both. itemMode is the pmode given to the family's
// item buttons, which picks their click handler.
struct Family
{
    const char *groupContainer, *groupCount, *groupPages, *groupPage;
    const char *itemContainer, *itemCount, *itemPages, *itemPage;
    const char *itemTable, *caption;
    int itemMode;
};

const Family &familyOf(OptionFamily f)
{
    // Function-local statics are built once and live until the program ends, so callers may keep
    // the returned reference.
    static const Family seasoning{"menuctno", "pmtotbtno", "ptsmpageo", "ptsmpageon",
                                  "menuctnoi", "pmtotbtnoi", "ptsmpageoi", "ptsmpageoin", "tststm", "tstname", 1};
    static const Family setMeal{"menuctnp", "pmtotbtnp", "ptsmpagep", "ptsmpagepn",
                                "menuctnpi", "pmtotbtnpi", "ptsmpagepi", "ptsmpagepin", "tststgi", "pkgoodname", 2};
    return f == OptionFamily::Seasoning ? seasoning : setMeal;
}

OptionSelection *selectionOf(TouchHost *host)
{
    // A cross-cast from the host to its session side. A null host, or one that is not an
    // OptionSession, gives null, so callers must test the result.
    auto *s = dynamic_cast<OptionSession *>(host);
    return s ? &s->selection() : nullptr;
}

int slotCount(TouchHost &host, const char *property)
{
    // A property that is missing or not a number converts to 0, and the slot loops, which run from
    // 1 to n, then do nothing.
    return host.hostProperty(L(property)).toInt();
}

// The goods row of the option form: menu, kind, goods.
QVariantList goodsKeys(TouchHost &host)
{
    // The order must match the placeholders tsmno, kpkno, gpkno. The goods number stands last so
    // that the statements by kind can drop it with removeLast().
    return {keyText(menuKey(host.props().ptsmenuno)), host.props().ptskno, host.props().ptsgno};
}

QString nameWithAdd(const QString &name, Decimal add)
{
    // Each name brings its own leading comma, so callers simply append. "Egg" with 5 gives
    // ",Egg(+5)", and with 0 gives ",Egg".
    QString t = QLatin1Char(',') + name.trimmed();
    if (!add.isZero())
        t += QStringLiteral("(+") + add.round(0).toString(0) + QLatin1Char(')');
    return t;
}

QString dropLeadingComma(const QString &names)
{
    // Cuts the first character whatever it is, so it suits only lists built with nameWithAdd or
    // the same comma pattern: ",A,B" becomes "A,B". An empty list stays empty.
    const QString t = names.trimmed();
    return t.size() > 1 ? t.mid(1) : t;
}

// Marks every item slot of a container from the selection (and refreshes it).
void markItems(TouchHost &host, int mode, const OptionSelection &sel)
{
    // Sizes have their own container and are matched by number alone, without a group key.
    if (mode == 0) {
        const int n = slotCount(host, "pmtotbtns");
        for (int i = 1; i <= n; ++i)
            if (auto *b = qobject_cast<gmenubtns *>(host.slot(QStringLiteral("menuctns"), i))) {
                // The empty test is needed because an empty text converts to 0, which would mark a
                // slot whose ppkno is still 0.
                b->pselect = !sel.smemo.trimmed().isEmpty() && b->ppkno == sel.smemo.trimmed().toInt();
                b->Refresh();
            }
        return;
    }
    const Family &f = familyOf(mode == 1 ? OptionFamily::Seasoning : OptionFamily::SetMeal);
    const int n = slotCount(host, f.itemCount);
    for (int i = 1; i <= n; ++i)
        if (auto *b = qobject_cast<gmenubtns *>(host.slot(L(f.itemContainer), i))) {
            // The key joins the current group with the slot's item number, so the slots must be
            // showing the items of ptsgsno when this runs.
            const QString key = itemKey(host.props().ptsgsno, b->ppkno);
            if (mode == 1) {
                b->pselect = sel.holdsSeasoning(key);
            } else {
                b->pselect = sel.holdsSetMeal(key);
                // An item not taken gets quantity 0, which makes Refresh blank its note and gives
                // the quantity form its starting value at the next choice.
                b->pqty = b->pselect ? sel.setMealQuantity(key) : 0;
            }
            b->Refresh();
        }
}

void resetItemSlots(TouchHost &host, const Family &f)
{
    // Clears number, price and choice as well as the caption. The fill writes only the slots it
    // has rows for, so on a short last page the remaining slots would otherwise keep the previous
    // page's items.
    const SlotLook look = resetLook(SlotKind::OptionItem, host.vars());
    const int n = slotCount(host, f.itemCount);
    for (int i = 1; i <= n; ++i)
        if (auto *b = qobject_cast<gmenubtns *>(host.slot(L(f.itemContainer), i))) {
            b->hide();
            b->gname->setText(QString());
            b->ppkno = 0;
            b->pprice = Decimal();
            b->pselect = false;
            b->pqty = 0;
            b->applyLook(look);
        }
    // Hidden here and shown again by fillItemPage only when the group has more than one page.
    if (QWidget *p = host.pager(L(f.itemContainer)))
        p->hide();
}

// The group slots at a reset: hidden, caption empty; on Next also the default look.
void resetGroupSlots(TouchHost &host, const Family &f, bool defaultLook)
{
    const SlotLook look = resetLook(SlotKind::OptionGroup, host.vars());
    const int n = slotCount(host, f.groupCount);
    for (int i = 1; i <= n; ++i)
        if (auto *b = qobject_cast<OptionGroupButton *>(host.slot(L(f.groupContainer), i))) {
            // ptsgsno is left as it was; fillGroupPage overwrites it on each slot it shows again.
            b->hide();
            b->gname->setText(QString());
            if (defaultLook)
                b->applyLook(look);
        }
    if (QWidget *p = host.pager(L(f.groupContainer)))
        p->hide();
}

QString itemFrom(const Family &f)
{
    // Shared by the count and the page statement so that both see the same rows; an item with a
    // blank caption neither shows nor adds to the page count. %2 occurs twice and both places take
    // the caption column.
    return QStringLiteral("FROM {%1} t WHERE t.gtstno = ? AND t.%2 IS NOT NULL AND trim(t.%2) <> ''")
        .arg(L(f.itemTable), L(f.caption));
}

QString groupStatement(TouchHost &host, OptionFamily family, QVariantList &values, bool count)
{
    // Overwrites the caller's list, so the values always belong to the statement returned with
    // them.
    values = goodsKeys(host);
    QString from;
    QString caption;
    if (family == OptionFamily::SetMeal) {
        from = QStringLiteral("FROM {tsmmgp} t WHERE t.tsmno = ? AND t.kpkno = ? AND t.gpkno = ?");
        caption = QStringLiteral("t.pkname AS caption");
    } else {
        // Type "0" reads the seasoning groups set for the goods itself, any other type those set
        // for its kind.
        if (sameText(host.props().podatatype, QStringLiteral("0"))) {
            from = QStringLiteral("FROM {tsmmgt} t WHERE t.tsmno = ? AND t.kpkno = ? AND t.gpkno = ?");
        } else {
            from = QStringLiteral("FROM {tsmmkt} t WHERE t.tsmno = ? AND t.kpkno = ?");
            // The statement by kind has two placeholders, so the goods number must go or the
            // values would not fit.
            values.removeLast();
        }
        // A subquery rather than a join: a group without a name row still appears, with an empty
        // caption, and the plain count above stays equal to the number of rows paged.
        caption = QStringLiteral("(SELECT s.gtstname FROM {tstst} s WHERE s.gtstno = t.gtstno LIMIT 1) AS caption");
    }
    if (count)
        return QStringLiteral("SELECT count(*) AS n ") + from;
    // gtstno settles equal line numbers, so a group keeps its place from one page read to the
    // next.
    return QStringLiteral("SELECT t.gtstno, ") + caption + QLatin1Char(' ') + from + QStringLiteral(" ORDER BY t.line_no, t.gtstno");
}

bool fillGroupPage(TouchHost &host, OptionFamily family, int page)
{
    // Expects the group slots to have been reset and the page count property to be stored. A
    // failed read returns before any slot is touched.
    const Family &f = familyOf(family);
    QVariantList values;
    const QString sql = groupStatement(host, family, values, false);
    const int n = slotCount(host, f.groupCount);
    const ReadResult r = readPage(host, sql, values, n, page);
    if (!r.ok)
        return false;
    QWidget *pager = host.pager(L(f.groupContainer));
    // Rows count from 0 and slots from 1, and slot n is never filled: with 10 slots, rows 0 to 8
    // go to slots 1 to 9.
    for (int i = 0; i < r.rows.size() && i < n - 1; ++i) {
        auto *b = qobject_cast<OptionGroupButton *>(host.slot(L(f.groupContainer), i + 1));
        if (!b)
            continue;
        // Set inside the loop, so a page without rows leaves the pager hidden as the reset left
        // it.
        if (pager)
            pager->setVisible(slotCount(host, f.groupPages) > 1);
        b->gname->setText(r.rows.at(i).value(QStringLiteral("caption")).toString().trimmed());
        b->ptsgsno = r.rows.at(i).value(QStringLiteral("gtstno")).toString();
        b->pprice = Decimal();
        b->setVisible(true);
    }
    return true;
}

// Fills page `page` of the current group's items; the first item's number in *first.
bool fillItemPage(TouchHost &host, OptionFamily family, int page, int *first = nullptr)
{
    const Family &f = familyOf(family);
    // May be null; the items then show with the unselected state from the reset.
    const OptionSelection *sel = selectionOf(&host);
    const int n = slotCount(host, f.itemCount);
    // The group comes from the host's props, not from a parameter, so ptsgsno must be set before
    // the call.
    const QString group = host.props().ptsgsno;
    const ReadResult r = readPage(host,
                                  QStringLiteral("SELECT t.pkno, t.%1 AS caption, t.addprice, t.bbackcolor, t.gfontcolor, t.gfontname ")
                                          .arg(L(f.caption))
                                      + itemFrom(f) + QStringLiteral(" ORDER BY t.line_no, t.pkno"),
                                  {keyText(groupKey(group))}, n, page);
    if (!r.ok)
        return false;
    // An empty page leaves *first alone, so the caller's starting value tells it that there was no
    // item.
    if (first && !r.rows.isEmpty())
        *first = int(toWhole(r.rows.first().value(QStringLiteral("pkno"))));
    QWidget *pager = host.pager(L(f.itemContainer));
    const bool paged = slotCount(host, f.itemPages) > 1;
    for (int i = 0; i < r.rows.size() && i < n - 1; ++i) {
        auto *b = qobject_cast<gmenubtns *>(host.slot(L(f.itemContainer), i + 1));
        if (!b)
            continue;
        const QVariantMap &row = r.rows.at(i);
        b->ppkno = int(toWhole(row.value(QStringLiteral("pkno"))));
        if (paged && pager) {
            pager->setVisible(true);
            // Mode 3 makes this pager's Back and Next move through items; in any mode but 2 or 3
            // they would only refresh the form.
            if (auto *p = qobject_cast<OptionPager *>(pager))
                p->ppmode = 3;
        }
        b->applyLook(fillLook(SlotKind::OptionItem, host.vars(),
                              {toWhole(row.value(QStringLiteral("bbackcolor"))), toWhole(row.value(QStringLiteral("gfontcolor"))),
                               row.value(QStringLiteral("gfontname")).toString(), 0, {}}));
        b->gname->setText(row.value(QStringLiteral("caption")).toString().trimmed());
        b->pprice = decimalOf(row.value(QStringLiteral("addprice")));
        b->pmode = f.itemMode;
        b->setVisible(true);
        // Needs the ppkno assigned above. Looking the key up in the selection is what brings back
        // a choice made earlier on another page or in another visit to the group.
        const QString key = itemKey(group, b->ppkno);
        if (sel && f.itemMode == 1)
            b->pselect = sel->holdsSeasoning(key);
        if (sel && f.itemMode == 2) {
            b->pselect = sel->holdsSetMeal(key);
            b->pqty = b->pselect ? sel->setMealQuantity(key) : 0;
        }
        b->Refresh();
    }
    return true;
}

// The quantity of a set-meal item from the quantity form: a whole number 0 .. 99999 (the
// entry's 5 characters); a cancel or anything else gives none.
std::optional<int> askWholeQuantity(TouchHost &host, int start)
{
    const bool handheld = host.publics()._xMobilemark != 0;
    // The desktop and the handheld form differ in name and position but both take and return the
    // number under "qty".
    const OutsideAnswer a = host.outsideForm(handheld ? QStringLiteral("mtqtyadd") : QStringLiteral("tqtyadd"),
                                             {{QStringLiteral("top"), handheld ? 0 : 113},
                                              {QStringLiteral("left"), handheld ? 0 : 447},
                                              {QStringLiteral("qty"), start}});
    if (!a.accepted)
        return std::nullopt;
    const QString t = a.values.value(QStringLiteral("qty")).toString().trimmed();
    const std::optional<Decimal> d = Decimal::parse(t);
    // The range is checked before the conversion to int. "12" passes; "2.5" fails because its
    // truncation is 2; "-1" and "100000" fall outside. "0" is accepted.
    if (!d || *d != d->trunc() || d->isNegative() || *d > Decimal(99999))
        return std::nullopt;
    return int(d->integerPart());
}

} // namespace

QString optionMaximumText(int n)
{
    return QStringLiteral("S 最多只能選") + QString::number(n) + QStringLiteral("項");
}

gmenubtns::gmenubtns(QWidget *parent) : TouchButton(parent, 3)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    // Only shows the choice: pselect holds the state and Refresh copies it here.
    Chkbox1 = new chkbox(this);
    Chkbox1->setObjectName(QStringLiteral("Chkbox1"));
    Chkbox1->setText(QString());
    Chkbox1->setFocusPolicy(Qt::NoFocus);
    gnote = new stextbox(this);
    gnote->setObjectName(QStringLiteral("gnote"));
    gnote->setEnabled(false);
    gprice = new stextbox(this);
    gprice->setObjectName(QStringLiteral("gprice"));
    gprice->setEnabled(false);
    l->addWidget(Chkbox1);
    l->addWidget(gname, 1);
    l->addWidget(gnote);
    l->addWidget(gprice);
    // Created last, so Qt stacks it above the other children, and it is the child whose touch is
    // wired to click(). A child added after it would lie on top of it.
    Shape3 = new TouchSurface(this);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    connect(Shape3, &TouchSurface::touched, this, [this] { click(); });
}

void gmenubtns::Refresh()
{
    // Redraws from the fields alone, without a database read, so whoever changes pprice, pqty,
    // pmode or pselect must call it afterwards. Without a host, numbers show no decimals.
    TouchHost *host = hostOf(this);
    const int pri = host ? host->priceDecimals() : 0;
    const int qty = host ? host->qtyDecimals() : 0;
    // A price of 0 shows nothing. With no decimals, 15 shows as "+15" on a seasoning or set-meal
    // item, while a size puts the currency text and "$" before it. Another pmode leaves the old
    // text standing.
    if (pprice.isZero())
        gprice->setText(QString());
    else if (pmode == 0)
        gprice->setText((currencyText() + QLatin1Char('$') + pprice.toString(pri)).trimmed());
    else if (pmode == 1 || pmode == 2)
        gprice->setText(QLatin1Char('+') + pprice.toString(pri));
    // A quantity of 2 with no decimals shows as "X2".
    gnote->setText(pqty != 0 ? QLatin1Char('X') + Decimal(pqty).toString(qty) : QString());
    Chkbox1->setChecked(pselect);
}

bool gmenubtns::click()
{
    TouchHost *host = hostOf(this);
    // The handlers take references, so both the host and its selection must exist before the
    // dispatch.
    OptionSelection *sel = selectionOf(host);
    if (!host || !sel)
        return false;
    switch (pmode) {
    case 0: return clickSize(*host, *sel);
    case 1: return clickSeasoning(*host, *sel);
    case 2: return clickSetMeal(*host, *sel);
    default: return false;
    }
}

bool gmenubtns::clickSize(TouchHost &host, OptionSelection &sel)
{
    TouchRun run(host);
    // The selection changes before the read below, so this copy is what a failed read puts back.
    const OptionSelection before = sel;
    if (!pselect) {
        // Assignment, not appending: a new size replaces the one before, and touching the chosen
        // size clears it.
        sel.smemo = OptionSelection::sizeEntry(ppkno);
    } else {
        sel.smemo.clear();
    }
    const ReadResult sizes = readRecords(host,
                                         QStringLiteral("SELECT pkno, sizename, listprice FROM {tsmmgs} WHERE kpkno = ? AND tsmno = ? "
                                                        "AND gpkno = ? ORDER BY line_no, pkno"),
                                         {host.props().ptskno, keyText(menuKey(host.props().ptsmenuno)), host.props().ptsgno});
    if (!sizes.ok) {
        // Restore first, then mark, so that the buttons again agree with the selection. The boxes
        // have not been written yet and keep their old text.
        sel = before;
        markItems(host, 0, sel);
        return run.fail();
    }
    markItems(host, 0, sel);
    QString names;
    Decimal price;
    QString shown = QStringLiteral("0");
    for (const QVariantMap &s : sizes.rows) {
        // Finds the chosen size among the goods' sizes by its entry in smemo; with smemo cleared,
        // the results below fall back to empty names and price 0.
        if (!sel.smemo.contains(OptionSelection::sizeEntry(int(toWhole(s.value(QStringLiteral("pkno")))))))
            continue;
        names += QLatin1Char(',') + s.value(QStringLiteral("sizename")).toString().trimmed();
        price = decimalOf(s.value(QStringLiteral("listprice")));
        shown = price.toString(host.priceDecimals());
    }
    sel.sizePrice = sel.smemo.trimmed().isEmpty() ? Decimal() : price;
    sel.smemon = dropLeadingComma(names);
    // A chosen size with list price 60 and no decimals puts "60" in stextbox3; clearing it puts
    // "0" there.
    host.setBoxText(QStringLiteral("stextbox3"), sel.smemo.trimmed().isEmpty() ? QStringLiteral("0") : shown);
    host.setBoxText(QStringLiteral("stextbox1"), sel.smemon);
    return true;
}

bool gmenubtns::clickSeasoning(TouchHost &host, OptionSelection &sel)
{
    TouchRun run(host);
    const QString group = host.props().ptsgsno;
    const QString key = itemKey(group, ppkno);
    const ReadResult item = readRecords(host, QStringLiteral("SELECT oneflag, maxflag FROM {tststm} WHERE gtstno = ? AND pkno = ? LIMIT 1"),
                                        {keyText(groupKey(group)), ppkno});
    if (!item.ok)
        return run.fail();
    // value(0) on an empty result gives an empty map instead of failing, so a missing item row
    // needs no test of its own.
    const int one = int(toWhole(item.rows.value(0).value(QStringLiteral("oneflag"))));
    const int most = int(toWhole(item.rows.value(0).value(QStringLiteral("maxflag"))));
    // Taken before the first change, so the failure path below can undo the dropped neighbours
    // together with the toggle.
    const OptionSelection before = sel;
    const QStringList taken = sel.seasoningKeysOf(group);
    // In a one-only group the other entries go first, including those on pages not shown. The
    // maximum is not looked at in this case.
    if (one > 0) {
        for (const QString &k : taken)
            if (k != key)
                sel.dropSeasoning(k);
    } else if (most > 0 && !pselect) {
        // The item's own entry does not count against it. With a maximum of 3 and three others
        // taken, 3 >= 3 refuses the touch; with two, 2 >= 3 is false and it goes on. Nothing has
        // changed yet, so the return needs no undo.
        if (taken.size() - int(taken.contains(key)) >= most) {
            msgbox(optionMaximumText(most));
            return false;
        }
    }
    // pselect still holds the state before the touch; markItems sets it anew from the selection
    // once the reads have succeeded.
    if (!pselect)
        sel.takeSeasoning(key);
    else
        sel.dropSeasoning(key);

    // The seasoning list of the goods (or of its kind), group by group.
    QVariantList values = goodsKeys(host);
    // Names and total are rebuilt over all groups of the goods, not adjusted by this one item, so
    // they cannot drift from the selection and the names follow the table order.
    QString groups;
    if (sameText(host.props().podatatype, QStringLiteral("0"))) {
        groups = QStringLiteral("SELECT gtstno FROM {tsmmgt} WHERE tsmno = ? AND kpkno = ? AND gpkno = ? ORDER BY line_no, gtstno");
    } else {
        groups = QStringLiteral("SELECT gtstno FROM {tsmmkt} WHERE tsmno = ? AND kpkno = ? ORDER BY line_no, gtstno");
        values.removeLast();
    }
    const ReadResult g = readRecords(host, groups, values);
    QString names;
    Decimal total;
    bool ok = g.ok;
    // Stops at the first failed read; the partial names and total are then thrown away.
    for (int i = 0; ok && i < g.rows.size(); ++i) {
        const QString gtstno = g.rows.at(i).value(QStringLiteral("gtstno")).toString();
        const ReadResult items = readRecords(host, QStringLiteral("SELECT pkno, tstname, addprice FROM {tststm} WHERE gtstno = ? "
                                                                  "ORDER BY line_no, pkno"),
                                             {keyText(groupKey(gtstno))});
        ok = items.ok;
        for (const QVariantMap &it : items.rows) {
            if (!sel.holdsSeasoning(itemKey(gtstno, int(toWhole(it.value(QStringLiteral("pkno")))))))
                continue;
            const Decimal add = decimalOf(it.value(QStringLiteral("addprice")));
            names += nameWithAdd(it.value(QStringLiteral("tstname")).toString(), add);
            total += add;
        }
    }
    if (!ok) {
        sel = before;
        markItems(host, 1, sel);
        return run.fail();
    }
    markItems(host, 1, sel);
    // Egg at 5 and No ice at 0 give ",Egg(+5),No ice", stored as "Egg(+5),No ice" with a total of
    // 5. Stored only now, after every read has succeeded.
    sel.omemon = dropLeadingComma(names);
    sel.oaddPrice = total;
    host.setBoxText(QStringLiteral("stextbox2"), sel.omemon);
    host.setBoxText(QStringLiteral("stextbox4"), total.toString(host.priceDecimals()));
    return true;
}

bool gmenubtns::clickSetMeal(TouchHost &host, OptionSelection &sel)
{
    TouchRun run(host);
    const QString group = host.props().ptsgsno;
    const QString key = itemKey(group, ppkno);
    const ReadResult item = readRecords(host, QStringLiteral("SELECT oneflag, maxflag, qtyflag FROM {tststgi} WHERE gtstno = ? "
                                                             "AND pkno = ? LIMIT 1"),
                                        {keyText(groupKey(group)), ppkno});
    if (!item.ok)
        return run.fail();
    const int one = int(toWhole(item.rows.value(0).value(QStringLiteral("oneflag"))));
    const int most = int(toWhole(item.rows.value(0).value(QStringLiteral("maxflag"))));
    const int askQty = int(toWhole(item.rows.value(0).value(QStringLiteral("qtyflag"))));
    const OptionSelection before = sel;
    const QStringList taken = sel.setMealKeysOf(group);
    // Tested before the quantity form opens, so no quantity is asked for an item that would be
    // refused. A one-only group skips it because its other entries are replaced anyway.
    if (!pselect && one <= 0 && most > 0 && taken.size() - int(taken.contains(key)) >= most) {
        msgbox(optionMaximumText(most));
        return false;
    }
    if (!pselect) {
        int qty = 1;
        // Only a qtyflag of exactly 1 opens the form; other items are taken with quantity 1.
        if (askQty == 1) {
            const std::optional<int> q = askWholeQuantity(host, pqty);
            if (!q)
                return false;      // left or not a whole quantity: the item is not taken
            qty = *q;
        }
        // Dropped only after the quantity is known: a cancelled form has already returned, and the
        // group keeps its earlier choice.
        if (one > 0)
            for (const QString &k : taken)
                if (k != key)
                    sel.dropSetMeal(k);
        sel.putSetMeal(key, qty);
    } else {
        // Taking back an item of a one-only group leaves the whole group empty.
        if (one > 0)
            for (const QString &k : taken)
                if (k != key)
                    sel.dropSetMeal(k);
        sel.dropSetMeal(key);
    }

    // The set-meal list: each group with its own add mode and fixed price.
    const ReadResult g = readRecords(host, QStringLiteral("SELECT t.gtstno, (SELECT h.addmark FROM {tststg} h WHERE h.gtstno = t.gtstno "
                                                          "LIMIT 1) AS addmark, (SELECT h.taddpri FROM {tststg} h WHERE "
                                                          "h.gtstno = t.gtstno LIMIT 1) AS taddpri FROM {tsmmgp} t "
                                                          "WHERE t.tsmno = ? AND t.kpkno = ? AND t.gpkno = ? ORDER BY t.line_no, t.gtstno"),
                                     goodsKeys(host));
    QString names;
    Decimal total;
    bool ok = g.ok;
    for (int i = 0; ok && i < g.rows.size(); ++i) {
        const QVariantMap &grp = g.rows.at(i);
        const QString gtstno = grp.value(QStringLiteral("gtstno")).toString();
        // Decides whether quantity counts. An item at 10 taken 3 times adds 10 with addmark 0, and
        // 30 with any other value; its name shows the same amount.
        const int addmark = int(toWhole(grp.value(QStringLiteral("addmark"))));
        const Decimal fixed = decimalOf(grp.value(QStringLiteral("taddpri")));
        const ReadResult items = readRecords(host, QStringLiteral("SELECT pkno, pkgoodname, addprice FROM {tststgi} WHERE gtstno = ? "
                                                                  "ORDER BY line_no, pkno"),
                                             {keyText(groupKey(gtstno))});
        ok = items.ok;
        // Kept apart from the overall total because a fixed price may replace the sum of this
        // group alone.
        Decimal groupTotal;
        bool any = false;
        for (const QVariantMap &it : items.rows) {
            const QString k = itemKey(gtstno, int(toWhole(it.value(QStringLiteral("pkno")))));
            if (!sel.holdsSetMeal(k))
                continue;
            any = true;
            const Decimal add = decimalOf(it.value(QStringLiteral("addprice")));
            const Decimal q(sel.setMealQuantity(k));
            if (addmark == 0) {
                names += nameWithAdd(it.value(QStringLiteral("pkgoodname")).toString(), add);
                groupTotal += add;
            } else {
                names += nameWithAdd(it.value(QStringLiteral("pkgoodname")).toString(), add * q);
                // Each item is rounded to the amount decimals before it is summed, while the name
                // shows a whole number: 1.25 taken 3 times adds 3.75 at two decimals but reads
                // "(+4)".
                groupTotal += (add * q).round(host.amountDecimals());
            }
        }
        // A group's fixed price stands for its items (the current group's whatever is taken).
        if (fixed > Decimal() && (any || sameText(groupKey(gtstno), groupKey(group))))
            groupTotal = fixed;
        // Items of 10 and 20 add 30 when the group has no fixed price, and 25 when its fixed price
        // is 25. The names still show each item's own amount.
        total += groupTotal;
    }
    // Brings back dropped neighbours and the old quantity too, since the copy covers the whole
    // selection.
    if (!ok) {
        sel = before;
        markItems(host, 2, sel);
        return run.fail();
    }
    markItems(host, 2, sel);
    sel.pmemon = dropLeadingComma(names);
    sel.paddPrice = total;
    host.setBoxText(QStringLiteral("stextbox1"), sel.pmemon);
    host.setBoxText(QStringLiteral("stextbox3"), total.toString(host.priceDecimals()));
    return true;
}

OptionGroupButton::OptionGroupButton(OptionFamily family, QWidget *parent) : TouchButton(parent, 3), m_family(family)
{
    (new QVBoxLayout(this))->addWidget(gname);
    // Made after the layout has taken gname, so it lies above the caption and receives the touch.
    Shape1 = new TouchSurface(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    connect(Shape1, &TouchSurface::touched, this, [this] { click(); });
}

bool OptionGroupButton::click()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    TouchRun run(*host);
    const Family &f = familyOf(m_family);
    // Must come before the fill, which reads the current group from here. The slots are cleared
    // before the first read, so a failure leaves them empty instead of showing the old group's
    // items under the new group's number.
    host->props().ptsgsno = ptsgsno;
    resetItemSlots(*host, f);
    const ReadResult c = readRecords(*host, QStringLiteral("SELECT count(*) AS n ") + itemFrom(f), {keyText(groupKey(ptsgsno))});
    if (!c.ok)
        return run.fail();
    const int n = slotCount(*host, f.itemCount);
    // Stored before fillItemPage, which reads it to decide whether the item pager shows.
    host->setHostProperty(L(f.itemPages), pageCount(int(toWhole(c.rows.value(0).value(QStringLiteral("n")))), n));
    host->setHostProperty(L(f.itemPage), 1);
    int first = 0;
    if (!fillItemPage(*host, m_family, 1, &first))
        return run.fail();
    // 0 stands for a group without items; ptsgxno then keeps its earlier value.
    if (first != 0)
        host->props().ptsgxno = first;
    update();
    return true;
}

OptionPager::OptionPager(OptionFamily family, QWidget *parent) : QFrame(parent), m_family(family)
{
    // Both families use the same object name; m_family is what tells them apart when a page is
    // moved.
    setObjectName(QStringLiteral("point1"));
    if (family == OptionFamily::Seasoning) {
        setFrameShape(QFrame::Box);
        setLineWidth(1);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(1, 1, 1, 1);
    const QStringList captions = pagerCaptions(false);
    backbtn = new scmdbtn(this);
    backbtn->setObjectName(QStringLiteral("backbtn"));
    backbtn->setText(captions.at(0));
    backbtn->setIcon(QIcon(pictureFile(QStringLiteral("vmback.bmp"))));
    nextbtn = new scmdbtn(this);
    nextbtn->setObjectName(QStringLiteral("nextbtn"));
    nextbtn->setText(captions.at(1));
    nextbtn->setIcon(QIcon(pictureFile(QStringLiteral("vmnext.bmp"))));
    l->addWidget(backbtn);
    l->addWidget(nextbtn);
    connect(backbtn, &QPushButton::clicked, this, [this] { back(); });
    connect(nextbtn, &QPushButton::clicked, this, [this] { next(); });
}

bool OptionPager::move(bool forward)
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    // Nothing is paged in these modes, so both buttons only redraw the items and report success.
    if (ppmode != 2 && ppmode != 3) {
        refreshOptionForm(*host);
        return true;
    }
    TouchRun run(*host);
    const Family &f = familyOf(m_family);
    const bool groups = ppmode == 2;
    // Clears just the level being paged. Moving through groups leaves ptsgsno and the item slots
    // alone, so the current group's items stay on show.
    if (groups)
        resetGroupSlots(*host, f, forward);
    else
        resetItemSlots(*host, f);
    const QString pageName = L(groups ? f.groupPage : f.itemPage);
    const int pages = host->hostProperty(L(groups ? f.groupPages : f.itemPages)).toInt();
    const int current = host->hostProperty(pageName).toInt();
    // Only Next needs the page count as its upper limit; Back works from the current page alone.
    const int page = forward ? pageAfterNext(current, pages) : pageAfterBack(current);
    host->setHostProperty(pageName, page);
    // The page filled is at least 1 even if the stored number is lower. No first-item pointer is
    // passed, so paging leaves ptsgxno as it was.
    const bool ok = groups ? fillGroupPage(*host, m_family, std::max(page, 1))
                           : fillItemPage(*host, m_family, std::max(page, 1));
    if (!ok)
        return run.fail();
    refreshOptionForm(*host);
    return true;
}

bool fillOptionGroups(TouchHost &host, OptionFamily family)
{
    TouchRun run(host);
    const Family &f = familyOf(family);
    // Done before the count is read, so a failed statement leaves the group slots hidden and not
    // filled with the previous goods' groups.
    resetGroupSlots(host, f, true);
    QVariantList values;
    const QString count = groupStatement(host, family, values, true);
    const ReadResult c = readRecords(host, count, values);
    if (!c.ok)
        return run.fail();
    const int n = slotCount(host, f.groupCount);
    // The page count goes in before fillGroupPage, which needs it for the pager.
    host.setHostProperty(L(f.groupPages), pageCount(int(toWhole(c.rows.value(0).value(QStringLiteral("n")))), n));
    host.setHostProperty(L(f.groupPage), 1);
    // The mode is set whatever the page count is; fillGroupPage alone decides whether the pager is
    // visible.
    if (auto *p = qobject_cast<OptionPager *>(host.pager(L(f.groupContainer))))
        p->ppmode = 2;
    if (!fillGroupPage(host, family, 1))
        return run.fail();
    return true;
}

void refreshOptionForm(TouchHost &host)
{
    // The containers of size, seasoning and set-meal items; group buttons are not redrawn here. A
    // container without a definition counts 0 slots and is passed over.
    for (const char *c : {"menuctns", "menuctnoi", "menuctnpi"}) {
        const ContainerDef *def = containerDef(L(c));
        const int n = def ? host.hostProperty(def->countProperty).toInt() : 0;
        for (int i = 1; i <= n; ++i)
            if (auto *b = qobject_cast<gmenubtns *>(host.slot(L(c), i)))
                b->Refresh();
    }
}

} // namespace vm::touch
