// The booking form orsalc.

#include "booking/orsalc.h"

#include "booking/bookingrules.h"
#include "booking/checkin.h"
#include "common/appcontext.h"
#include "common/rights.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/formmode.h"
#include "framework/stextbox.h"
#include "framework/controls.h"
#include "framework/xbrowse.h"
#include "common/numbering.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QAbstractButton>
#include <QEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTime>
#include <QTimer>

namespace vm::booking {

namespace {

// The position of an item matters, counted from 1: on clsmark, 2 is held and 3 cancelled, and on
// tkmark 2 is wait-listed, as the occupancy rule reads them. Reordering or inserting items would
// change what the saved numbers mean.
FieldDecl options(const char *field, const Caption &caption, const QStringList &items)
{
    return fields::choice(L(field), caption, FieldKind::Options, items);
}

FieldDecl display(const char *field, const Caption &caption)
{
    return fields::of(L(field), caption, FieldKind::Display);
}

// A shown-only amount with the amount mask.
FieldDecl shownAmount(const char *field, const Caption &caption)
{
    // The places are read when the declaration is built, so a changed setting reaches these boxes
    // with the next form opened, not the one on screen.
    FieldDecl f = display(field, caption);
    f.decimals = settings::amountDecimals.value();
    return f;
}

// A shown-only amount of what the booking has had paid.
FieldDecl paidAmount(const char *field, const Caption &caption, Decimal PaidSums::*sum)
{
    FieldDecl f = shownAmount(field, caption);
    // The box has no stored figure of its own: it works out paidSums() from the header it is given
    // and picks one member of it. Only the pointer to the member is captured, which lets one
    // helper serve settled, paid and open.
    f.value = [sum](const db::BufferedView &header) { return QVariant::fromValue(paidSums(header).*sum); };
    return f;
}

// The leading letter goes to msgbox() with the text. Questions that begin with Y are the ones
// whose answer is compared with BoxYes; the answer to this one is compared with BoxOk.
QString emptyDateText()
{
    return tr2("X 訂房日期尚未輸入!", "X The booking date has not been entered!");
}

} // namespace

// The constructor calls this while the base class is not yet built, so form may only be captured
// here, not used. Each form-> below stands inside a lambda that runs later, on the finished form;
// a direct call in this body would reach an object that does not exist yet.
FormDecl bookingDecl(BookingForm *form)
{
    FormDecl d;
    d.name = L("orsalc");
    d.title = "訂房資料管理系統";
    d.view = L("orsalc_v");
    d.key = L("salcno");
    d.keyCaption = "訂房單號";
    // The number is typed only under typed numbering, and a saved booking keeps its number.
    d.keyEntry = {KeyEntry::NewNumberOnly, [] { return numberScheme() == NumberScheme::Typed; }, L("datadate")};
    d.picker = L("seekorsalc");
    d.modal = true;
    d.session = SessionKind::Private;
    d.columns = 3;

    const fields::StaffFields staff = fields::staff();
    FieldDecl datadate = fields::of(L("datadate"), "訂房日期", FieldKind::Date);
    datadate.calendarButton = true;
    // The date proposes the number under a date scheme; the customer's lookup copies its data.
    datadate.check = [form] { return form->validateDate(); };
    FieldDecl customer = fields::code(L("ctmno"), "客戶編號", lookupIn(L("seekctm"), L("ctm"), L("ctmno")));
    // This serves a code picked in the lookup. A code typed by hand reaches the same copy through
    // eventFilter() when the focus leaves the box.
    customer.afterLookup = [form] { form->copyCustomer(); };
    // The clerk's choice of a tax kind (not the box following the row it shows).
    FieldDecl tax = options("taxmark", "稅別", {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")});
    // The box is fetched when the clerk chooses, since no input exists yet while the declaration
    // is built. Its value is handed on because taxKindChosen() writes it to the header itself.
    tax.edited = [form] {
        if (auto *box = form->input<opkey>(L("taxmark")))
            form->taxKindChosen(box->value());
    };
    FieldDecl mdis = pricePicture(fields::of(L("mdis"), "折  數  %", FieldKind::Number, 1),
                                  settings::priceDecimals.value());
    d.fields = {
        customer,
        staff.code,
        options("clsmark", "狀態", {QStringLiteral("訂房"), QStringLiteral("保留"), QStringLiteral("取消")}),
        options("sex", "性別", {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}),
        fields::text(L("ctmname"), "客戶姓名"),
        fields::text(L("tel1"), "電話"),
        fields::text(L("casename"), "專案"),
        fields::text(L("mobtel"), "行動"),
        fields::text(L("email"), "E-Mail"),
        staff.name,
        datadate,
        fields::text(L("remark"), "備註"),
        display("btradeno", "取消退款單號"),
        fields::of(L("sendmark"), "接送", FieldKind::Check),
        fields::text(L("spname"), "介紹人"),
        fields::of(L("holddate"), "保留終止日", FieldKind::Date),
        fields::text(L("addressc"), "客戶地址"),
        options("checkmk", "確認", {QStringLiteral("待確認"), QStringLiteral("已確認")}),
        options("tkmark", "類別", {QStringLiteral("正取"), QStringLiteral("備取")}),
        tax,
        shownAmount("hamount", "房價合計"),
        shownAmount("orpay", "已付訂金"),
        shownAmount("samount", "消費金額"),
        shownAmount("amount", "小計金額"),
        shownAmount("backpay", "已退金額"),
        shownAmount("tax", "外加稅金"),
        shownAmount("tamount", "應收總計"),
        paidAmount("paidrest", "已付尾款", &PaidSums::settled),
        paidAmount("paidall", "已沖合計", &PaidSums::paid),
        paidAmount("unpaid", "目前未付", &PaidSums::open),
        fields::choice(L("tkindno"), "價格類別", FieldKind::Combo, priceKinds(), {}, 1),
        mdis,
        fields::of(L("snote"), "註記事項", FieldKind::Memo, 3),
    };
    // Page numbers elsewhere in the declaration count from 1 in this order: the room grid, price
    // kind, discount and repricing button carry 1, the goods grid 2 and the memo 3. A page put in
    // front would shift them all.
    d.pages = {QStringLiteral("訂房明細"), QStringLiteral("消費服務"), QStringLiteral("註記事項")};
    const KeyInputProps room = [] {
        KeyInputProps p = lookupIn(L("seekhouse"), L("house"), L("hsno"));
        p.pshowcol = 5;
        return p;
    }();
    const KeyInputProps good = [] {
        KeyInputProps p = lookupIn(L("seekgood"), L("goods"), L("goodno"));
        p.pshowcol = 5;
        return p;
    }();
    // The helpers price and amount capture these places by reference and are therefore good only
    // inside this function. Lambdas that are kept in the declaration must capture by value, as
    // they do with form and n.
    const int qtyPlaces = settings::qtyDecimals.value();
    const int pricePlaces = settings::priceDecimals.value();
    const int amountPlaces = settings::amountDecimals.value();
    const auto number = [](const char *field, const char *caption, int places, int whole) {
        XColumn c{L(field), QString::fromUtf8(caption)};
        c.decimals = places;
        c.wholeDigits = whole;
        return c;
    };
    // 14-character pictures of prices and amounts, 13 of quantities; beds and nights whole.
    const auto price = [&](const char *f, const char *c) { return number(f, c, pricePlaces, pricePlaces ? 13 - pricePlaces : 14); };
    // The point takes one character of the 14. With 2 places that leaves 13 - 2 = 11 whole digits,
    // and 11 + 1 + 2 = 14; with 0 places there is no point and all 14 are whole digits.
    const auto amount = [&](const char *f, const char *c) { return number(f, c, amountPlaces, amountPlaces ? 13 - amountPlaces : 14); };
    const auto whole = [&](const char *f, const char *c) { return number(f, c, 0, 9); };
    const auto tick = [](const char *f, const char *c) {
        XColumn x{L(f), QString::fromUtf8(c)};
        x.tick = true;
        return x;
    };
    const auto shown = [](XColumn c) {
        c.readOnly = true;
        return c;
    };
    const auto computed = [](const char *caption, int places,
                             std::function<QVariant(const db::BufferedView &, int)> value) {
        // The column has no field name: what it shows comes from the function, which is given the
        // view and the row. Such a function must therefore read everything from that view, its
        // database included, as the name lookups below do.
        XColumn c{QString(), QString::fromUtf8(caption)};
        c.decimals = places;
        c.value = std::move(value);
        return c;
    };
    const auto leaving = [](XColumn c, std::function<void(int row)> step) {
        c.onLeave = std::move(step);
        return c;
    };
    // Both grids share this because their lines use the same two field names: price per night
    // times nights for a room, unit price times quantity for goods. A line of 2000 with 3 in
    // tradeqty shows 6000.
    const auto lineTotal = [](const db::BufferedView &v, int r) {
        return QVariant::fromValue(v.value(r, L("saleprice")).value<Decimal>() * v.value(r, L("tradeqty")).value<Decimal>());
    };
    // Leaving a price cell applies the price-cell rule; so does coming back from the chooser that
    // a double click on 房價 opens.
    const auto priceLeft = [form](int row) { form->priceLeft(row); };
    XColumn hprice = leaving(price("hprice", "房價"), priceLeft);
    hprice.onDoubleClick = [form](int row) { form->choosePrice(row); };
    XColumn nights = leaving(whole("tradeqty", "天數"), [form](int row) { form->nightsLeft(row); });
    // The check sees the typed text before nightsLeft() applies it, and measures it against the
    // line's own first night. An empty answer accepts the cell; any other text is the reason for
    // refusing it.
    nights.check = [form](const QString &text, int row) {
        if (nightsPastCalendar(form->rooms()->value(row, L("stdate")).toDate(), text))
            return tr2("S 天數過大,終止日期超出範圍", "S 天數 is too large: the end date is out of range");
        return QString();
    };
    XColumn inmark = tick("inmark", "入住");
    inmark.check = [form](const QString &text, int row) { return form->refuseUnmark(text, row); };
    // The guard is needed because a cell can also be left while the form only shows a booking;
    // then nothing may be summed or written. The 2 names the goods side.
    const auto goodsTotals = [form](int row) {
        if (form->lineOpen(form->goods(), row))
            form->totals(2);
    };
    // Quantities have one character less than prices: with 2 places, 12 - 2 = 10 whole digits, the
    // point and 2 places make 13.
    XColumn goodsQty = leaving(number("tradeqty", "數量", qtyPlaces, qtyPlaces ? 12 - qtyPlaces : 13), goodsTotals);
    d.lines = {
        LineGridDecl{L("orsitem_v"),
                     {{L("line_no"), QStringLiteral("項次")},
                      leaving({L("hsno"), QStringLiteral("客房編號"), true, room}, [form](int row) { form->roomLeft(row); }),
                      computed("房型名稱", -1, [](const db::BufferedView &v, int r) {
                          return QVariant(roomTypeName(v.database(), v.value(r, L("hsno")).toString()));
                      }),
                      computed("客房名稱", -1, [](const db::BufferedView &v, int r) {
                          return QVariant(lookupText(v.database(), L("house"), L("hsno"), v.value(r, L("hsno")).toString(), L("hsname")));
                      }),
                      hprice,
                      leaving(whole("addqty", "加床數"), priceLeft),
                      leaving(price("addprice", "加床單價"), priceLeft),
                      shown(amount("saleprice", "房價小計")),
                      {L("stdate"), QStringLiteral("起始日期")},
                      nights,
                      {L("enddate"), QStringLiteral("終止日期")},
                      computed("總額", amountPlaces, lineTotal),
                      tick("eatmark1", "早餐"),
                      tick("eatmark2", "午餐"),
                      tick("eatmark3", "晚餐"),
                      inmark,
                      {L("rem"), QStringLiteral("說明")},
                      amount("eorpay", "訂金"),
                      shown({L("pkno"), QStringLiteral("序")})},
                     1},
        LineGridDecl{L("orsitemg_v"),
                     {{L("line_no"), QStringLiteral("項次")},
                      // A goods code on a line without a price: the goods' list price; no totals yet.
                      leaving({L("goodno"), QStringLiteral("品項編號"), true, good},
                              [form](int row) {
                                  // Without an open line there is nothing to fill in, and writing
                                  // would change a booking that is only being shown.
                                  if (!form->lineOpen(form->goods(), row))
                                      return;
                                  const QString failure = applyGoodsDefaults(form->master()->database(), form->goods(), row);
                                  if (!failure.isEmpty())
                                      msgbox(failure);
                              }),
                      computed("品項名稱", -1, [](const db::BufferedView &v, int r) {
                          return QVariant(lookupText(v.database(), L("goods"), L("goodno"), v.value(r, L("goodno")).toString(), L("goodname")));
                      }),
                      goodsQty,
                      computed("單位", -1, [](const db::BufferedView &v, int r) {
                          return QVariant(lookupText(v.database(), L("goods"), L("goodno"), v.value(r, L("goodno")).toString(), L("unit")));
                      }),
                      leaving(price("saleprice", "單價"), goodsTotals),
                      computed("總計", amountPlaces, lineTotal),
                      {L("hsno"), QStringLiteral("客房編號"), true, room},
                      {L("rdate"), QStringLiteral("實現日期")},
                      {L("rem"), QStringLiteral("備註")},
                      shown({L("pkno"), QStringLiteral("序")})},
                     2},
    };
    // Moving onto a line: its line number, key number and (rooms) first night. A copy takes a
    // key number of its own; the copied line stays current. A delete sums the side again.
    for (int n : {1, 2}) {
        // Grids are numbered from 1 and the list from 0. The same n goes to enterLine(),
        // lineCopied() and totals(), where 1 means rooms and 2 goods, so the two declarations
        // above must keep their order.
        LineGridDecl &l = d.lines[n - 1];
        l.onRowEntered = [form, n](int row) { form->enterLine(n, row); };
        l.onCopied = [form, n](int row) { form->lineCopied(n, row); };
        l.copyKeepsCurrent = true;
        l.onDeleted = [form, n] { form->totals(n); };
    }
    ButtonDecl search{L("ctmsearch"), QStringLiteral("...")};
    search.tip = Caption{QStringLiteral("按此鈕可進行客戶查詢"), QStringLiteral("Search for a customer")};
    search.besideField = L("ctmno");
    search.toolButton = true;
    ButtonDecl address{L("addrbtn"), QStringLiteral("...")};
    address.tip = Caption{QStringLiteral("按此鈕將出現地址輸入法"), QStringLiteral("Enter the address")};
    address.besideField = L("addressc");
    address.toolButton = true;
    search.onClick = [form] { form->searchCustomer(); };
    address.onClick = [form] { form->enterAddress(); };
    const auto act = [](ButtonDecl b, std::function<void()> step) {
        b.onClick = std::move(step);
        return b;
    };
    d.buttons = {
        search,
        address,
        act({L("tocustomer"), "轉客戶檔"}, [form] { form->toCustomer(); }),
        act({L("revokebtn"), "取消退款", L("revoke")}, [form] { form->openPayment(L("revoke"), {3, 3}); }),
        act({L("orcashinbtn"), "付住宿款", L("orcashin")}, [form] { form->openPayment(L("orcashin"), {3, 2, 1}); }),
        act({L("orprepaybtn"), "付訂金", L("orprepay")}, [form] { form->openPayment(L("orprepay"), {3, 1}); }),
        act({L("tostay"), "轉住宿"}, [form] { form->checkIn(); }),
        act({L("reprice"), "更新金額", {}, 1}, [form] { form->reprice(); }),
        act({L("avairbtn"), "查可訂房", L("avair"), 1}, [form] { form->openSearch(L("avair")); }),
        act({L("orderrbtn"), "查訂房", L("orderr"), 1}, [form] { form->openSearch(L("orderr")); }),
        act({L("orcashinbbtn"), "查付款", L("orcashinb"), 1}, [form] { form->openPayments(); }),
    };
    d.onNew = {newValues::today(L("datadate"))};
    d.queryWindow = L("orsalcsfmt");
    d.browseWindow = L("lookorsalcbrs");
    d.resultBlanks = 15;
    d.size = {900, 720};
    return d;
}

BookingForm::BookingForm() : docform(bookingDecl(this)) {}

// The boxes count from 0 in the order settled, paid, open, the same order as their field
// declarations. A number outside 0 to 2 gives null, so a caller has to test the result.
QLineEdit *BookingForm::sumBox(int n) const
{
    static const char *const names[] = {"paidrest", "paidall", "unpaid"};
    return n >= 0 && n < 3 ? input<QLineEdit>(L(names[n])) : nullptr;
}

// This is the common guard of the line handlers: the form must be in a mode that takes input, the
// view must exist and the row must be inside it. A grid without a current line may pass -1, and an
// empty view refuses every row.
bool BookingForm::lineOpen(const db::BufferedView *lines, int row) const
{
    return modeTakesInput(mode()) && lines && row >= 0 && row < lines->rowCount();
}

void BookingForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn); // the form prints nothing
    bar()->sync();

    // The filter goes on the inner text box, since that is the object that gets the focus events;
    // eventFilter() compares against the same object. For the date the input itself is watched.
    if (auto *ctm = input<fgetkey>(L("ctmno")))
        ctm->Text1()->installEventFilter(this);
    enableAddress(false);
    if (auto *date = input<stextbox>(L("datadate")))
        date->installEventFilter(this);

    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    b->steps(CommandBar::Edit).after = [this] { enableAddress(true); };
    // A save passes through two gates. prepareSave() checks the header, fills the lines and sets
    // the totals; takeNumber() then takes the final number. Keeping the number out of the first
    // gate means a booking refused for a missing date or a too wide total has not used one up.
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->saveCheck = [this] { return takeNumber(); };
    b->steps(CommandBar::Save).after = [this] {
        for (db::BufferedView *v : {rooms(), goods()})
            if (v)
                v->first();
        if (!modeTakesInput(mode()))
            enableAddress(false);
    };
    // Returning true lets the undo go on; this step only switches the address button off, as the
    // form is about to leave input.
    b->steps(CommandBar::Undo).before = [this] {
        enableAddress(false);
        return true;
    };
    b->steps(CommandBar::Delete).before = [this] { return checkDelete(); };

    // (pad, bar, 1, number): that booking; (pad, bar, 2, room, date): a new booking for the room.
    if (args.size() >= 4) {
        const int kind = args.at(2).toInt();
        if (kind == 1) {
            goToKey(args.at(3).toString());
        } else if (kind == 2) {
            // The date may come as a date or as ISO text, and may be absent: value(4) then gives
            // an empty variant where at(4) would be out of range. The date stays invalid in that
            // case, and enterLine() puts today in when the clerk moves onto the line.
            QDate date = args.value(4).toDate();
            if (!date.isValid())
                date = QDate::fromString(args.value(4).toString(), Qt::ISODate);
            // The new booking starts once onOpened() has returned and the event loop runs again.
            // Room and date are captured by value because args is gone by then, and passing this
            // as context drops the call if the form is destroyed first.
            QTimer::singleShot(0, this,
                               [this, room = args.at(3).toString(), date] { startForRoom(room, date); });
        }
    }
}

void BookingForm::enableAddress(bool on)
{
    if (QAbstractButton *a = addressButton())
        a->setEnabled(on);
}

void BookingForm::afterNew()
{
    master()->setValue(L("datadate"), app()._xtoday);
    enableAddress(FormFactory::instance().has(L("getaddr")));
    const NumberScheme s = numberScheme();
    // The last argument false only proposes a number; takeNumber() passes true to take one. Only
    // running numbers can be proposed here: date schemes wait for validateDate(), and typed
    // numbers are left to the clerk.
    if (s == NumberScheme::Running)
        master()->setValue(L("salcno"), bookingNumber(master()->database(), s, {}, false));
    // The discount is a percentage, so a new booking starts at 100, not at 0, which reprice()
    // treats as a value to be confirmed.
    master()->setValue(L("mdis"), QVariant::fromValue(Decimal(100)));
    master()->setValue(L("tkindno"), QStringLiteral("定價"));
}

void BookingForm::startForRoom(const QString &room, const QDate &date)
{
    // Add can be refused. Without the mode test that follows, the room line would be appended to
    // whatever booking is on screen.
    commands()->add();
    if (mode() != FormMode::Adding)
        return;
    const RoomFacts facts = roomFacts(master()->database(), room);
    const Decimal zero;
    // The line gets its key number when the clerk moves onto it, not from this append.
    setProperty("appendingRoom", true);
    // One night has the same first and last date, because the end date is inclusive: a line from
    // the 10th to the 10th occupies the room on the 10th only. The nightly price is worked out
    // with zero extra beds, though the price of an extra bed is already filled in.
    rooms()->appendValues({{L("line_no"), QVariant::fromValue(Decimal(1))},
                           {L("hsno"), room},
                           {L("hprice"), QVariant::fromValue(facts.listprice)},
                           {L("addqty"), QVariant::fromValue(zero)},
                           {L("addprice"), QVariant::fromValue(facts.addprice)},
                           {L("saleprice"), QVariant::fromValue(pricePerNight(facts.listprice, zero, facts.addprice))},
                           {L("stdate"), date},
                           {L("enddate"), date},
                           {L("tradeqty"), QVariant::fromValue(Decimal(1))},
                           {L("eatmark1"), facts.eat[0]},
                           {L("eatmark2"), facts.eat[1]},
                           {L("eatmark3"), facts.eat[2]},
                           {L("inmark"), 0}});
    // The flag must come down again here: as long as it is set, enterLine() returns at once, and
    // no line would get its line number, key number or first night.
    setProperty("appendingRoom", false);
    // Both sides are summed from their lines here. totals() works on one side and is given only
    // the header and that side's lines.
    applyTotals(master(),
                bookingTotals(rooms(), goods(), master()->value(L("taxmark")).toInt(),
                              settings::amountDecimals.value()));
}

void BookingForm::copyCustomer()
{
    if (!modeTakesInput(mode()))
        return;
    // The code is taken from the box, not from the header. A blank code ends the copy, so guest
    // data typed by hand for someone without a customer number is left as it is.
    auto *ctm = input<fgetkey>(L("ctmno"));
    const QString no = ctm ? ctm->value().trimmed() : QString();
    if (no.isEmpty())
        return;
    QVariantHash v;
    // A failed read is shown and ends the copy before the first field is written, so the header
    // does not end up half copied. Otherwise each field in the hash replaces what the booking
    // held.
    if (shownAsFailed(L("ctm"), customerCopy(master()->database(), no, &v)))
        return;
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        master()->setValue(it.key(), it.value());
}

bool BookingForm::validateDate()
{
    // Only a new booking under a date scheme depends on the date for its number. A saved booking
    // keeps its number when its date is changed.
    if (mode() != FormMode::Adding || !dateBased(numberScheme()))
        return true;
    const QDate date = master()->value(L("datadate")).toDate();
    if (!date.isValid()) {
        if (msgbox(emptyDateText()) == BoxOk)
            return false;
    } else {
        // Each accepted date proposes again, so moving the date also moves the number. It is not
        // taken yet, and if none can be given the box keeps the one it had.
        const QString number = bookingNumber(master()->database(), numberScheme(), date, false);
        if (!number.isEmpty())
            master()->setValue(L("salcno"), number);
    }
    return true;
}

bool BookingForm::prepareSave()
{
    const DocNumbering &numbering = bookingNumbering();
    // The date is tested again here although validateDate() asks for it too: a save may be started
    // without the date box having been left.
    if (mode() == FormMode::Adding && numbering.dateBased() && !master()->value(L("datadate")).toDate().isValid()) {
        msgbox(numbering.emptyDateText());
        if (QWidget *w = input(L("datadate")))
            w->setFocus();
        return false;
    }
    // Under every scheme: the number proposed at New stands in the box until the save takes one.
    if (master()->value(L("salcno")).toString().trimmed().isEmpty()) {
        msgbox(numbering.blankNumberText());
        if (keyInput()->isEnabled())
            keyInput()->Text1()->setFocus();
        return false;
    }
    enableAddress(false);
    // The order matters: the lines are completed first, then summed, and the sums are tested for
    // width before they are written. A total that does not fit thus leaves the header's amounts as
    // they were.
    prepareLines(master(), rooms(), goods());
    const Totals t = bookingTotals(rooms(), goods(), master()->value(L("taxmark")).toInt(),
                                   settings::amountDecimals.value());
    if (const QString wide = totalsTooWide(t); !wide.isEmpty()) {
        msgbox(tr2("S %1 超出欄位寬度,故不可存檔", "S %1 does not fit its field; nothing is saved").arg(wide));
        return false;
    }
    applyTotals(master(), t);
    return true;
}

QString BookingForm::takeNumber()
{
    // An empty answer lets the save go on. A booking being edited has its number already, and a
    // typed number stands as the clerk wrote it.
    if (mode() != FormMode::Adding)
        return QString();
    const NumberScheme s = numberScheme();
    if (s == NumberScheme::Typed)
        return QString();
    const QString number =
        bookingNumber(master()->database(), s, master()->value(L("datadate")).toDate(), true);
    // An empty number means none could be taken. The answer must not be empty too, or the save
    // would go on with the number that was only proposed.
    if (number.isEmpty())
        return DocSave::refusalShown();
    // The number taken is most often the one proposed, which the header and the lines hold
    // already: only a different one is written.
    if (master()->value(L("salcno")).toString() != number)
        master()->setValue(L("salcno"), number);
    for (db::BufferedView *v : {rooms(), goods()}) {
        // The batch lasts for one pass of the outer loop, so each view's changes are grouped and
        // closed before the next view begins. Lines that already carry the number are not touched.
        const db::BufferedView::ChangeBatch batch(v);
        for (int r = 0; r < v->rowCount(); ++r)
            if (v->value(r, L("salcno")).toString() != number)
                v->setValue(r, L("salcno"), number);
    }
    return QString();
}

bool BookingForm::checkDelete()
{
    // With no booking on screen there is nothing to protect, and the command is let through to
    // deal with that itself.
    if (master()->eof())
        return true;
    const QString salcno = master()->value(L("salcno")).toString();
    const DocumentsNaming names = documentsNaming(master()->database(), salcno);
    // Documents that cannot be read may name the booking: it is not deleted.
    if (!names.failure.isEmpty()) {
        msgbox(names.failure);
        return false;
    }
    // Money and stays are treated differently: a deposit, refund or settlement forbids the delete
    // outright, while a stay only leads to a question further down.
    if (!names.money.isEmpty()) {
        msgbox(tr2("S 此訂房單已有訂金、退款或沖帳資料,不可刪除:",
                   "S Deposits, refunds or settlements name this booking; it cannot be deleted: ")
               + names.money.join(L(", ")));
        return false;
    }
    // The question is asked only when there are stays, as the first half of the condition stops it
    // otherwise. No is the preset answer, and anything other than Yes keeps the booking.
    if (!names.stays.isEmpty()
        && plainBox(tr2("此訂房單已轉住宿:", "Stays were made from this booking: ")
                        + names.stays.join(L(", ")) + tr2(",是否仍要刪除?", "; delete it all the same?"),
                    PlainIcon::Question, {BoxYes, BoxNo}, BoxNo)
            != BoxYes)
        return false;
    return true;
}

void BookingForm::searchCustomer()
{
    if (!modeTakesInput(mode()))
        return;
    const QString answer = showForm(L("ctmsfmt2"), {QString(), QVariant::fromValue<QObject *>(session())});
    auto *ctm = input<fgetkey>(L("ctmno"));
    // The pick is written to the box and the header alike. The customer's data is not copied here:
    // the focus goes to the number box below, and leaving that box starts the copy in
    // eventFilter().
    if (ctm && !answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW")) {
        ctm->Text1()->setText(answer.trimmed());
        master()->setValue(L("ctmno"), answer.trimmed());
    }
    // With or without a customer chosen, the clerk types on from the customer number.
    if (ctm)
        focusAfterPick(ctm->Text1());
}

void BookingForm::enterAddress()
{
    if (!modeTakesInput(mode()) || !FormFactory::instance().has(L("getaddr")))
        return;
    const QString answer = showForm(L("getaddr"), {QVariant::fromValue<QObject *>(session())});
    if (answer == QLatin1String("NOSHOW"))
        return;
    // The answer is added to the address already typed, without a space between them: "Taipei "
    // and "Main Road" give "TaipeiMain Road". An empty answer only trims the text.
    const QString text = master()->value(L("addressc")).toString().trimmed() + answer;
    master()->setValue(L("addressc"), text);
    if (auto *box = input<QLineEdit>(L("addressc"))) {
        box->setFocus();
        box->setCursorPosition(int(box->text().size()));
    }
}

void BookingForm::enterLine(int grid, int r)
{
    db::BufferedView *lines = lineView(grid);
    if (!lineOpen(lines, r) || property("appendingRoom").toBool())
        return;
    // A line number is given only where it is still zero, counting from 1: row 0 gets 1. Numbers
    // already there stay, even if they no longer match the row.
    if (lines->value(r, L("line_no")).value<Decimal>().isZero())
        lines->setValue(r, L("line_no"), QVariant::fromValue(Decimal(r + 1)));
    // Rooms and goods draw their key numbers from separate counters, so the same number can occur
    // once on each side; a key number identifies a line only together with its side.
    giveKeyNumber(master(), lines, r, grid == 1 ? L("imaxno") : L("smaxno"));
    // Only a room line without a valid first night is filled, so moving over existing lines
    // changes no dates. The three values belong together: today to today, inclusive, is 1 night.
    if (grid == 1 && !lines->value(r, L("stdate")).toDate().isValid()) {
        lines->setValue(r, L("stdate"), app()._xtoday);
        lines->setValue(r, L("enddate"), app()._xtoday);
        lines->setValue(r, L("tradeqty"), QVariant::fromValue(Decimal(1)));
    }
}

void BookingForm::query()
{
    const QString answer = showForm(L("orsalcsfmt"), {QString(), QVariant::fromValue<QObject *>(session())});
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW")) {
        // The header is read again before the move, so that goToKey() searches the bookings as
        // they are now.
        master()->requery();
        goToKey(answer);
        for (db::BufferedView *v : {rooms(), goods()})
            if (v)
                v->first();
    }
}

