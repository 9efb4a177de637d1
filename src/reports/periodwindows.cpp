/*
 * Describes the four period list windows as data: their inputs, starting choices, layouts and the
 * selection each one runs. No query is made here; registerReports collects the declarations, and
 * d.select ties each to its function in periodlists.cpp. The input names are the link between the
 * two sides: a selection asks ReportInputs for the same names, so a name must be changed in both
 * places.
 */
#include "reports/periodwindows.h"

#include "reports/periodlists.h"
#include "reports/selection.h"

#include <initializer_list>

namespace vm::reports {

namespace {

// For captions, whose Chinese characters take several bytes in UTF-8; fromLatin1 would turn each
// byte into a character of its own.
QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// reportBase has already set the layout "r" + name; of the four windows only pdayorsitem replaces
// it.
ReportDecl base(const char *name, const char *title, bool modal)
{
    // The modal lists work in the opener's set of open tables, the others in their own.
    ReportDecl d = reportBase(name, title, modal, modal ? SessionKind::Opener : SessionKind::Private);
    // No rows: the layout runs over the empty table, without a message.
    d.emptyResult = EmptyResult::PrintLayout;
    return d;
}

RangeDecl dates(const char *caption, const char *name)
{
    RangeDecl r = RangeDecl::dates(s(caption), QString::fromLatin1(name));
    // The selections can work with an empty start, as Where::dates then leaves out the lower
    // bound.
    r.emptyStart = true;
    return r;
}

RangeDecl keys(const char *caption, const char *table, const char *column, const char *picker,
               const char *name)
{
    RangeDecl r = RangeDecl::key(s(caption), QString::fromLatin1(table), QString::fromLatin1(column),
                                 QString::fromLatin1(picker), {}, 0, 2);
    // The name the selection asks for, independent of the column: the range over ctmno is read as
    // "customers".
    r.name = QString::fromLatin1(name);
    return r;
}

RangeDecl customers()
{
    return keys("客戶代號 從", "ctm", "ctmno", "seekctm", "customers");
}

KeyDecl key(const char *name, const char *caption, const char *table, const char *picker)
{
    KeyDecl k;
    k.name = QString::fromLatin1(name);
    k.caption = s(caption);
    k.table = QString::fromLatin1(table);
    // The input is named after the column it looks up, so the selection reads the key under the
    // column's name, such as hsno.
    k.column = k.name;
    k.picker = QString::fromLatin1(picker);
    return k;
}

KeyDecl room()
{
    return key("hsno", "客房編號", "house", "seekhouse");
}

KeyDecl roomType()
{
    return key("hstno", "房型編號", "housetype", "seekhousetype");
}

KeyDecl staff()
{
    return key("salesno", "經辦代號", "sales", "seeksales");
}

TextDecl textBox(const char *name, const char *caption, int maxLength)
{
    TextDecl t;
    t.name = QString::fromLatin1(name);
    t.caption = s(caption);
    t.maxLength = maxLength;
    return t;
}

// value counts the items from 1: with four items, 4 starts on the last.
ChoiceDecl choice(const char *name, const char *caption, std::initializer_list<const char *> items, int value)
{
    ChoiceDecl c;
    c.name = QString::fromLatin1(name);
    c.caption = s(caption);
    for (const char *i : items)
        c.items << s(i);
    c.value = value;
    return c;
}

} // namespace

ReportDecl pdayorsitemDecl()
{
    ReportDecl d = base("pdayorsitem", "期間訂房明細表", true);
    d.ranges = {dates("訂房期間 從", "booked"), dates("入住期間 從", "arrive"), customers(),
                keys("經辦代號 從", "sales", "salesno", "seeksales", "staff")};
    d.texts = {textBox("ctmname", "客戶姓名", 100), textBox("phone", "客戶電話", 20), textBox("casename", "專案名稱", 50)};
    for (TextDecl &t : d.texts)
        t.asTyped = true; // the texts are searched as typed, blanks included
    d.keys = {room(), roomType()};
    // The position of an item is the number compared with the stored mark, so reordering the items
    // changes what is filtered. The item counts 4, 3 and 3 must also agree with the limits that
    // selectPdayorsitem passes to Where::equal.
    d.choices = {choice("state", "狀　態", {"結清", "保留", "取消", "全部"}, 4),
                 choice("queue", "類　別", {"正取", "備取", "全部"}, 3),
                 choice("confirm", "確　認", {"待確認", "已確認", "全部"}, 3)};
    // Both names that pdayorsitemLayout can return, in place of the single one from reportBase.
    d.layouts = {QStringLiteral("rpdayorsitem1"), QStringLiteral("rpdayorsitem2")};
    d.layoutFor = &pdayorsitemLayout;
    d.select = &selectPdayorsitem;
    return d;
}

ReportDecl pdaystayDecl()
{
    ReportDecl d = base("pdaystay", "期間住宿明細表", true);
    d.ranges = {dates("入住期間 從", "arrive"), customers()};
    d.texts = {textBox("ctmname", "客戶姓名", 100), textBox("phone", "電話", 20), textBox("casename", "專案名稱", 50)};
    d.keys = {room(), roomType(), staff()};
    // selectPdaystay takes 1 as a balance of zero and 2 as any other balance; 3, the start, adds
    // no condition.
    d.choices = {choice("paid", "類　別", {"已付", "未付", "全部"}, 3)};
    d.select = &selectPdaystay;
    return d;
}

ReportDecl pdaygoodsDecl()
{
    ReportDecl d = base("pdaygoods", "期間品項消費明細", false);
    // In the goods range the first "goods" is the table to look in, the last is the input's name.
    d.ranges = {dates("查詢期間 從", "dates"), keys("品項代號 從", "goods", "goodno", "seekgood", "goods"),
                customers()};
    d.texts = {textBox("ctmname", "客戶名稱", 100)};
    d.choices = {choice("kind", "類　　別", {"訂  房  單", "住  宿  單"}, 2)};
    d.select = &selectPdaygoods;
    return d;
}

ReportDecl pdayholdDecl()
{
    ReportDecl d = base("pdayhold", "訂房保留到期明細", false);
    d.ranges = {dates("保留期間 從", "dates"), customers()};
    d.texts = {textBox("ctmname", "客戶名稱", 100)};
    // A single key read as "salesno", unlike the range "staff" in pdayorsitem.
    d.keys = {staff()};
    d.select = &selectPdayhold;
    return d;
}

} // namespace vm::reports
