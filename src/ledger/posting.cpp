/*
 * Books a document's amount as a voucher of one header in cash and one line in cashi, and deletes
 * such vouchers. postingInForce and checkPosting only read settings; postVoucher does not call
 * them, so a caller has to ask them first. postVoucher checks the values, then deletes the old
 * voucher or draws a number, inserts both rows and commits. Errors come back as text for the user.
 */
#include "ledger/posting.h"

#include "common/docnumbering.h"
#include "common/numbering.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::ledger {

namespace {

constexpr int kAmountPlaces = 2;   // cash/cashi tpricea, tpriceb
constexpr int kRemBytes = 50;      // cashi.rem

const db::TableDef *tableDef(const char *name)
{
    return db::SchemaRegistry::instance().table(QString::fromLatin1(name));
}

QString failure(const db::StoreError &e)
{
    return e.text;
}

} // namespace

// refundPaysBack matters for refunds only. Deposits and settlements need three settings at once:
// their own switch, running voucher numbers and the ledger itself.
bool postingInForce(PostingKind kind, bool refundPaysBack)
{
    switch (kind) {
    case PostingKind::Refund:
        return refundPaysBack && settings::postRefunds.is("1");
    case PostingKind::Deposit:
    case PostingKind::Settlement: {
        const settings::Switch &sw = kind == PostingKind::Deposit ? settings::postDeposits
                                                                  : settings::postSettlements;
        return sw.is("1")
               && settings::ledgerNumbering.is("0")
               && settings::ledgerEnabled.is("1");
    }
    }
    return false;
}

// Trimmed, so an item setting of blanks counts as not set.
QString postingItem(PostingKind kind)
{
    switch (kind) {
    case PostingKind::Deposit: return settings::depositLedgerItem.text().trimmed();
    case PostingKind::Settlement: return settings::settlementLedgerItem.text().trimmed();
    case PostingKind::Refund: return settings::refundLedgerItem.text().trimmed();
    }
    return QString();
}

// An empty result means no objection. Refunds are let through whatever their item setting holds.
QString checkPosting(PostingKind kind)
{
    if (kind != PostingKind::Refund && postingItem(kind).isEmpty())
        return QStringLiteral("S 沖帳轉收支單的科目未設定 , 請至系統參數設定中設定");
    return QString();
}

bool removeVoucher(const QSqlDatabase &db, const QString &voucherNo, QString *error)
{
    const QString no = voucherNo.trimmed();
    // A document that was never posted has no number, so there is nothing to delete and that
    // counts as success. A number not on file succeeds too, as its DELETE matches no rows.
    if (no.isEmpty())
        return true;
    // postVoucher calls this while its own transaction is active, so WriteTransaction has to allow
    // nesting.
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = failure(db::writeError(tableDef("cash"), tx.error()));
        return false;
    }
    // Lines go before their header, and both tables are matched by voucher number.
    for (const char *table : {"cashi", "cash"}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE \"tradeno\" = :no").arg(db::quoteName(QLatin1String(table))));
        q.bindValue(QStringLiteral(":no"), no);
        if (!q.exec()) {
            if (error)
                *error = failure(db::writeError(tableDef(table), q.lastError()));
            return false;
        }
    }
    if (!tx.commit()) {
        if (error)
            *error = failure(db::writeError(tableDef("cash"), tx.error()));
        return false;
    }
    return true;
}

PostingResult postVoucher(const QSqlDatabase &db, const Posting &p)
{
    PostingResult r;
    const db::TableDef *cash = tableDef("cash");
    const db::TableDef *cashi = tableDef("cashi");
    // Both definitions are dereferenced below, so a missing one ends the posting here.
    if (!cash || !cashi) {
        r.error = QStringLiteral("收支單檔不存在,無法轉收支單");
        return r;
    }

    // The values first: nothing is written or numbered for a posting that cannot be stored.
    const text::Decimal total = p.total.round(kAmountPlaces);
    const QVariant chequeAmount = QVariant::fromValue(p.chequeAmount);
    if (const db::FieldDef *f = cashi->field(QStringLiteral("amount")); f && !db::fits(*f, chequeAmount)) {
        r.error = QStringLiteral("票面金額 %1 超過收支單可存的 99999.9999,無法轉收支單(cashi.amount)")
                      .arg(p.chequeAmount.toString(4));
        return r;
    }
    // The rounded total is checked, because that is the value written below.
    const QVariant totalValue = QVariant::fromValue(total);
    if (const db::FieldDef *f = cash->field(QStringLiteral("tpricea")); f && !db::fits(*f, totalValue)) {
        r.error = QStringLiteral("金額 %1 超過收支單可存的寬度,無法轉收支單(cash.tpricea)").arg(total.toString(2));
        return r;
    }

    // Opened before a number is drawn, so numbering, deletion and both inserts happen within it.
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        r.error = failure(db::writeError(cash, tx.error()));
        return r;
    }

    // Posting again with a known number replaces the voucher: the old rows are deleted and new
    // ones inserted under the same number. Only a blank number draws a new one.
    QString no = p.voucherNo.trimmed();
    if (!no.isEmpty()) {
        if (!removeVoucher(db, no, &r.error))
            return r;
    } else {
        // A posted voucher always takes a running number (posting needs ledger_numbering '0').
        no = numberingOf(DocumentKind::Voucher).numberOf(NumberScheme::Running, db, {}, true);
        if (no.trimmed().isEmpty()) {
            r.error = QStringLiteral("收支單號取號失敗,無法轉收支單");
            return r;
        }
    }

    // Deposits and settlements are income, refunds expense: a refund of 1500 stores tpricea 0 and
    // tpriceb 1500.00.
    const bool income = p.kind != PostingKind::Refund;
    const QVariant zero = QVariant::fromValue(text::Decimal());
    QVariantHash header{
        {QStringLiteral("tradeno"), no},
        {QStringLiteral("datadate"), p.date},
        {QStringLiteral("tpricea"), income ? totalValue : zero},
        {QStringLiteral("tpriceb"), income ? zero : totalValue},
    };
    // Starting from a copy of the header gives the line the same number, date and amounts. The
    // ledger reports sum cashi by the line's own date and depend on this.
    QVariantHash line = header;
    line.insert(QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(1)));
    line.insert(QStringLiteral("itemno"), postingItem(p.kind));
    // The limit counts Big5 bytes, not characters: 50 bytes hold 25 two-byte characters.
    line.insert(QStringLiteral("rem"), text::big5Left(p.text.trimmed(), kRemBytes));
    line.insert(QStringLiteral("ctmno"), p.customerCode.trimmed());
    line.insert(QStringLiteral("checkno"), p.kind == PostingKind::Settlement ? p.chequeNo.trimmed() : QString());
    line.insert(QStringLiteral("amount"), p.kind == PostingKind::Refund ? zero : chequeAmount);

    db::StoreError e;
    // If the header fails the line is not attempted, and e holds the reason of whichever insert
    // failed.
    if (db::insertRow(db, *cash, header, &e) < 0 || db::insertRow(db, *cashi, line, &e) < 0) {
        r.error = failure(e);
        return r;
    }
    if (!tx.commit()) {
        r.error = failure(db::writeError(cash, tx.error()));
        return r;
    }
    // Success and the number are reported only after the commit, so a caller does not keep the
    // number of a voucher that was not stored.
    r.ok = true;
    r.voucherNo = no;
    return r;
}

} // namespace vm::ledger
