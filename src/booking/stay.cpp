// The stay form stay.

#include "booking/stay.h"

#include "booking/bookingrules.h"
#include "booking/roomsearch.h"
#include "booking/stayrules.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "masterdata/pricekind.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>

namespace vm::booking {

namespace {

// Reads from the view's current row, so the caller must have that row positioned. As with QVariant
// in general, a value that does not convert comes back as a default-constructed Decimal, not as an
// error.
Decimal decOf(const db::BufferedView *v, const char *field)
{
    return v->value(L(field)).value<Decimal>();
}

// Decimal is not a type QVariant knows by itself, so the amounts written to a buffer are wrapped
// here; decOf() unwraps the same type.
QVariant dec(Decimal d)
{
    return QVariant::fromValue(d);
}

// Same picture as number(), but of the Display kind, for figures the form computes and the clerk
// does not type. places comes from the settings helpers below.
FieldDecl display(const char *field, const Caption &caption, int places)
{
    return pricePicture(fields::of(L(field), caption, FieldKind::Display), places);
}

FieldDecl number(const char *field, const Caption &caption, int places)
{
    return pricePicture(fields::of(L(field), caption, FieldKind::Number), places);
}

// The three decimals helpers read the setting at the time of the call. stayDecl() takes them once
// while the form is being built, whereas refreshShown() asks again at each refresh.
int priceDecimals()
{
    return settings::priceDecimals.value();
}

int amountDecimals()
{
    return settings::amountDecimals.value();
}

int qtyDecimals()
{
    return settings::qtyDecimals.value();
}

const char *const kNoRight = "S 使用權限不足,不可使用此功能";

} // namespace

// Builds the declaration the form is made from. form may be null: the fields, lines and buttons
// are then described as usual, but no step or click is attached. With a form, the lambdas merely
// keep the pointer, and nothing here may call through it, because StayForm's constructor runs this
// before its base class exists.
FormDecl stayDecl(StayForm *form)
{
    FormDecl d;
    d.name = L("stay");
    d.title = "住宿資料管理系統";
    d.view = L("stay_v");
    d.key = L("stayno");
    d.keyCaption = "住宿單號";
    // The number is typed only under typed numbering, and a saved stay keeps its number.
    d.keyEntry = {KeyEntry::NewNumberOnly, [] { return stayNumbering() == StayNumbering::Typed; }, L("datadate")};
    d.picker = L("seekstay");
    d.modal = false;
    // The private session is what the search windows receive through session(): avair2, orderr2,
    // staycsfmt and staysfmt are opened with it.
    d.session = SessionKind::Private;
    d.columns = 3;

    // Two precisions are in use: p for unit prices and most of the money fields, a for the totals
    // hamount and tamount and for the line total.
    const int p = priceDecimals();
    const int a = amountDecimals();
    const fields::StaffFields staff = fields::staff();
    FieldDecl hsname = fields::of(L("hsname"), "客房名稱", FieldKind::Display);
    hsname.source = L("hsno");
    // hsname is not typed: its text is looked up in house by the room code held in hsno, the field
    // named as its source.
    hsname.lookup = lookupIn({}, L("house"), L("hsno"));
    FieldDecl hstname = fields::of(L("hstname"), "房型名稱", FieldKind::Display);
    // Unbound: the view has no part in this box. refreshShown() writes its text, as it does for
    // paidrest and unpaid, so a new unbound field needs a line there as well.
    hstname.unbound = true;
    FieldDecl datadate = fields::of(L("datadate"), "登記日期", FieldKind::Date);
    datadate.calendarButton = true;
    FieldDecl dayqty = fields::of(L("dayqty"), "天        數", FieldKind::Number);
    dayqty.decimals = 0;
    dayqty.wholeDigits = 2;
    FieldDecl kinds = fields::choice(L("tkindno"), "價格類別", FieldKind::Combo, {});
    // The choices are the names of the price kinds as they stand when the declaration is built, in
    // the order all() gives them.
    for (const masterdata::PriceKind &k : masterdata::PriceKinds::all())
        kinds.items << k.name;
    FieldDecl remark = fields::text(L("remark"), "備        註");
    remark.phrases = true;
    FieldDecl paid = display("paidrest", "已付尾款", p);
    paid.unbound = true;
    FieldDecl unpaid = display("unpaid", "目前未付", p);
    unpaid.unbound = true;
    FieldDecl btime = fields::text(L("btime"), "退房時間");
    FieldDecl spkno = fields::of(L("spkno"), "序", FieldKind::Number);
    spkno.decimals = 0;
    // The fields' own steps: the date proposes the number, the nights the end date, the prices
    // recompute, the customer and room lookups fill the row.
    FieldDecl customer = fields::code(L("ctmno"), "客戶編號", lookupCustomer());
    FieldDecl room = fields::code(L("hsno"), "客房編號", lookupIn(L("seekhouse"), L("house"), L("hsno")));
    // Takes the declaration by value and returns it, so that it can wrap an entry right inside the
    // field list below. The wrapped fields are the factors of the room price: discount, room
    // price, extra beds and extra bed price.
    const auto recomputes = [form](FieldDecl f) {
        if (form)
            f.leave = [form] { form->recompute(); };
        return f;
    };
    // The room and customer codes have two routes to their data: afterLookup fills at once, exit
    // goes through leaveRoom() or leaveCustomer(), which wait until the field has finished with
    // its value.
    if (form) {
        datadate.check = [form] { return form->leaveDate(); };
        dayqty.leave = [form] { form->leaveNights(); };
        customer.afterLookup = [form] { form->fillCustomer(); };
        customer.exit = [form] { form->leaveCustomer(); };
        room.afterLookup = [form] { form->fillRoom(); };
        room.enter = [form](Qt::FocusReason) { form->enterRoom(); };
        room.exit = [form] { form->leaveRoom(); };
        kinds.edited = [form] { form->chooseKind(); };
    }

    d.fields = {
        fields::of(L("basic"), "基本資料", FieldKind::Label),
        fields::code(L("salcno"), "訂房單號", lookupIn(L("seekorsalc"), L("orsalc"), L("salcno"))),
        spkno,
        customer,
        fields::text(L("ctmname"), "客戶姓名"),
        fields::text(L("tel1"), "電        話"),
        fields::text(L("ctmidno"), "身分證號"),
        fields::text(L("mobtel"), "行        動"),
        fields::choice(L("sex"), "性        別", FieldKind::Options,
                       {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("法人")}),
        datadate,
        staff.code,
        staff.name,
        fields::of(L("rooms"), "住房資料", FieldKind::Label),
        room,
        hsname,
        hstname,
        kinds,
        recomputes(number("mdis", "折  數  ％", 4)),
        recomputes(number("hprice", "房        價", p)),
        recomputes(quantityPicture(fields::of(L("addqty"), "加  床  數", FieldKind::Number), qtyDecimals())),
        recomputes(number("addprice", "加床單價", p)),
        display("thprice", "房價小計", p),
        fields::of(L("stdate"), "入住起日", FieldKind::Date),
        dayqty,
        fields::of(L("enddate"), "止        日", FieldKind::Date),
        fields::text(L("intime"), "入住時間"),
        fields::of(L("bdate"), "退房日期", FieldKind::Date),
        btime,
        fields::text(L("casename"), "專案名稱"),
        remark,
        display("hamount", "房價總計", a),
        display("samount", "消費金額", p),
        display("amount", "小計金額", p),
        display("tax", "外加稅金", p),
        display("tamount", "應收總計", a),
        display("orpay", "已付訂金", p),
        paid,
        unpaid,
        fields::text(L("recpno"), "發票號碼"),
        fields::text(L("idno"), "統一編號"),
        fields::text(L("rctmname"), "發票抬頭"),
        fields::text(L("paynote"), "帳款註記"),
    };
    const KeyInputProps good = [] {
        KeyInputProps k = lookupIn(L("seekgood"), L("goods"), L("goodno"));
        k.pshowcol = 5;
        return k;
    }();
    // The goods' name and unit looked up by the line's code; 總價 = quantity × unit price.
    const auto goodsText = [](const char *caption, const char *field) {
        XColumn c{QString(), QString::fromUtf8(caption)};
        const QString shown = L(field);
        // The text is fetched for the row being shown and is not stored in stayg_v, so a changed
        // goodno shows its new name and unit without further code. shown is captured as a QString
        // copy because the lambda outlives this call.
        c.value = [shown](const db::BufferedView &v, int r) {
            return QVariant(lookupText(v.database(), L("goods"), L("goodno"), v.value(r, L("goodno")).toString(), shown));
        };
        return c;
    };
    XColumn total{QString(), QStringLiteral("總價")};
    total.decimals = amountDecimals();
    // Worked out when shown, not stored: a unit price of 120 and a quantity of 3 give 360. The
    // column's decimals follow the amount setting, not the price setting.
    total.value = [](const db::BufferedView &v, int r) {
        return QVariant::fromValue(v.value(r, L("saleprice")).value<Decimal>() * v.value(r, L("tradeqty")).value<Decimal>());
    };
    XColumn qty{L("tradeqty"), QStringLiteral("數量")};
    qty.decimals = qtyDecimals();
    XColumn price{L("saleprice"), QStringLiteral("單價")};
    price.decimals = priceDecimals();
    XColumn key{L("pkno"), QStringLiteral("序")};
    // Line keys must stay unique within a stay and come from giveKeyNumber(), so the clerk may see
    // them but not type them.
    key.readOnly = true;
    d.lines = {LineGridDecl{L("stayg_v"),
                            {{L("line_no"), QStringLiteral("項次")},
                             {L("goodno"), QStringLiteral("品項編號"), true, good},
                             goodsText("品項名稱", "goodname"),
                             qty,
                             goodsText("單位", "unit"),
                             price,
                             total,
                             {L("rem"), QStringLiteral("備註")},
                             key}}};
    // Pairs a button with a StayForm method through a member pointer. Without a form the button is
    // returned as declared, with no click step.
    const auto act = [form](ButtonDecl b, void (StayForm::*step)()) {
        if (form)
            b.onClick = [form, step] { (form->*step)(); };
        return b;
    };
    d.buttons = {
        act({L("cmdcopy"), "帶訂單", {}, 0, {}, L("spkno")}, &StayForm::copyBookingLine),
        act({L("cmdorderr"), "查訂房", L("orderr2")}, &StayForm::queryBookingLines),
        act({L("cmdavai"), "查可訂房", L("avair2")}, &StayForm::searchFreeRooms),
        act({L("cmdctm"), QStringLiteral("....."), L("staycsfmt"), 0, "按右鍵可查詢客戶資料", L("ctmno")},
            &StayForm::searchCustomer),
        act({L("cmdtoctm"), "轉客戶檔"}, &StayForm::guestToCustomer),
        act({L("cmdpay"), "付尾款", L("orcashin"), 0, "結帳"}, &StayForm::settle),
        act({L("cmdcalc"), "帶訂單(&Q)"}, &StayForm::recompute),
    };
    d.onNew = {newValues::today(L("datadate"))};
    d.blankKeyMessage = {};
    d.queryWindow = L("staysfmt");
    d.browseWindow = L("lookstaybrs");
    d.resultBlanks = 15;
    d.size = {980, 720};
    return d;
}

// Passing this before the base class is built is allowed here because stayDecl() stores the
// pointer and does not use it.
StayForm::StayForm() : docform(stayDecl(this)) {}

// Wires the form once the framework has built its controls: texts of the command bar, the unbound
// boxes, the signals of header and lines, and the steps around add, edit, save and delete. At the
// end it positions on the stay asked for and brings buttons and figures into line with it.
void StayForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn); // the form prints nothing
    bar()->sync();
    b->saveFailedText = QStringLiteral("S存檔不成功,請重存!");
    b->continueText = QStringLiteral("Y存檔完成,是否繼續");

    // These boxes are looked up once and kept. refreshShown() tests each pointer, so a box the
    // form does not have is simply skipped.
    m_paid = input<QLineEdit>(L("paidrest"));
    m_unpaid = input<QLineEdit>(L("unpaid"));
    m_typeName = input<QLineEdit>(L("hstname"));

    if (xbrowse *g = lineGrid(1)) {
        g->pbrowmark = QStringLiteral("111111110");
        connect(g->Grid1()->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &cur) { enterLine(cur); });
    }
    // Edits, new lines and removed lines all lead to recompute(). copyBookingLine() raises the
    // same signals while it replaces the lines, and m_filling makes the handlers ignore them.
    if (db::BufferedView *lines = goods()) {
        connect(lines, &QAbstractItemModel::dataChanged, this, &StayForm::goodsChanged);
        connect(lines, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &, int first, int last) { goodsInserted(first, last); });
        connect(lines, &QAbstractItemModel::rowsRemoved, this, [this] { recompute(); });
    }
    // The unbound boxes depend on the whole header row, so they are refreshed on a move to another
    // row, on a change of a value and on a reload of the view. refreshShown() does not write to
    // the header, so this cannot loop.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] { refreshShown(); });
    connect(master(), &QAbstractItemModel::dataChanged, this, [this] { refreshShown(); });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] { refreshShown(); });
    connect(this, &stdforms::pcondflagChanged, this, [this] { applyModeToButtons(); });

    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    b->steps(CommandBar::Edit).after = [this] { applyModeToButtons(); };
    // The save runs in two parts: prepareSave() checks the input and completes the buffers, then
    // saveInTransaction() takes the final number and moves the booking line's mark. The first can
    // still send the clerk back to a field; the second answers with a text, empty when the save
    // may go on.
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->saveCheck = [this] { return saveInTransaction(); };
    b->steps(CommandBar::Save).after = [this] {
        if (goods())
            goods()->first();
        applyModeToButtons();
    };
    b->steps(CommandBar::Delete).before = [this] {
        if (master()->eof())
            return true; // the framework says there is nothing
        QStringList paid;
        // A failed read counts as a refusal: as long as it is unknown whether the stay has
        // settlements, it is not deleted.
        if (shownAsFailed(L("orcashtra"),
                          settlementsOfStay(master()->database(), master()->value(L("stayno")).toString(),
                                            decOf(master(), "moneypay"), decOf(master(), "discount"), &paid)))
            return false;
        if (!paid.isEmpty()) {
            msgbox(QStringLiteral("S 此住宿單已有沖帳資料,不可刪除:") + paid.join(L(", ")));
            return false;
        }
        return true;
    };
    // The settlements are read a second time in deleteInTransaction(), so one entered after the
    // check above still stops the deletion.
    b->deleteCheck = [this] { return deleteInTransaction(); };

    // (pad, bar, 1, number): that stay, else the last one.
    if (args.size() >= 4 && args.at(2).toInt() == 1) {
        // A number that is not found leads to the last stay, not to an empty form. The lines are
        // then requeried so that they belong to the header row chosen here.
        const QString key = args.at(3).toString().trimmed();
        if (!master()->locate(L("stayno"), key))
            master()->last();
        if (goods())
            goods()->requery();
    }
    applyModeToButtons();
    refreshShown();
}

