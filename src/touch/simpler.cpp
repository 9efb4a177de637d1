/*
 * Fills and pages the button lists for menus, goods and tastes, and applies a chosen taste to an
 * order line or to the flavour form. The three lists share one path: the slots are reset, the rows
 * counted, the page state stored in host properties, one page placed in the slots and the buttons
 * refreshed. A pager repeats that path without the count, so fillSimplerFirstPage has to have run
 * for its list before a pager can move. A taste click rewrites the line's code list in omemo,
 * reprices through putTastes and only then writes the totals, which are computed from the new
 * prices.
 */
#include "touch/simpler.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/touchsettingentries.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/trim.h"
#include "touch/paging.h"
#include "touch/touchsettings.h"

#include <QTableView>
#include <QVBoxLayout>

namespace vm::touch {

// The fixed width lets a plain substring search work as an exact match. Code 1 fills all ten
// places, so it is not found inside the entry of code 11, and the commas keep a match from running
// across two entries.
QString tasteCode(const QString &code)
{
    return padKey(code, 10);
}

// The blank test comes first because an empty code becomes ten blanks, which would be found in a
// list field that holds nothing but blanks.
bool holdsTaste(const QString &list, const QString &code)
{
    return !list.trimmed().isEmpty() && list.contains(tasteCode(code));
}

QString withTaste(const QString &list, const QString &code, bool chosen)
{
    const QString entry = QLatin1Char(',') + tasteCode(code);
    QString out = list;
    if (chosen) {
        if (!out.contains(tasteCode(code)))
            out += entry;
    } else {
        // The comma goes together with its code. From ",A,B" (each code padded) giving up A leaves
        // ",B", so what remains still has one comma before each code and can be extended or
        // searched as before.
        out.remove(entry);
    }
    return out;
}

// Walks the taste records and not the list. A code without a record therefore adds neither name
// nor surcharge, and a code that stands twice in the list counts once. With two held tastes at 10
// and 5 the surcharge is 15.
TasteSum sumTastes(const QList<QVariantMap> &tastes, const QString &list)
{
    TasteSum s;
    QString names;
    for (const QVariantMap &t : tastes) {
        if (!holdsTaste(list, t.value(QStringLiteral("tasteno")).toString()))
            continue;
        names += QLatin1Char(',') + t.value(QStringLiteral("taname")).toString().trimmed();
        s.surcharge += decimalOf(t.value(QStringLiteral("taprice")));
    }
    // Each name was added with a comma before it, so the first character is dropped once there is
    // more than the comma.
    s.names = names.size() > 1 ? names.mid(1) : names;
    return s;
}

ReadResult readTastes(const TouchHost &host, Source source)
{
    return readRecords(host, QStringLiteral("SELECT tasteno, taname, taprice FROM {taste} ORDER BY tasteno"), {}, source);
}

// Recomputes the totals from all order lines on each call instead of adjusting the old ones, so it
// can be run after any change to opitem_v. It has to run after the change, because it reads
// tradeqty and saleprice as they stand.
SimplerTotals writeSimplerTotals(TouchHost &host)
{
    SimplerTotals t;
    const db::BufferedView *lines = host.cursor(QStringLiteral("opitem_v"));
    const QString discount = discountLineName(host, LineNames::Simpler);
    const QString attached = attachedLineName(host, LineNames::Simpler);
    const QString service = serviceLineName(host, LineNames::Simpler);
    const int places = host.amountDecimals();
    const int qtyPlaces = host.qtyDecimals();
    // Without the opitem_v cursor the loop is skipped; the boxes are still written, with zero for
    // the sums taken from the lines.
    for (int r = 0; lines && r < lines->rowCount(); ++r) {
        const QString kind = lines->value(r, QStringLiteral("okind")).toString().trimmed();
        const Decimal qty = decimalOf(lines->value(r, QStringLiteral("tradeqty")));
        // Each line is rounded before it is added, so the total agrees with the line amounts. At 0
        // decimals two lines of 10.4 give 20, where rounding the sum would give 21.
        const Decimal amount = (qty * decimalOf(lines->value(r, QStringLiteral("saleprice")))).round(places);
        t.amount += amount;
        // A discount line stays in the amount as well. The discounts figure is a breakdown of the
        // amount and must not be taken off it again.
        if (kind == discount)
            t.discounts += amount;
        // Only the quantity leaves these lines out; their amounts were added above. Discount and
        // attached lines are told by okind, the service line by its name in goodname2.
        if (kind != discount && kind != attached
            && lines->value(r, QStringLiteral("goodname2")).toString().trimmed() != service)
            t.qty += qty.round(qtyPlaces);
    }
    // The tax rate is a percentage, hence the factor 0.01: an amount of 200 at rate 5 gives a tax
    // of 10. The tax is taken once on the whole amount, not line by line.
    if (addsTax(host.boxText(QStringLiteral("getkey11")), true))
        t.tax = (t.amount * host.taxRate() * Decimal::fromString(QStringLiteral("0.01"))).round(places);
    else
        t.tax = Decimal::fromString(host.boxText(QStringLiteral("getkey7")).trimmed());
    host.setBoxText(QStringLiteral("stextbox5"), t.qty.toString(qtyPlaces));
    host.setBoxText(QStringLiteral("getkey6"), t.amount.toString(places));
    host.setBoxText(QStringLiteral("stextbox4"), t.discounts.toString(places));
    host.setBoxText(QStringLiteral("stextbox3"), (t.tax + t.amount).toString(places));
    return t;
}

// Stores the list, names and surcharge on the clicked line, then finds the line that carries the
// price and recomputes it from saleprice2. Nothing is added to the old saleprice, so repeated
// clicks do not pile up surcharges. The caller must make sure that opitem_v is there and that row
// is one of its lines, since neither is tested here.
int putTastes(TouchHost &host, int row, const QString &list, const QList<QVariantMap> &tastes)
{
    db::BufferedView *lines = host.cursor(QStringLiteral("opitem_v"));
    const TasteSum own = sumTastes(tastes, list);
    lines->setValue(row, QStringLiteral("rem"), own.names);
    lines->setValue(row, QStringLiteral("oaddpri"), dec(own.surcharge));
    lines->setValue(row, QStringLiteral("omemo"), list);
    const QString attached = attachedLineName(host, LineNames::Simpler);
    auto isAttached = [&](int r) { return lines->value(r, QStringLiteral("okind")).toString().trimmed() == attached; };
    const int group = int(toWhole(lines->value(row, QStringLiteral("bpkno"))));
    // An attached line has no price of its own to change. Its main line is the first line with the
    // same bpkno that is not itself attached.
    int main = isAttached(row) ? -1 : row;
    if (main < 0)
        for (int r = 0; r < lines->rowCount(); ++r)
            if (!isAttached(r) && int(toWhole(lines->value(r, QStringLiteral("bpkno")))) == group) {
                main = r;
                break;
            }
    // The tastes stay stored on the component, but no line is repriced.
    if (main < 0)
        return lines->rowCount() - 1;
    // The main line: its own tastes, and its set meal's components' when it has one.
    Decimal add = main == row ? own.surcharge
                              : sumTastes(tastes, lines->value(main, QStringLiteral("omemo")).toString()).surcharge;
    // The main line's own share is summed from its omemo and not taken from its oaddpri, which may
    // already include the components' surcharges and would count them twice. A bpkno of 0 stands
    // for no group, so unrelated lines with 0 are not added.
    if (group != 0)
        for (int r = 0; r < lines->rowCount(); ++r)
            if (r != main && isAttached(r) && int(toWhole(lines->value(r, QStringLiteral("bpkno")))) == group)
                add += decimalOf(lines->value(r, QStringLiteral("oaddpri")));
    // With saleprice2 60, own tastes 10, a component's tastes 5 and paddpri 0, oaddpri becomes 15
    // and saleprice 75. This also replaces the oaddpri written above when row is the main line
    // itself.
    lines->setValue(main, QStringLiteral("oaddpri"), dec(add));
    lines->setValue(main, QStringLiteral("saleprice"),
                    dec(decimalOf(lines->value(main, QStringLiteral("saleprice2"))) + add
                        + decimalOf(lines->value(main, QStringLiteral("paddpri")))));
    return main;
}

// Starts from the reset look and replaces only what the row and the settings allow, so a slot does
// not keep colours from the row it showed before.
SlotLook simplerLook(SlotKind kind, const HostVariables &vars, const RowLook &row)
{
    registerTouchSettings();
    SlotLook look = resetLook(kind, vars);
    qint64 fore = row.fore, back = row.back;
    QString font = row.font;
    // The font string is dropped together with the text colour, and both fall back to defaults.
    // Switching off only the background leaves the two of them in force.
    if (settings::menuColors.is("0") || settings::menuForeColors.is("0")) {
        fore = 0;
        font.clear();
    }
    if (settings::menuColors.is("0") || settings::menuBackColors.is("0"))
        back = 0;
    // A colour of 0 or less means that the row has none of its own, and the reset look's colour
    // stays.
    if (fore > 0)
        look.fore = colourOf(fore);
    if (font.trimmed().isEmpty())
        font = vars.lcFont_Default_String;
    look.font = applyFontString(look.font, font);
    if (back > 0)
        look.back = colourOf(back);
    return look;
}

namespace {

// Ties a list number to the host's names for it: the slot container, and the properties holding
// the number of slots, the number of pages and the current page. The shared functions reach a
// list's state only through these names, so one set of code serves all three lists.
struct SimplerList
{
    const char *container, *count, *pages, *page;
    SlotKind kind;
};

// The list number starts at 1 and the array at 0. Other numbers give null, which resetSimpler and
// fillSimplerPage do not test: their callers must pass 1 to 3. The table is static, so the
// returned pointer stays valid.
const SimplerList *simplerList(int list)
{
    static const SimplerList lists[] = {
        {"kindctn", "pktotbtn", "ptskpage", "ptskpagen", SlotKind::SimpleMenu},
        {"goodctn", "pgtotbtn", "ptsgpage", "ptsgpagen", SlotKind::SimpleGoods},
        {"menuctn", "pmtotbtn", "ptsmpage", "ptsmpagen", SlotKind::Taste},
    };
    return list >= 1 && list <= 3 ? &lists[list - 1] : nullptr;
}

// The statement is kept in parts so that the count can put count(*) before the same from part and
// bind the same values. The page count and the pages then always rest on the same condition.
struct ListRead
{
    QString columns, from, order;
    QVariantList values;
};

// Builds the statement of a list. List 2 depends on the host's ptsmenuno, which has to be set
// before the goods are counted or read.
ListRead listRead(TouchHost &host, int list)
{
    // When psqlquery is set, the menus and goods are ordered without the index columns tindex and
    // tiindex.
    const bool server = host.props().psqlquery;
    switch (list) {
    case 1:
        return {QStringLiteral("SELECT t.tsmno, t.tsmname, t.tsmfont, t.tsmcolor, t.tsmbcolor "),
                QStringLiteral("FROM {tsmenu} t WHERE t.showmk = 1"),
                server ? QStringLiteral(" ORDER BY t.tsmno") : QStringLiteral(" ORDER BY t.tindex, t.tsmno"), {}};
    case 2:
        // Goods without a name are left out in the condition itself, so they count towards no page
        // and take up no slot.
        return {QStringLiteral("SELECT t.tsmno, t.pkno, t.goodname, t.saleprice, t.tsgfont, t.tsgcolor, t.tsgbcolor "),
                QStringLiteral("FROM {tsmenui} t WHERE t.tsmno = ? AND t.goodname IS NOT NULL AND trim(t.goodname) <> ''"),
                server ? QStringLiteral(" ORDER BY t.goodname, t.pkno") : QStringLiteral(" ORDER BY t.tiindex, t.goodname, t.pkno"),
                {text::trimBlanksRight(menuKey(host.props().ptsmenuno))}};
    default:
        return {QStringLiteral("SELECT t.tasteno, t.taname, t.taprice, t.tstfont, t.tstcolor, t.tstbcolor "),
                QStringLiteral("FROM {taste} t"), QStringLiteral(" ORDER BY t.tasteno"), {}};
    }
}

// Hides the slots and clears the values they carry. Filling shows only the slots that get a row,
// so without this a short last page would leave buttons of the previous page standing with their
// old keys and prices.
void resetSimpler(TouchHost &host, int list)
{
    const SimplerList *l = simplerList(list);
    const QString container = L(l->container);
    const SlotLook look = resetLook(l->kind, host.vars());
    const int n = host.hostProperty(L(l->count)).toInt();
    for (int i = 1; i <= n; ++i) {
        QWidget *s = host.slot(container, i);
        if (!s)
            continue;
        s->hide();
        if (auto *b = qobject_cast<TouchButton *>(s)) {
            b->applyLook(look);
            b->gname->setText(QString());
        }
        if (auto *m = qobject_cast<tmenubtn *>(s)) {
            m->ptsmenuno.clear();
        } else if (auto *g = qobject_cast<tgmenubtn *>(s)) {
            g->ptsmenuno.clear();
            g->pgoodname.clear();
            g->ptsgno = 0;
            g->pprice = Decimal();
        } else if (auto *t = qobject_cast<tamenubtn *>(s)) {
            t->ptasteno.clear();
            t->pshowname.clear();
            t->paddprice = Decimal();
            t->pselect = false;
        }
    }
    // The pager goes too; fillSimplerPage shows it again if it is needed.
    if (QWidget *p = host.pager(container))
        p->hide();
}

// Fills page p of a list into its (reset) slots; the pager shows at each filled slot when
// `pagerAlways` or the list has more than one page.
bool fillSimplerPage(TouchHost &host, int list, int page, bool pagerAlways, QVariantMap *first = nullptr)
{
    const SimplerList *l = simplerList(list);
    const QString container = L(l->container);
    const int n = host.hostProperty(L(l->count)).toInt();
    const ListRead q = listRead(host, list);
    const ReadResult r = readPage(host, q.columns + q.from + q.order, q.values, n, page);
    if (!r.ok)
        return false;
    // Hands the first row back so that the caller can make the first goods item current without
    // reading again.
    if (first && !r.rows.isEmpty())
        *first = r.rows.first();
    // Uses the stored number of pages, which must therefore be up to date before this call.
    const bool paged = pagerAlways || host.hostProperty(L(l->pages)).toInt() > 1;
    QWidget *pager = host.pager(container);
    const HostVariables &vars = host.vars();
    // At most n - 1 rows are placed: with 20 slots, rows 0 to 18 go to slots 1 to 19, and slot 20
    // stays as the reset left it.
    for (int i = 0; i < r.rows.size() && i < n - 1; ++i) {
        const QVariantMap &row = r.rows.at(i);
        auto text = [&](const char *f) { return row.value(L(f)).toString(); };
        auto whole = [&](const char *f) { return toWhole(row.value(L(f))); };
        // This stands inside the loop, so a page without rows shows no pager. For goods it also
        // puts the pager in mode 2, so that its buttons move the goods list.
        if (paged && pager) {
            pager->setVisible(true);
            if (auto *p = qobject_cast<pointbtnt *>(pager); p && list == 2)
                p->ppmode = 2;
        }
        QWidget *s = host.slot(container, i + 1);
        // The class of the button decides which columns are used, not the list number, and a slot
        // of another class is only made visible.
        if (auto *m = qobject_cast<tmenubtn *>(s)) {
            m->applyLook(simplerLook(l->kind, vars, {whole("tsmbcolor"), whole("tsmcolor"), text("tsmfont"), 0, {}}));
            m->gname->setText(text("tsmname").trimmed());
            m->ptsmenuno = menuKey(text("tsmno"));
            m->Refresh();
        } else if (auto *g = qobject_cast<tgmenubtn *>(s)) {
            g->applyLook(simplerLook(l->kind, vars, {whole("tsgbcolor"), whole("tsgcolor"), text("tsgfont"), 0, {}}));
            g->gname->setText(text("goodname").trimmed());
            g->pgoodname = text("goodname");
            g->ptsmenuno = menuKey(text("tsmno"));
            g->ptsgno = int(whole("pkno"));
            // The price text is not written here. It appears when the caller runs refreshSimpler
            // after filling.
            g->pprice = decimalOf(row.value(QStringLiteral("saleprice")));
        } else if (auto *t = qobject_cast<tamenubtn *>(s)) {
            t->applyLook(simplerLook(l->kind, vars, {whole("tstbcolor"), whole("tstcolor"), text("tstfont"), 0, {}}));
            t->pshowname = text("taname");
            t->ptasteno = text("tasteno");
            t->paddprice = decimalOf(row.value(QStringLiteral("taprice")));
            // The mark comes from the list kept in lcGnow_omemo, so tastes chosen on one page are
            // still marked after paging away and back.
            t->pselect = holdsTaste(vars.lcGnow_omemo, t->ptasteno);
            t->Refresh();
        }
        if (s)
            s->setVisible(true);
    }
    return true;
}

// Refreshes the buttons of all three lists, not only the one just filled. Slots that are missing
// or of another class are passed over.
void refreshSimpler(TouchHost &host)
{
    for (int list = 1; list <= 3; ++list) {
        const SimplerList *l = simplerList(list);
        const int n = host.hostProperty(L(l->count)).toInt();
        for (int i = 1; i <= n; ++i) {
            QWidget *s = host.slot(L(l->container), i);
            if (auto *g = qobject_cast<tgmenubtn *>(s))
                g->Refresh();
            else if (auto *t = qobject_cast<tamenubtn *>(s))
                t->Refresh();
            else if (auto *m = qobject_cast<tmenubtn *>(s))
                m->Refresh();
        }
    }
}

// The order grid after a taste click: the line current, the first column and then the second
// focused.
void showInGrid(TouchHost &host, int row)
{
    auto *grid = qobject_cast<xbrowse *>(host.member(QStringLiteral("xbrowse1")));
    if (!grid || !grid->Grid1() || !grid->Grid1()->model())
        return;
    QTableView *t = grid->Grid1();
    t->setFocus();
    // A negative row is raised to 0, so the first line is taken instead of an invalid index.
    t->setCurrentIndex(t->model()->index(std::max(0, row), 0));
    t->setCurrentIndex(t->model()->index(std::max(0, row), 1));
    t->viewport()->update();
}

// Creates both buttons and hands them back through the reference parameters; the pager owns them
// as their parent. It has to run before captionPager, which uses both pointers untested.
void setupPager(QFrame *pager, scmdbtn *&back, scmdbtn *&next)
{
    pager->setObjectName(QStringLiteral("point1"));
    auto *l = new QVBoxLayout(pager);
    l->setContentsMargins(1, 1, 1, 1);
    back = new scmdbtn(pager);
    back->setObjectName(QStringLiteral("backbtn"));
    back->setIcon(QIcon(pictureFile(QStringLiteral("vmback.bmp"))));
    next = new scmdbtn(pager);
    next->setObjectName(QStringLiteral("nextbtn"));
    next->setIcon(QIcon(pictureFile(QStringLiteral("vmnext.bmp"))));
    l->addWidget(back);
    l->addWidget(next);
}

void captionPager(scmdbtn *back, scmdbtn *next)
{
    const QStringList c = pagerCaptions(true);
    back->setText(c.at(0));
    next->setText(c.at(1));
    for (scmdbtn *b : {back, next})
        b->setFont(interfaceFont(b->font(), true));
}

} // namespace

// Loads a list from the start. The reset comes before the count, so a failed statement leaves the
// list empty while a failed count leaves the stored page state as it was. An unknown list number
// returns false before anything is touched.
bool fillSimplerFirstPage(TouchHost &host, int list)
{
    const SimplerList *l = simplerList(list);
    if (!l)
        return false;
    TouchRun run(host);
    resetSimpler(host, list);
    const ListRead q = listRead(host, list);
    const ReadResult c = readRecords(host, QStringLiteral("SELECT count(*) AS n ") + q.from, q.values);
    if (!c.ok)
        return run.fail();
    const int n = host.hostProperty(L(l->count)).toInt();
    // The page count is stored before the page is filled, because fillSimplerPage reads it back to
    // decide whether the pager is shown.
    host.setHostProperty(L(l->pages), pageCount(int(toWhole(c.rows.value(0).value(QStringLiteral("n")))), n));
    host.setHostProperty(L(l->page), 1);
    if (list == 1)
        if (auto *p = qobject_cast<pointbtnt *>(host.pager(L(l->container))))
            p->ppmode = 1;
    QVariantMap first;
    if (!fillSimplerPage(host, list, 1, false, &first))
        return run.fail();
    // The first goods item becomes the host's current one. A menu without goods leaves ptsgno
    // unchanged.
    if (list == 2 && !first.isEmpty())
        host.props().ptsgno = int(toWhole(first.value(QStringLiteral("pkno"))));
    refreshSimpler(host);
    return true;
}

tamenubtn::tamenubtn(QWidget *parent, bool flavourForm) : TouchButton(parent, flavourForm ? 0 : 3), m_flavour(flavourForm)
{
    if (flavourForm)
        setFrameShape(QFrame::NoFrame);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    selimg = new QLabel(this);
    selimg->setObjectName(QStringLiteral("selimg"));
    selimg->setPixmap(QPixmap(pictureFile(QStringLiteral("tselect.png"))).scaled(16, 16));
    selimg->hide();
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    gprice = new stextbox(this);
    gprice->setObjectName(QStringLiteral("gprice"));
    gprice->setEnabled(false);
    l->addWidget(selimg);
    l->addWidget(Image1);
    l->addWidget(gname, 1);
    l->addWidget(gprice);
    Shape1 = new TouchSurface(this);
    Shape1->setObjectName(flavourForm ? QStringLiteral("Shape3") : QStringLiteral("Shape1"));
    // click() is not virtual, so a connection made here would call this class's version even for a
    // gflavbtn. The flavour button is left unconnected and makes its own connection.
    if (!flavourForm)
        connect(Shape1, &TouchSurface::touched, this, [this] { click(); });
}

// Brings the widgets in line with the button's fields, so it has to be called after paddprice,
// pshowname or pselect is changed. A surcharge of 10 shows as "+10" at 0 decimals, and a zero
// surcharge shows nothing.
void tamenubtn::Refresh()
{
    TouchHost *host = hostOf(this);
    const QString price = paddprice.isZero() ? QString()
                                             : QLatin1Char('+') + paddprice.toString(host ? host->priceDecimals() : 0).trimmed();
    if (gprice->text() != price)
        gprice->setText(price);
    gname->setText(pshowname);
    setFrameShadow(pselect ? QFrame::Sunken : QFrame::Raised);
    gname->setFont(interfaceFont(m_look.font));
    gprice->setFont(interfaceFont(gprice->font()));
    if (pselmk || m_flavour)
        selimg->setVisible(pselect);
    if (pimgmk && !m_flavour)
        Image1->setVisible(true);
}

// The button's own mark decides the direction: a marked taste is given up, an unmarked one is
// taken. The list changed is the one on the current order line.
bool tamenubtn::click()
{
    TouchHost *host = hostOf(this);
    db::BufferedView *lines = host ? host->cursor(QStringLiteral("opitem_v")) : nullptr;
    if (!lines || lines->eof())
        return false;
    TouchRun run(*host);
    const int row = lines->currentRow();
    const QString list = withTaste(lines->value(row, QStringLiteral("omemo")).toString(), ptasteno, !pselect);
    const ReadResult tastes = readTastes(*host);
    if (!tastes.ok)
        return run.fail();      // the buttons keep the choice as it was
    const int n = host->props().pmtotbtn;
    for (int i = 1; i <= n; ++i)
        if (auto *t = qobject_cast<tamenubtn *>(host->slot(QStringLiteral("menuctn"), i))) {
            // Each button is marked again from the new list. The test for an empty code keeps
            // cleared slots from being compared as ten blanks.
            t->pselect = !t->ptasteno.isEmpty() && holdsTaste(list, t->ptasteno);
            t->Refresh();
        }
    // The order matters: the totals read the saleprice that putTastes has just written, and
    // lcGnow_omemo takes the new list so that later pages mark the right buttons.
    const int show = putTastes(*host, row, list, tastes.rows);
    writeSimplerTotals(*host);
    host->vars().lcGnow_omemo = list;
    if (show >= 0)
        lines->goTo(show);
    if (QWidget *c = host->container(QStringLiteral("menuctn")))
        c->update();
    showInGrid(*host, show);
    return true;
}

gflavbtn::gflavbtn(QWidget *parent) : tamenubtn(parent, true)
{
    connect(Shape1, &TouchSurface::touched, this, [this] { click(); });
}

// Works on the host's pmemo where the base class works on an order line, so no line is repriced
// here and no totals are written.
bool gflavbtn::click()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    TouchRun run(*host);
    const QString list = withTaste(host->props().pmemo, ptasteno, !pselect);
    const ReadResult tastes = readTastes(*host, Source::Local);
    if (!tastes.ok)
        return run.fail();
    // The buttons are looked up by name, gflavbtn1 to gflavbtn35; a name without such a button is
    // skipped.
    for (int i = 1; i <= 35; ++i)
        if (auto *t = qobject_cast<gflavbtn *>(host->member(QStringLiteral("gflavbtn%1").arg(i)))) {
            t->pselect = !t->ptasteno.isEmpty() && holdsTaste(list, t->ptasteno);
            t->Refresh();
        }
    const TasteSum sum = sumTastes(tastes.rows, list);
    host->setBoxText(QStringLiteral("stextbox2"), sum.names);
    // These are stored only after the tastes were read, so a failed read keeps the earlier choice,
    // names and surcharge together.
    host->props().pmemo = list;
    host->props().prem = sum.names;
    host->props().paddprice = sum.surcharge;
    return true;
}

