// Room types (housetype) and rooms (house) with their pick lists, query windows, hit lists and
// browse windows.

#include "masterdata/rooms.h"

#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/shapes.h"
#include "masterdata/lookups.h"
#include "masterdata/pricekind.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"

#include <QSqlQuery>

namespace vm::masterdata {

namespace {

// The number of decimals from the settings, held within 0 to 4: "2" gives 2 and "7" gives 4. Text
// that is no number gives 0, because toInt returns 0 for it.
int priceDecimals()
{
    return qBound(0, setting(QStringLiteral("price_decimals")).trimmed().toInt(), 4);
}

// The extra-bed price and the ten prices with the editors' labels and the price picture; shown
// from the room type (`source`) on the room editor.
QList<FieldDecl> priceFields(const QString &source)
{
    const int d = priceDecimals();
    QList<FieldDecl> out;
    // Builds one price field and appends it to the list. With a source, the field becomes
    // display-only and is looked up in housetype by hstno, so the room editor shows the type's
    // price and offers no input for it. Without a source it stays a number input, as the room-type
    // editor needs.
    auto price = [&](const QString &field, const QString &label) {
        FieldDecl f = pricePicture(fields::of(field, Caption(label), FieldKind::Number), d);
        if (!source.isEmpty()) {
            f.kind = FieldKind::Display;
            f.source = source;
            f.lookup = lookupIn(QString(), QStringLiteral("housetype"), QStringLiteral("hstno"));
        }
        out << f;
    };
    price(QStringLiteral("addprice"), QStringLiteral("加床單價"));
    // The columns and labels come from PriceKinds, so both editors follow that list in content and
    // order.
    for (const PriceKind &k : PriceKinds::all())
        price(k.column, k.editorLabel);
    return out;
}

FieldDecl wideText(const QString &field, const Caption &caption)
{
    FieldDecl f = fields::text(field, caption);
    f.wide = true;
    return f;
}

FieldDecl creationDate()
{
    FieldDecl f = fields::of(QStringLiteral("datadate"), "建檔日期", FieldKind::Date);
    f.calendarButton = true;
    f.newLine = true;
    return f;
}

// The room editor: passing through the type input leaves the persons alone; a changed type
// sets them to the type's.
class HouseForm : public masterform
{
public:
    HouseForm() : masterform(houseDecl()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        db::BufferedView *rows = master();
        // Trimmed, so that a difference in padding blanks alone does not count as a changed type.
        auto known = [rows] { return rows->value(QStringLiteral("hstno")).toString().trimmed(); };
        auto remember = [this, known] { m_type = known(); };
        // Moving to another row, reloading the rows or changing the edit state takes the type now
        // shown as the new starting point. Without this, the next change to any field of a newly
        // shown row would look like a changed type and overwrite its persons.
        connect(rows, &db::BufferedView::currentRowChanged, this, remember);
        connect(rows, &QAbstractItemModel::modelReset, this, remember);
        connect(this, &stdforms::pcondflagChanged, this, remember);
        remember();
        // The signal comes for changes to any field, so the handler compares the type itself and
        // leaves at once when it is the same. Going from a type for 2 to a type for 4 sets hsqty
        // to 4; a 3 typed over it then stays until the type changes again.
        connect(rows, &QAbstractItemModel::dataChanged, this, [this, rows, known] {
            const QString type = known();
            if (type == m_type)
                return;
            // Remembered before hsqty is written below: that write changes the row's data too, and
            // a nested call of this handler must find the type unchanged. It also stands before
            // the editing test, so a change seen outside editing is not acted on later.
            m_type = type;
            if (!editing() || type.isEmpty())
                return;
            const db::QueryResult q = db::runQuery(
                rows->database(), QStringLiteral("SELECT manqty FROM housetype WHERE hstno = ? ORDER BY \"_id\" LIMIT 1"), {type});
            // After a failed read the persons keep their value.
            if (shownAsFailed(QStringLiteral("housetype"), q))
                return;
            const db::TableDef *types = db::SchemaRegistry::instance().table(QStringLiteral("housetype"));
            // A type number that is not on file also leaves the persons as they are. The stored
            // value is converted by the definition of manqty before it goes into the row.
            if (types && q.found())
                rows->setValue(QStringLiteral("hsqty"),
                               db::fromStorage(*types->field(QStringLiteral("manqty")), q.value(QStringLiteral("manqty"))));
        });
    }

private:
    QString m_type;   // the type the row had when it was shown or last changed
};

// Adds no steps of its own; the behaviour comes from the declaration and the base form.
class HouseTypeForm : public masterform
{
public:
    HouseTypeForm() : masterform(houseTypeDecl()) {}
};

} // namespace

// Declares the room-type editor. The names of its picker, query and browse windows must be the
// ones registerRoomWindows gives to the lookups, and the print window's name the one
// registerRoomPrints uses.
FormDecl houseTypeDecl()
{
    FormDecl d;
    d.name = QStringLiteral("housetype");
    d.title = "房型資料建立系統";
    d.table = QStringLiteral("housetype");   // in the order of entry
    d.key = QStringLiteral("hstno");
    d.keyCaption = "房型編號";
    d.picker = QStringLiteral("seekhousetype");
    d.fields << wideText(QStringLiteral("hstname"), "房型名稱")
             << fields::of(QStringLiteral("hstqty"), "間        數", FieldKind::Number)
             << fields::of(QStringLiteral("manqty"), "房型人數", FieldKind::Number);
    // The empty source makes these prices editable; this is where they are entered, and the room
    // editor only shows them.
    d.fields << priceFields({});
    d.fields << fields::of(QStringLiteral("hstequip"), "客房設備", FieldKind::Memo)
             << fields::of(QStringLiteral("remark"), "備        註", FieldKind::Memo) << creationDate();
    d.session = SessionKind::Private;
    d.helpTopic = QStringLiteral("CH04");
    d.onNew = {newValues::today(QStringLiteral("datadate"))};
    d.blankKeyMessage = Caption(QStringLiteral("S 房型編號無法為空白,故不可存檔"),
                                QStringLiteral("SThe room type number cannot be blank, so it cannot be saved"));
    d.queryWindow = QStringLiteral("housetypesfmt");
    d.browseWindow = QStringLiteral("lookhousetypebrs");
    d.printWindow = QStringLiteral("phousetype");
    d.resultBlanks = 15;
    return d;
}

// Declares the room editor. A room stores only its type number; the type's name and prices are
// looked up from housetype. The persons are a field of the room itself, which HouseForm fills when
// the type changes and the user may then overwrite.
FormDecl houseDecl()
{
    FormDecl d;
    d.name = QStringLiteral("house");
    d.title = "客房資料管理系統";
    d.modal = true;
    d.table = QStringLiteral("house");
    d.order = {QStringLiteral("hsno")};
    d.key = QStringLiteral("hsno");
    d.keyCaption = "客房編號";
    d.picker = QStringLiteral("seekhouse");
    d.pages = {QStringLiteral("房型價格"), QStringLiteral("說明"), QStringLiteral("照片")};

    FieldDecl type = fields::code(QStringLiteral("hstno"), "房型編號",
                                  lookupIn(QStringLiteral("seekhousetype"), QStringLiteral("housetype"), QStringLiteral("hstno")));
    FieldDecl typeName = fields::of(QStringLiteral("hstname"), "房型名稱", FieldKind::Display);
    // The name follows the number in hstno, so it has no input or picker of its own.
    typeName.source = QStringLiteral("hstno");
    typeName.lookup = lookupIn(QString(), QStringLiteral("housetype"), QStringLiteral("hstno"));
    d.fields << wideText(QStringLiteral("hsname"), "客房名稱") << type << typeName
             << fields::of(QStringLiteral("hsqty"), "房型人數", FieldKind::Number)
             << fields::of(QStringLiteral("bedqty"), "床　　數", FieldKind::Number)
             << fields::text(QStringLiteral("buildno"), "棟號") << fields::text(QStringLiteral("flno"), "樓號");
    d.fields << fields::of(QStringLiteral("mealgroup"), "用餐狀態", FieldKind::Label)
             << fields::of(QStringLiteral("eatmark1"), "早餐", FieldKind::Check) << fields::of(QStringLiteral("eatmark2"), "中餐", FieldKind::Check)
             << fields::of(QStringLiteral("eatmark3"), "晚餐", FieldKind::Check)
             << fields::of(QStringLiteral("noeat"), "不提供", FieldKind::Check)
             << fields::of(QStringLiteral("webmark"), "網站發佈", FieldKind::Check)
             << fields::of(QStringLiteral("stopmark"), "暫停出租", FieldKind::Check)
             << fields::of(QStringLiteral("noadd"), "不可加床", FieldKind::Check) << creationDate();
    // Page numbers count from 1 in the order of d.pages: the prices go on the first page, the
    // memos below on the second and the pictures on the third. Reordering the pages means changing
    // these numbers as well. Each field is taken by value, so its page can be set before it is
    // added.
    for (FieldDecl f : priceFields(QStringLiteral("hstno"))) {
        f.page = 1;
        d.fields << f;
    }
    // The explicit std::pair on the first entry fixes the element type of the list; the braced
    // entries after it are converted to that type.
    for (auto [field, caption] : {std::pair{"viewrem", "客房景觀"}, {"equrem", "客房設備"}, {"remark", "備註"}}) {
        FieldDecl f = fields::of(QString::fromLatin1(field), Caption(caption), FieldKind::Memo, 2);
        d.fields << f;
    }
    // Gives the four columns hsphoto1 to hsphoto4.
    for (int i = 1; i <= 4; ++i)
        d.fields << fields::of(QStringLiteral("hsphoto%1").arg(i), "照片檔名", FieldKind::Picture, 3);
    d.columns = 2;
    d.session = SessionKind::Private;
    d.helpTopic = QStringLiteral("CH04");
    d.onNew = {newValues::today(QStringLiteral("datadate"))};
    d.blankKeyMessage = Caption(QStringLiteral("S 客房編號無法為空白,故不可存檔"),
                                QStringLiteral("SThe room number cannot be blank, so it cannot be saved"));
    d.queryWindow = QStringLiteral("housesfmt");
    d.queryTestsNoShow = true;
    d.browseWindow = QStringLiteral("lookhousebrs");
    d.printWindow = QStringLiteral("phouse");
    d.resultBlanks = 15;
    return d;
}

// Registers the two editors and, for each, a set of lookups filled into the same variable m. The
// room types must be filled in and registered completely before m is reused for the rooms.
void registerRoomWindows()
{
    registerShape<HouseTypeForm>(QStringLiteral("housetype"));
    MasterLookups m{QStringLiteral("housetype"), QStringLiteral("hstno")};
    m.picker = {QStringLiteral("seekhousetype"), QStringLiteral("房型資料選擇視窗"), QStringLiteral("housetype_sv"),
                {{QStringLiteral("hstno"), QStringLiteral("房型編號")},
                 {QStringLiteral("hstname"), QStringLiteral("房型名稱")},
                 {QStringLiteral("manqty"), QStringLiteral("人數")}}};
    // q, like b below, points into m. Both stay valid for the rooms, because m is later assigned a
    // new value in place and remains the same object.
    QueryDecl *q = &m.query;
    q->name = QStringLiteral("housetypesfmt");
    q->title = "房型資料查詢";
    q->keyCaption = "房型編號";
    q->keyWidth = 10;
    q->conditions = {QueryCondition{QStringLiteral("hstname"), "房型名稱", 50}};
    q->resultWidth = 10;
    m.hitList = {QStringLiteral("lookhousetype"), "房型基本資料瀏覽視窗", {},
                 {{QStringLiteral("hstno"), QStringLiteral("房型編號")}, {QStringLiteral("hstname"), QStringLiteral("房型名稱")}}};
    BrowseDecl *b = &m.browse;
    b->name = QStringLiteral("lookhousetypebrs");
    b->title = "房型基本資料瀏覽";
    b->columns = {{QStringLiteral("hstno"), QStringLiteral("房型編號")},  {QStringLiteral("hstname"), QStringLiteral("房型名稱")},
                 {QStringLiteral("hstqty"), QStringLiteral("間        數")}, {QStringLiteral("manqty"), QStringLiteral("房型人數")},
                 {QStringLiteral("addprice"), QStringLiteral("加床單價")}, {QStringLiteral("datadate"), QStringLiteral("建檔日期")},
                 {QStringLiteral("listprice"), QStringLiteral("定      價")}};
    b->sorts = {{"房型編號", QStringLiteral("hstno")}, {"房型名稱", QStringLiteral("hstname")},
               {"間數", QStringLiteral("hstqty")}, {"房型人數", QStringLiteral("manqty")}};
    b->typedSorts = {{"加床單價", QStringLiteral("addprice")}, {"建檔日期", QStringLiteral("datadate")},
                    {"定價", QStringLiteral("listprice")}};
    b->findCaption = "速        查";
    registerMasterLookups(m);

    registerShape<HouseForm>(QStringLiteral("house"));
    // Assigning a fresh value clears what the room types left behind. The typed sorts, for one,
    // are not set again for the rooms and would otherwise carry over into their browse window with
    // columns that are not declared there.
    m = MasterLookups{QStringLiteral("house"), QStringLiteral("hsno")};
    m.picker = {QStringLiteral("seekhouse"), QStringLiteral("客房資料選擇視窗"), QStringLiteral("house_sv"),
                {{QStringLiteral("hsno"), QStringLiteral("客房編號")}, {QStringLiteral("hsname"), QStringLiteral("客房名稱")}}};
    q->name = QStringLiteral("housesfmt");
    q->title = "客房資料查詢";
    q->keyCaption = "客房編號";
    q->keyWidth = 10;
    q->conditions = {QueryCondition{QStringLiteral("hsname"), "客房名稱", 50}};
    q->resultWidth = 15;
    m.hitList = {QStringLiteral("lookhouse"), "客房資料瀏覽視窗", {},
                 {{QStringLiteral("hsno"), QStringLiteral("客房編號")}, {QStringLiteral("hsname"), QStringLiteral("客房名稱")}}};
    b->name = QStringLiteral("lookhousebrs");
    b->title = "客房基本資料瀏覽";
    // The join brings in the type's name, which house does not hold; both the columns and the
    // sorts below use hstname and depend on it.
    b->joins = {JoinDecl{QStringLiteral("housetype"), QStringLiteral("hstno"), QStringLiteral("hstno"), {QStringLiteral("hstname")}}};
    b->columns = {{QStringLiteral("hsno"), QStringLiteral("客房編號")},   {QStringLiteral("hsname"), QStringLiteral("客房名稱")},
                 {QStringLiteral("hstno"), QStringLiteral("房型編號")},  {QStringLiteral("hstname"), QStringLiteral("房型名稱")},
                 {QStringLiteral("hsqty"), QStringLiteral("房型人數")},  {QStringLiteral("bedqty"), QStringLiteral("床數")},
                 {QStringLiteral("buildno"), QStringLiteral("棟號")},    {QStringLiteral("flno"), QStringLiteral("樓號")}};
    b->sorts = {{"客房編號", QStringLiteral("hsno")}, {"客房名稱", QStringLiteral("hsname")},
               {"房型編號", QStringLiteral("hstno")}, {"房型名稱", QStringLiteral("hstname")}};
    b->findCaption = "速        查";
    registerMasterLookups(m);
}

} // namespace vm::masterdata