// Writes a value only if it differs from the one in the buffer, so filling in data that is already
// there neither changes the row nor sets off the change handlers.
void StayForm::setField(const QString &field, const QVariant &value)
{
    if (master()->value(field) != value)
        master()->setValue(field, value);
}

// Must run after each change of mode. The customer search works while adding and only if its
// window is registered; copying and recalculating need editing(). prepareSave() switches two of
// these buttons off, and this method turns them on again after the save.
void StayForm::applyModeToButtons()
{
    if (QAbstractButton *c = button(L("cmdctm")))
        c->setEnabled(mode() == FormMode::Adding && FormFactory::instance().has(L("staycsfmt")));
    for (const char *name : {"cmdcopy", "cmdcalc"})
        if (QAbstractButton *c = button(L(name)))
            c->setEnabled(editing());
}

void StayForm::afterNew()
{
    m_dateCancelled = false;
    master()->setValue(L("datadate"), app()._xtoday);
    // mdis is a percentage, so 100 means the full room price, without a discount.
    master()->setValue(L("mdis"), dec(Decimal(100)));
    master()->setValue(L("tkindno"), masterdata::PriceKinds::defaultKind());
    const StayNumbering s = stayNumbering();
    // Only running numbers can be proposed at this point. A date-based number is proposed by
    // leaveDate() once the date is known, and a typed one is left to the clerk.
    if (s == StayNumbering::Running)
        master()->setValue(L("stayno"), stayNumber(master()->database(), s, {}, false));
    applyModeToButtons();
}

