/*
 * Hands out customer codes from the counter row in seqno, derives fields of the customer record
 * from what was typed, and prepares or removes the detail rows that hang on a code. propose only
 * reads the counter, while take reads it again inside a write transaction and stores the result,
 * so the code taken can differ from the one proposed. prepareDetails needs the final code, because
 * it writes that code into the rows of the views it is given. The dial list runs from dialNumbers
 * into makeDialTable, whose returned alias must go back to dropDialTable.
 */
#include "customers/customerrules.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::customers {

using vm::text::Decimal;

namespace {

// The largest number that five digits can hold; one more would make the code seven characters
// long.
constexpr qint64 kLastNumber = 99999;

QString fiveDigits(qint64 n)
{
    return QString::number(n).rightJustified(5, QLatin1Char('0'));
}

// The numeric value of characters 2 to 6 of a counter: the digits from its start, blanks first
// skipped; none reads as 0.
qint64 counterValue(const QString &counter)
{
    // Position 0 holds the prefix and is passed over, so "A00041" reads as 41. Reading stops at
    // the first character that is no digit: "A 12X4" gives 12.
    const QString tail = counter.mid(1, 5);
    qsizetype i = 0;
    while (i < tail.size() && tail.at(i) == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    for (; i < tail.size() && tail.at(i).isDigit(); ++i)
        n = n * 10 + tail.at(i).digitValue();
    return n;
}

QString onePrefix(const QString &prefix)
{
    // An empty prefix becomes one blank, which keeps every code at six characters with its digits
    // at positions 2 to 6.
    return prefix.left(1).leftJustified(1, QLatin1Char(' '));
}

QString dbError(const QSqlError &e)
{
    return boxText(db::writeError(db::SchemaRegistry::instance().table(QStringLiteral("seqno")), e));
}

// The one row of the counter (id and value); id -1 when the table is empty.
bool readCounter(const QSqlDatabase &db, qint64 *id, QString *value, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT \"_id\", \"ctmseqno\" FROM \"seqno\" ORDER BY \"_id\" LIMIT 1"))) {
        *error = dbError(q.lastError());
        return false;
    }
    *id = -1;
    value->clear();
    if (q.next()) {
        *id = q.value(0).toLongLong();
        *value = q.value(1).toString();
    }
    return true;
}

// Zero counts as blank for the numeric types, so a detail row holding nothing but zeros is treated
// as not filled in.
bool isBlankValue(const db::FieldDef &f, const QVariant &v)
{
    switch (f.type) {
    case db::FieldType::Char:
    case db::FieldType::Memo: return v.toString().trimmed().isEmpty();
    case db::FieldType::Numeric: return v.value<Decimal>().isZero();
    case db::FieldType::Date: return !v.toDate().isValid();
    default: return v.toInt() == 0;
    }
}

// Whether nothing was typed into a detail row: every field other than the code and the line
// number is empty.
bool emptyDetailRow(const db::BufferedView &v, int row)
{
    // The code and line number are passed over because cleanRows fills them in itself; they say
    // nothing about whether the user typed something.
    for (int c = 0; c < v.columnCountOf(); ++c) {
        const db::FieldDef &f = v.column(c);
        if (f.name == QLatin1String("ctmno") || f.name == QLatin1String("line_no"))
            continue;
        if (!isBlankValue(f, v.value(row, c)))
            return false;
    }
    return true;
}

// Drops the rows `drop` names (from the last, so the others keep their places), then numbers the
// rows still at line number 0 after the highest number, in their order, and sets their code.
void cleanRows(db::BufferedView *v, const std::function<bool(int)> &drop, const QString &ctmno)
{
    if (!v)
        return;
    for (int r = v->rowCount() - 1; r >= 0; --r)
        if (drop(r))
            v->deleteRowAt(r);
    // Not every view needs a line_no column; without one the rows only get their code.
    const bool numbered = v->columnIndex(QStringLiteral("line_no")) >= 0;
    // The highest number is searched after the deletions, so numbers of dropped rows at the top
    // are used again, while gaps lower down stay. Rows numbered 3, 0, 1, 0 become 3, 4, 1, 5.
    Decimal highest(0);
    if (numbered)
        for (int r = 0; r < v->rowCount(); ++r) {
            const Decimal n = v->value(r, QStringLiteral("line_no")).value<Decimal>();
            if (highest < n)
                highest = n;
        }
    for (int r = 0; r < v->rowCount(); ++r) {
        if (numbered && v->value(r, QStringLiteral("line_no")).value<Decimal>().isZero()) {
            highest = highest + Decimal(1);
            v->setValue(r, QStringLiteral("line_no"), QVariant::fromValue(highest));
        }
        if (v->value(r, QStringLiteral("ctmno")).toString() != ctmno)
            v->setValue(r, QStringLiteral("ctmno"), ctmno);
    }
}

} // namespace