void BookingForm::browse()
{
    const QString answer = showForm(L("lookorsalcbrs"), {QString(15, QLatin1Char(' ')), 1, 1});
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW"))
        goToKey(answer);
}

bool BookingForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *ctm = input<fgetkey>(L("ctmno"));
    if (ctm && watched == ctm->Text1() && event->type() == QEvent::FocusOut) {
        // Leaving the customer number with a code on file copies the customer.
        const QString no = ctm->value().trimmed();
        // A customer file that cannot be read is said so by the copy, not taken for no customer.
        if (modeTakesInput(mode()) && !no.isEmpty()) {
            const db::QueryResult onFile = customerOnFile(master()->database(), no);
            // The copy is put off until the focus change is over, since it writes to other fields
            // and may open a message box, neither of which should happen in the middle of the
            // event.
            if (!onFile.ok || onFile.found())
                QTimer::singleShot(0, this, [this] { copyCustomer(); });
        }
    }
    // Entering an empty date box fills in today, which spares typing in the usual case; a valid
    // date is left alone.
    if (watched == input(L("datadate")) && event->type() == QEvent::FocusIn && modeTakesInput(mode())
        && !master()->value(L("datadate")).toDate().isValid())
        master()->setValue(L("datadate"), app()._xtoday);
    // The filter only reacts to the events and does not swallow them: the boxes still need them
    // for their own focus handling.
    return docform::eventFilter(watched, event);
}


