/*
 * Builds the declarations of five windows over the service messages and hands them to the
 * framework under text names; nothing is opened here. Columns come in two kinds: a table field
 * shown as it is, or a function that works out the text from the row, used for staff names and the
 * starts of memos. The query refers to its picker and its hit list by name, so those texts must
 * stay equal to the names registered for them.
 */
#include "comms/svfinders.h"

#include "common/staffname.h"
#include "framework/formdecl.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"

#include <QSqlQuery>

namespace vm::comms {

namespace {

// Field names are plain ASCII, but the captions are Chinese literals in UTF-8, so reading a
// caption as Latin-1 would garble it.
SeekColumn col(const char *field, const char *caption)
{
    return SeekColumn{QString::fromLatin1(field), QString::fromUtf8(caption)};
}

// The first bytes of a memo, as a column shows them.
SeekColumn memoStart(const char *field, const char *caption, int bytes, bool leftTrimmed)
{
    SeekColumn c{QString(), QString::fromUtf8(caption)};
    // The column outlives this call, so the field name and both settings are captured by value.
    c.value = [f = QString::fromLatin1(field), bytes, leftTrimmed](const db::BufferedView &v, int row) {
        QString t = v.value(row, f).toString();
        // Leading blanks go before the cut, so they use up none of the width: two line breaks
        // followed by 漏水 show as 漏水.
        if (leftTrimmed) {
            qsizetype i = 0;
            while (i < t.size() && t.at(i).isSpace())
                ++i;
            t = t.mid(i);
        }
        // The width counts Big5 bytes, two to a Chinese character, so 100 holds 50 of them.
        return QVariant(text::big5Left(t, bytes));
    };
    return c;
}

} // namespace

void registerMessageFinders()
{
    SeekColumn staff{QString(), QStringLiteral("人員名稱")};
    staff.value = [](const db::BufferedView &v, int row) {
        return QVariant(staffNameOrBlank(v.database(), v.value(row, QStringLiteral("salesno")).toString()));
    };

    SeekDef seek;
    seek.name = QStringLiteral("seeksvevent");
    seek.caption = QStringLiteral("留言資料查詢視窗");
    seek.view = QStringLiteral("svevent_sv");
    seek.columns = {col("tradeno", "留言單號"), col("ctmname", "留言名稱"),  col("tel", "電話"),
                    col("salesno", "轉交人員"), staff,                       col("tradedate", "留言日期"),
                    col("tradetime", "留言時間")};
    seek.width = 760;
    registerSeekWindow(seek);

    QueryDecl q;
    q.name = QStringLiteral("svevsfmt");
    q.title = "留言記錄查詢視窗";
    q.table = QStringLiteral("svevent");
    q.key = QStringLiteral("tradeno");
    q.keyCaption = "留言單號";
    q.keyWidth = 10;
    q.picker = QStringLiteral("seeksvevent");
    QueryCondition customer{QStringLiteral("ctmno"), "客戶代號", 10};
    customer.code = lookupCustomer();
    q.conditions = {customer, QueryCondition{QStringLiteral("ctmname"), "客戶名稱", 40},
                    QueryCondition{QStringLiteral("tel"), "電　　話", 40}};
    q.firstFilledOnly = true;
    q.keyOrder = true;
    q.filledDisablesOthers = true;
    q.caseSensitive = true;
    q.alwaysHitList = true;
    q.hitList = QStringLiteral("looksvev");
    q.resultWidth = 10;
    q.cancelResult = QString();
    registerShape(q);

    HitListDecl hits;
    hits.name = QStringLiteral("looksvev");
    hits.title = "留言記錄資料瀏覽視窗";
    hits.key = QStringLiteral("tradeno");
    hits.columns = {col("tradeno", "留言單號"), col("tradedate", "留言日期"), col("tradetime", "留言時間"),
                    col("ctmname", "客戶名稱"), col("tel", "電話"),           col("salesno", "轉交人員"),
                    memoStart("askmemo", "問題", 100, true)};
    // Ten blanks, the width of a message number, while the query itself answers a cancel with an
    // empty text; a caller has to trim before testing for blank.
    hits.cancelResult = QString(10, QLatin1Char(' '));
    hits.blankOnEmptyOk = true;
    hits.size = QSize(900, 420);
    registerShape(hits);

    BrowseDecl brs;
    brs.name = QStringLiteral("looksvevbrs");
    brs.title = "留言記錄資料瀏覽";
    brs.pagedTable = QStringLiteral("svevent");
    brs.key = QStringLiteral("tradeno");
    SeekColumn pagedStaff{QString(), QStringLiteral("人員名稱")};
    // Paged rows arrive as plain hashes without a view to ask for its database, so the name lookup
    // goes through the current store, or an unconnected database when no store is open.
    pagedStaff.rowValue = [](const QVariantHash &r) {
        return QVariant(staffNameOrBlank(db::Store::current() ? db::Store::current()->connection() : QSqlDatabase(),
                                  r.value(QStringLiteral("salesno")).toString()));
    };
    brs.columns = {col("tradeno", "留言單號"), col("tradedate", "留言日期"), col("ctmname", "客戶名稱"),
                   col("tel", "電話"),         col("salesno", "轉交人員"),   pagedStaff};
    BrowseSort byDate{"留言日期", QStringLiteral("tradedate")};
    byDate.displayText = true;
    // The staff name offers no sort, since it is worked out per row and not read from a field;
    // sorting by staff goes by salesno.
    brs.sorts = {{"留言單號", QStringLiteral("tradeno")}, byDate, {"客戶名稱", QStringLiteral("ctmname")},
                 {"電話", QStringLiteral("tel")},          {"轉交人員", QStringLiteral("salesno")}};
    brs.rowFields = {QStringLiteral("salesno")};
    brs.followAnswer = true;
    brs.blankOnEmptyOk = true;
    brs.cancelValue = QString();
    brs.size = QSize(820, 480);
    registerShape(brs);

    BrowseDecl history;
    history.name = QStringLiteral("looksvev1");
    history.title = "歷史客服記錄瀏覽視窗";
    history.view = QStringLiteral("svevent_sv");
    history.key = QStringLiteral("tradeno");
    history.rowsFromOpener = true;
    history.columns = {col("tradedate", "留言日期"), col("tradetime", "留言時間"), memoStart("askmemo", "留言", 150, false),
                       col("svokdate", "回覆日期"),  col("salesno", "轉交人員"),   memoStart("wksos", "回覆", 150, false)};
    history.okButton = false;
    history.cancelValue = QString();
    history.size = QSize(900, 420);
    registerShape(history);
}

} // namespace vm::comms