// ---- running numbers ---------------------------------------------------------------------------

CustomerNumbering::CustomerNumbering(const QSqlDatabase &db) : m_db(db) {}

QString CustomerNumbering::limitText()
{
    return tr2("W編號已達上限,無法再取號(seqno.ctmseqno)", "WAll numbers of this counter are used (seqno.ctmseqno)");
}

// Shows the next number without reserving it: nothing is written, so two calls in a row can give
// the same code. Codes already stored in ctm are not looked at here.
NumberResult CustomerNumbering::propose(const QString &prefix) const
{
    NumberResult r;
    qint64 id = -1;
    QString value;
    if (!readCounter(m_db, &id, &value, &r.error))
        return r;
    // From "A00041" this makes 42; an empty table or a counter without digits starts at 1. From
    // "A99999" it makes 100000, which is refused below.
    const qint64 next = counterValue(value) + 1;
    if (next > kLastNumber) {
        r.error = limitText();
        return r;
    }
    r.code = onePrefix(prefix) + fiveDigits(next);
    return r;
}

qint64 CustomerNumbering::highestStored(const QString &prefix) const
{
    QSqlQuery q(m_db);
    // The length and GLOB conditions let in only codes of one character plus five digits, since
    // CAST would turn other text into a misleading number. max over no rows still returns one row,
    // holding NULL, hence the isNull test.
    q.prepare(QStringLiteral(
        "SELECT max(CAST(substr(trim(\"ctmno\"), 2, 5) AS INTEGER)) FROM \"ctm\" "
        "WHERE length(trim(\"ctmno\")) = 6 AND substr(trim(\"ctmno\"), 1, 1) = ? "
        "AND substr(trim(\"ctmno\"), 2, 5) GLOB '[0-9][0-9][0-9][0-9][0-9]'"));
    q.addBindValue(onePrefix(prefix));
    if (!q.exec() || !q.next() || q.value(0).isNull())
        return -1;
    return q.value(0).toLongLong();
}

NumberResult CustomerNumbering::take(const QString &prefix)
{
    NumberResult r;
    // Opened before the counter is read, so that reading, comparing and writing belong to one
    // transaction.
    db::WriteTransaction tx(m_db);
    if (!tx.isActive()) {
        r.error = dbError(tx.error());
        return r;
    }
    qint64 id = -1;
    QString value;
    if (!readCounter(m_db, &id, &value, &r.error)) {
        tx.rollback();
        return r;
    }
    qint64 next = counterValue(value) + 1;
    // Moves past codes stored in ctm that the counter does not know of. With the counter at
    // "A00041" and A00057 stored, prefix A takes A00058; without a higher code it takes A00042. A
    // result of -1 never wins, because next is at least 1.
    const qint64 highest = highestStored(prefix);
    if (highest >= next)
        next = highest + 1;
    if (next > kLastNumber) {
        tx.rollback();
        r.error = limitText();
        return r;
    }
    const QString code = onePrefix(prefix) + fiveDigits(next);
    const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("seqno"));
    db::StoreError failed;
    // The whole code is stored, prefix included. There is a single counter for all prefixes, so
    // after A00058 prefix B goes on at B00059 unless ctm holds a higher B code.
    const bool written = id < 0 ? db::insertRow(m_db, *t, {{QStringLiteral("ctmseqno"), code}}, &failed) > 0
                                : db::updateRow(m_db, *t, id, {{QStringLiteral("ctmseqno"), code}}, &failed);
    if (!written || !tx.commit()) {
        tx.rollback();
        // A write that left no store error means the text has to come from the transaction.
        r.error = failed.kind != db::StoreError::Kind::None ? boxText(failed) : dbError(tx.error());
        return r;
    }
    r.code = code;
    return r;
}

// ---- rules of the record -----------------------------------------------------------------------

int ageFromBirthDate(const QDate &birth, const QDate &today, int age)
{
    // An age already entered is kept; only 0 is replaced, and only when both dates are valid and
    // the birth date is not in the future.
    if (age != 0 || !birth.isValid() || !today.isValid() || birth > today)
        return age;
    // Plain difference of calendar years, without regard to month and day: born 1990-12-31, the
    // result on 2024-01-01 is 34.
    return today.year() - birth.year();
}

