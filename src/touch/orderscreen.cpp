/*
 * Runs the ordering screen's three linked lists of buttons and their paging. A touch on a menu or
 * kind button writes its keys into the host's properties, resets the slots of the lists below, and
 * reads those lists again with queries built from the same properties. The pager moves within one
 * list, using the page state stored on the host when page 1 was filled. Filling a slot stores its
 * keys and price on the button, and refreshScreen then puts the prices on show. The order
 * therefore matters: host keys first, then reset, count, fill and refresh.
 */
#include "touch/orderscreen.h"

#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/text/trim.h"
#include "touch/paging.h"
#include "touch/touchsettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vm::touch {

// The search begins at the parent, so a widget that is itself a host does not find itself. Callers
// must handle nullptr, as a button may stand outside a host.
TouchHost *hostOf(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *h = dynamic_cast<TouchHost *>(w))
            return h;
    return nullptr;
}

TouchSurface::TouchSurface(QWidget *button) : QWidget(button)
{
    setObjectName(QStringLiteral("Shape"));
    // Without a system background the button underneath stays visible through the surface.
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(button->rect());
    // The surface is not in the button's layout, so it watches the button's events to follow its
    // size.
    button->installEventFilter(this);
}

void TouchSurface::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the surface emits nothing, so sliding off the button before letting go
    // cancels the touch.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit touched();
}

bool TouchSurface::eventFilter(QObject *watched, QEvent *event)
{
    // Show is handled as well as Resize, so the surface covers the button and lies above its other
    // children whenever the button appears, even when no resize came first.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    // False lets the button go on to handle the event itself.
    return false;
}

TouchButton::TouchButton(QWidget *parent, int border) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setLineWidth(border);
    setAutoFillBackground(true);
    // The label gets no position here; each button class below puts it into its own layout.
    gname = new slabel(this);
    gname->setObjectName(QStringLiteral("gname"));
    gname->setText(QString());
    gname->setWordWrap(true);
    gname->setAlignment(Qt::AlignCenter);
    setMinimumSize(80, 50);
}

void TouchButton::touchName()
{
    setFrameShadow(QFrame::Sunken);
    update();
}

void TouchButton::applyLook(const SlotLook &look)
{
    if (sameLook(look))
        return;
    // Set once a look has been applied. Until then sameLook answers false, so even a first look
    // equal to a default SlotLook reaches the palettes and the font.
    m_looked = true;
    m_look = look;
    QPalette p = palette();
    // An invalid colour means none was given: the background falls back to light grey and the name
    // to black.
    p.setColor(QPalette::Window, look.back.isValid() ? look.back : QColor(Qt::lightGray));
    setPalette(p);
    QPalette lp = gname->palette();
    lp.setColor(QPalette::WindowText, look.fore.isValid() ? look.fore : QColor(Qt::black));
    gname->setPalette(lp);
    gname->setFont(look.font);
}