// Proposes the number when the date is left, for a new stay under date-based numbering; otherwise
// it lets the clerk pass. Returning false refuses the empty date.
bool StayForm::leaveDate()
{
    if (mode() != FormMode::Adding || !stayDateBased(stayNumbering()))
        return true;
    const QDate date = master()->value(L("datadate")).toDate();
    if (!date.isValid()) {
        // OK sends the clerk back to the date. Any other answer lets them leave it empty: the
        // proposed number is cleared and m_dateCancelled remembers the choice. prepareSave() still
        // refuses to save a new stay without a date under such numbering.
        if (msgbox(QStringLiteral("X登記日期未輸入")) == BoxOk)
            return false;
        m_dateCancelled = true;
        setField(L("stayno"), QString()); // nothing is proposed for an empty date
    } else {
        m_dateCancelled = false;
        // With false the number is a proposal; saveInTransaction() asks again with true. An empty
        // answer leaves the number already shown as it is.
        const QString n = stayNumber(master()->database(), stayNumbering(), date, false);
        if (!n.isEmpty())
            master()->setValue(L("stayno"), n);
    }
    return true;
}

// The common end of the field steps and line handlers. It does nothing outside editing, so merely
// browsing changes no stored amount, and nothing while m_filling is set, when header and lines do
// not yet belong together.
void StayForm::recompute()
{
    if (!editing() || m_filling)
        return;
    recomputeStay(master(), goods());
    refreshShown();
}