int sexFromIdentity(const QString &idno, int sex)
{
    const QString t = idno.trimmed();
    if (t.isEmpty())
        return sex;
    // Only a number starting with a letter A to Z, in either case, decides the value; other text
    // leaves sex as it was. "A1..." gives 1, and any other second character, or none, gives 2.
    const QChar first = t.at(0).toUpper();
    if (first < QLatin1Char('A') || first > QLatin1Char('Z'))
        return sex;
    return t.size() > 1 && t.at(1) == QLatin1Char('1') ? 1 : 2;
}

QString payTermsText(int paytype, int payday)
{
    // Type 1 with 30 gives "貨到30期票"; every other type gives "月結30期票".
    return (paytype == 1 ? QStringLiteral("貨到") : QStringLiteral("月結")) + QString::number(payday)
        + QStringLiteral("期票");
}

QString udfSummary(const QStringList &captions, const QStringList &values)
{
    QStringList pairs;
    for (int i = 0; i < captions.size(); ++i) {
        // A blank caption drops its pair even when a value is present. values may be shorter than
        // captions, as value(i) then yields an empty string.
        const QString cap = captions.at(i).trimmed();
        if (!cap.isEmpty())
            pairs << cap + QLatin1Char('=') + values.value(i).trimmed();
    }
    return text::big5Left(pairs.join(QStringLiteral("／")), 100);
}

QString getudf(const QSqlDatabase &db, const QString &ctmno)
{
    QStringList cols;
    // Captions and values alternate in the column list, which is why pair i is read back below
    // from columns 2*i and 2*i+1.
    for (int i = 1; i <= 20; ++i)
        cols << QStringLiteral("\"udfcap%1\"").arg(i) << QStringLiteral("\"udffld%1\"").arg(i);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM \"ctm\" WHERE \"ctmno\" = ? ORDER BY \"ctmno\", \"_id\" LIMIT 1")
                  .arg(cols.join(QLatin1Char(','))));
    q.addBindValue(ctmno.trimmed());
    if (!q.exec() || !q.next())
        return QString();
    QStringList captions, values;
    for (int i = 0; i < 20; ++i) {
        captions << q.value(2 * i).toString();
        values << q.value(2 * i + 1).toString();
    }
    return udfSummary(captions, values);
}

QStringList dialNumbers(const QString &tel1, const QString &tel2, const QString &motel2, const QString &tellist)
{
    QString list;
    // Each filled field brings its own comma, so "21" with the list "33,44," joins to "21,33,44,"
    // and yields 21, 33 and 44. With everything blank, the single empty piece is removed and the
    // list is empty.
    for (const QString &t : {tel1, tel2, motel2})
        if (!t.trimmed().isEmpty())
            list += t.trimmed() + QLatin1Char(',');
    list += tellist.trimmed();
    QStringList pieces = list.split(QLatin1Char(','));
    pieces.removeLast();   // what follows the last "," (or the whole text without one)
    return pieces;
}

// Returns the name of a temporary table that exists only on this connection, so it must be read
// and dropped through the same one. An empty name means failure.
QString makeDialTable(const QSqlDatabase &db, const QStringList &numbers, QString *error)
{
    const QString alias = tempfile(QStringLiteral("C")).toLower();
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("CREATE TEMP TABLE %1 (\"_id\" INTEGER PRIMARY KEY, \"tel\" TEXT NOT NULL DEFAULT '', "
                               "\"rem\" TEXT NOT NULL DEFAULT '')")
                    .arg(db::quoteName(alias)))) {
        if (error)
            *error = q.lastError().text();
        return QString();
    }
    // Prepared once and run for each number. The temp. qualifier makes sure the temporary table is
    // meant, not one of the same name in the main database.
    q.prepare(QStringLiteral("INSERT INTO temp.%1 (\"tel\", \"rem\") VALUES (?, '')").arg(db::quoteName(alias)));
    for (const QString &n : numbers) {
        q.addBindValue(text::big5Left(n, 30).trimmed());
        if (!q.exec()) {
            if (error)
                *error = q.lastError().text();
            // The caller gets no name on failure, so the partly filled table has to be removed
            // here.
            dropDialTable(db, alias);
            return QString();
        }
    }
    return alias;
}

void dropDialTable(const QSqlDatabase &db, const QString &alias)
{
    if (alias.isEmpty())
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(db::quoteName(alias)));
}