mmenubtn::mmenubtn(QWidget *parent) : TouchButton(parent)
{
    (new QVBoxLayout(this))->addWidget(gname);
    // Created after the label, so it stacks above it and receives the presses on the name too.
    Shape1 = new TouchSurface(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    connect(Shape1, &TouchSurface::touched, this, [this] { touch(); });
}

kmenubtn::kmenubtn(QWidget *parent) : TouchButton(parent)
{
    (new QVBoxLayout(this))->addWidget(gname);
    Shape1 = new TouchSurface(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    connect(Shape1, &TouchSurface::touched, this, [this] { touch(); });
}

gmenubtn::gmenubtn(QWidget *parent) : TouchButton(parent)
{
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(gname, 1);
    gnote = new stextbox(this);
    gnote->setObjectName(QStringLiteral("gnote"));
    // The note and price boxes are display only: disabled and without focus. Their text is
    // therefore drawn in the palette's Disabled group, which applyLook has to colour.
    gnote->setEnabled(false);
    gnote->setFocusPolicy(Qt::NoFocus);
    gprice = new stextbox(this);
    gprice->setObjectName(QStringLiteral("gprice"));
    gprice->setEnabled(false);
    gprice->setFocusPolicy(Qt::NoFocus);
    gprice->setAlignment(Qt::AlignRight);
    l->addWidget(gnote);
    l->addWidget(gprice);
    Shape3 = new TouchSurface(this);
    Shape3->setObjectName(QStringLiteral("Shape3"));
    connect(Shape3, &TouchSurface::touched, this, [this] { click(); });
}

bool TouchButton::sameLook(const SlotLook &look) const
{
    return m_looked && look.back == m_look.back && look.fore == m_look.fore && look.font == m_look.font;
}

void gmenubtn::applyLook(const SlotLook &look)
{
    // This test must come before the base call. The base stores the new look, after which sameLook
    // would answer true and the two boxes would keep their old colour.
    if (sameLook(look))
        return;
    TouchButton::applyLook(look);
    for (stextbox *box : {gnote, gprice}) {
        QPalette p = box->palette();
        p.setColor(QPalette::Disabled, QPalette::Text, look.fore.isValid() ? look.fore : QColor(Qt::black));
        box->setPalette(p);
    }
}

QString currencyText()
{
    // The settings entries are registered before they are read, so this function does not depend
    // on an earlier caller having done it.
    registerTouchSettings();
    if (settings::orderCurrencyCustom.is("!"))
        return settings::orderCurrencyText.text().trimmed();
    return QStringLiteral("NT");
}

// Puts pprice into the price box; filling a slot only stores the number. With the default currency
// text and no decimals, a price of 120 shows as "NT$120"; with a blank custom text it shows as
// "$120". The box is written only when its text differs, which spares needless updates while the
// whole screen refreshes.
void gmenubtn::Refresh()
{
    if (pprice.isZero()) {
        if (!gprice->text().isEmpty())
            gprice->setText(QString());
        return;
    }
    TouchHost *host = hostOf(this);
    const int places = host ? host->priceDecimals() : 0;
    const QString text = (currencyText() + QLatin1Char('$') + pprice.toString(places)).trimmed();
    if (gprice->text() != text)
        gprice->setText(text);
}

GoodsSlotKeys gmenubtn::keys() const
{
    return {pgoodno, pgoodname, pprice, ptsmenuno, ptskno, ptsgno};
}

// The keys are copied out of the slot before the run, and the result of the run is passed back as
// it is. Without a host nothing happens and the answer is false.
bool gmenubtn::click()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    GoodsTouch touch(*host, keys());
    return touch.run();
}

pointbtn::pointbtn(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("point1"));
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
    // The pager does not know its list yet: ppmode stays 0 until fillPage shows the pager and sets
    // it.
    connect(backbtn, &QPushButton::clicked, this, [this] { back(); });
    connect(nextbtn, &QPushButton::clicked, this, [this] { next(); });
}