tapointbtn::tapointbtn(QWidget *parent) : QFrame(parent)
{
    setupPager(this, backbtn, nextbtn);
    Refresh();
    connect(backbtn, &QPushButton::clicked, this, [this] { back(); });
    connect(nextbtn, &QPushButton::clicked, this, [this] { next(); });
}

void tapointbtn::Refresh()
{
    captionPager(backbtn, nextbtn);
}

bool tapointbtn::move(bool forward)
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    TouchRun run(*host);
    resetSimpler(*host, 3);
    // The rows are not counted again here. The number of pages is the one stored by the last
    // fillSimplerFirstPage.
    const int pages = host->props().ptsmpage;
    const int page = forward ? pageAfterNext(host->props().ptsmpagen, pages) : pageAfterBack(host->props().ptsmpagen);
    host->props().ptsmpagen = page;
    // The reset hid the pager, so it is asked for on any page with rows; otherwise the user could
    // not page on. The page read is at least 1 whatever number was stored.
    if (!fillSimplerPage(*host, 3, std::max(page, 1), true))
        return run.fail();
    refreshSimpler(*host);
    Refresh();
    return true;
}

tmenubtn::tmenubtn(QWidget *parent) : TouchButton(parent, 3)
{
    auto *l = new QVBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    l->addWidget(Image1);
    l->addWidget(gname);
    Shape1 = new TouchSurface(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    connect(Shape1, &TouchSurface::touched, this, [this] { touch(); });
}

void tmenubtn::Refresh()
{
    gname->setFont(interfaceFont(m_look.font));
    if (pimgmk)
        Image1->setVisible(true);
}

bool tmenubtn::touch()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    // The menu is set first, because listRead takes it from the host when the goods are read.
    host->props().ptsmenuno = ptsmenuno;
    return fillSimplerFirstPage(*host, 2);
}

