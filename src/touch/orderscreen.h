#pragma once
// The ordering screen's slot classes: the menu button mmenubtn, the kind button kmenubtn and the
// goods button gmenubtn in the containers menuctn, kindctn and goodctn, and the pager pointbtn
// that stands as point1 in each of them. A slot finds its host (TouchHost) among its parents.
//
// The three lists (mode 1 menus, 2 kinds of the current menu, 3 goods of the current kind) are
// filled page by page by one rule (touch/paging.h): page 1 by the host (menus) and by the menu
// and kind touches, the other pages by the pager. A kind or goods row without a name (null or
// blank) is neither counted nor shown; a goods slot's price is the goods record's list price,
// else the menu row's, whoever fills the page.

#include "framework/controls.h"
#include "framework/stextbox.h"
#include "touch/conventions.h"
#include "touch/goodstouch.h"

#include <QFrame>

namespace vm::touch {

// The host a slot stands in (its nearest parent that is a TouchHost), nullptr when none.
TouchHost *hostOf(const QWidget *widget);

// The borderless shape over a whole button: its press is the button's click.
class TouchSurface : public QWidget
{
    Q_OBJECT
public:
    explicit TouchSurface(QWidget *button);

signals:
    void touched();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// What the ordering screen's and the option forms' buttons share: the name gname and a look.
class TouchButton : public QFrame
{
    Q_OBJECT
public:
    explicit TouchButton(QWidget *parent, int border = 1);
    slabel *gname;
    // A touch of the name: the button looks sunken.
    void touchName();
    virtual void applyLook(const SlotLook &look);
    SlotLook look() const { return m_look; }

protected:
    bool sameLook(const SlotLook &look) const;
    SlotLook m_look;
    bool m_looked = false;
};

class mmenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit mmenubtn(QWidget *parent = nullptr);
    QString ptsmenuno;
    TouchSurface *Shape1;
    // The menu touch: its kinds' page 1 and the goods of its first kind.
    bool touch();
};

class kmenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit kmenubtn(QWidget *parent = nullptr);
    QString ptsmenuno;
    int ptskno = 0;
    TouchSurface *Shape1;
    // The kind touch: its goods' page 1.
    bool touch();
};

class gmenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit gmenubtn(QWidget *parent = nullptr);
    QString pgoodno, pgoodname, ptsmenuno, ppath;
    Decimal pprice;
    int ptskno = 0, ptsgno = 0;
    bool pshowname = false, pshowpic = false, pshowpri = false;
    stextbox *gnote, *gprice;
    TouchSurface *Shape3;

    void applyLook(const SlotLook &look) override;
    // Shows the price: the currency text, "$" and pprice with cPridec decimals; empty at 0.
    void Refresh();
    // The goods touch (GoodsTouch) over the slot's properties.
    bool click();
    GoodsSlotKeys keys() const;
};

// The pager point1 of menuctn (mode 1), kindctn (2) and goodctn (3).
class pointbtn : public QFrame
{
    Q_OBJECT
public:
    explicit pointbtn(QWidget *parent = nullptr);
    int ppmode = 0;
    scmdbtn *backbtn, *nextbtn;
    bool back();
    bool next();

private:
    bool move(bool forward);
};

// The currency text before a price: "NT", or order_currency_text (trimmed) when
// order_currency_custom is "!".
QString currencyText();

// The ordering screen's lists by mode (1 menus, 2 kinds, 3 goods).
// Resets every slot of the mode's container and hides its pager.
void resetSlots(TouchHost &host, int mode);
// Page 1 of the list: counted, its page state stored (pages, current page 1), filled; the first
// kind or goods row becomes the host's current one. False after a failed statement (shown).
bool fillFirstPage(TouchHost &host, int mode);
// Refreshes the three containers (each goods slot shows its price).
void refreshScreen(TouchHost &host);

} // namespace vm::touch
