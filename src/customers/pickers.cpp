// The customer pickers: the pick list behind every customer-code input, the browse window of the
// customer form, the hit list of the customer searches and the similar-name list.

#include "customers/customerrules.h"
#include "customers/customers.h"

#include "framework/formdecl.h"
#include "framework/shapes.h"
#include "platform/text/decimal.h"

namespace vm::customers {

namespace {

// Field names and captions arrive as char literals. The captions hold Chinese text, so both go
// through fromUtf8 and the literals must stay UTF-8 in this source file.
SeekColumn col(const char *field, const char *caption)
{
    return SeekColumn{QString::fromUtf8(field), QString::fromUtf8(caption)};
}

// Goes through a double and cuts the fraction off toward zero, so 30.9 gives 30. payTermsText
// takes whole ints, while the row holds Decimals.
int wholeNumber(const QVariant &v)
{
    return int(v.value<text::Decimal>().toDouble());
}

} // namespace

// Each window is described in a local declaration, which has to be completely filled before it is
// handed to its register call. The lambdas capture nothing, so they do not depend on these locals.
void registerPickers()
{
    SeekDef seek;
    seek.name = QStringLiteral("seekctm");
    seek.caption = QStringLiteral("客戶資料查詢視窗");
    seek.view = QStringLiteral("ctm_sv");
    seek.columns = {col("ctmno", "客戶代號"), col("ctmname", "客戶名稱")};
    seek.width = 520;
    seek.blankOnEmptyOk = true;
    seek.fetchRows = kSeekRows;   // a few screens; the list reads on as it scrolls
    registerSeekWindow(seek);

    BrowseDecl brs;
    brs.name = QStringLiteral("lookctmbrs");
    brs.title = "客戶基本資料瀏覽";
    brs.view = QStringLiteral("ctm_v");
    brs.pagedTable = QStringLiteral("ctm");
    brs.key = QStringLiteral("ctmno");
    // The column has no field name because its text is computed from two fields of the row. By the
    // rule in customerrules.h, paytype 1 with payday 30 reads 貨到30期票.
    SeekColumn pay{QString(), QStringLiteral("付款方式")};
    pay.rowValue = [](const QVariantHash &r) {
        return QVariant(payTermsText(wholeNumber(r.value(QStringLiteral("paytype"))),
                                     wholeNumber(r.value(QStringLiteral("payday")))));
    };
    brs.columns = {col("ctmno", "客戶代號"),      col("ctmname", "客  戶  名  稱"), col("tel1", "電      話"),
                   col("fax1", "傳       真"),    col("idno", "統一編號"),          col("addressc", "地址"),
                   col("addressr", "發票地址"),   col("attention", "聯絡人"),       col("motel2", "行動電話"),
                   pay,                           col("email", "E-MAIL")};
    brs.sorts = {{"客戶代號", QStringLiteral("ctmno")}, {"客戶名稱", QStringLiteral("ctmname")},
                 {"統一編號", QStringLiteral("idno")},  {"電話", QStringLiteral("tel1")},
                 {"傳真", QStringLiteral("fax1")},      {"地址", QStringLiteral("addressc"), 99}};
    // The payment column looks up paytype and payday in the row it is given, but no displayed
    // column carries them, so they are requested here by name. Another field used in rowValue
    // needs an entry here too.
    brs.rowFields = {QStringLiteral("paytype"), QStringLiteral("payday")};
    brs.size = QSize(960, 520);
    brs.blankOnEmptyOk = true;
    brs.script = QStringLiteral("Scr_stdforms");   // its per-form script is the standard form's
    registerShape(brs);

    BrowseDecl hits;
    hits.name = QStringLiteral("lookctm");
    hits.title = "客戶資料瀏覽視窗";
    hits.view = QStringLiteral("ctm_v");
    hits.key = QStringLiteral("ctmno");
    hits.rowsFromOpener = true;
    SeekColumn udf{QString(), QStringLiteral("專屬欄位")};
    // Unlike the payment column, this one gets the view and a row index. It takes only the
    // customer code from the row and lets getudf look up the customer on the view's own
    // connection, so every evaluation of the cell costs a lookup.
    udf.value = [](const db::BufferedView &v, int row) {
        return QVariant(getudf(v.database(), v.value(row, QStringLiteral("ctmno")).toString()));
    };
    hits.columns = {col("ctmno", "客戶代號"), col("ctmname", "客戶名稱"), col("tel1", "電      話"),
                    col("idno", "統一編號"),  col("addressc", "地址"),    col("addressr", "發 票 地 址 "), udf};
    // Cancelling here answers ten blanks, while lookctm2 below answers an empty string. An opener
    // testing isEmpty() would take the blanks for a picked code, so it has to trim first.
    hits.cancelValue = QString(10, QLatin1Char(' '));
    hits.size = QSize(900, 460);
    registerShape(hits);

    BrowseDecl similar;
    similar.name = QStringLiteral("lookctm2");
    similar.title = "客戶名稱相似資料瀏覽視窗";
    similar.view = QStringLiteral("ctm_v");
    similar.key = QStringLiteral("ctmno");
    similar.rowsFromOpener = true;
    similar.columns = {col("ctmno", "客戶代號"), col("ctmname", "客戶名稱"), col("tel1", "電話"),
                       col("addressc", "通訊地址"), col("fax1", "傳真")};
    similar.okButton = false;
    similar.cancelValue = QString();
    similar.size = QSize(760, 420);
    registerShape(similar);
}

} // namespace vm::customers
