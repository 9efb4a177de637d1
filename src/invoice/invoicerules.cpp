/*
 * Turns codes into display texts, seeds two lookup tables, and checks or derives values from text
 * the caller passes in, keeping no state between calls. The range checks answer with an empty
 * string for acceptance and a message for refusal, so callers test for emptiness. Month handling
 * rests on isInvoiceMonth: checkRangeField refuses by it, and nextInvoiceMonth uses it to guard
 * its slicing before endMonthProposal passes the result on. In the lookups a failed query gives
 * the same empty answer as one that finds nothing.
 */
#include "invoice/invoicerules.h"

#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QSqlQuery>

namespace vm::invoice {

QString checkMethodText(int method)
{
    static const char *const texts[] = {
        "1.由左最高起依* 1 3 7 9 之數 2.累加 3.以9-累加值之個位數",
        "A=數字8碼 B=A/13取商 A-B*13取個位",
        "檢查碼使用方式請參考使用說明",
        "3x6+4x5+7x10+8x9/100餘",
        "自訂函數udfchkrecno",
    };
    // Method 1 reads texts[0] and method 5 reads texts[4], so the upper bound must change together
    // with the array.
    return method >= 1 && method <= 5 ? QString::fromUtf8(texts[method - 1]) : QString();
}

QString invoiceFormText(int form)
{
    static const char *const texts[] = {
        "八行", "N行", "八行(不套表)", "六行", "六行[不套表]", "(未使用)", "5行", "(未使用)", "二聯式發票列印機", "三聯140X75",
    };
    // The unused entries hold their places: form 9 must still land on texts[8].
    return form >= 1 && form <= 10 ? QString::fromUtf8(texts[form - 1]) : QString();
}

bool ensureDeliveredLookups(const QSqlDatabase &db)
{
    struct Rows {
        const char *table, *code, *name;
        QList<QPair<const char *, const char *>> rows;
    };
    const QList<Rows> delivered{
        {"busitype", "busitypeno", "busitypena", {{"1", "二個月申報一次"}, {"2", "每月申報一次"}}},
        {"tpay", "tpayno", "tpayname", {{"0", "非總繳"}, {"1", "總機構彙總報繳"}}},
    };
    auto &reg = db::SchemaRegistry::instance();
    // A count that cannot be read makes the table look filled, so it is left alone.
    auto isEmpty = [&db](const char *table) {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(db::quoteName(QString::fromLatin1(table))))
            && q.next() && q.value(0).toInt() == 0;
    };
    bool any = false;
    for (const Rows &r : delivered)
        any = any || isEmpty(r.table);
    // With both tables filled, no write transaction is opened.
    if (!any)
        return true;
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    for (const Rows &r : delivered) {
        const db::TableDef *t = reg.table(QString::fromLatin1(r.table));
        // Emptiness is tested again inside the transaction, because another station may have
        // filled the table since the first look. It also skips the filled table when only the
        // other one is empty.
        if (!t || !isEmpty(r.table))
            continue;
        for (const auto &[code, name] : r.rows) {
            db::StoreError e;
            if (db::insertRow(db, *t, {{QString::fromLatin1(r.code), QString::fromUtf8(code)},
                                       {QString::fromLatin1(r.name), QString::fromUtf8(name)}}, &e) < 0)
                return false;
        }
    }
    return tx.commit();
}

QString lookupName(const QSqlDatabase &db, const QString &table, const QString &codeField,
                   const QString &nameField, const QString &code)
{
    if (code.trimmed().isEmpty())
        return {};
    QSqlQuery q(db);
    // Names cannot be bound as parameters, so they are quoted into the text while the code is
    // bound. Duplicate codes resolve to the row with the lowest _id.
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rtrim(%3) = rtrim(?) ORDER BY \"_id\" LIMIT 1")
                  .arg(db::quoteName(nameField), db::quoteName(table), db::quoteName(codeField)));
    q.addBindValue(code);
    if (!q.exec() || !q.next())
        return {};
    return q.value(0).toString().trimmed();
}