// ---- pricing ----------------------------------------------------------------------------------

void BookingForm::totals(int side)
{
    if (!modeTakesInput(mode()))
        return;
    const int places = settings::amountDecimals.value();
    const Totals t = side == 1 ? roomSideTotals(master(), rooms(), places) : goodsSideTotals(master(), goods(), places);
    // If a total is too wide the header keeps its previous amounts, so they no longer match the
    // lines just changed. prepareSave() sums and tests again, which keeps such a booking from
    // being saved.
    if (const QString wide = totalsTooWide(t); !wide.isEmpty()) {
        msgbox(tr2("S %1 超出欄位寬度", "S %1 does not fit its field").arg(wide));
        return;
    }
    applyTotals(master(), t);
}

void BookingForm::priceLeft(int row)
{
    if (!lineOpen(rooms(), row))
        return;
    // The rule comes before the sum because the totals are taken from the line as the rule leaves
    // it.
    applyPriceCell(rooms(), row);
    totals(1);
}

void BookingForm::nightsLeft(int row)
{
    if (!lineOpen(rooms(), row))
        return;
    applyNights(rooms(), row);
    totals(1);
}

void BookingForm::roomLeft(int row)
{
    // A blank room code has no defaults to fetch, so leaving an empty cell does not disturb the
    // line.
    if (!lineOpen(rooms(), row) || rooms()->value(row, L("hsno")).toString().trimmed().isEmpty())
        return;
    // A non-empty answer is the reason why the defaults could not be read. The totals are then
    // left alone as well.
    if (const QString failure = applyRoomDefaults(master()->database(), rooms(), row); !failure.isEmpty()) {
        msgbox(failure);
        return;
    }
    totals(1);
}

