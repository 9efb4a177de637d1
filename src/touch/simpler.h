#pragma once
// The simpler ordering screen: menus (tsmenu rows with showmk 1) as tmenubtn in kindctn, the
// menu's goods (tsmenui rows) as tgmenubtn in goodctn, the pager pointbtnt of both, and the
// tastes: tamenubtn in menuctn with the pager tapointbtn, and gflavbtn on the flavour form.
//
// The taste rule without widgets: a code list holds "," + code padded (or cut) to 10 per chosen
// taste, in choice order; the names and the surcharge follow the tastes' tasteno order. A line's
// oaddpri is its own tastes' surcharge, and a set meal's main line also carries its components'
// surcharges (whichever line took the taste).

#include "touch/orderscreen.h"

namespace vm::touch {

// The taste rule.
QString tasteCode(const QString &code);
bool holdsTaste(const QString &list, const QString &code);
// The list with the code taken (appended unless held) or given up (every entry removed).
QString withTaste(const QString &list, const QString &code, bool chosen);
struct TasteSum
{
    QString names;
    Decimal surcharge;
};
TasteSum sumTastes(const QList<QVariantMap> &tastes, const QString &list);
// Every taste record in tasteno order, from the host's source (or always the local table).
[[nodiscard]] ReadResult readTastes(const TouchHost &host, Source source = Source::Host);

// The simpler screen's totals: quantity (stextbox5, each line rounded to cQtydec, leaving out
// discount, attached and service lines), amount (getkey6), discount lines (stextbox4), the tax
// (the header's taxrate for "三聯", "Plus_tax" under english_ui; getkey7 otherwise, never
// written) and amount with tax (stextbox3).
struct SimplerTotals
{
    Decimal qty, amount, discounts, tax;
};
SimplerTotals writeSimplerTotals(TouchHost &host);

// Puts a taste list on order line `row` of opitem_v and prices it (or, for an attached line,
// its set meal's main line). Returns the row to show: the repriced line, or the last line when a
// component's set meal has no main line.
int putTastes(TouchHost &host, int row, const QString &list, const QList<QVariantMap> &tastes);

// The look of a simpler screen's slot from its row (colours and font string), under menu_colors,
// menu_fore_colors and menu_back_colors; a blank font string takes lcFont_Default_String.
SlotLook simplerLook(SlotKind kind, const HostVariables &vars, const RowLook &row);

class tamenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit tamenubtn(QWidget *parent = nullptr, bool flavourForm = false);
    QString ptasteno, pshowname;
    Decimal paddprice;
    bool pselect = false, pselmk = false, pimgmk = false;
    stextbox *gprice;
    QLabel *selimg, *Image1;
    TouchSurface *Shape1;
    void Refresh();
    // The taste click on the current order line; false when nothing changed.
    bool click();

protected:
    bool m_flavour;
};

// The taste button of the flavour form: the choice gathers in the form set's pmemo, prem and
// paddprice (always from the local tastes) and shows in its stextbox2.
class gflavbtn : public tamenubtn
{
    Q_OBJECT
public:
    explicit gflavbtn(QWidget *parent = nullptr);
    bool click();
};

// The taste pager point1 of menuctn.
class tapointbtn : public QFrame
{
    Q_OBJECT
public:
    explicit tapointbtn(QWidget *parent = nullptr);
    int ppmode = 0;
    scmdbtn *backbtn, *nextbtn;
    void Refresh();
    bool back() { return move(false); }
    bool next() { return move(true); }

private:
    bool move(bool forward);
};

class tmenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit tmenubtn(QWidget *parent = nullptr);
    QString ptsmenuno;
    bool pimgmk = false;
    QLabel *Image1;
    TouchSurface *Shape1;
    void Refresh();
    // The menu click: the menu current, page 1 of its goods.
    bool touch();
};

class tgmenubtn : public TouchButton
{
    Q_OBJECT
public:
    explicit tgmenubtn(QWidget *parent = nullptr);
    QString pgoodname, pshowname, ptsmenuno;
    Decimal pprice;
    int ptsgno = 0;
    bool pimgmk = false;
    QLabel *Image1;
    stextbox *gnote, *gprice;
    TouchSurface *Shape3;
    void applyLook(const SlotLook &look) override;
    // "NT$" and the price (or "$" under order_currency_custom "!"); empty at 0.
    void Refresh();
    // The goods touch (SimplerGoodsTouch, touch/simplergoods.h) over the slot's properties.
    bool click();
};

// The pager point1 of kindctn (mode 1, menus) and goodctn (mode 2, the current menu's goods).
class pointbtnt : public QFrame
{
    Q_OBJECT
public:
    explicit pointbtnt(QWidget *parent = nullptr);
    int ppmode = 0;
    scmdbtn *backbtn, *nextbtn;
    void Refresh();
    bool back() { return move(false); }
    bool next() { return move(true); }

private:
    bool move(bool forward);
};

// The simpler screen's lists: 1 menus in kindctn, 2 the current menu's goods in goodctn, 3 the
// tastes in menuctn. Page 1 (counted, the page state stored; the host's for menus and tastes);
// false after a failed statement (shown).
bool fillSimplerFirstPage(TouchHost &host, int list);

} // namespace vm::touch