QString remarkCaption(int n)
{
    static const char *const defaults[] = {"備註說明一", "備註說明二", "備註說明三", "備註說明四"};
    if (n < 1 || n > 4)
        return QString();
    const QString s = settings::customerRemarkCaption[n - 1].text();
    // A setting starting with "0" selects the built-in caption for n; any other text is used
    // itself, so a blank setting gives an empty caption.
    if (s.startsWith(QLatin1Char('0')))
        return QString::fromUtf8(defaults[n - 1]);
    return s.trimmed();
}

AddressPick applyPickedAddress(const QString &address, const QString &postal, const QString &picked, bool fillPostal)
{
    AddressPick r{address.trimmed() + picked, postal};
    // A postal code already present is never replaced. Picking "106大安區" with a blank one sets
    // "106"; if the first three characters are no number, or are zero, the postal code comes back
    // empty. The picked text is appended to the address whole, digits included.
    if (fillPostal && postal.trimmed().isEmpty()) {
        bool ok = false;
        const int n = picked.left(3).toInt(&ok);
        r.postal = ok && n != 0 ? picked.left(3) : QString();
    }
    return r;
}

// ---- saving and deleting -----------------------------------------------------------------------

void prepareDetails(const CustomerDetails &d, const QString &ctmno, const QString &name, const QString &shortName,
                    const QDate &recordDate)
{
    if (db::BufferedView *v = d.items) {
        // Here idnameno alone decides whether a row stays, whatever its other fields hold; the
        // views further down drop a row only when all its typed fields are blank.
        cleanRows(v, [v](int r) { return v->value(r, QStringLiteral("idnameno")).toString().trimmed().isEmpty(); },
                  ctmno);
        // The name is cut before the comparison; comparing with the full text would make a long
        // name look changed at every save.
        const QString cut = text::big5Left(name, 50);
        for (int r = 0; r < v->rowCount(); ++r) {
            if (v->value(r, QStringLiteral("ctmname")).toString() != cut)
                v->setValue(r, QStringLiteral("ctmname"), cut);
            if (v->value(r, QStringLiteral("shortname")).toString() != shortName)
                v->setValue(r, QStringLiteral("shortname"), shortName);
        }
    }
    for (db::BufferedView *v : {d.contacts, d.talks, d.products})
        if (v)
            cleanRows(v, [v](int r) { return emptyDetailRow(*v, r); }, ctmno);
    if (db::BufferedView *h = d.header) {
        // Guarantees that row 0 exists before the code and date are written to it.
        ensureTalkHeader(h);
        h->first();
        if (h->value(0, QStringLiteral("ctmno")).toString() != ctmno)
            h->setValue(0, QStringLiteral("ctmno"), ctmno);
        if (h->value(0, QStringLiteral("datadate")).toDate() != recordDate)
            h->setValue(0, QStringLiteral("datadate"), recordDate);
    }
}

void ensureTalkHeader(db::BufferedView *header)
{
    if (header && header->rowCount() == 0)
        header->append();
}

int documentsOfCustomer(const QSqlDatabase &db, const QString &ctmno)
{
    QSqlQuery q(db);
    // Two scalar subqueries are added, so 3 rows in orsalc and 2 in stay give 5. Each placeholder
    // needs its own binding, hence the code is bound twice.
    q.prepare(QStringLiteral("SELECT (SELECT count(*) FROM \"orsalc\" WHERE \"ctmno\" = ?) "
                             "+ (SELECT count(*) FROM \"stay\" WHERE \"ctmno\" = ?)"));
    q.addBindValue(ctmno.trimmed());
    q.addBindValue(ctmno.trimmed());
    if (!q.exec() || !q.next())
        return 0;
    return q.value(0).toInt();
}

// Opens no transaction of its own: when the second table fails, the rows deleted from the first
// stay deleted unless the caller rolls back.
bool deleteTalkProducts(const QSqlDatabase &db, const QString &ctmno, QString *error)
{
    for (const char *table : {"ctmaitem", "ctmgitem"}) {
        QSqlQuery q(db);
        // A table name cannot be bound as a parameter, so it is put into the text from the fixed
        // list above; only the code is bound.
        q.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"ctmno\" = ?").arg(QLatin1String(table)));
        q.addBindValue(ctmno.trimmed());
        if (!q.exec()) {
            if (error)
                *error = boxText(db::writeError(db::SchemaRegistry::instance().table(QLatin1String(table)), q.lastError()));
            return false;
        }
    }
    return true;
}

} // namespace vm::customers