void BookingForm::lineCopied(int grid, int row)
{
    db::BufferedView *lines = lineView(grid);
    if (!lineOpen(lines, row))
        return;
    // The copy takes every field of its line, 入住 and the deposit share too, and a key number of
    // its own: no stay links to it (a stay names its line by the key number), so its 入住 may be
    // unticked, and the next deposit or check-in spreads the shares again.
    lines->setValue(row, L("pkno"), 0);
    // The counters are the same as in enterLine(). Setting the number to 0 first matters:
    // otherwise the copy would still carry the key number of the line it came from.
    giveKeyNumber(master(), lines, row, grid == 1 ? L("imaxno") : L("smaxno"));
    totals(grid);
}

void BookingForm::taxKindChosen(int taxmark)
{
    if (!modeTakesInput(mode()))
        return;
    master()->setValue(L("taxmark"), taxmark);
    // The kind of tax changes no line, so only the tax is worked out again, from the header. The
    // kind is passed along as well as written, so the result does not depend on reading it back.
    applyTotals(master(), taxOf(master(), taxmark, settings::amountDecimals.value()));
}

QString BookingForm::refuseUnmark(const QString &text, int row) const
{
    // Only taking the tick off a line that has it needs a check; setting it, or leaving an
    // unticked line unticked, passes without a query.
    if (text != QLatin1String("0") || rooms()->value(row, L("inmark")).toInt() != 1)
        return QString();
    const db::QueryResult stay =
        stayOfLine(master()->database(), master()->value(L("salcno")).toString(), rooms()->value(row, L("pkno")).toInt());
    // If the stays cannot be read, one may exist, so the tick stays. The failure text serves as
    // the refusal.
    if (!stay.ok)
        return readFailureText(L("stay"), stay);
    if (stay.found())
        return tr2("S 此客房已轉住宿單(%1),不可取消入住", "S A stay (%1) was made from this line; it stays checked in")
            .arg(stay.value(L("stayno")).toString().trimmed());
    return QString();
}