// Takes the room's prices for the chosen price kind. Both prices replace what is in the form,
// while dates and nights are filled in only where they are empty or zero. On a failed price lookup
// the message is shown and nothing is written.
void StayForm::fillRoom()
{
    if (!editing())
        return;
    const QString room = master()->value(L("hsno")).toString();
    const RoomPrices p = roomPrices(master()->database(), room, master()->value(L("tkindno")).toString());
    if (!p.failure.isEmpty()) {
        msgbox(p.failure);
        return;
    }
    setField(L("addprice"), dec(p.addprice));
    // The defaults agree with each other: with both dates and the nights empty, the stay starts
    // today, ends today and counts 1 night, which is the relation leaveNights() keeps. hprice is
    // set after them, and recompute() comes last so that it sees all the new values.
    if (!master()->value(L("stdate")).toDate().isValid())
        master()->setValue(L("stdate"), app()._xtoday);
    if (!master()->value(L("enddate")).toDate().isValid())
        master()->setValue(L("enddate"), app()._xtoday);
    if (decOf(master(), "dayqty").isZero())
        master()->setValue(L("dayqty"), dec(Decimal(1)));
    setField(L("hprice"), dec(p.hprice));
    recompute();
}

void StayForm::fillCustomer()
{
    if (!editing())
        return;
    const QString code = master()->value(L("ctmno")).toString().trimmed();
    // A blank code leaves the guest's details alone, so a guest without a customer record can be
    // typed in by hand.
    if (code.isEmpty())
        return;
    QVariantHash v;
    if (shownAsFailed(L("ctm"), stayCustomer(master()->database(), code, &v)))
        return;
    // The lookup decides which header fields are filled: each name it returns is written,
    // replacing what was typed there.
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        setField(it.key(), it.value());
}

