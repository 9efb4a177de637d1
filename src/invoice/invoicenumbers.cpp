/*
 * Hands out invoice numbers from the ranges in recpseq and computes the check code for a number.
 * proposeInvoiceNumber and takeInvoiceNumber both go through getrecp, which reads one range row
 * and, for a take, moves its counter forward inside a write transaction; a proposal changes
 * nothing. invoiceCheckCode calculates methods 1 to 4 from the characters of the number and passes
 * method 5 to the site script udfchkrecno. Refusals and script errors come back in the result
 * structs, so callers must look at the status or error before using the text.
 */
#include "invoice/invoicenumbers.h"

#include "framework/formfactory.h"
#include "platform/db/schema.h"
#include "platform/script/sitescript.h"
#include "platform/script/watchdog.h"

#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

namespace vm::invoice {

namespace {

constexpr int kDigits = 8;

QString undecided()
{
    return QStringLiteral("未定");
}

InvoiceNumber failed(const QString &text, db::StoreError::Kind kind = db::StoreError::Kind::Write)
{
    InvoiceNumber r;
    r.status = InvoiceNumber::Status::Failed;
    r.error = {kind, text};
    return r;
}

} // namespace

qint64 numberValue(const QString &text)
{
    int i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    qint64 v = 0;
    // The value stops at 18 digits, which a qint64 can hold for certain; the test below 128 keeps
    // out digits of other scripts, which isDigit accepts. "  00012345A" gives 12345.
    for (int digits = 0; i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128 && digits < 18;
         ++i, ++digits)
        v = v * 10 + (text.at(i).unicode() - '0');
    return v;
}

InvoiceNumber getrecp(const QSqlDatabase &db, const QString &table, const QString &counterField,
                      const QString &trackField, const QString &type, const QString &previous, int part,
                      const QString &rangeId)
{
    Q_UNUSED(previous)
    const QString counter = counterField.trimmed().toLower(), track = trackField.trimmed().toLower();
    // Part 1 works on the fields ending in 3, part 2 on those ending in 2. These names go into the
    // SQL text below, so anything but the exact pair of the part is refused first.
    const QString suffix = part == 1 ? QStringLiteral("3") : QStringLiteral("2");
    if ((part != 1 && part != 2) || counter != QStringLiteral("nowcount") + suffix
        || track != QStringLiteral("rphead") + suffix)
        return failed(QStringLiteral("發票字軌參數錯誤:%1,%2,%3").arg(counterField, trackField).arg(part),
                      db::StoreError::Kind::NoField);
    const db::TableDef *t = db::SchemaRegistry::instance().table(table.trimmed());
    if (!t || t->name.compare(QLatin1String("recpseq"), Qt::CaseInsensitive) != 0)
        return failed(QStringLiteral("檔案不存在:%1").arg(table), db::StoreError::Kind::NoField);
    const bool take = type.trimmed() == QLatin1String("1");

    // A take reads the counter under the write lock and stores it before the lock is let go; a
    // proposal only reads.
    std::optional<db::WriteTransaction> tx;
    if (take) {
        tx.emplace(db);
        if (!tx->isActive())
            return failed(tx->isBusy() ? QStringLiteral("目前檔案被鎖定,請重試(recpseq)")
                                       : db::writeError(t, tx->error()).text,
                          tx->isBusy() ? db::StoreError::Kind::Busy : db::StoreError::Kind::Write);
    }
    const QString finalField = QStringLiteral("final") + suffix, initField = QStringLiteral("init") + suffix;
    QSqlQuery q(db);
    // Of several rows with one id the lowest _id counts, for the read and, through id, for the
    // update.
    q.prepare(QStringLiteral("SELECT \"_id\", %1, %2, %3, %4 FROM %5 WHERE rtrim(tradeno) = rtrim(?) "
                             "ORDER BY \"_id\" LIMIT 1")
                  .arg(db::quoteName(track), db::quoteName(counter), db::quoteName(finalField),
                       db::quoteName(initField), db::quoteName(t->name)));
    q.addBindValue(rangeId);
    if (!q.exec())
        return failed(db::writeError(t, q.lastError()).text, db::writeError(t, q.lastError()).kind);
    // A range id on no row reads every field blank: the counter and the end are 0, so a take has
    // nothing left ("NODATA") and a proposal is blank letters and the first number.
    const bool found = q.next();
    const qint64 id = found ? q.value(0).toLongLong() : -1;
    // Exactly two characters: "A" becomes "A " and longer text is cut, so the digits start at
    // position 3, where the check codes expect them.
    const QString letters = (found ? q.value(1).toString() : QString()).leftJustified(2, QLatin1Char(' '), true);
    const qint64 last = found ? numberValue(q.value(2).toString()) : 0;
    const qint64 end = found ? numberValue(q.value(3).toString()) : 0;
    const qint64 start = found ? numberValue(q.value(4).toString()) : 0;
    // Closes the read before the update and commit that follow in the same transaction.
    q.finish();
    // A blank counter never hands out a number before the purchased range.
    const qint64 next = qMax(last + 1, start);
    // With start 100, end 149 and a blank counter, next is 100; with counter 120 it is 121,
    // written as 00000121; with counter 149 it is 150, past the end, so a take answers NODATA.
    const QString digits = QString::number(next).rightJustified(kDigits, QLatin1Char('0'));

    InvoiceNumber r;
    // A proposal returns before the end is compared, so on a used-up range it shows the number
    // after the end.
    if (!take) {
        r.status = InvoiceNumber::Status::Ok;
        r.number = letters + digits;
        return r;
    }
    if (next > end) {
        r.status = InvoiceNumber::Status::NoData;
        r.number = QStringLiteral("NODATA");
        return r;   // the transaction rolls back: nothing stored
    }
    db::StoreError e;
    // Only the eight digits are stored, without the letters. The update and the commit must both
    // succeed before the number is given out; where e holds no error after a failure, the
    // database's last error is used instead.
    if (!db::updateRow(db, *t, id, {{counter, digits}}, &e) || !tx->commit()) {
        if (e.kind == db::StoreError::Kind::None)
            e = db::writeError(t, db.lastError());
        InvoiceNumber f;
        f.status = InvoiceNumber::Status::Failed;
        f.error = e;
        return f;
    }
    r.status = InvoiceNumber::Status::Ok;
    r.number = letters + digits;
    return r;
}

InvoiceNumber proposeInvoiceNumber(const QSqlDatabase &db, Track track, const QString &rangeId)
{
    const int part = int(track);
    const QString s = QString::number(part == 1 ? 3 : 2);
    return getrecp(db, QStringLiteral("recpseq"), QStringLiteral("nowcount") + s, QStringLiteral("rphead") + s,
                   QStringLiteral("0"), QString(), part, rangeId);
}

InvoiceNumber takeInvoiceNumber(const QSqlDatabase &db, Track track, const QString &rangeId)
{
    const int part = int(track);
    const QString s = QString::number(part == 1 ? 3 : 2);
    return getrecp(db, QStringLiteral("recpseq"), QStringLiteral("nowcount") + s, QStringLiteral("rphead") + s,
                   QStringLiteral("1"), QString(), part, rangeId);
}

// ---- check codes ---------------------------------------------------------------------------------

namespace {

// The digit at 1-based position pos; anything else (or nothing) counts 0.
int digitAt(const QString &n, int pos)
{
    if (pos < 1 || pos > n.size())
        return 0;
    const QChar c = n.at(pos - 1);
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// Method 1's letter values: A-C 1, D-F 2 ... V-X 8, Y-Z 9; other characters 0.
int letterValue(const QString &n, int pos)
{
    if (pos < 1 || pos > n.size())
        return 0;
    const QChar c = n.at(pos - 1);
    if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
        return 0;
    return qMin(9, (c.unicode() - 'A') / 3 + 1);
}

// The number at positions 3 to 10, read up to the first character that is not a digit.
qint64 digitsValue(const QString &n)
{
    qint64 a = 0;
    for (int pos = 3; pos <= qMin(10, int(n.size())); ++pos) {
        const QChar c = n.at(pos - 1);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        a = a * 10 + (c.unicode() - '0');
    }
    return a;
}

QString multipliedDifference(const QString &n, int by)
{
    // Digits 12345678 by 13: b = 949667 after integer division, a - b = 11396011, times 13 is
    // 148148143, so the code is 3. By 11 the same digits give 4.
    const qint64 a = digitsValue(n);
    const qint64 b = a / by;
    const qint64 c = (a - b) * by;
    return QString::number(c % 10);
}

} // namespace

CheckCode invoiceCheckCode(const QString &number, int method, std::chrono::milliseconds hookLimit)
{
    CheckCode r;
    switch (method) {
    case 1: {
        static const int weights[] = {1, 3, 7, 9, 1, 3, 7, 9, 1, 3};
        // AB12345678: the letters give 1 * 1 + 1 * 3 = 4, the digits 160, together 164, so the
        // code is 9 - 4 = 5. The result is a single digit from 0 to 9.
        int sum = letterValue(number, 1) * weights[0] + letterValue(number, 2) * weights[1];
        for (int pos = 3; pos <= 10; ++pos)
            sum += digitAt(number, pos) * weights[pos - 1];
        r.code = QString::number(9 - sum % 10);
        break;
    }
    case 2: r.code = multipliedDifference(number, 13); break;
    case 3: r.code = multipliedDifference(number, 11); break;
    case 4: {
        auto d = [&](int i) { return digitAt(number, 3 + i); };   // a = d(0) .. h = d(7)
        // Digits 12345678 give 1 * 4 + 2 * 3 + 5 * 8 + 6 * 7 = 92. The sum can reach 324, hence
        // the remainder by 100; a result below 10 is not padded.
        r.code = QString::number((d(0) * d(3) + d(1) * d(2) + d(4) * d(7) + d(5) * d(6)) % 100);
        break;
    }
    case 5: return udfchkrecno(number, hookLimit);
    default: r.code = undecided(); break;
    }
    return r;
}

CheckCode udfchkrecno(const QString &number, std::chrono::milliseconds limit)
{
    const QString file = script::findSiteScript(siteScriptFolder(), QStringLiteral("udfchkrecno"));
    if (file.isEmpty())
        return CheckCode{undecided(), {}};
    return udfchkrecnoFrom(file, number, limit);
}

CheckCode udfchkrecnoFrom(const QString &scriptFile, const QString &number, std::chrono::milliseconds limit)
{
    CheckCode r;
    const QString name = QFileInfo(scriptFile).fileName();
    auto fail = [&](const QString &why) {
        r.code.clear();
        r.error = QStringLiteral("W檢查碼自訂函數執行錯誤:%1 %2").arg(name, why);
        return r;
    };
    QFile f(scriptFile);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString source = utf8(f.readAll());
    QJSEngine engine;   // no extensions: no console, no modules, no files, no processes
    QJSValue result;
    bool interrupted = false;
    {
        // One limit covers loading the script and calling its function. fired must be read inside
        // the block, while the watchdog still exists.
        script::Watchdog dog(engine, limit);
        result = engine.evaluate(source, name);
        if (!result.isError()) {
            QJSValue fn = engine.globalObject().property(QStringLiteral("udfchkrecno"));
            // A missing function is raised as a script error, so it ends in the same error text as
            // a failing rule.
            if (!fn.isCallable())
                result = engine.evaluate(QStringLiteral("throw new Error('udfchkrecno is not a function')"), name);
            else
                result = fn.call({QJSValue(number)});
        }
        interrupted = dog.fired();
    }
    // Tested first, because a stopped script also leaves an error result, and the limit is the
    // real reason.
    if (interrupted)
        return fail(QStringLiteral("(interrupted after %1 ms)").arg(limit.count()));
    if (result.isError())
        return fail(QStringLiteral("%1 (line %2)")
                        .arg(result.toString())
                        .arg(result.property(QStringLiteral("lineNumber")).toInt()));
    // undefined and null would otherwise print as those words; a rule that returns nothing gives
    // an empty code without an error.
    r.code = result.isUndefined() || result.isNull() ? QString() : result.toString();
    return r;
}

} // namespace vm::invoice