namespace {

// Names one list's container and the host properties that hold its slot count, its number of pages
// and its current page. They are looked up by name, so one set of functions serves the three
// lists.
struct ListMode
{
    const char *container;
    const char *count;
    const char *pages;
    const char *page;
};

// Modes count from 1 and the table from 0, so mode 3 is modes[2]. Any other mode gives nullptr,
// which resetSlots, fillFirstPage and the pager test for; fillPage and firstPage rely on their
// callers having passed 1 to 3.
const ListMode *listMode(int mode)
{
    static const ListMode modes[] = {
        {"menuctn", "pmtotbtn", "ptsmpage", "ptsmpagen"},
        {"kindctn", "pktotbtn", "ptskpage", "ptskpagen"},
        {"goodctn", "pgtotbtn", "ptsgpage", "ptsgpagen"},
    };
    return mode >= 1 && mode <= 3 ? &modes[mode - 1] : nullptr;
}

QString trimmedKey(const QString &key)
{
    return text::trimBlanksRight(key);
}

// The list of a mode: its rows' condition and values, and the order (the list's, then the key).
struct ListQuery
{
    QString from;
    QVariantList values;
    QString order;
};

// The count and the page read share this FROM and WHERE text, so the number of pages agrees with
// the rows shown. A condition added to one of them alone would break that. The sort ends in the
// row's key, so rows with an equal line_no keep their place from one page to the next.
ListQuery listQuery(TouchHost &host, int mode)
{
    const QString menu = trimmedKey(menuKey(host.props().ptsmenuno));
    switch (mode) {
    case 1:
        return {QStringLiteral("FROM {tsmenu} t"), {}, QStringLiteral(" ORDER BY t.tsmno")};
    case 2:
        return {QStringLiteral("FROM {tsmmk} t WHERE t.tsmno = ? AND t.mkdname IS NOT NULL AND trim(t.mkdname) <> ''"),
                {menu}, QStringLiteral(" ORDER BY t.line_no, t.pkno")};
    default:
        return {QStringLiteral("FROM {tsmmg} t WHERE t.tsmno = ? AND t.kpkno = ? AND t.goodname2 IS NOT NULL "
                               "AND trim(t.goodname2) <> ''"),
                {menu, host.props().ptskno}, QStringLiteral(" ORDER BY t.line_no, t.pkno")};
    }
}

QString columns(int mode)
{
    switch (mode) {
    case 1:
        return QStringLiteral("SELECT t.tsmno, t.tsmname, t.tsmcolor, t.tsmbcolor, t.tsmfont ");
    case 2:
        return QStringLiteral("SELECT t.tsmno, t.pkno, t.mkdname, t.tskcolor, t.tskbcolor, t.tskfont ");
    default:
        return QStringLiteral("SELECT t.pkno, t.goodno, t.goodname2, t.tsgcolor, t.tsgbcolor, t.tsgfont, t.listprice, t.line_no ");
    }
}

// The current kind's name colour and font string, for its goods slots.
bool kindLook(TouchHost &host, RowLook &look)
{
    // A kind without a record is no failure: rows.value(0) then gives an empty map, and the look
    // is built from missing values. Only a failed statement returns false.
    const ReadResult r = readRecords(host, QStringLiteral("SELECT tskcolor, tskfont FROM {tsmmk} WHERE pkno = ? AND tsmno = ? LIMIT 1"),
                                     {host.props().ptskno, trimmedKey(menuKey(host.props().ptsmenuno))});
    if (!r.ok)
        return false;
    look.kindFore = toWhole(r.rows.value(0).value(QStringLiteral("tskcolor")));
    look.kindFont = r.rows.value(0).value(QStringLiteral("tskfont")).toString();
    return true;
}

SlotKind slotKind(int mode)
{
    return mode == 1 ? SlotKind::Menu : mode == 2 ? SlotKind::Kind : SlotKind::Goods;
}

// The class of the slot, not the mode, decides which columns are read. Goods slots take their menu
// and kind from the host, because the goods query does not select them; the host's current keys
// must therefore be set before filling. The label shows the trimmed name while pgoodname keeps it
// as read.
void fillSlot(TouchHost &host, int mode, QWidget *slot, const QVariantMap &row, const RowLook &kind)
{
    const HostVariables &vars = host.vars();
    auto text = [&](const char *f) { return row.value(QString::fromLatin1(f)).toString(); };
    auto whole = [&](const char *f) { return toWhole(row.value(QString::fromLatin1(f))); };
    if (auto *m = qobject_cast<mmenubtn *>(slot)) {
        m->applyLook(fillLook(SlotKind::Menu, vars, {whole("tsmbcolor"), whole("tsmcolor"), text("tsmfont"), 0, {}}));
        m->gname->setText(text("tsmname").trimmed());
        m->ptsmenuno = menuKey(text("tsmno"));
    } else if (auto *k = qobject_cast<kmenubtn *>(slot)) {
        k->applyLook(fillLook(SlotKind::Kind, vars, {whole("tskbcolor"), whole("tskcolor"), text("tskfont"), 0, {}}));
        k->gname->setText(text("mkdname").trimmed());
        k->ptsmenuno = menuKey(text("tsmno"));
        k->ptskno = int(whole("pkno"));
    } else if (auto *g = qobject_cast<gmenubtn *>(slot)) {
        RowLook look{whole("tsgbcolor"), whole("tsgcolor"), text("tsgfont"), kind.kindFore, kind.kindFont};
        g->applyLook(fillLook(SlotKind::Goods, vars, look));
        g->gname->setText(text("goodname2").trimmed());
        g->pgoodname = text("goodname2");
        g->pgoodno = text("goodno");
        g->ptsmenuno = menuKey(host.props().ptsmenuno);
        g->ptskno = host.props().ptskno;
        g->ptsgno = int(whole("pkno"));
        const QVariant price = row.value(QStringLiteral("listprice"));
        // The price may arrive as a Decimal or in another type; anything else is converted through
        // its text.
        g->pprice = price.metaType() == QMetaType::fromType<Decimal>() ? price.value<Decimal>()
                                                                       : Decimal::fromString(price.toString());
    }
    slot->setVisible(true);
    Q_UNUSED(mode);
}

// Fills page `page` of the mode's list into its slots (already reset); the pager shows at each
// slot filled while the list has more than one page. The first row, when there is one, comes back
// in *first.
bool fillPage(TouchHost &host, int mode, int page, QVariantMap *first = nullptr)
{
    const ListMode *m = listMode(mode);
    const QString container = QString::fromLatin1(m->container);
    const int slotTotal = host.hostProperty(QString::fromLatin1(m->count)).toInt();
    const int pages = host.hostProperty(QString::fromLatin1(m->pages)).toInt();
    RowLook kind;
    // The goods slots need the kind's colour and font for their look, so these are read once for
    // the page instead of once per slot.
    if (mode == 3 && !kindLook(host, kind))
        return false;
    const ListQuery q = listQuery(host, mode);
    ReadResult r;
    // The inner query cuts out one page first, so the price lookup runs for those rows alone.
    // NULLIF turns a goods price of 0 into null, so the menu row's price is used: 0 and 85 give
    // 85, while 90 and 85 give 90. The outer query sorts again because a subquery's order does not
    // carry over to its result, which is why columns() also selects line_no.
    if (mode == 3) {
        // The page's goods take the goods record's list price, else the menu row's; only the
        // page's rows are looked up.
        r = readRecords(host,
                        QStringLiteral("SELECT p.pkno, p.goodno, p.goodname2, p.tsgcolor, p.tsgbcolor, p.tsgfont, "
                                       "COALESCE(NULLIF((SELECT g.listprice FROM {goods} g WHERE g.goodno = p.goodno LIMIT 1), 0), "
                                       "p.listprice) AS listprice FROM (")
                            + columns(mode) + q.from + q.order + pageClause()
                            + QStringLiteral(") p ORDER BY p.line_no, p.pkno"),
                        q.values + pageValues(slotTotal, page));
    } else {
        r = readPage(host, columns(mode) + q.from + q.order, q.values, slotTotal, page);
    }
    if (!r.ok)
        return false;
    if (first && !r.rows.isEmpty())
        *first = r.rows.first();
    QWidget *pager = host.pager(container);
    // One slot fewer than the container's count is filled, and slots are numbered from 1: with a
    // count of 12, rows 0 to 10 go into slots 1 to 11.
    for (int i = 0; i < r.rows.size() && i < slotTotal - 1; ++i) {
        if (pages > 1 && pager) {
            pager->setVisible(true);
            if (auto *p = qobject_cast<pointbtn *>(pager))
                p->ppmode = mode;
        }
        if (QWidget *s = host.slot(container, i + 1))
            fillSlot(host, mode, s, r.rows.at(i), kind);
    }
    return true;
}

// Counts the list, stores its page state and fills page 1. The number of pages must be stored
// before fillPage, which reads it back to decide about the pager. With no rows the host's current
// kind or goods number is left alone, and mmenubtn::touch relies on that.
bool firstPage(TouchHost &host, int mode)
{
    const ListMode *m = listMode(mode);
    const ListQuery q = listQuery(host, mode);
    const ReadResult c = readRecords(host, QStringLiteral("SELECT count(*) AS n ") + q.from, q.values);
    if (!c.ok)
        return false;
    const int slotTotal = host.hostProperty(QString::fromLatin1(m->count)).toInt();
    host.setHostProperty(QString::fromLatin1(m->pages), pageCount(int(toWhole(c.rows.value(0).value(QStringLiteral("n")))), slotTotal));
    host.setHostProperty(QString::fromLatin1(m->page), 1);
    QVariantMap first;
    if (!fillPage(host, mode, 1, &first))
        return false;
    if (!first.isEmpty()) {
        // The first kind becomes current here, so a goods read that follows uses it.
        if (mode == 2)
            host.props().ptskno = int(toWhole(first.value(QStringLiteral("pkno"))));
        else if (mode == 3)
            host.props().ptsgno = int(toWhole(first.value(QStringLiteral("pkno"))));
    }
    return true;
}

} // namespace

