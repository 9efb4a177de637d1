// The search and pick windows of bookings.

#include "booking/bookingsearch.h"

#include "common/shorthand.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"

namespace vm::booking {

namespace {

// Registers by name the windows through which bookings and their customers are looked up, and
// turns the number stored in a booking's mark fields into a caption. The table below is the single
// source of those captions: codeText reads it for the hit list's cells, and the booking query
// copies its choice lists from it, so both show the same words. A stored value is a caption's
// position counted from 1, so the order inside a list is part of the data. registerBookingSearch
// ties the windows together by name, so a renamed window must be renamed where it is referred to
// as well.
const QList<QPair<QString, QStringList>> &codeTexts()
{
    static const QList<QPair<QString, QStringList>> texts{
        {L("clsmark"), {QStringLiteral("結清"), QStringLiteral("保留"), QStringLiteral("取消")}},
        {L("taxmark"), {QStringLiteral("外加"), QStringLiteral("內含"), QStringLiteral("免稅")}},
        {L("checkmk"), {QStringLiteral("待確認"), QStringLiteral("已確認")}},
        {L("tkmark"), {QStringLiteral("正取"), QStringLiteral("備取")}},
    };
    return texts;
}

// The column's cell is computed: the lambda reads the row's number and has codeText turn it into
// words, so taxmark 2 shows 內含. The field name is captured by value because the column keeps the
// lambda after this call has returned.
SeekColumn codeColumn(const char *field, const char *caption)
{
    const QString f = L(field);
    return SeekColumn{f, QString::fromUtf8(caption), [f](const db::BufferedView &v, int row) {
                          return QVariant(codeText(f, v.value(row, f).toInt()));
                      }};
}

} // namespace

// Positions count from 1: clsmark 2 reads texts.at(1), 保留, while 0 and 4 fail the range test and
// fall to last(), 取消. A field's list must therefore never be empty.
QString codeText(const QString &field, int value)
{
    // A value outside the offered codes (0 for a booking saved with no choice) shows the last
    // text of its field.
    for (const auto &[name, texts] : codeTexts())
        if (name == field)
            return value >= 1 && value <= texts.size() ? texts.at(value - 1) : texts.last();
    // Reached when the table holds no list under the field's name.
    return QString();
}

void registerBookingSearch()
{
    registerSeekWindow(
        {L("seekorsalc"),
         QStringLiteral("訂房單選擇視窗"),
         L("orsalc_sv"),
         {{L("salcno"), QStringLiteral("訂房單號")}, {L("ctmname"), QStringLiteral("客戶名稱")}}});

    registerShape(HitListDecl{L("lookorsalc"),
                              "訂房資料瀏覽視窗",
                              L("salcno"),
                              {{L("salcno"), QStringLiteral("訂房單號")},
                               {L("ctmno"), QStringLiteral("客戶編號")},
                               {L("ctmname"), QStringLiteral("客戶名稱")},
                               {L("tel1"), QStringLiteral("電話")},
                               {L("mobtel"), QStringLiteral("行動")},
                               codeColumn("clsmark", "狀態"),
                               codeColumn("taxmark", "稅別"),
                               codeColumn("checkmk", "確認"),
                               codeColumn("tkmark", "類別")},
                              QString(15, QLatin1Char(' ')),
                              {720, 400}});

    QueryDecl q;
    q.name = L("orsalcsfmt");
    q.title = "訂房資料查詢視窗";
    q.table = L("orsalc");
    q.key = L("salcno");
    q.keyCaption = "訂房單號";
    q.keyWidth = 15; // the whole number: a longer typed number is never cut short
    q.picker = L("seekorsalc");
    q.resultWidth = 15;
    q.cancelResult = QString();
    q.storedOrder = true;
    // A typed customer number is looked up in ctm by ctmno, with seekctm as its pick window.
    QueryCondition ctm{L("ctmno"), "客戶編號", 10};
    ctm.code = lookupIn(L("seekctm"), L("ctm"), L("ctmno"));
    ctm.code.pkeepcase = true; // only the booking number follows uppercase_key_input
    // Copies the captions in table order, the order codeText counts by. A codeField that the table
    // lacks leaves the choices empty and raises no error.
    const auto choice = [](const char *field, const char *caption, const char *codeField) {
        QueryCondition c{L(field), caption, 10};
        for (const auto &[name, texts] : codeTexts())
            if (name == L(codeField))
                c.choices = texts;
        return c;
    };
    // ctm is copied into the list here, so its lookup has to be complete before this line.
    q.conditions = {ctm,
                    QueryCondition{L("ctmname"), "客戶名稱", 100},
                    QueryCondition{L("tel1"), "電        話", 20},
                    QueryCondition{L("mobtel"), "行動", 120},
                    choice("clsmark", "狀態", "clsmark"),
                    choice("taxmark", "稅別", "taxmark"),
                    choice("checkmk", "確認", "checkmk"),
                    choice("tkmark", "類別", "tkmark")};
    // Must equal the name of the hit list registered above.
    q.hitList = L("lookorsalc");
    registerShape(q);

    // The customer search of the booking form.
    QueryDecl c;
    c.name = L("ctmsfmt2");
    c.title = "客戶資料查詢視窗";
    c.table = L("ctm");
    c.key = L("ctmno");
    c.keyCaption = "客戶代號";
    c.keyWidth = 10;
    c.picker = L("seekctm");
    c.resultWidth = 10;
    c.cancelResult = QString();
    c.storedOrder = true;
    // Customer codes keep their case here as in the booking query's ctmno condition; the booking
    // number's query leaves this unset.
    c.keyKeepsCase = true;
    c.keysDisableOthers = true;
    c.rowsInTempTable = true;
    QueryCondition kind{L("ckindno"), "客戶類別", 10};
    kind.code = lookupIn(L("seekckind"), L("ckind"), L("ckindno"));
    kind.code.pkeepcase = true;
    c.conditions = {kind, QueryCondition{L("idno"), "統一編號", 8},
                    QueryCondition{L("ctmname"), "客戶名稱", 100}, QueryCondition{L("addressc"), "地址", 120},
                    QueryCondition{L("tel1"), "電        話", 20}};
    c.hitList = L("lookctm");
    registerShape(c);

    BrowseDecl b;
    b.name = L("lookorsalcbrs");
    b.title = "訂房資料瀏覽視窗";
    b.table = L("orsalc");
    b.key = L("salcno");
    b.columns = {{L("salcno"), QStringLiteral("訂房單號")},  {L("ctmno"), QStringLiteral("客戶編號")},
                 {L("ctmname"), QStringLiteral("客戶姓名")}, {L("tel1"), QStringLiteral("電話")},
                 {L("mobtel"), QStringLiteral("行動")},      {L("addressc"), QStringLiteral("地址")}};
    // The same six fields as the columns, but a list of its own: a new column does not become a
    // sort by itself.
    b.sorts = {{"訂房單號", L("salcno")}, {"客戶編號", L("ctmno")}, {"客戶姓名", L("ctmname")},
               {"電話", L("tel1")},       {"行動", L("mobtel")},    {"地址", L("addressc")}};
    b.size = {760, 440};
    registerShape(b);
}

} // namespace vm::booking
