// The free-room search and the booking-record queries.

#include "booking/roomsearch.h"

#include "booking/bookingrecords.h"
#include "booking/occupancy.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/controls.h"
#include "framework/shapes.h"
#include "masterdata/pricekind.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QSet>
#include <QSqlQuery>

namespace vm::booking {

namespace {

using text::Decimal;

// Name of the date range control. criteria() declares the range under it and search(), takeOver()
// and query() read the dates back by it, so all of them must use the same string.
const QString kRange = QStringLiteral("pchoice1");

// The number of decimals is read from the settings while the declaration is built, so a column
// keeps the value that held when its window was constructed.
XColumn priceColumn(const char *field, const char *caption)
{
    XColumn c(L(field), QString::fromUtf8(caption));
    c.decimals = settings::priceDecimals.value();
    return c;
}

XColumn col(const char *field, const char *caption)
{
    return XColumn(L(field), QString::fromUtf8(caption));
}

XColumn mark(const char *field, const char *caption)
{
    return tickColumn(L(field), QString::fromUtf8(caption));
}

// A button with its action.
ButtonDecl act(ButtonDecl b, std::function<void()> step)
{
    b.onClick = std::move(step);
    return b;
}

// The criteria both kinds of window share: room type with its name, persons, the nights.
void criteria(SearchDecl &d)
{
    // The names given here are also the handles for reading the entries: keyValue() asks for hstno
    // and numberValue() for hsqty, so a rename has to be made in the search steps as well.
    KeyDecl type;
    type.name = L("hstno");
    type.caption = "房型編號";
    type.table = L("housetype");
    type.column = L("hstno");
    type.picker = L("seekhousetype");
    type.nameField = L("hstname");
    type.nameCaption = "房型名稱";
    type.nameBox = L("hstname");
    d.keys = {type};
    d.numbers = {{L("hsqty"), "房型人數", 6}};
    d.ranges = {RangeDecl::dates("查詢範圍 從", kRange)};
}

// Runs in the constructor's initializer, before the window's base class exists. The window pointer
// may therefore only be captured for the button steps here; calling through it at this point would
// touch an unbuilt object.
SearchDecl freeRoomDecl(FreeRoomWindow *window, bool forStay)
{
    SearchDecl d;
    d.name = L("avair");   // both windows are the form set avair (one per-form script)
    d.title = "查可訂房處理系統";
    criteria(d);
    d.list = L("house_tv");
    // The join brings in the room type's name and its prices, which the columns below show and the
    // take-over steps copy, listprice and addprice among them.
    d.listView = [] {
        return copyView(L("house_tv"), L("house"),
                        {JoinDecl{L("housetype"), L("hstno"), L("hstno"),
                                  {L("hstname"), L("listprice"), L("eprice"), L("hoprice"), L("addprice")}}},
                        {}, L("0"));
    };
    d.columns = {mark("bedqty", "選"),         col("hsno", "客房編號"),       col("hstname", "房型名稱"),
                 col("hsname", "客房名稱"),    col("hsqty", "人數"),          priceColumn("listprice", "定價"),
                 priceColumn("eprice", "平日價"), priceColumn("hoprice", "假日價"), priceColumn("addprice", "加床價"),
                 mark("eatmark1", "早餐"),     mark("eatmark2", "午餐"),      mark("eatmark3", "晚餐")};
    // The tick lives in the field bedqty, the same field that the first column shows as a mark;
    // the two have to name the same field.
    d.tick = L("bedqty");
    d.buttons = {act({L("querybtn"), "查詢"}, [window] { window->search(); }),
                 act({L("okbtn"), "選入"}, [window] { window->takeOver(); })};
    // Only the booking can use many rooms at once, as takeIntoBooking() makes a line from each
    // ticked row. takeIntoStay() uses a single row, so ticking everything would serve no purpose
    // there.
    if (!forStay)
        d.buttons << act({L("allbtn"), "全選"}, [window] { window->setAllTicks(true); })
                  << act({L("nonebtn"), "全不選"}, [window] { window->setAllTicks(false); });
    d.buttons << ButtonDecl{L("exitbtn"), "離開"};
    return d;
}

// Both variants share the criteria and the middle columns. The stay variant adds a tick, the line
// key and a take-over button; the other one only shows records. As in freeRoomDecl(), the window
// is still under construction and may only be captured.
SearchDecl bookingRecordDecl(BookingRecordWindow *window, bool forStay)
{
    SearchDecl d;
    d.name = forStay ? L("orderr2") : L("orderr");
    d.title = "訂房記錄查詢系統";
    criteria(d);
    // The order of the two captions matters: query() takes the value 2 to mean a search by the
    // first night, which is the second caption.
    d.choices = {{L("opkey1"), {}, {QStringLiteral("依訂房日"), QStringLiteral("依入住日")}, 1}};
    QList<XColumn> lines = {col("salcno", "訂房單號"), col("stdate", "入住日期"), col("enddate", "終止日期"),
                            col("datadate", "訂房日期"), col("hsno", "客房編號"),   col("hsname", "客房名稱"),
                            col("ctmname", "客戶姓名"),  col("tel1", "電話"),       col("mobtel", "行動"),
                            mark("eatmark1", "早餐"),    mark("eatmark2", "午餐"),  mark("eatmark3", "晚餐"),
                            col("rem", "說明")};
    if (forStay) {
        d.list = L("orsitem2_tv");
        d.listView = [] {
            return copyView(L("orsitem2_tv"), L("orsitem"),
                            {JoinDecl{L("orsalc"), L("salcno"), L("salcno"), {L("ctmname"), L("tel1"), L("mobtel")}},
                             JoinDecl{L("house"), L("hsno"), L("hsno"), {L("hsname"), L("bedqty")}}},
                            {}, L("0"));
        };
        // The pkno column goes with the take-over: takeOver() builds its answer from the salcno
        // and pkno of the chosen row.
        d.columns = QList<XColumn>{mark("bedqty", "選取")} + lines + QList<XColumn>{col("pkno", "序")};
        d.tick = L("bedqty");
        d.buttons = {act({L("querybtn"), "查詢"}, [window] { window->query(); }),
                     act({L("okbtn"), "選入"}, [window] { window->takeOver(); }), {L("exitbtn"), "離開"}};
    } else {
        d.list = L("orsitem_tv");
        d.listView = [] {
            return copyView(L("orsitem_tv"), L("orsitem"),
                            {JoinDecl{L("orsalc"), L("salcno"), L("salcno"),
                                      {L("ctmname"), L("tkmark"), L("tel1"), L("mobtel")}},
                             JoinDecl{L("house"), L("hsno"), L("hsno"), {L("hsname")}}},
                            {}, L("0"));
        };
        d.columns = lines;
        d.buttons = {act({L("querybtn"), "查詢"}, [window] { window->query(); }), {L("exitbtn"), "離開"}};
    }
    return d;
}

// True means the range was refused and the user has been told, so callers just stop. A missing
// date or a reversed range is refused; the same day at both ends passes and counts as one night.
bool rangeRefused(const QDate &first, const QDate &last)
{
    if (first.isValid() && last.isValid() && first <= last)
        return false;
    msgbox(tr2("S 日期輸入錯誤", "S The date was entered wrongly"));
    return true;
}

// Any answer other than yes counts as a refusal, and the callers then return false before they
// have changed anything.
bool askRefill(const char *question)
{
    return msgbox(QString::fromUtf8(question)) == BoxYes;
}

} // namespace

// ---- avair / avair2 ------------------------------------------------------------------------

FreeRoomWindow::FreeRoomWindow(bool forStay) : searchwindow(freeRoomDecl(this, forStay)), m_forStay(forStay)
{
}

// Defined here because the unique_ptr to Occupancy needs the complete type to delete it, and this
// file includes its header.
FreeRoomWindow::~FreeRoomWindow() = default;

// Prepares the indexes and the occupancy reader ahead of the first search. Without a session
// nothing is made, and search() creates the reader later.
void FreeRoomWindow::onOpened(const QVariantList &)
{
    if (!session())
        return;
    Occupancy::ensureIndexes(session()->database());
    m_occupancy = std::make_unique<Occupancy>(session()->database());
}

// The list is filled only after the dates were accepted and the read succeeded, so a refused or
// failed search leaves the rows shown before as they were.
bool FreeRoomWindow::search()
{
    const QDate first = dateFrom(kRange), last = dateTo(kRange);
    if (rangeRefused(first, last) || !session())
        return false;
    if (!m_occupancy)
        m_occupancy = std::make_unique<Occupancy>(session()->database());
    QString error;
    QStringList fields;
    QList<QVariantList> rows;
    if (!m_occupancy->freeRoomValues({first, last, keyValue(L("hstno")), numberValue(L("hsqty"))}, &fields, &rows,
                                     &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    fillList(fields, rows);
    return true;
}

// The dates are read from the range again at this moment, and they are what the booking lines or
// the stay receive. False means that the user or a failed read stopped the take-over; true is also
// returned when there was nothing to write to.
bool FreeRoomWindow::takeOver()
{
    const QDate first = dateFrom(kRange), last = dateTo(kRange);
    if (rangeRefused(first, last))
        return false;
    return m_forStay ? takeIntoStay(first, last) : takeIntoBooking(first, last);
}

bool FreeRoomWindow::takeIntoBooking(const QDate &first, const QDate &last)
{
    db::BufferedView *head = session() ? session()->view(L("orsalc_v")) : nullptr;
    db::BufferedView *lines = session() ? session()->view(L("orsitem_v")) : nullptr;
    if (!head || !lines || head->eof() || !list()) {
        release();
        return true;
    }
    // Lines deleted in the view count as data too, so a booking whose lines were all removed in
    // this edit still asks before it is refilled.
    if ((lines->rowCount() > 0 || lines->deletedCount() > 0)
        && !askRefill("Y 明細內已有資料，是否要重新代入？"))
        return false;
    // Every room line goes, except a line a stay was made from: the stay names its line by the
    // booking number and the line's key (spkno), so that line and its key stay as they are, and
    // the new lines take keys after every key given so far.
    const QString booking = text::trimRight(head->value(L("salcno")).toString());
    // The keys of the lines stays were made from, read before anything goes: a failed read keeps
    // every line as it is.
    QSet<int> stayKeys;
    // A booking without a number yet cannot be named by a stay, so the query is skipped, the key
    // set stays empty and every present line will be replaced.
    if (!booking.isEmpty()) {
        const db::QueryResult made = db::runQuery(
            lines->database(), L("SELECT DISTINCT spkno FROM stay WHERE rtrim(salcno) = ?"), {booking});
        if (shownAsFailed(L("stay"), made))
            return false;
        for (const QVariantMap &row : made.rows)
            stayKeys.insert(row.value(L("spkno")).toInt());
    }
    const auto namedByStay = [&](int row) { return stayKeys.contains(lines->value(row, L("pkno")).toInt()); };
    int highestKept = 0;
    bool keptAny = false;
    // Goes from the last row to the first, because a deletion moves the later rows up and a
    // forward loop would skip one.
    for (int r = lines->rowCount() - 1; r >= 0; --r) {
        // Key 0 never protects a line. A null spkno also turns into 0 in the set, and without this
        // test it would match a line that has no key.
        if (lines->value(r, L("pkno")).toInt() != 0 && namedByStay(r)) {
            keptAny = true;
            highestKept = qMax(highestKept, lines->value(r, L("pkno")).toInt());
        } else {
            lines->deleteRowAt(r);
        }
    }
    // The larger of the header's counter and the highest kept key, so that no new key meets a kept
    // one. With imaxno 5 and a kept key 3 the base is 5 and new lines get 6, 7 and so on; with
    // nothing kept, the keys start again at 1.
    const int keyBase = keptAny ? qMax(head->value(L("imaxno")).toInt(), highestKept) : 0;
    // Counts the lines that survived, so it must be read after the deletions and before the first
    // append. With two kept lines the next line_no is 3.
    const int lineBase = lines->rowCount();
    // From here on the list holds just the rooms to take, which is why the loop below can run over
    // all of its rows without looking at the tick.
    dropUnticked();
    const QString salcno = head->value(L("salcno")).toString();
    const QVariant ctmno = head->value(L("ctmno"));
    const QVariant datadate = head->value(L("datadate"));
    // Both ends count as nights: from the 1st to the 3rd daysTo gives 2, and the line gets 3.
    const Decimal nights(first.daysTo(last) + 1);
    const int made = list()->rowCount();
    for (int n = 1; n <= made; ++n) {
        const int r = n - 1;
        // The list price fills both hprice and saleprice, so a new line starts with the two equal.
        const QVariant price = list()->value(r, L("listprice"));
        lines->appendValues({{L("line_no"), QVariant::fromValue(Decimal(lineBase + n))},
                             {L("pkno"), keyBase + n},
                             {L("hsno"), list()->value(r, L("hsno"))},
                             {L("hprice"), price},
                             {L("addqty"), QVariant::fromValue(Decimal(0))},
                             {L("addprice"), list()->value(r, L("addprice"))},
                             {L("saleprice"), price},
                             {L("stdate"), first},
                             {L("enddate"), last},
                             {L("tradeqty"), QVariant::fromValue(nights)},
                             {L("eatmark1"), list()->value(r, L("eatmark1"))},
                             {L("eatmark2"), list()->value(r, L("eatmark2"))},
                             {L("eatmark3"), list()->value(r, L("eatmark3"))},
                             {L("inmark"), 0},
                             {L("salcno"), salcno},
                             {L("ctmno"), ctmno},
                             {L("datadate"), datadate}});
    }
    // Keeps the counter at the last key given, for the next refill to build on: base 5 and two new
    // rooms give 7. With no room ticked it becomes the base itself.
    head->setValue(L("imaxno"), keyBase + made);
    lines->first();
    release();
    return true;
}

// Fills the open stay from the first ticked room only; further ticked rows are ignored. The stay
// is written in its view, and without a stay record the window is released with nothing changed.
bool FreeRoomWindow::takeIntoStay(const QDate &first, const QDate &last)
{
    db::BufferedView *stay = session() ? session()->view(L("stay_v")) : nullptr;
    if (!stay || stay->eof() || !list()) {
        release();
        return true;
    }
    if (!stay->value(L("hsno")).toString().trimmed().isEmpty()
        && !askRefill("Y 住宿單內已有資料，是否要重新代入？"))
        return false;
    dropUnticked();
    // With no room ticked, the room number is emptied and the prices become zero, while the dates
    // and the number of nights are still written.
    const bool any = list()->rowCount() > 0;
    const QVariant zero = QVariant::fromValue(Decimal(0));
    const QVariant price = any ? list()->value(0, L("listprice")) : zero;
    stay->setValue(L("hsno"), any ? list()->value(0, L("hsno")).toString() : QString());
    stay->setValue(L("hprice"), price);
    stay->setValue(L("addqty"), zero);
    stay->setValue(L("addprice"), any ? list()->value(0, L("addprice")) : zero);
    stay->setValue(L("thprice"), price);
    stay->setValue(L("stdate"), first);
    stay->setValue(L("dayqty"), QVariant::fromValue(Decimal(first.daysTo(last) + 1)));
    stay->setValue(L("enddate"), last);
    stay->setValue(L("mdis"), QVariant::fromValue(Decimal(100)));
    stay->setValue(L("tkindno"), masterdata::PriceKinds::defaultKind());
    release();
    return true;
}

// ---- orderr / orderr2 ----------------------------------------------------------------------

BookingRecordWindow::BookingRecordWindow(bool forStay) : searchwindow(bookingRecordDecl(this, forStay)), m_forStay(forStay)
{
    // Set from the start, so that a window left without a take-over gives an answer which
    // parseOrderrAnswer() reads as no choice.
    pkeyvalue = QStringLiteral("NOSHOW");
}

// Failure is told by the error text and not by an empty result: a search that finds nothing still
// succeeds and refills the list with no rows.
bool BookingRecordWindow::query()
{
    const QDate first = dateFrom(kRange), last = dateTo(kRange);
    if (rangeRefused(first, last) || !session())
        return false;
    BookingRecordQuery q;
    q.first = first;
    q.last = last;
    opkey *by = choice(L("opkey1"));
    // Without the choice control the search falls back to the booking date.
    q.byFirstNight = by && by->value() == 2;
    q.roomType = keyValue(L("hstno"));
    q.persons = numberValue(L("hsqty"));
    q.everyState = m_forStay;
    QString error;
    const QList<QVariantHash> rows = bookingRecords(session()->database(), q, &error);
    if (!error.isEmpty()) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    fillList(rows);
    return true;
}

// Changes nothing in the stay itself: the choice is left in pkeyvalue for whoever opened the
// window. The stay is looked at only to ask before its booking number would be replaced, and with
// no stay open there is no question.
bool BookingRecordWindow::takeOver()
{
    db::BufferedView *stay = session() ? session()->view(L("stay_v")) : nullptr;
    if (stay && !stay->eof() && !stay->value(L("salcno")).toString().trimmed().isEmpty()
        && !askRefill("Y 住宿單內已有資料，是否要重新代入？"))
        return false;
    dropUnticked();
    // Reset first, so that an earlier answer cannot remain when no row is ticked. Otherwise the
    // first ticked row gives the answer.
    pkeyvalue = QStringLiteral("NOSHOW");
    if (list() && list()->rowCount() > 0)
        pkeyvalue = orderrAnswer(list()->value(0, L("salcno")).toString(), list()->value(0, L("pkno")).toInt());
    release();
    return true;
}

// Padding puts the key at a fixed position, where parseOrderrAnswer() cuts. The number A0012 with
// key 3 becomes five characters, ten blanks and then 3. A number longer than 15 characters is cut
// off, so that the key never moves.
QString orderrAnswer(const QString &salcno, int pkno)
{
    // The booking number in its 15 characters, then the line key.
    return salcno.trimmed().leftJustified(15, QLatin1Char(' '), true) + QString::number(pkno);
}

// Takes apart what orderrAnswer() joined. Text of 15 characters or fewer has no room for a key and
// gives nothing, just as the NOSHOW answer does.
std::optional<std::pair<QString, int>> parseOrderrAnswer(const QString &answer)
{
    if (answer == QLatin1String("NOSHOW") || answer.size() <= 15)
        return std::nullopt;
    bool ok = false;
    const int pkno = answer.mid(15).trimmed().toInt(&ok);
    const QString salcno = answer.left(15).trimmed();
    // A blank number, a key that is not a whole number and key 0 all count as no choice, so a
    // caller that gets a pair has both parts filled.
    if (salcno.isEmpty() || !ok || pkno == 0)
        return std::nullopt;
    return std::make_pair(salcno, pkno);
}

// The names ending in 2 need a factory of their own, because they pass true to the constructor to
// get the stay variant of the same class. This has to run before any of the four windows is opened
// by name.
void registerRoomSearch()
{
    registerShape<FreeRoomWindow>(L("avair"));
    FormFactory::instance().registerForm(L("avair2"), [] { return new FreeRoomWindow(true); });
    registerShape<BookingRecordWindow>(L("orderr"));
    FormFactory::instance().registerForm(L("orderr2"), [] { return new BookingRecordWindow(true); });
}

} // namespace vm::booking
