#pragma once
// The option forms' slot classes: the option item button gmenubtns (a size in menuctns, a
// seasoning item in menuctnoi, a set-meal item in menuctnpi), the group buttons gmenubtno
// (seasoning groups in menuctno) and gmenubtnp (set-meal groups in menuctnp), and the option
// pagers pointbtns and pointbtnp that stand as point1 in those containers. Their host is an
// option form set: a TouchHost that is also an OptionSession, whose selection the item buttons
// build and the goods button reads back.
//
// Groups and items page by the paging rule of touch/paging.h. The one-only and maximum rules of
// a group count the group's entries in the selection, whatever page shows them; each set-meal
// group prices its own items by its own add mode and fixed price.

#include "touch/optionselection.h"
#include "touch/orderscreen.h"

#include <QCheckBox>

namespace vm::touch {

enum class OptionFamily { Seasoning, SetMeal };

class gmenubtns : public TouchButton
{
    Q_OBJECT
public:
    explicit gmenubtns(QWidget *parent = nullptr);
    QString pgoodno, pgoodname;
    Decimal pprice;
    int pmode = 0;          // 0 size, 1 seasoning item, 2 set-meal item
    bool pselect = false;
    int ppkno = 0;
    int pqty = 0;
    chkbox *Chkbox1;
    stextbox *gnote, *gprice;
    TouchSurface *Shape3;

    void Refresh();
    // Toggles the choice under its group's rules; false when nothing changed (a refused choice, a
    // failed statement, a mode other than 0 to 2).
    bool click();

private:
    bool clickSize(TouchHost &host, OptionSelection &sel);
    bool clickSeasoning(TouchHost &host, OptionSelection &sel);
    bool clickSetMeal(TouchHost &host, OptionSelection &sel);
};

class OptionGroupButton : public TouchButton
{
    Q_OBJECT
public:
    OptionGroupButton(OptionFamily family, QWidget *parent);
    OptionFamily family() const { return m_family; }
    QString pgoodname, pgoodno, ptsgsno;
    Decimal pprice;
    int ptsgno = 0;
    TouchSurface *Shape1;
    // Loads the group: it becomes the current group and its items' page 1 fills the item slots.
    bool click();

private:
    OptionFamily m_family;
};

class gmenubtno : public OptionGroupButton
{
    Q_OBJECT
public:
    explicit gmenubtno(QWidget *parent = nullptr) : OptionGroupButton(OptionFamily::Seasoning, parent) {}
    QString ppath, ptskno, ptsmenuno;
};

class gmenubtnp : public OptionGroupButton
{
    Q_OBJECT
public:
    explicit gmenubtnp(QWidget *parent = nullptr) : OptionGroupButton(OptionFamily::SetMeal, parent) {}
    int ptskno = 0, ptsgpno = 0;
};

class OptionPager : public QFrame
{
    Q_OBJECT
public:
    OptionPager(OptionFamily family, QWidget *parent);
    int ppmode = 0;         // 1 sizes (nothing paged), 2 groups, 3 items of the current group
    scmdbtn *backbtn, *nextbtn;
    bool back() { return move(false); }
    bool next() { return move(true); }

private:
    bool move(bool forward);
    OptionFamily m_family;
};

class pointbtns : public OptionPager
{
    Q_OBJECT
public:
    explicit pointbtns(QWidget *parent = nullptr) : OptionPager(OptionFamily::Seasoning, parent) {}
};

class pointbtnp : public OptionPager
{
    Q_OBJECT
public:
    explicit pointbtnp(QWidget *parent = nullptr) : OptionPager(OptionFamily::SetMeal, parent) {}
};

// The option form set's fills that the host owes: page 1 of the groups (the page state stored,
// the group pager in mode 2 when there is more than one page). False after a failed statement.
bool fillOptionGroups(TouchHost &host, OptionFamily family);
// Refreshes every item button of the option form set.
void refreshOptionForm(TouchHost &host);
// The maximum text: "S 最多只能選" + n + "項".
QString optionMaximumText(int n);

} // namespace vm::touch