tgmenubtn::tgmenubtn(QWidget *parent) : TouchButton(parent, 3)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    gnote = new stextbox(this);
    gnote->setObjectName(QStringLiteral("gnote"));
    gnote->setEnabled(false);
    gprice = new stextbox(this);
    gprice->setObjectName(QStringLiteral("gprice"));
    gprice->setEnabled(false);
    // This text stands only until the first Refresh, which replaces it with the price or clears it
    // at 0.
    gprice->setText(QStringLiteral("NT$10000"));
    l->addWidget(Image1);
    l->addWidget(gname, 1);
    l->addWidget(gnote);
    l->addWidget(gprice);
    Shape3 = new TouchSurface(this);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    connect(Shape3, &TouchSurface::touched, this, [this] { click(); });
}

// gnote and gprice are disabled boxes, and Qt draws those with the Disabled colour group. The text
// colour is therefore set in that group; a look without a valid text colour gives black.
void tgmenubtn::applyLook(const SlotLook &look)
{
    if (sameLook(look))
        return;
    TouchButton::applyLook(look);
    for (stextbox *box : {gnote, gprice}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, look.fore.isValid() ? look.fore : QColor(Qt::black));
        box->setPalette(p);
    }
}

void tgmenubtn::Refresh()
{
    registerTouchSettings();
    TouchHost *host = hostOf(this);
    QString price;
    if (!pprice.isZero()) {
        const bool custom = settings::orderCurrencyCustom.is("!");
        price = (custom ? QStringLiteral("$") : QStringLiteral("NT$")) + pprice.toString(host ? host->priceDecimals() : 0).trimmed();
    }
    if (gprice->text() != price)
        gprice->setText(price);
    gname->setFont(interfaceFont(m_look.font));
    gnote->setFont(interfaceFont(gnote->font()));
    gprice->setFont(interfaceFont(gprice->font()));
    if (pimgmk)
        Image1->setVisible(true);
}