void BookingForm::reprice()
{
    if (!modeTakesInput(mode()))
        return;
    const QString kind = master()->value(L("tkindno")).toString();
    if (kind.trimmed().isEmpty()) {
        msgbox(tr2("S 價格類別不可為空白", "S The price kind cannot be blank"));
        return;
    }
    const Decimal mdis = master()->value(L("mdis")).value<Decimal>();
    // The box appears only for a discount of 0, since the second half of the condition is not
    // reached otherwise. Zero is permitted but must be confirmed, as an empty discount box reads
    // the same way.
    if (mdis.isZero() && msgbox(tr2("Y 折數%為「0」，是否確定要更新", "Y The discount is 0; update all the same?")) != BoxYes)
        return;
    // A price that cannot be read leaves every line's price as it was.
    if (const QString failure = repriceRooms(master()->database(), rooms(), kind, mdis, settings::priceDecimals.value());
        !failure.isEmpty()) {
        msgbox(failure);
        return;
    }
    totals(1);
    rooms()->first();
}

void BookingForm::choosePrice(int row)
{
    if (!lineOpen(rooms(), row) || !FormFactory::instance().has(L("getprice")))
        return;
    // The chooser is given the room's type, not its number. The line holds only the room number,
    // so the type is looked up in the room table first.
    const QString type = lookupText(master()->database(), L("house"), L("hsno"), rooms()->value(row, L("hsno")).toString(), L("hstno"));
    const QString answer = showForm(L("getprice"), {type, QVariant::fromValue<QObject *>(session())});
    if (answer == QLatin1String("NOSHOW") || answer.isEmpty())
        return;
    // An answer that is not a number leaves the price, the totals and the focus as they were.
    const std::optional<Decimal> p = Decimal::parse(answer.trimmed());
    if (!p)
        return;
    rooms()->setValue(row, L("hprice"), QVariant::fromValue(*p));
    if (xbrowse *g = lineGrid(1)) {
        // The column is found by its field name, so the cursor still lands on the price if columns
        // are moved in the declaration.
        const int col = int(std::find_if(g->columns().cbegin(), g->columns().cend(),
                                         [](const XColumn &c) { return c.field == QLatin1String("hprice"); })
                            - g->columns().cbegin());
        g->Grid1()->setCurrentIndex(g->Grid1()->model()->index(row, col));
        g->Grid1()->setFocus();
    }
    // Leaving the cell applies the price-cell rule; so does coming back from the chooser.
    priceLeft(row);
}