void StayForm::leaveNights()
{
    if (!editing())
        return;
    recompute();
    const QDate first = master()->value(L("stdate")).toDate();
    // enddate is the last night, not the day of departure, hence the minus 1: 3 nights from 10 May
    // end on 12 May, and 1 night ends on the day it starts. Without a valid first day the end date
    // stays as it is.
    if (first.isValid())
        setField(L("enddate"), first.addDays(decOf(master(), "dayqty").round(0).toScaled(0) - 1));
}

void StayForm::refreshShown()
{
    if (!master())
        return;
    const bool none = master()->eof();
    const int p = priceDecimals();
    // The paid part of the balance is the money received plus the discount granted. With a total
    // of 5000, a deposit of 1000, 2500 paid and 500 discount, paid shows 3000 and the open amount
    // is 5000 - 1000 - 3000 = 1000.
    const Decimal paid = decOf(master(), "moneypay") + decOf(master(), "discount");
    const Decimal open = decOf(master(), "tamount") - decOf(master(), "orpay") - paid;
    if (m_paid)
        m_paid->setText(none ? QString() : paid.toString(p));
    if (m_unpaid)
        m_unpaid->setText(none ? QString() : open.toString(p));
    if (m_typeName) {
        QString name;
        const QString room = master()->value(L("hsno")).toString().trimmed();
        if (!none && !room.isEmpty()) {
            // Codes are compared without trailing blanks on both sides. Should a code occur more
            // than once, the order by _id makes the same row win each time. This query runs at
            // every refresh with a room in the header, including each change of a header field, so
            // it should stay cheap.
            const db::QueryResult r = db::runQuery(
                master()->database(),
                L("SELECT t.hstname FROM house h JOIN housetype t ON rtrim(t.hstno) = rtrim(h.hstno) "
                  "WHERE rtrim(h.hsno) = ? ORDER BY h.\"_id\", t.\"_id\" LIMIT 1"),
                {room});
            // After a failed read the failure is shown and the box is emptied, so the type of the
            // previous room does not remain beside the new code.
            if (!shownAsFailed(L("housetype"), r))
                name = r.value(L("hstname")).toString();
        }
        m_typeName->setText(name);
    }
}

// Prepares a line as the cursor enters it: it gets its key, and in the first column a line number
// still at zero becomes the row's position, so the third row gets 3. prepareSave() does both again
// for lines the cursor did not visit.
void StayForm::enterLine(const QModelIndex &cur)
{
    db::BufferedView *lines = goods();
    if (!editing() || !cur.isValid() || !lines || cur.row() >= lines->rowCount())
        return;
    const int r = cur.row();
    giveKeyNumber(master(), lines, r, L("imaxno"));
    if (cur.column() == 0 && lines->value(r, L("line_no")).value<Decimal>().isZero())
        lines->setValue(r, L("line_no"), dec(Decimal(r + 1)));
}

void StayForm::goodsInserted(int first, int last)
{
    db::BufferedView *lines = goods();
    if (!editing() || m_filling || !lines)
        return;
    // A copied line takes the next key of its own.
    for (int r = first; r <= last && r < lines->rowCount(); ++r) {
        const int key = lines->value(r, L("pkno")).toInt();
        // Zero means that no key has been given yet, so such lines are not duplicates of one
        // another.
        if (key == 0)
            continue;
        for (int o = 0; o < lines->rowCount(); ++o)
            if (o != r && lines->value(o, L("pkno")).toInt() == key) {
                // The key goes back to zero, the mark of a line without one, before a new one is
                // asked for.
                lines->setValue(r, L("pkno"), 0);
                giveKeyNumber(master(), lines, r, L("imaxno"));
                break;
            }
    }
    recompute();
}

// Handles a whole block of changed cells, since a paste or fill may cover several rows and
// columns. A new goods code brings in the list price; a change of quantity or price leads to one
// recompute at the end.
void StayForm::goodsChanged(const QModelIndex &from, const QModelIndex &to)
{
    db::BufferedView *lines = goods();
    if (!editing() || m_filling || !lines)
        return;
    const int goodCol = lines->columnIndex(L("goodno"));
    const int qtyCol = lines->columnIndex(L("tradeqty"));
    const int priceCol = lines->columnIndex(L("saleprice"));
    bool amounts = false;
    for (int c = from.column(); c <= to.column(); ++c) {
        if (c == goodCol) {
            for (int r = from.row(); r <= to.row(); ++r) {
                const QString code = lines->value(r, L("goodno")).toString().trimmed();
                // The list price fills only a price of zero, so a price already in the line, typed
                // or copied, is kept when the code changes.
                if (code.isEmpty() || !lines->value(r, L("saleprice")).value<Decimal>().isZero())
                    continue;
                Decimal price;
                // The first failed read ends the loop over the rows, so the clerk gets one message
                // and not one for each row.
                if (shownAsFailed(L("goods"), goodsListPrice(master()->database(), code, &price)))
                    break;
                // This write changes the saleprice column, so the amounts follow from that change
                // and the goodno column itself need not set amounts.
                lines->setValue(r, L("saleprice"), dec(price));
            }
        }
        amounts = amounts || c == qtyCol || c == priceCol;
    }
    if (amounts)
        recompute();
}

