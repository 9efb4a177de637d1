/*
 * Describes the windows for finding a to-do as plain declarations and registers each under the
 * name it is opened by. The query window leads to two of the others by name, to the seek window
 * through picker and to the hit list through hitList, so a name changed in one place must be
 * changed in both. The browse is reached on its own. Columns without a field compute their text
 * from the row when shown.
 */
#include "comms/todofinders.h"

#include "common/staffname.h"
#include "framework/formdecl.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/text/big5.h"

#include <QSqlQuery>

namespace vm::comms {

namespace {

SeekColumn col(const char *field, const char *caption)
{
    return SeekColumn{QString::fromLatin1(field), QString::fromUtf8(caption)};
}

// A column without a field name: its text is looked up for each row from the staff number in the
// given field. The field name is copied into the function, which is called long after this one has
// returned.
SeekColumn staffNameOf(const char *field)
{
    SeekColumn c{QString(), QStringLiteral("人員名稱")};
    c.value = [f = QString::fromLatin1(field)](const db::BufferedView &v, int row) {
        const QString no = v.value(row, f).toString().trimmed();
        // A to-do without staff shows an empty name and costs no lookup.
        if (no.isEmpty())
            return QVariant(QString());
        return QVariant(staffNameOrBlank(v.database(), no));
    };
    return c;
}

} // namespace

void registerTodoFinders()
{
    SeekDef seek;
    seek.name = QStringLiteral("seekwkmsg");
    seek.caption = QStringLiteral("客戶待辦選擇視窗");
    seek.view = QStringLiteral("wkmsg_sv");
    seek.columns = {col("tradeno", "待辦單號"), col("tradedate", "建檔日期"), col("wksub", "待辦主旨"),
                    col("tsalesno", "建檔人員")};
    seek.width = 720;
    registerSeekWindow(seek);

    QueryDecl q;
    q.name = QStringLiteral("wkmsgsfmt");
    q.title = "待辦事項查詢視窗";
    q.table = QStringLiteral("wkmsg");
    q.key = QStringLiteral("tradeno");
    q.keyCaption = "待辦單號";
    q.keyWidth = 20;
    q.picker = QStringLiteral("seekwkmsg");
    QueryCondition staff{QStringLiteral("tsalesno"), "建檔人員", 10};
    // Only the staff condition has a code lookup; subject and memo are free text.
    staff.code = lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno"));
    q.conditions = {staff, QueryCondition{QStringLiteral("wksub"), "待辦主旨", 60},
                    QueryCondition{QStringLiteral("wkmemo"), "待辦內容", 60}};
    q.firstFilledOnly = true;
    q.keyOrder = true;
    q.filledDisablesOthers = true;
    q.onlyTypingDisables = true;   // a picker's fill disables nothing
    q.alwaysHitList = true;
    q.hitList = QStringLiteral("lookwkmsg");
    q.resultWidth = 10;   // a typed number is answered cut to 10, also a longer typed one
    q.cancelResult = QString();
    registerShape(q);

    HitListDecl hits;
    hits.name = QStringLiteral("lookwkmsg");
    hits.title = "待辦事項資料瀏覽視窗";
    hits.key = QStringLiteral("tradeno");
    hits.columns = {col("tradeno", "待辦單號"), col("tradedate", "待辦日期"), col("wksub", "待辦主旨"),
                    col("tsalesno", "建檔人員"), staffNameOf("tsalesno")};
    // Cancel answers ten blanks here, as wide as the query's resultWidth, while the query window
    // and the browse answer with an empty string.
    hits.cancelResult = QString(10, QLatin1Char(' '));
    hits.blankOnEmptyOk = true;
    hits.size = QSize(820, 420);
    registerShape(hits);

    BrowseDecl brs;
    brs.name = QStringLiteral("lookwkmsgbrs");
    brs.title = "待辦事項記錄資料瀏覽";
    brs.table = QStringLiteral("wkmsg");
    // Joined over salesno, so the name in the browse is the handler's; the hit list shows the name
    // of the one who entered, by tsalesno.
    brs.joins = {JoinDecl{QStringLiteral("sales"), QStringLiteral("salesno"), QStringLiteral("salesno"),
                          {QStringLiteral("salesname")}}};
    brs.key = QStringLiteral("tradeno");
    SeekColumn memo{QString(), QStringLiteral("處理說明")};
    // Shows only the start of the memo, cut at 100, so that a long text does not fill the row.
    memo.value = [](const db::BufferedView &v, int row) {
        return QVariant(text::big5Left(v.value(row, QStringLiteral("wkmemo")).toString(), 100));
    };
    brs.columns = {col("tradeno", "待辦單號"),  col("tradedate", "建檔日期"), col("salesno", "處理人員"),
                   col("salesname", "人員名稱"), col("wksub", "待辦主旨"),     memo,
                   col("okdate", "結案日期")};
    BrowseSort byDate{"建檔日期", QStringLiteral("tradedate")};
    byDate.displayText = true;
    BrowseSort byClosed{"結案日期", QStringLiteral("okdate")};
    byClosed.displayText = true;
    // The captions match those of the columns; the tests sort by them through sortByCaption.
    brs.sorts = {{"待辦單號", QStringLiteral("tradeno")}, byDate, {"處理人員", QStringLiteral("salesno")},
                 {"人員名稱", QStringLiteral("salesname")}, byClosed};
    brs.followAnswer = true;
    brs.blankOnEmptyOk = true;
    brs.cancelValue = QString();
    brs.size = QSize(900, 480);
    registerShape(brs);
}

} // namespace vm::comms