// ---- check-in and links -----------------------------------------------------------------------

QString BookingForm::bookingNo() const
{
    return master()->eof() ? QString() : master()->value(L("salcno")).toString();
}

void BookingForm::reread()
{
    // The number must be fetched before the requery, which may leave the view on another row;
    // afterwards it is the only way back to the same booking.
    const QString no = bookingNo();
    master()->requery();
    goToKey(no);
    for (db::BufferedView *v : {rooms(), goods()})
        if (v)
            v->first();
}

bool BookingForm::bookingShown()
{
    if (!master()->eof() && !bookingNo().trimmed().isEmpty())
        return true;
    msgbox(tr2("S 訂房單號不可為空白", "S The booking number cannot be blank"));
    return false;
}

void BookingForm::checkIn()
{
    // Idle mode is required because check-in works from the booking as shown here; during an edit
    // the views could hold changes that were not saved.
    if (mode() != FormMode::Idle || !bookingShown())
        return;
    // Check-in makes the stays without asking for anything, so there would be nobody to type their
    // numbers.
    if (stayNumbersTyped()) {
        msgbox(tr2("S 住宿單號格式不可為自行輸入", "S Stay numbers cannot be typed by hand for a check-in"));
        return;
    }
    if (msgbox(tr2("Y 確定轉住宿單？", "Y Check the booking in?")) != BoxYes)
        return;
    // The namespace is needed: inside this method a plain checkIn would find the member function
    // of the same name, not the function that makes the stays.
    const CheckinResult r =
        booking::checkIn(master()->database(), master(), rooms(), goods(), app()._xtoday, QTime::currentTime());
    // The booking is read again before the result is looked at, so the form shows what is on file
    // after a failure as well as after a success.
    reread();
    if (!r.ok) {
        msgbox(tr2("S 轉入住宿單失敗", "S The check-in failed"));
        return;
    }
    msgbox(tr2("S 轉入住宿單成功", "S Checked in"));
    if (!r.goodsLeft.isEmpty())
        msgbox(tr2("S 下列消費品項的客房無可轉住宿的訂房明細,未轉入住宿單:", "S These goods lines have no room line to go with and stay in the booking: ")
               + r.goodsLeft.join(L(", ")));
}

