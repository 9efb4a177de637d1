#pragma once
// The forms outside the system that the ordering controls open, each as one call that hands its
// arguments over and returns its answer (never through shared variables). They go through
// TouchHost::outsideForm(name, arguments); the argument and answer names are those listed here.
// The handheld variants (mtsbomadd1, mtsbomadd2, mtqtyadd) are chosen when _xMobilemark is 1.

#include "touch/host.h"

#include <optional>

namespace vm::touch {

using text::Decimal;

// tsbomadd1 / mtsbomadd1: sizes and seasonings of one goods row. Arguments: top, left (113, 447;
// 0, 0 on the handheld), kind (ptskno), goods row (ptsgno), menu (10 characters), 1, seasoning
// source ("0" the goods' groups, "1" the kind's).
struct SizeSeasoningChoice
{
    bool confirmed = false;                 // lRet
    QString smemo, smemon;                  // size selection and name
    Decimal sizePrice;                      // lnSizeprice
    QString omemo, omemon;                  // seasoning selection and names
    Decimal oaddPrice;                      // lnOaddprice
};
SizeSeasoningChoice askSizesAndSeasonings(TouchHost &host, int kind, int goodsRow, const QString &menu,
                                          const QString &seasoningSource);

// tsbomadd2 / mtsbomadd2: the set-meal choices (arguments as above without the source).
struct SetMealChoice
{
    bool confirmed = false;
    QString pmemo, pmemon;
    Decimal paddPrice;
};
SetMealChoice askSetMeal(TouchHost &host, int kind, int goodsRow, const QString &menu);

// tqtyadd / mtqtyadd (113, 447 or 0, 0, and the starting quantity) and qtyadd (113, 447, 1): the
// quantity the form leaves; the starting one when it answers nothing.
Decimal askItemQuantity(TouchHost &host, Decimal start);
Decimal askQuantity(TouchHost &host);

// flavorform: 38, 98, the menu, the goods serial, the taste codes, the line name and the taste names.
struct TasteChoice
{
    bool confirmed = false;
    QString pmemo, prem;
    Decimal paddprice;
};
TasteChoice askTastes(TouchHost &host, const QString &menu, int goodsSerial, const QString &codes,
                      const QString &lineName, const QString &names);

// getitemg: the add-on offer.
struct AddOnOffer
{
    QString goodname;                       // lcMgoodname2: the goods picked
    QString goodno, name;                   // lcRet_goodno, lcRet_goodname: the add-on goods
    Decimal cost, listPrice;                // lnRet_gcost, lnRet_listprice
    int kind = 0;                           // lnRet_kpkno
    Decimal countedQty, maxQty;             // lnTot_tsqty, lnMaxqty
    int currentLine = 0;                    // lnNow_recno
};
struct AddOnAnswer
{
    bool taken = false;                     // lnRet_ok 1
    Decimal qty = Decimal::fromString(QStringLiteral("1"));   // lnRet_gqty
    QString goodno, name;                   // what the form left in lcRet_goodno, lcRet_goodname
};
AddOnAnswer offerAddOn(TouchHost &host, const AddOnOffer &offer);

// gettsmenui2: the bundle's rows offered; the rows taken with their quantities.
struct BundleRow
{
    QString tsmno2;
    int gpkno2 = 0;
    QString goodname2, mkdname;
    Decimal promprice, saleprice;
    Decimal selqty;                         // the quantity offered; the quantity taken (answer)
};
QList<BundleRow> offerBundle(TouchHost &host, const QString &goodname, const QList<BundleRow> &rows);

// output4: the order form of a table (5, 1, table, "hh:mm", area, staff, paddmode); nothing back.
void openTableOrder(TouchHost &host, const QString &table, const QString &time, const QString &area,
                    const QString &staff, bool addMode);

// class2 / class3: the staff number (empty: none given) and a code.
struct StaffAnswer
{
    QString staff, code;
};
StaffAnswer askStaff(TouchHost &host, bool secondForm);

// sptable: the parts of a split table (master's table number, area, pkno); the master's own row
// is among them (its tableno equals the master's).
struct TablePart
{
    QString tableno;
    Decimal tbtop, tbleft, tbwidth, tbheight, tbpamt;
    int usetime = 0;
    int prncond = 0;
};
QList<TablePart> askTableSplit(TouchHost &host, const QString &table, const QString &area, int pkno);

// peopleadd (0, 0, 0): the number of people it gives back (lnPeopkeqty), a whole number of 0 or
// more that peopleqty holds (5 digits); anything else, a form left or one that gives nothing back,
// is 0.
int askPeople(TouchHost &host);
int peopleOf(const OutsideAnswer &answer);

} // namespace vm::touch