// Checks in the order date, number, nights. The first one that fails shows its message, puts the
// cursor on the field concerned if it can, and stops the save before anything has been completed
// in the buffers.
bool StayForm::prepareSave()
{
    const DocNumbering &numbering = stayDocNumbering();
    if (mode() == FormMode::Adding && numbering.dateBased() && !master()->value(L("datadate")).toDate().isValid()) {
        msgbox(numbering.emptyDateText());
        if (QWidget *w = input(L("datadate")))
            w->setFocus();
        return false;
    }
    // Applies under every kind of numbering, also where saveInTransaction() will replace the
    // number: an empty one is refused here.
    if (master()->value(L("stayno")).toString().trimmed().isEmpty()) {
        msgbox(numbering.blankNumberText());
        if (keyInput()->isEnabled())
            keyInput()->Text1()->setFocus();
        return false;
    }
    // A guest in a room stays one night at least: the last night may not come before the first.
    if (!master()->value(L("hsno")).toString().trimmed().isEmpty() && decOf(master(), "dayqty") < Decimal(1)) {
        msgbox(QStringLiteral("S 天        數至少須為1天,故不可存檔"));
        if (QWidget *w = input(L("dayqty")))
            w->setFocus();
        return false;
    }
    // The amounts stored are those of the values saved.
    recomputeStay(master(), goods());
    if (db::BufferedView *lines = goods()) {
        const QVariant salcno = master()->value(L("salcno"));
        const QVariant datadate = master()->value(L("datadate"));
        const QVariant spkno = master()->value(L("spkno"));
        const QVariant stayno = master()->value(L("stayno"));
        for (int r = 0; r < lines->rowCount(); ++r) {
            giveKeyNumber(master(), lines, r, L("imaxno"));
            lines->setValue(r, L("stayno"), stayno);
            lines->setValue(r, L("salcno"), salcno);
            lines->setValue(r, L("datadate"), datadate);
            lines->setValue(r, L("spkno"), spkno);
            lines->setValue(r, L("line_no"), dec(Decimal(r + 1)));
        }
    }
    if (QAbstractButton *c = button(L("cmdctm")))
        c->setEnabled(false);
    if (QAbstractButton *c = button(L("cmdcopy")))
        c->setEnabled(false);
    return true;
}

// Returns an empty string when the save may go on, otherwise the text that refuses it. The number
// is settled first, then the old booking line is released, then the new one is marked.
QString StayForm::saveInTransaction()
{
    const QSqlDatabase db = master()->database();
    const StayNumbering s = stayNumbering();
    if (mode() == FormMode::Adding && s != StayNumbering::Typed) {
        // The number shown so far was a proposal and may have been used by another stay meanwhile,
        // so a new stay fetches the final one here. Typed numbers stay as entered.
        const QString n = stayNumber(db, s, master()->value(L("datadate")).toDate(), true);
        if (n.isEmpty())
            return DocSave::refusalShown();
        master()->setValue(L("stayno"), n);
        // prepareSave() wrote the proposed number into the lines; they must get the final one too,
        // or they would not belong to this stay.
        if (db::BufferedView *lines = goods())
            for (int r = 0; r < lines->rowCount(); ++r)
                lines->setValue(r, L("stayno"), n);
    }
    const QString salcno = master()->value(L("salcno")).toString();
    const int spkno = master()->value(L("spkno")).toInt();
    const QString stayno = master()->value(L("stayno")).toString();
    if (mode() == FormMode::Editing) {
        // The stay moves to another booking line: the old line keeps its mark only while another
        // stay names it.
        const int row = master()->currentRow();
        // The buffer already holds the new booking line, so the old one can be found only through
        // the original values of the row.
        const QString oldSalcno = master()->originalValue(row, L("salcno")).toString();
        const int oldSpkno = master()->originalValue(row, L("spkno")).toInt();
        const QString oldStayno = master()->originalValue(row, L("stayno")).toString();
        if ((oldSalcno.trimmed() != salcno.trimmed() || oldSpkno != spkno)
            && !releaseBookingLine(db, oldSalcno, oldSpkno, oldStayno))
            return QStringLiteral("S存檔不成功,請重存!");
    }
    if (!markBookingLine(db, salcno, spkno, 1))
        return QStringLiteral("S存檔不成功,請重存!");
    return QString();
}

// Same question about settlements as in the step before the deletion, but the texts are returned
// instead of shown. The booking line is released only after the settlements have been read and
// found empty.
QString StayForm::deleteInTransaction()
{
    const QSqlDatabase db = master()->database();
    const QString stayno = master()->value(L("stayno")).toString();
    QStringList paid;
    const db::QueryResult settled = settlementsOfStay(db, stayno, decOf(master(), "moneypay"), decOf(master(), "discount"), &paid);
    if (!settled.ok)
        return readFailureText(L("orcashtra"), settled);
    if (!paid.isEmpty())
        return QStringLiteral("S 此住宿單已有沖帳資料,不可刪除:") + paid.join(L(", "));
    if (!releaseBookingLine(db, master()->value(L("salcno")).toString(), master()->value(L("spkno")).toInt(),
                            stayno))
        return QStringLiteral("S存檔不成功!請重存!");
    return QString();
}