void BookingForm::toCustomer()
{
    if (mode() != FormMode::Idle || !bookingShown())
        return;
    if (msgbox(tr2("Y 是否將客戶資料轉入客戶檔？", "Y Add the guest to the customer file?")) != BoxYes)
        return;
    if (!settings::customerNumbering.is("1")) {
        msgbox(tr2("S 客戶編號不可為自行輸入", "S Customer numbers are typed by hand"));
        return;
    }
    // A customer number on the booking means the guest is on file already; going on would add the
    // same guest a second time.
    if (!master()->value(L("ctmno")).toString().trimmed().isEmpty()) {
        msgbox(tr2("S 此客戶已轉過客戶檔", "S This guest is in the customer file already"));
        return;
    }
    // Adding a customer is the customer file's add right, as on the stay form.
    if (isRightRefused(1, 5, 2)) {
        msgbox(tr2("S 使用權限不足,不可使用此功能", "S Insufficient rights, this function cannot be used"));
        return;
    }
    // An empty code stands for failure. The form is read again before either message appears, so
    // the clerk sees the booking's current state behind it.
    const QString code = addGuestAsCustomer(master()->database(), master());
    reread();
    msgbox(code.isEmpty() ? tr2("S 轉入客戶檔失敗", "S The guest was not added to the customer file")
                          : tr2("S 轉入客戶檔成功", "S The guest was added to the customer file"));
}