pointbtnt::pointbtnt(QWidget *parent) : QFrame(parent)
{
    setupPager(this, backbtn, nextbtn);
    Refresh();
    connect(backbtn, &QPushButton::clicked, this, [this] { back(); });
    connect(nextbtn, &QPushButton::clicked, this, [this] { next(); });
}

void pointbtnt::Refresh()
{
    captionPager(backbtn, nextbtn);
}

bool pointbtnt::move(bool forward)
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    // A pager that has been given no list yet, as with the initial mode 0, only refreshes the
    // buttons.
    if (ppmode != 1 && ppmode != 2) {
        refreshSimpler(*host);
        return true;
    }
    // The mode is also the list number, so the property names in the list table lead to the right
    // page state for menus and for goods.
    const int list = ppmode;
    const SimplerList *l = simplerList(list);
    TouchRun run(*host);
    resetSimpler(*host, list);
    const int pages = host->hostProperty(L(l->pages)).toInt();
    const int current = host->hostProperty(L(l->page)).toInt();
    const int page = forward ? pageAfterNext(current, pages) : pageAfterBack(current);
    host->setHostProperty(L(l->page), page);
    if (!fillSimplerPage(*host, list, std::max(page, 1), true))
        return run.fail();
    refreshSimpler(*host);
    Refresh();
    return true;
}

} // namespace vm::touch