// Replaces the stay's contents with those of the booking line named by salcno and spkno. The reads
// and the question come before the first write, so a refusal, a No or a failed read leaves header
// and lines as they were.
void StayForm::copyBookingLine()
{
    if (!editing())
        return;
    const QSqlDatabase db = master()->database();
    const QString salcno = master()->value(L("salcno")).toString();
    const int pkno = master()->value(L("spkno")).toInt();
    // One stay per booking line: a second one would count the line's deposit twice.
    QStringList others;
    if (shownAsFailed(L("stay"), staysNamingLine(db, salcno, pkno, master()->value(L("stayno")).toString(), &others)))
        return;
    if (!others.isEmpty()) {
        msgbox(QStringLiteral("S 此訂房明細已轉住宿單,不可重複帶入:") + others.join(L(", ")));
        return;
    }
    db::BufferedView *lines = goods();
    // Deleted lines not yet saved count as contents too: a stay whose two lines were just removed
    // still asks before it is filled again.
    if (lines && lines->rowCount() + lines->deletedCount() > 0
        && msgbox(QStringLiteral("Y 住宿單內已有資料，是否要重新代入？")) != BoxYes)
        return;
    const BookingLineCopy copy = bookingLineCopy(db, salcno, pkno);
    if (!copy.failure.isEmpty()) {
        msgbox(copy.failure);
        return;
    }
    // While this is set, goodsInserted(), goodsChanged() and recompute() return at once. Otherwise
    // the half-filled stay would be recalculated line by line, keys could be reassigned, and a
    // copied price of zero would be replaced by the list price. The flag must be cleared before
    // the recompute() at the end, or that call would do nothing.
    m_filling = true;
    if (lines)
        lines->deleteAll();
    for (auto it = copy.header.cbegin(); it != copy.header.cend(); ++it)
        setField(it.key(), it.value());
    if (lines)
        for (const QVariantHash &g : copy.goods)
            lines->appendValues(g);
    // The key counter restarts at the number of copied lines, for example 4 after four goods,
    // since the former lines are gone.
    master()->setValue(L("imaxno"), int(copy.goods.size()));
    m_filling = false;
    if (lines)
        lines->first();
    recompute();
}

void StayForm::queryBookingLines()
{
    if (!editing() || !FormFactory::instance().has(L("orderr2")))
        return;
    // The answer names the booking and its line (nothing when the query handed nothing back).
    const auto picked = parseOrderrAnswer(showForm(L("orderr2"), {QVariant::fromValue<QObject *>(session())}));
    // A missing booking number or a line key of 0 names no booking line, so the stay is left
    // untouched.
    if (!picked || picked->first.isEmpty() || picked->second == 0)
        return;
    // Both fields are set first because copyBookingLine() takes the booking line from the header,
    // not from arguments.
    master()->setValue(L("salcno"), picked->first);
    master()->setValue(L("spkno"), picked->second);
    copyBookingLine();
}

void StayForm::searchFreeRooms()
{
    if (!editing() || !FormFactory::instance().has(L("avair2")))
        return;
    // The window's result is not read: avair2 writes its choice straight into the stay's buffer
    // through the shared session. The looked-up names and the amounts are therefore brought up to
    // date afterwards, also when nothing was chosen.
    showForm(L("avair2"), {QVariant::fromValue<QObject *>(session())});
    refreshLookups();
    recompute();
}

void StayForm::searchCustomer()
{
    if (mode() != FormMode::Adding)
        return;
    const QString answer =
        showForm(L("staycsfmt"), {QString(10, QLatin1Char(' ')), QVariant::fromValue<QObject *>(session())});
    auto *ctm = input<fgetkey>(L("ctmno"));
    // Closing the search without a choice gives blanks or NOSHOW, and the customer code then stays
    // as it was. The cursor returns to the code in either case.
    if (!answer.trimmed().isEmpty() && answer != QLatin1String("NOSHOW")) {
        master()->setValue(L("ctmno"), answer.trimmed());
        fillCustomer();
    }
    if (ctm)
        ctm->Text1()->setFocus();
}

