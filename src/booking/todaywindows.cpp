// Today's room lists.

#include "booking/todaywindows.h"

#include "booking/todaylists.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/text/decimal.h"

namespace vm::booking {

namespace {

using Kind = TodayWindow::Kind;
using text::Decimal;

// Key of the date box, shared by the declaration, moveDay() and query(), so that they address the
// same field.
const QString kDate = QStringLiteral("qdate");

XColumn col(const char *field, const char *caption)
{
    return XColumn(L(field), QString::fromUtf8(caption));
}

XColumn mark(const char *field, const char *caption)
{
    return tickColumn(L(field), QString::fromUtf8(caption));
}

// The decimals are read from the setting when the column is built, that is when the window is
// constructed. A window already open keeps the places it started with.
XColumn picture(const char *field, const char *caption, const settings::Number &places)
{
    XColumn c = col(field, caption);
    c.decimals = places.value();
    return c;
}

// An unregistered name gives an empty view definition instead of a null pointer being followed.
db::ViewDef registryView(const char *name)
{
    const db::ViewDef *v = db::SchemaRegistry::instance().view(L(name));
    return v ? *v : db::ViewDef{};
}

// The stays' template with the room name and the open amount as text in the amount picture.
db::ViewDef inHouseView()
{
    db::ViewDef v = copyView(L("todayin_tv"), L("stay"), {JoinDecl{L("house"), L("hsno"), L("hsno"), {L("hsname")}}},
                             {}, L("0"));
    // The search text must match the quoted form in which copyView() writes the table name. The
    // extra column goes in directly before it and so ends up last in the select list; it is empty
    // text that query() fills with the formatted amount.
    const QString from = QStringLiteral(" FROM \"stay\"");
    v.sql.insert(v.sql.indexOf(from), QStringLiteral(", '' AS \"nowunpay\""));
    return v;
}

// Builds the whole declaration for one kind of window: the shared date box and query button first,
// then the list, columns, tick field and count boxes of the kind. The names given to the counts
// are the keys query() passes to setCount(), so the two must be changed together.
SearchDecl todayDecl(TodayWindow *window, Kind kind)
{
    SearchDecl d;
    d.modal = false;
    d.session = SessionKind::Private;
    d.pxytype = 2;
    d.dates = {{kDate, "查詢日期", 8}};
    ButtonDecl query{L("querybtn"), "查詢"};
    // The lambda merely stores the pointer. It is created while the window is still under
    // construction, so nothing here may call into the window before a click does.
    query.onClick = [window] { window->query(); };
    d.buttons = {query};
    switch (kind) {
    case Kind::Free: {
        d.name = L("todayavai");
        d.title = "今日客房空房明細";
        d.list = L("todayavai_tv");
        d.listView = [] { return registryView("todayavai_tv"); };
        d.columns = {mark("bedqty", "選"),
                     col("hsno", "客房編號"),
                     col("hstname", "房型名稱"),
                     col("hsname", "客房名稱"),
                     col("hsqty", "房型人數"),
                     mark("eatmark1", "早"),
                     mark("eatmark2", "午"),
                     mark("eatmark3", "晚"),
                     picture("listprice", "定價", settings::priceDecimals),
                     picture("eprice", "平日價", settings::priceDecimals),
                     picture("hoprice", "假日價", settings::priceDecimals),
                     picture("addprice", "加床單價", settings::priceDecimals),
                     col("viewrem", "客房景觀"),
                     col("buildno", "棟號"),
                     col("flno", "樓號")};
        // The free list ticks on bedqty, the other two on addqty. The tick field must be among the
        // columns, as clearTicks() and isTicked() work through it.
        d.tick = L("bedqty");
        d.counts = {{L("rooms"), "房間總數"}, {L("booked"), "已訂房數"}, {L("free"), "空房數"}};
        // The day buttons belong to the free list alone; they are appended here, so they stand
        // between the query and exit buttons.
        ButtonDecl prev{L("prevbtn"), "前日"};
        prev.onClick = [window] { window->moveDay(-1); };
        ButtonDecl next{L("nextbtn"), "次日"};
        next.onClick = [window] { window->moveDay(1); };
        d.buttons << prev << next;
        break;
    }
    case Kind::InHouse:
        d.name = L("todayin");
        d.title = "今日客房入住明細";
        d.list = L("todayin_tv");
        d.listView = &inHouseView;
        // nowunpay is a plain column because query() hands it over as text already rounded to the
        // amount decimals, while tamount stays a number and needs the picture.
        d.columns = {mark("addqty", "選"),      col("stayno", "住宿單號"), col("salcno", "訂房單號"),
                     col("spkno", "序"),        col("ctmname", "客戶姓名"), col("tel1", "電話"),
                     col("mobtel", "行動"),     col("hsno", "客房編號"),   col("hsname", "客房名稱"),
                     col("stdate", "入住日期"), col("intime", "入住時間"), col("enddate", "入住止日"),
                     picture("tamount", "應收總計", settings::amountDecimals), col("nowunpay", "目前未付")};
        d.tick = L("addqty");
        d.counts = {{L("rooms"), "房間總數"}, {L("booked"), "已訂房數"}, {L("inhouse"), "已入住數"}, {L("free"), "空房數"}};
        break;
    case Kind::Unarrived:
        d.name = L("todayunin");
        d.title = "今日客房未到明細";
        d.list = L("todayunin_tv");
        d.listView = [] { return registryView("todayunin_tv"); };
        d.columns = {mark("addqty", "選"),      col("stdate", "入住日期"), col("enddate", "入住止日"),
                     col("datadate", "訂房日期"), col("hsno", "客房編號"), col("hsname", "客房名稱"),
                     col("hsqty", "房型人數"),  col("ctmname", "客戶姓名"), col("tel1", "電話"),
                     col("mobtel", "行動"),     col("rem", "說明"),        col("salcno", "訂房單號")};
        d.tick = L("addqty");
        d.counts = {{L("lines"), "訂房筆數"}, {L("arrived"), "已入住數"}, {L("unarrived"), "未報到數"}};
        break;
    }
    // Added after the switch so that it comes last in the three windows, behind the day buttons
    // where there are some.
    d.buttons << ButtonDecl{L("exitbtn"), "離開"};
    return d;
}

} // namespace

// The base class gets its declaration before m_kind is set, which is why todayDecl() takes the
// kind as an argument and does not ask the window.
TodayWindow::TodayWindow(Kind kind) : searchwindow(todayDecl(this, kind)), m_kind(kind)
{
}

// Opening arguments are ignored; the list is filled at once for the date the box holds at that
// moment.
void TodayWindow::onOpened(const QVariantList &)
{
    query();
}

// An empty or invalid date is left as it is and no query runs. Otherwise the calendar does the
// work: one day back from 1 December gives 30 November.
void TodayWindow::moveDay(int days)
{
    const QDate d = dateValue(kDate);
    if (!d.isValid())
        return;
    setDateValue(kDate, d.addDays(days));
    query();
}

// Reads the counts and rows for the date box from the list functions and shows them, replacing
// what was there. Without a session nothing is touched. With an invalid date the default result
// struct is used, so the counts become 0 and the list is emptied without a database read.
void TodayWindow::query()
{
    if (!session())
        return;
    const QDate day = dateValue(kDate);
    const QSqlDatabase db = session()->database();
    QList<QVariantHash> rows;
    QString failure;
    switch (m_kind) {
    case Kind::Free: {
        const TodayFree t = day.isValid() ? todayFree(db, day) : TodayFree{};
        setCount(L("rooms"), t.rooms);
        setCount(L("booked"), t.booked);
        setCount(L("free"), t.free);
        rows = t.rows;
        failure = t.failure;
        break;
    }
    case Kind::InHouse: {
        const TodayIn t = day.isValid() ? todayIn(db, day) : TodayIn{};
        setCount(L("rooms"), t.rooms);
        setCount(L("booked"), t.booked);
        setCount(L("inhouse"), t.inHouse);
        setCount(L("free"), t.free);
        rows = t.rows;
        const int places = settings::amountDecimals.value();
        // Works on the window's own copy of the rows. The open amount turns from a Decimal into
        // text with the set number of places, and addqty starts at 0 so that no stay comes up
        // ticked.
        for (QVariantHash &r : rows) {
            r.insert(L("nowunpay"), r.value(L("nowunpay")).value<Decimal>().toString(places));
            r.insert(L("addqty"), QVariant::fromValue(Decimal(0)));
        }
        failure = t.failure;
        break;
    }
    case Kind::Unarrived: {
        const TodayUnarrived t = day.isValid() ? todayUnarrived(db, day) : TodayUnarrived{};
        setCount(L("lines"), t.lines);
        setCount(L("arrived"), t.arrived);
        setCount(L("unarrived"), t.notArrived);
        rows = t.rows;
        failure = t.failure;
        break;
    }
    }
    // The list and counts are filled before the message appears, so the user sees what could be
    // read behind the warning; a count that failed shows 0.
    fillList(rows);
    if (!failure.isEmpty())
        msgbox(failure);
}

// A negative onlyRow clears the ticks of the whole list, otherwise just that row's. Rows not
// ticked are skipped, so no needless writes reach the list.
void TodayWindow::clearTicks(int onlyRow)
{
    if (!list())
        return;
    for (int r = 0; r < list()->rowCount(); ++r)
        if ((onlyRow < 0 || r == onlyRow) && isTicked(r))
            list()->setValue(r, decl().tick, QVariant::fromValue(Decimal(0)));
}

// Opens the form belonging to the ticked row and then takes the tick back without a query. Rows
// beyond the list and rows whose tick has just been removed end here, so unticking opens nothing.
// If the row's key is blank no form opens, but the tick is still cleared.
void TodayWindow::ticked(int row)
{
    if (!list() || row >= list()->rowCount() || !isTicked(row))
        return;
    const auto value = [this, row](const char *f) { return list()->value(row, L(f)).toString().trimmed(); };
    switch (m_kind) {
    case Kind::Free:
        // The booking form gets the room number and the date in the box, so changing the date
        // without a new query passes on the changed one.
        if (!value("hsno").isEmpty())
            showForm(L("orsalc"), {2, 4, 2, value("hsno"), dateValue(kDate)});
        clearTicks();
        break;
    case Kind::InHouse:
        if (!value("stayno").isEmpty())
            showForm(L("stay"), {2, 5, 1, value("stayno")});
        // Clears this row alone, unlike the other two kinds, which clear the whole list.
        clearTicks(row);
        break;
    case Kind::Unarrived:
        if (!value("salcno").isEmpty())
            showForm(L("orsalc"), {2, 4, 1, value("salcno")});
        clearTicks();
        break;
    }
}

// Opens the booking behind a stay when its booking number is double-clicked in the in-house list.
// A stay made without a booking has a blank number and opens nothing.
void TodayWindow::cellDoubleClicked(int row, const QString &field)
{
    if (m_kind != Kind::InHouse || field != QLatin1String("salcno") || !list() || row >= list()->rowCount())
        return;
    const QString salcno = list()->value(row, field).toString().trimmed();
    if (!salcno.isEmpty())
        showForm(L("orsalc"), {2, 4, 1, salcno});
}

// Has to run before the factory is asked for one of these names. They match the names in
// todayDecl().
void registerTodayLists()
{
    FormFactory::instance().registerForm(L("todayavai"), [] { return new TodayWindow(Kind::Free); });
    FormFactory::instance().registerForm(L("todayin"), [] { return new TodayWindow(Kind::InHouse); });
    FormFactory::instance().registerForm(L("todayunin"), [] { return new TodayWindow(Kind::Unarrived); });
}

} // namespace vm::booking
