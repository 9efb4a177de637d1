// The customer code lists: categories, trades, job titles and districts, each a list form over
// its whole table in line-number order, and the category pick list.

#include "customers/customers.h"

#include "framework/formdecl.h"
#include "framework/shapes.h"

namespace vm::customers {

namespace {

ListDecl codeList(const char *name, const char *title, const char *view, const char *key,
                  const QList<XColumn> &columns)
{
    ListDecl d;
    d.name = QString::fromUtf8(name);
    d.title = title;
    d.view = QString::fromUtf8(view);
    d.key = QString::fromUtf8(key);
    d.columns = columns;
    // The bar shows save, undo, quit, edit and adjust; print and search are not part of it.
    d.hiddenButtons = {cmdmenu2::prnbtn, cmdmenu2::seabtn};
    d.size = QSize(520, 440);
    return d;
}

const QString kLine = QStringLiteral("項次");

} // namespace

void registerCodeLists()
{
    registerShape(codeList("ckind", "客戶類別建立系統", "ckind_v", "ckindno",
                           {{QStringLiteral("line_no"), kLine}, {QStringLiteral("ckindno"), QStringLiteral("客戶類別")}}));
    registerShape(codeList("job", "客戶行業建立系統", "job_v", "jobname",
                           {{QStringLiteral("line_no"), kLine}, {QStringLiteral("jobname"), QStringLiteral("行業")}}));
    registerShape(codeList("posin", "客戶職稱建立系統", "posin_v", "posiname",
                           {{QStringLiteral("line_no"), kLine}, {QStringLiteral("posiname"), QStringLiteral("職稱")}}));
    registerShape(codeList("ctmarea", "區別資料建立系統", "ctmarea_v", "areano",
                           {{QStringLiteral("line_no"), kLine},
                            {QStringLiteral("areano"), QStringLiteral(" 區別代號")},
                            {QStringLiteral("areaname"), QStringLiteral(" 區別名稱")}}));

    SeekDef seek;
    seek.name = QStringLiteral("seekckind");
    seek.caption = QStringLiteral("客戶類別查詢視窗");
    seek.view = QStringLiteral("ckind_sv");
    seek.columns = {{QStringLiteral("ckindno"), QStringLiteral("客戶類別")},
                    {QString(), QStringLiteral("對象名稱"), [](const db::BufferedView &, int) { return QVariant(QString()); }}};
    registerSeekWindow(seek);
}

} // namespace vm::customers