// Makes a customer record from the guest of the stay shown and writes the new code back into the
// stay. It works in the idle mode, on a saved stay, and refuses one that already has a customer
// code, so a guest is not added twice.
void StayForm::guestToCustomer()
{
    if (mode() != FormMode::Idle)
        return;
    // A number is fetched by the program below, which cannot be done when customer numbers are
    // typed by hand.
    if (settings::customerNumbering.is("0")) {
        msgbox(QStringLiteral("S 客戶編號不可為自行輸入"));
        return;
    }
    // With no stay shown there is no guest to add (and no number is taken for one).
    if (master()->eof()) {
        msgbox(QStringLiteral("S 已無資料"));
        return;
    }
    if (!master()->value(L("ctmno")).toString().trimmed().isEmpty()) {
        msgbox(QStringLiteral("S 此客戶已轉過客戶檔"));
        return;
    }
    // Adding a customer is the customer file's add right.
    if (settings::loginRequired.is("1")) {
        const std::optional<QString> cell = app()._xUr.cell(1, 5);
        // The second character of the cell stands for the add right: "01" lets the clerk go on,
        // "10" shows the refusal.
        if (cell && cell->mid(1, 1) != QLatin1String("1")) {
            msgbox(QString::fromUtf8(kNoRight));
            return;
        }
    }
    const QSqlDatabase db = master()->database();
    const QString number = numberingOf(DocumentKind::Customer).numberOf(NumberScheme::Running, db, {}, true);
    if (number.isEmpty())
        return; // the numbering said why
    const db::TableDef *ctm = db::SchemaRegistry::instance().table(L("ctm"));
    // Keeps the buffer's state from before the customer code is written, for the way back if the
    // transaction fails.
    const auto before = master()->snapshot();
    bool ok = false;
    {
        // The new customer and the stay's reference to it are stored together or not at all. The
        // block ends before the result is shown, so no transaction is held open while a message
        // waits for the clerk.
        db::WriteTransaction tx(db);
        if (tx.isActive() && ctm) {
            db::StoreError error;
            const qint64 id =
                db::insertRow(db, *ctm,
                              {{L("ctmno"), number},
                               {L("ctmname"), master()->value(L("ctmname"))},
                               {L("tel1"), master()->value(L("tel1"))},
                               {L("motel2"), master()->value(L("mobtel"))},
                               {L("sex"), dec(Decimal(master()->value(L("sex")).toInt()))}},
                              &error);
            // Set before the flush, which is what carries the code into the stay's table. The
            // chain below stops at the first failure, so the commit is reached only with both rows
            // written.
            master()->setValue(L("ctmno"), number);
            ok = id > 0 && master()->flush(db::BufferedView::WriteMode::Forced) && tx.commit();
        }
        if (!ok)
            tx.rollback();
    }
    if (ok) {
        // The buffer takes its values as saved only now, after the commit. In the other branch the
        // flush is dropped first and the snapshot restored, so the form shows the stay without the
        // code again.
        master()->acceptFlush();
        msgbox(QStringLiteral("S 轉入客戶檔成功"));
    } else {
        master()->dropFlush();
        master()->restore(before);
        msgbox(QStringLiteral("S 轉入客戶檔失敗"));
    }
}

void StayForm::settle()
{
    if (mode() != FormMode::Idle) {
        msgbox(QStringLiteral("S 查詢狀態下才可轉沖帳"));
        return;
    }
    if (!FormFactory::instance().has(L("orcashin")))
        return;
    // The number is kept before the window opens because the requery afterwards may leave another
    // row current. Reading the stay again brings in payments and discounts entered meanwhile, and
    // goToKey() returns to the same stay.
    const QString key = master()->value(L("stayno")).toString();
    showForm(L("orcashin"), {3, 2, 2, key});
    master()->requery();
    goToKey(key);
}

void StayForm::query()
{
    const QString answer = showForm(L("staysfmt"), {QString(), QVariant::fromValue<QObject *>(session())});
    goToKey(answer);
}

void StayForm::browse()
{
    const QString answer = showForm(L("lookstaybrs"), {QString(15, QLatin1Char(' ')), 1, 1});
    goToKey(answer);
}

// Leaving the customer code (while entering): the customer's data, once the value is taken.
void StayForm::leaveCustomer()
{
    // The zero timer runs the fill after the current event, when the field has stored its value.
    // fillCustomer() tests editing() again because the mode may have changed by then, and with
    // this as context the call is dropped if the form is gone.
    if (editing())
        QTimer::singleShot(0, this, [this] { fillCustomer(); });
}

// Entering the room code recomputes the figures; leaving it fills the room's data.
void StayForm::enterRoom()
{
    if (editing())
        recompute();
}

void StayForm::leaveRoom()
{
    // Delayed like the customer's fill, so that fillRoom() reads the room code just entered and
    // not the one before it.
    if (editing())
        QTimer::singleShot(0, this, [this] { fillRoom(); });
}

// The clerk's choice of a price kind: the room's price of that kind.
void StayForm::chooseKind()
{
    if (!editing())
        return;
    // Uses the same price lookup as fillRoom() but takes over the room price alone: the extra bed
    // price, dates and nights stay as they are. On a failure the price already in the form is
    // kept.
    const RoomPrices p = roomPrices(master()->database(), master()->value(L("hsno")).toString(),
                                    master()->value(L("tkindno")).toString());
    if (!p.failure.isEmpty()) {
        msgbox(p.failure);
        return;
    }
    setField(L("hprice"), dec(p.hprice));
    recompute();
}

} // namespace vm::booking