void BookingForm::openPayment(const QString &window, const QVariantList &cell)
{
    if (mode() != FormMode::Idle || !FormFactory::instance().has(window))
        return;
    // Only the deposit window has this bar, and a single checked-in line is enough for it. Refunds
    // and room payments stay possible after check-in.
    if (window == QLatin1String("orprepay")) {
        for (int r = 0; r < rooms()->rowCount(); ++r)
            if (rooms()->value(r, L("inmark")).toInt() == 1) {
                msgbox(tr2("S 此單據已轉住宿單，不可再付訂金", "S Stays were made from this booking: no more deposits"));
                return;
            }
    }
    if (!bookingShown())
        return;
    // The booking number goes last, after the window's own numbers: the deposit button passes 3, 1
    // and then the number. The list is copied because cell is const. The form is read again
    // afterwards, as a payment may have changed the booking's amounts.
    showForm(window, QVariantList(cell) << bookingNo());
    reread();
}

void BookingForm::openPayments()
{
    if (mode() != FormMode::Idle || !FormFactory::instance().has(L("orcashinb")) || !bookingShown())
        return;
    showForm(L("orcashinb"), {bookingNo(), master()->value(L("orpay"))});
}

void BookingForm::openSearch(const QString &window)
{
    if (window == QLatin1String("avair")) {
        // This window needs a booking open for input, because the room side is summed again when
        // it closes. Any other search window opens in every mode and leaves the booking's totals
        // alone.
        if (!modeTakesInput(mode()) || !FormFactory::instance().has(window))
            return;
        showForm(window, {QVariant::fromValue<QObject *>(session())});
        totals(1);
        rooms()->first();
    } else if (FormFactory::instance().has(window)) {
        showForm(window, {QVariant::fromValue<QObject *>(session())});
    }
}

} // namespace vm::booking
