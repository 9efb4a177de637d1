/*
 * Checks a number range before use, spells totals as numerals, and assigns or voids invoice
 * numbers in the store. numberDocument reads the document, takes a number, tests it for collisions
 * and writes all records inside one write transaction, so they are committed together; for a
 * number already carried elsewhere, only the counter's advance is committed. voidAfterFailedSend
 * serves the time after that commit and runs a transaction of its own. The document kind picks the
 * table and key field for both.
 */
#include "invoice/invoicerun.h"

#include "common/shorthand.h"
#include "platform/db/queryresult.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::invoice {

using text::Decimal;

namespace {

// The result is put into SQL text as an identifier and must stay paired with keyField for the same
// kind. Both tables keep the invoice number in recpno, which lets the statements below be shared.
const char *table(DocumentKind k)
{
    return k == DocumentKind::Payment ? "orcashin" : "orprepay";
}

const char *keyField(DocumentKind k)
{
    return k == DocumentKind::Payment ? "cashino" : "orpno";
}

// How many documents and registry rows carry the number, as `n`; not ok, with the store's
// reason, when they cannot be read.
db::QueryResult carried(const QSqlDatabase &db, const QString &number)
{
    // Bound once for each of the three subqueries. A number on one payment and in the registry
    // gives n = 2; anything above 0 means it is taken.
    const QString n = number.trimmed();
    return db::runQuery(db,
                        L("SELECT (SELECT count(*) FROM \"orcashin\" WHERE \"recpno\" = ?) + "
                          "(SELECT count(*) FROM \"orprepay\" WHERE \"recpno\" = ?) + "
                          "(SELECT count(*) FROM \"id_recp\" WHERE \"recpno\" = ?) AS n"),
                        {n, n, n});
}

} // namespace

