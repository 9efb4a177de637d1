/*
 * Declares the pick and browse windows of the invoice area and registers them under fixed names,
 * together with the company, track and range forms and two search windows. The windows find one
 * another by those names: a form opens its search or browse window through showForm, and a search
 * window carries the name of its pick window. A name changed here therefore has to change in
 * invoiceforms.cpp too. Both range lists share one column that shows the company name for the
 * row's company code.
 */
#include "invoice/invoice.h"

#include "invoice/badrecp.h"
#include "invoice/invoicelist.h"
#include "invoice/invoiceprint.h"

#include "framework/shapes.h"
#include "invoice/invoiceforms.h"
#include "invoice/invoicerules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/text/datefmt.h"
#include "common/appcontext.h"

namespace vm {

namespace {

// The company name of a range row, looked up by its company code.
SeekColumn companyNameColumn(const QString &caption)
{
    SeekColumn c{QString(), caption};
    // The text comes from this function, not from a field of the view: it reads titleno from the
    // given row and looks the name up at each call. It captures nothing, so the column can be
    // copied into a declaration and used after this function has returned.
    c.value = [](const db::BufferedView &v, int row) -> QVariant {
        return invoice::lookupName(v.database(), QStringLiteral("company"), QStringLiteral("titleno"),
                                   QStringLiteral("titlename"), v.value(row, QStringLiteral("titleno")).toString());
    };
    return c;
}

// CompanyForm::browse opens this window as lookcompanybrs and hands the answer to moveTo, which
// searches titleno, the key field named here. The second list repeats seven of the fifteen column
// fields with their captions.
BrowseDecl companyBrowse()
{
    BrowseDecl d{QStringLiteral("lookcompanybrs"), "公司資料瀏覽", QStringLiteral("company_sv"), QStringLiteral("titleno"),
                 {{QStringLiteral("titleno"), QStringLiteral("公司代號")},
                  {QStringLiteral("titlename"), QStringLiteral("公  司  名  稱")},
                  {QStringLiteral("tel1"), QStringLiteral("電      話")},
                  {QStringLiteral("fax1"), QStringLiteral("傳       真")},
                  {QStringLiteral("idno"), QStringLiteral("統一編號")},
                  {QStringLiteral("addresss"), QStringLiteral("地　　址")},
                  {QStringLiteral("areano"), QStringLiteral("區域")},
                  {QStringLiteral("busitypeno"), QStringLiteral("申報種類")},
                  {QStringLiteral("tpayno"), QStringLiteral("總繳代號")},
                  {QStringLiteral("president"), QStringLiteral("負責人")},
                  {QStringLiteral("datadate"), QStringLiteral("建立日期")},
                  {QStringLiteral("taxno"), QStringLiteral("稅籍編號")},
                  {QStringLiteral("ap401no"), QStringLiteral("申報書檔案編號")},
                  {QStringLiteral("clsdate"), QStringLiteral("進項關帳日期")},
                  {QStringLiteral("clsdate1"), QStringLiteral("銷項關帳日期")}},
                 {{"公司代號", QStringLiteral("titleno")},
                  {"公司名稱", QStringLiteral("titlename")},
                  {"電話", QStringLiteral("tel1")},
                  {"傳真", QStringLiteral("fax1")},
                  {"統一編號", QStringLiteral("idno")},
                  {"地址", QStringLiteral("addresss")},
                  {"負責人", QStringLiteral("president")}}};
    d.size = {900, 420};
    d.pickInAnyColumn = true;
    return d;
}

// RangeForm::browse opens this window as lookrecpbrs and moves to the tradeno it answers. The
// company name stands in the column list alone, because it is computed per row and is not a field
// of recpseq_sv.
BrowseDecl rangeBrowse()
{
    BrowseDecl d{QStringLiteral("lookrecpbrs"), "發票購買設定資料瀏覽", QStringLiteral("recpseq_sv"), QStringLiteral("tradeno"),
                 {{QStringLiteral("tradeno"), QStringLiteral("序號")},
                  {QStringLiteral("datadate"), QStringLiteral("建檔日期")},
                  {QStringLiteral("monthno"), QStringLiteral("申報年月")},
                  {QStringLiteral("titleno"), QStringLiteral("公司代號")},
                  companyNameColumn(QStringLiteral("公司名稱")),
                  {QStringLiteral("brecpmoth"), QStringLiteral("發票月份(起)")},
                  {QStringLiteral("erecpmoth"), QStringLiteral("發票月份(迄)")}},
                 {{"序號", QStringLiteral("tradeno")},
                  {"建檔日期", QStringLiteral("datadate")},
                  {"申報年月", QStringLiteral("monthno")},
                  {"公司代號", QStringLiteral("titleno")}}};
    d.size = {760, 420};
    return d;
}

} // namespace

void registerInvoice()
{
    registerShape<invoice::CompanyForm>(QStringLiteral("company"));
    registerShape<invoice::TrackForm>(QStringLiteral("recphead"));
    registerShape<invoice::RangeForm>(QStringLiteral("recpseq"));
    invoice::registerVoiding();
    invoice::registerInvoiceList();
    invoice::registerInvoicePrinting();

    // seekcompany is used in three places: as the picker of the company form's key, as the pick
    // list of its search window and for the company code of a purchased range.
    registerSeekWindow({QStringLiteral("seekcompany"), QStringLiteral("公司別選擇視窗"), QStringLiteral("company_sv"),
                        {{QStringLiteral("titleno"), QStringLiteral("公司代號")},
                         {QStringLiteral("titlename"), QStringLiteral("公司名稱")}}});
    registerSeekWindow({QStringLiteral("seekrecphead"), QStringLiteral("發票字軌管理瀏覽視窗"), QStringLiteral("rphead_sv"),
                        {{QStringLiteral("monthno"), QStringLiteral("所屬年月")},
                         {QStringLiteral("rpbdate"), QStringLiteral("發票日期(起)")},
                         {QStringLiteral("rpedate"), QStringLiteral("發票日期(迄)")}}});
    registerSeekWindow({QStringLiteral("seekrecpseq"), QStringLiteral("自動發票管理瀏覽視窗"), QStringLiteral("recpseq_sv"),
                        {{QStringLiteral("tradeno"), QStringLiteral("序        號")},
                         {QStringLiteral("datadate"), QStringLiteral("建檔日期")},
                         {QStringLiteral("titleno"), QStringLiteral("公司代號")},
                         companyNameColumn(QStringLiteral("公司名稱")),
                         {QStringLiteral("brecpmoth"), QStringLiteral("發票月份(起)")},
                         {QStringLiteral("erecpmoth"), QStringLiteral("發票月份(終)")}},
                        640, 360, true});
    registerShape(companyBrowse());
    registerShape(rangeBrowse());

    // The Query command of CompanyForm opens this name. The last three arguments are the pick
    // window, the table and its key field, which keysearch passes on to its key input.
    FormFactory::instance().registerForm(QStringLiteral("companysfmt"), [] {
        return new invoice::keysearch(QStringLiteral("companysfmt"), QStringLiteral("公司資料查詢"),
                                      QStringLiteral("seekcompany"), QStringLiteral("company"), QStringLiteral("titleno"));
    });
    // The same window class for ranges, opened by the Query command of RangeForm, which looks for
    // the answer in tradeno.
    FormFactory::instance().registerForm(QStringLiteral("recpisfmt"), [] {
        return new invoice::keysearch(QStringLiteral("recpisfmt"), QStringLiteral("銷項發票經辦人指定查詢"),
                                      QStringLiteral("seekrecpseq"), QStringLiteral("recpseq"), QStringLiteral("tradeno"));
    });
}

} // namespace vm