bool trackLineIsEmpty(const db::BufferedView &lines, int row)
{
    for (const char *f : {"taxtype", "recphead", "rem"})
        if (!lines.value(row, QString::fromLatin1(f)).toString().trimmed().isEmpty())
            return false;
    return true;
}

namespace {

// True for an empty text, so callers test for emptiness or length themselves. Only ASCII digits
// pass; full-width digits do not.
bool allDigits(const QString &t)
{
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

bool isInvoiceMonth(const QString &text)
{
    const QString t = text.trimmed();
    // Three characters are the least that leave a year digit before the two month digits. "9010"
    // passes, "09010" fails on the leading zero, and "9013" fails on the month below.
    if (t.size() < 3 || !allDigits(t) || t.startsWith(QLatin1Char('0')))
        return false;
    const int month = t.right(2).toInt();
    return month >= 1 && month <= 12;
}

QString nextInvoiceMonth(const QString &month)
{
    if (!isInvoiceMonth(month))
        return {};
    const QString t = month.trimmed();
    int year = t.left(t.size() - 2).toInt();
    int m = t.right(2).toInt() + 1;
    if (m > 12) {
        m = 1;
        ++year;
    }
    // The month is padded back to two digits: "9912" becomes year 100 and month 1, giving "10001".
    return QString::number(year) + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
}

QString checkRangeField(RangeField kind, const QString &text, const QString &caption)
{
    const QString t = text.trimmed();
    // Blank passes for every kind, so acceptance here does not prove that a field is filled.
    if (t.isEmpty())
        return {};
    switch (kind) {
    case RangeField::EightDigits:
        // Tests the untrimmed text, so seven digits and a trailing blank are refused.
        if (text.size() == 8 && allDigits(text))
            return {};
        return QStringLiteral("W%1 必須為8位數字").arg(caption);
    case RangeField::Counter:
        if (allDigits(t))
            return {};
        return QStringLiteral("W%1 只能輸入數字").arg(caption);
    case RangeField::Month:
        if (isInvoiceMonth(t))
            return {};
        return QStringLiteral("W%1 輸入錯誤(例如：90年10月，請輸入 9010)").arg(caption);
    }
    return {};
}

QString endMonthProposal(const QSqlDatabase &db, const QString &firstMonth, const QString &lastMonth,
                         const QString &companyCode)
{
    const QString first = firstMonth.trimmed();
    if (!lastMonth.trimmed().isEmpty() || first.isEmpty() || companyCode.trimmed().isEmpty())
        return {};
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT busitypeno FROM company WHERE rtrim(titleno) = rtrim(?) ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(companyCode);
    if (!q.exec() || !q.next())
        return {};
    // For type '1' "9011" proposes "9012"; for other types it stays "9011". A first month that is
    // not a valid invoice month yields no proposal under type '1'.
    if (q.value(0).toString().trimmed() == QLatin1String("1"))
        return nextInvoiceMonth(first);
    return first;
}

QString checkRangeEnds(const QString &init3, const QString &final3, const QString &init2, const QString &final2)
{
    // Both texts are padded or cut to eight characters, so text order equals numeric order for
    // eight-digit numbers. Equal ends pass as a range of one number, two blank ends pass too, and
    // a blank end after a filled start is refused.
    auto below = [](const QString &start, const QString &end) {
        return end.leftJustified(8, QLatin1Char(' '), true) < start.leftJustified(8, QLatin1Char(' '), true);
    };
    if (below(init3, final3) || below(init2, final2))
        return QStringLiteral("W發票終止號碼不可小於啟始號碼");
    return {};
}

QStringList trackLetters(const QSqlDatabase &db, const QString &kind, const QString &lastMonth)
{
    QStringList out;
    if (lastMonth.trimmed().isEmpty())
        return out;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT recphead FROM rphitem WHERE taxtype = ? AND rtrim(monthno) = rtrim(?) "
                             "ORDER BY \"_id\""));
    q.addBindValue(kind);
    q.addBindValue(lastMonth);
    if (q.exec())
        while (q.next())
            out << q.value(0).toString().trimmed();
    return out;
}

} // namespace vm::invoice
