// Currencies and goods kinds: list forms over their views, with the list bar's save, undo, edit
// and close; print, query and adjust are not offered.

#include "masterdata/lists.h"

#include "framework/cmdmenu2.h"
#include "framework/shapes.h"

namespace vm::masterdata {

namespace {

const QList<int> kHidden{cmdmenu2::prnbtn, cmdmenu2::seabtn, cmdmenu2::showbtn};

} // namespace

ListDecl currencyListDecl()
{
    ListDecl d;
    d.name = QStringLiteral("curtype");
    d.title = "幣別資料建立";
    d.view = QStringLiteral("cur_v");
    d.key = QStringLiteral("curtype");
    d.columns = {XColumn(QStringLiteral("curtype"), QStringLiteral("幣別代號")),
                 XColumn(QStringLiteral("exrate"), QStringLiteral("匯        率")),
                 XColumn(QStringLiteral("curname"), QStringLiteral("幣別名稱")),
                 XColumn(QStringLiteral("datadate"), QStringLiteral("更新日期"))};
    d.browmark = QStringLiteral("1110");   // the update date is shown, never typed
    d.hiddenButtons = kHidden;
    d.refuseRepeatedKeys = true;
    d.session = SessionKind::Private;
    d.size = {560, 380};
    return d;
}

ListDecl kindListDecl()
{
    ListDecl d;
    d.name = QStringLiteral("kind");
    d.title = "品項類別資料建立系統";
    d.view = QStringLiteral("kind_v");
    d.key = QStringLiteral("kindno");
    d.columns = {XColumn(QStringLiteral("line_no"), QStringLiteral("項次")),
                 XColumn(QStringLiteral("kindno"), QStringLiteral("類 別 名 稱 "))};
    d.hiddenButtons = kHidden;
    d.refuseRepeatedKeys = true;
    d.modal = true;
    d.session = SessionKind::Opener;
    d.size = {420, 380};
    return d;
}

void registerListWindows()
{
    registerShape(currencyListDecl());
    registerShape(kindListDecl());
}

} // namespace vm::masterdata