// Empties the slots before a fill, because a fill touches just the slots it has rows for. Keys are
// cleared along with the look, so a hidden slot does not keep the previous item. An unknown mode
// does nothing, and a missing slot is skipped.
void resetSlots(TouchHost &host, int mode)
{
    const ListMode *m = listMode(mode);
    if (!m)
        return;
    const QString container = QString::fromLatin1(m->container);
    const int slotTotal = host.hostProperty(QString::fromLatin1(m->count)).toInt();
    const SlotLook look = resetLook(slotKind(mode), host.vars());
    for (int i = 1; i <= slotTotal; ++i) {
        QWidget *s = host.slot(container, i);
        if (!s)
            continue;
        s->hide();
        if (auto *b = qobject_cast<TouchButton *>(s)) {
            b->applyLook(look);
            b->gname->setText(QString());
        }
        if (auto *mm = qobject_cast<mmenubtn *>(s)) {
            mm->ptsmenuno.clear();
        } else if (auto *k = qobject_cast<kmenubtn *>(s)) {
            k->ptsmenuno.clear();
            k->ptskno = 0;
        } else if (auto *g = qobject_cast<gmenubtn *>(s)) {
            g->ptsmenuno.clear();
            g->pgoodno.clear();
            g->pgoodname.clear();
            g->ptskno = g->ptsgno = 0;
            // The price box still holds its old text here; the next Refresh empties it because the
            // price is now zero.
            g->pprice = Decimal();
        }
    }
    if (QWidget *p = host.pager(container))
        p->hide();
}