QString checkRange(const QSqlDatabase &db, const QString &rangeId)
{
    const QString refused = QStringLiteral("S 發票資料設定有誤,請重新確認");
    QSqlQuery q(db);
    q.prepare(L("SELECT \"rphead3\", \"init3\", \"final3\", \"nowcount3\", \"rphead2\", \"init2\", \"final2\", "
                "\"nowcount2\", \"rfixmark\" FROM \"recpseq\" WHERE \"tradeno\" = ? ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(rangeId.trimmed());
    if (rangeId.trimmed().isEmpty() || !q.exec() || !q.next())
        return refused;
    // Each entry is the offset of a track's first column in the SELECT: 0 covers rphead3 to
    // nowcount3, 4 covers rphead2 to nowcount2. Reordering the selected columns breaks this. An
    // rfixmark of 1 leaves the second track unchecked.
    QList<int> tracks{0};
    if (q.value(8).toInt() != 1)
        tracks << 4;
    // Refused only when a needed letters, start or end field is blank and, with it, a needed
    // counter is blank or a needed start is above its end. A blank counter alone counts as 0.
    bool fieldBlank = false, counterBlankOrReversed = false;
    for (int t : tracks) {
        for (int i = 0; i < 3; ++i)
            fieldBlank = fieldBlank || q.value(t + i).toString().trimmed().isEmpty();
        counterBlankOrReversed = counterBlankOrReversed || q.value(t + 3).toString().trimmed().isEmpty()
                                 || numberValue(q.value(t + 1).toString()) > numberValue(q.value(t + 2).toString());
    }
    // Both flags are gathered over all checked tracks, so a blank start in one and a blank counter
    // in the other also refuse together.
    return fieldBlank && counterBlankOrReversed ? refused : QString();
}

// Rounds before testing the limit, so 99999999.6 counts as 100000000 and is refused. A total of
// 12345 becomes "00012345" and then 零零零壹貳參肆伍.
std::optional<QStringList> totalNumerals(const Decimal &total)
{
    const Decimal whole = total.round(0);
    if (whole.isNegative() || whole >= Decimal(100000000))
        return std::nullopt;
    static const QString digits = QStringLiteral("零壹貳參肆伍陸柒捌玖");
    // Zero padding keeps the list at exactly eight entries, one per digit position, whatever the
    // size of the total.
    const QString eight = QStringLiteral("%1").arg(whole.integerPart(), 8, 10, QLatin1Char('0'));
    QStringList out;
    for (const QChar c : eight)
        out << QString(digits.at(c.digitValue()));
    return out;
}

// One text covers both cases that totalNumerals rejects.
QString totalRefusal(DocumentKind kind, const QString &documentNo)
{
    return QStringLiteral("S %1:%2 的發票金額超過八位數或為負數,不可列印")
        .arg(kind == DocumentKind::Payment ? QStringLiteral("繳款單") : QStringLiteral("預收單"), documentNo);
}

// The write transaction opens before the document is read; otherwise two stations could both see
// it without a number and each take one. Exits on a store error mostly fill only the error text
// and leave the result's initial status in place.
NumberingResult numberDocument(const QSqlDatabase &db, DocumentKind kind, const QString &documentNo, Track track,
                               const QString &rangeId, const QDate &documentDate, const QString &user)
{
    NumberingResult r;
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        r.error = tx.error().text();
        return r;
    }
    // Under the write lock: a document another station numbered meanwhile keeps its number and
    // nothing is taken; a document gone spends nothing either.
    {
        QSqlQuery s(db);
        s.prepare(L("SELECT \"recpno\" FROM \"%1\" WHERE \"%2\" = ? ORDER BY \"_id\" LIMIT 1")
                      .arg(L(table(kind)), L(keyField(kind))));
        s.addBindValue(documentNo.trimmed());
        if (!s.exec()) {
            r.error = s.lastError().text();
            return r;
        }
        if (!s.next()) {
            r.status = NumberingResult::Status::Gone;
            return r;
        }
        if (!s.value(0).toString().trimmed().isEmpty()) {
            r.status = NumberingResult::Status::AlreadyNumbered;
            r.number = s.value(0).toString();
            return r;
        }
    }
    // Taken inside this transaction, so the counter's advance becomes lasting only if a commit
    // below is reached.
    const InvoiceNumber taken = takeInvoiceNumber(db, track, rangeId);
    if (taken.status == InvoiceNumber::Status::NoData) {
        r.status = NumberingResult::Status::NoData;
        r.error = QStringLiteral("S發票號碼已用完,請輸入另一組新的號碼");
        return r;
    }
    if (!taken.ok()) {
        r.error = taken.error.text;
        return r;
    }
    r.number = taken.number;
    const db::QueryResult carriers = carried(db, taken.number);
    if (!carriers.ok) {
        r.error = carriers.error;
        return r;
    }
    if (carriers.value(L("n")).toInt() > 0) {
        // The number is spent: the counter moves on, nothing else is written.
        if (!tx.commit()) {
            r.error = tx.error().text();
            return r;
        }
        // r.number still names the skipped number; a further call continues from the advanced
        // counter.
        r.status = NumberingResult::Status::Used;
        return r;
    }
    // Written only where the document is still without a number.
    QSqlQuery w(db);
    w.prepare(L("UPDATE \"%1\" SET \"recpno\" = ? WHERE \"%2\" = ? AND \"recpno\" = ''")
                  .arg(L(table(kind)), L(keyField(kind))));
    w.addBindValue(taken.number);
    w.addBindValue(documentNo.trimmed());
    if (!w.exec()) {
        r.error = db::writeError(db::SchemaRegistry::instance().table(L(table(kind))), w.lastError()).text;
        return r;
    }
    // No row matched, so the document was numbered or removed, and the number just taken must be
    // given back before finding out which.
    if (w.numRowsAffected() == 0) {
        tx.rollback();   // nothing spent
        const db::QueryResult s = db::runQuery(
            db, L("SELECT \"recpno\" FROM \"%1\" WHERE \"%2\" = ? ORDER BY \"_id\" LIMIT 1").arg(L(table(kind)), L(keyField(kind))),
            {documentNo.trimmed()});
        // r.number holds the taken number at this point, so each branch clears or replaces it;
        // otherwise the caller would get a number the document does not carry.
        if (!s.ok) {
            r.status = NumberingResult::Status::Failed;
            r.number.clear();
            r.error = s.error;
        } else if (s.found()) {
            r.status = NumberingResult::Status::AlreadyNumbered;
            r.number = s.value(L("recpno")).toString();
        } else {
            r.status = NumberingResult::Status::Gone;
            r.number.clear();
        }
        return r;
    }
    db::StoreError e;
    const db::TableDef *registry = db::SchemaRegistry::instance().table(L("id_recp"));
    // This row is what carried() later counts, and it stays even when the document's own number is
    // blanked. Here tradeno holds the document number cut to ten characters, whereas in recpseq it
    // holds the range id.
    if (!registry || db::insertRow(db, *registry,
                                   {{L("recpno"), taken.number},
                                    {L("tradeno"), documentNo.trimmed().left(10)},
                                    {L("datadate"), QDate::currentDate()},
                                    {L("dbuser"), user.trimmed()}},
                                   &e) < 0) {
        r.error = e.text;
        return r;
    }
    QSqlQuery d(db);
    // Only the date column of the track in use is written, so the other track's last date stays as
    // it was.
    d.prepare(L("UPDATE \"recpseq\" SET \"%1\" = ? WHERE \"tradeno\" = ?")
                  .arg(track == Track::Triplicate ? L("rpdate3") : L("rpdate2")));
    d.addBindValue(documentDate.isValid() ? documentDate.toString(Qt::ISODate) : QStringLiteral(""));
    d.addBindValue(rangeId.trimmed());
    if (!d.exec()) {
        r.error = d.lastError().text();
        return r;
    }
    // From here on the number is lasting; a send that fails later has to go through
    // voidAfterFailedSend.
    if (!tx.commit()) {
        r.error = tx.error().text();
        return r;
    }
    r.status = NumberingResult::Status::Numbered;
    return r;
}

// Records the number in badrecp with the port's message as remark, then frees the document to be
// numbered again. The counter is not moved back and the id_recp row remains, so the voided number
// is not assigned a second time; the document gets a new one.
bool voidAfterFailedSend(const QSqlDatabase &db, DocumentKind kind, const QString &documentNo,
                         const QString &number, const QString &portError, QString *error)
{
    db::WriteTransaction tx(db);
    db::StoreError e;
    const db::TableDef *voided = db::SchemaRegistry::instance().table(L("badrecp"));
    // The order of the tests matters: the insert is tried only with an active transaction and a
    // known table.
    if (!tx.isActive() || !voided
        || db::insertRow(db, *voided,
                         {{L("recpno"), number.trimmed()}, {L("datadate"), QDate::currentDate()}, {L("rem"), portError}},
                         &e) < 0) {
        if (error)
            *error = tx.isActive() ? e.text : tx.error().text();
        return false;
    }
    QSqlQuery w(db);
    // Matching on the number as well protects a document that meanwhile carries a different one:
    // the update then touches nothing, while the void record is still committed.
    w.prepare(L("UPDATE \"%1\" SET \"recpno\" = '' WHERE \"%2\" = ? AND \"recpno\" = ?")
                  .arg(L(table(kind)), L(keyField(kind))));
    w.addBindValue(documentNo.trimmed());
    w.addBindValue(number.trimmed());
    if (!w.exec() || !tx.commit()) {
        if (error)
            *error = w.lastError().text();
        return false;
    }
    return true;
}

} // namespace vm::invoice