bool fillFirstPage(TouchHost &host, int mode)
{
    if (!listMode(mode))
        return false;
    TouchRun run(host);
    resetSlots(host, mode);
    if (!firstPage(host, mode))
        return run.fail();
    refreshScreen(host);
    return true;
}

// Must follow a fill or reset, since these change pprice without touching the price box.
void refreshScreen(TouchHost &host)
{
    const int goods = host.props().pgtotbtn;
    for (int i = 1; i <= goods; ++i)
        if (auto *g = qobject_cast<gmenubtn *>(host.slot(QStringLiteral("goodctn"), i)))
            g->Refresh();
    for (const char *c : {"menuctn", "kindctn", "goodctn"})
        if (QWidget *w = host.container(QString::fromLatin1(c)))
            w->update();
}

// The new menu is stored before the reads, which filter by it, and both lower lists are reset
// together. The kind number is set to -1 as a marker: if it is still -1 afterwards, no kind was
// read, either because the menu has none or because a read failed, and the earlier number is put
// back. Otherwise the goods of the first kind follow.
bool mmenubtn::touch()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    TouchRun run(*host);
    host->props().ptsmenuno = ptsmenuno;
    resetSlots(*host, 2);
    resetSlots(*host, 3);
    const int kindBefore = host->props().ptskno;
    host->props().ptskno = -1;       // set by the first kind read
    const bool kinds = firstPage(*host, 2);
    const bool none = host->props().ptskno == -1;
    if (none)
        host->props().ptskno = kindBefore;
    if (!kinds)
        return run.fail();
    if (none) {
        // A menu without kinds shows no goods.
        host->props().ptsgpage = 0;
        host->props().ptsgpagen = 1;
    } else if (!firstPage(*host, 3)) {
        return run.fail();
    }
    refreshScreen(*host);
    return true;
}

bool kmenubtn::touch()
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    TouchRun run(*host);
    // Both keys are needed, as the goods query filters by menu and kind together. The kind list
    // itself stays as it is.
    host->props().ptsmenuno = ptsmenuno;
    host->props().ptskno = ptskno;
    resetSlots(*host, 3);
    if (!firstPage(*host, 3))
        return run.fail();
    refreshScreen(*host);
    return true;
}

bool pointbtn::back()
{
    return move(false);
}

bool pointbtn::next()
{
    return move(true);
}

bool pointbtn::move(bool forward)
{
    TouchHost *host = hostOf(this);
    if (!host)
        return false;
    // A pager that has not been given a list still has ppmode 0; it only refreshes the screen and
    // reports success.
    const ListMode *m = listMode(ppmode);
    if (!m) {
        refreshScreen(*host);
        return true;
    }
    TouchRun run(*host);
    const int mode = ppmode;
    resetSlots(*host, mode);
    const QString pageName = QString::fromLatin1(m->page);
    // Paging uses the stored number of pages and does not count again. No first row is asked for
    // either, so turning a page leaves the host's current kind and goods unchanged.
    const int pages = host->hostProperty(QString::fromLatin1(m->pages)).toInt();
    const int current = host->hostProperty(pageName).toInt();
    const int page = forward ? pageAfterNext(current, pages) : pageAfterBack(current);
    host->setHostProperty(pageName, page);
    // The page read is at least 1, even if the stored number is lower.
    if (!fillPage(*host, mode, std::max(page, 1)))
        return run.fail();
    refreshScreen(*host);
    return true;
}

} // namespace vm::touch
