/*
 * Draws the next number from a counter kept in a table: getbotno continues the one row that holds
 * the last number, getbotn the last number stored for a period. Kind "1" takes the number and
 * holds the lock from the read to the write, so that stations do not draw the same one. Any other
 * kind only proposes a number, which a later call may return again. An empty string means that no
 * number was given. The date functions build periods of eight or five digits in the form getbotn
 * accepts.
 */
#include "common/numbering.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/text/datefmt.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

namespace vm {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("vm::numbering", text);
}

// The number at the start of a text, as the counters have always been read: leading blanks
// skipped, then the digits up to the first other character; none reads as 0.
qint64 leadingNumber(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == QLatin1Char(' '))
        ++i;
    qint64 n = 0;
    // The bound ends the loop before a long run of digits could overflow. "00041" gives 41 and
    // "A41" gives 0.
    for (; i < s.size() && s.at(i).isDigit() && n < 1000000000000LL; ++i)
        n = n * 10 + s.at(i).digitValue();
    return n;
}

QString counterName(const QString &table, const QString &field)
{
    return table.trimmed().toLower() + QLatin1Char('.') + field.trimmed().toLower();
}

void refuse(const QString &chinese, const QString &english)
{
    msgbox(tr2(chinese, english));
}

// The counter table and its field, checked; nullptr with the message shown when either is missing.
OpenTable *openCounter(TableSet &local, const QString &table, const QString &field, const db::FieldDef **f)
{
    OpenTable *t = openfile(local, table);
    *f = t ? t->def().field(field) : nullptr;
    // The counter must be a character field, because numbers are stored as text with their leading
    // zeros.
    if (!t || !*f || (*f)->type != db::FieldType::Char) {
        refuse(tr("W編號檔不存在,無法取號(%1)").arg(counterName(table, field)),
               QStringLiteral("WThe number counter does not exist (%1)").arg(counterName(table, field)));
        return nullptr;
    }
    return t;
}

// An id of -1 means that the table has no row, which the callers treat apart from a failed read.
struct Row
{
    qint64 id = -1;
    QString value;
};

bool readFirstRow(TableSet &set, const OpenTable &t, const db::FieldDef &f, Row *row)
{
    const QString sql = QStringLiteral("SELECT \"_id\", %1 FROM %2 ORDER BY \"_id\" LIMIT 1")
                            .arg(db::quoteName(f.name), db::quoteName(t.def().name));
    QSqlQuery own(set.database());
    QSqlQuery *kept = db::keptQuery(set.database(), sql);
    QSqlQuery &q = kept ? *kept : own;
    if (!(kept ? q.exec() : q.exec(sql))) {
        msgbox(db::writeError(&t.def(), q.lastError()));
        return false;
    }
    *row = Row();
    if (q.next()) {
        row->id = q.value(0).toLongLong();
        row->value = q.value(1).toString();
    }
    // A kept query outlives this call, so its result is released here before the next use.
    q.finish();
    return true;
}

} // namespace

QString getbotno(TableSet &set, const QString &table, const QString &field, const QString &prefix,
                 const QString &kind, const QString &previous)
{
    Q_UNUSED(previous);
    const bool take = kind.trimmed() == QLatin1String("1");
    // A set of its own on the caller's connection: the counter is closed again afterwards, and a
    // failure undoes only what this call wrote.
    TableSet local(set.database());
    const db::FieldDef *f = nullptr;
    OpenTable *t = openCounter(local, table, field, &f);
    if (!t)
        return QString();

    Row row;
    // A take reads the counter once, under the lock; a proposal reads it without.
    if (take && !t->lockCount() && !lockfdb(*t))
        return QString();
    if (!readFirstRow(local, *t, *f, &row)) {
        if (take)
            local.rollbackLocks();
        return QString();
    }
    if (row.id < 0) {
        // The one row of an empty counter is appended under the lock (a proposal looks again once
        // it holds it), so two stations doing this at once append one row.
        if (!take && !lockfdb(*t))
            return QString();
        if (!take && !readFirstRow(local, *t, *f, &row)) {
            local.rollbackLocks();
            return QString();
        }
        if (row.id < 0) {
            db::StoreError message;
            row.id = db::insertRow(local.database(), t->def(), {}, &message);
            if (row.id < 0) {
                msgbox(message);
                local.rollbackLocks();
                return QString();
            }
        }
        // A proposal needs the lock only for the append and gives it back here. For a row it has
        // just added, row.value is still empty, which leads to number 1.
        if (!take && !unlockdb(*t))
            return QString();
        // The row just appended as the store holds it.
        if (take && (!readFirstRow(local, *t, *f, &row) || row.id < 0)) {
            local.rollbackLocks();
            return QString();
        }
    }

    // Position 0 holds the prefix and the next five the digits: "A00041" gives 41, so the next
    // number is 42.
    const qint64 next = leadingNumber(row.value.mid(1, 5)) + 1;
    if (next > 99999) {
        local.rollbackLocks();
        refuse(tr("W編號已達上限,無法再取號(%1)").arg(counterName(table, field)),
               QStringLiteral("WAll numbers of this counter are used (%1)").arg(counterName(table, field)));
        return QString();
    }
    // The prefix takes exactly one character, a blank when it is empty, so the digits stay at
    // positions 1 to 5 for the next read. With prefix "B" and 42 the result is "B00042".
    const QString p = prefix.left(1).leftJustified(1, QLatin1Char(' '));
    const QString number = p + QString::number(next).rightJustified(5, QLatin1Char('0'));
    if (!take)
        return number;

    db::StoreError message;
    if (!db::updateRow(local.database(), t->def(), row.id, {{f->name, number}}, &message)) {
        local.rollbackLocks();
        msgbox(message);
        return QString();
    }
    // The number goes out only once the lock is released without failure; otherwise the caller
    // gets an empty string.
    if (!unlockdb(*t))
        return QString();
    return number;
}

QString getbotno(const QString &table, const QString &field, const QString &prefix, const QString &kind,
                 const QString &previous)
{
    TableSet set;
    return getbotno(set, table, field, prefix, kind, previous);
}

QString getbotn(TableSet &set, const QString &table, const QString &field, const QString &prefix,
                const QString &kind, const QString &previous, const QString &period, int sequenceDigits,
                const QString &style)
{
    Q_UNUSED(previous);
    const bool take = kind.trimmed() == QLatin1String("1");
    // Only chooses between the month and the day wording when the numbers run out; the counting is
    // the same.
    const bool byMonth = style.trimmed() == QLatin1String("1");
    const QString per = period.trimmed();
    // At most nine digits keep the limit computed below at 1000000000 or less, well under the
    // bound in leadingNumber.
    bool digitsOnly = !per.isEmpty() && sequenceDigits >= 1 && sequenceDigits <= 9;
    for (const QChar c : per)
        digitsOnly = digitsOnly && c.isDigit();
    if (!digitsOnly) {
        refuse(tr("W編號期間錯誤,無法取號(%1:%2)").arg(counterName(table, field), period),
               QStringLiteral("WThe numbering period is not valid (%1: %2)").arg(counterName(table, field), period));
        return QString();
    }

    TableSet local(set.database());
    const db::FieldDef *f = nullptr;
    OpenTable *t = openCounter(local, table, field, &f);
    if (!t)
        return QString();
    // For a take the lock covers the search for the period's last number as well as the write.
    if (take && !lockfdb(*t))
        return QString();

    QSqlQuery q(local.database());
    q.prepare(QStringLiteral("SELECT \"_id\", %1 FROM %2 WHERE substr(%1, 1, ?) = ?")
                  .arg(db::quoteName(f->name), db::quoteName(t->def().name)));
    q.addBindValue(int(per.size()));
    q.addBindValue(per);
    if (!q.exec()) {
        local.rollbackLocks();
        msgbox(db::writeError(&t->def(), q.lastError()));
        return QString();
    }
    Row last;
    while (q.next()) {
        const QString v = q.value(1).toString();
        // The query sets no order, so the greatest value is picked here. Text order equals number
        // order as long as the sequence parts have the same zero-padded width.
        if (last.id < 0 || v.compare(last.value) > 0) {
            last.id = q.value(0).toLongLong();
            last.value = v;
        }
    }
    q.finish();

    // One past the largest sequence: 3 digits give 1000, so 999 is the last number handed out.
    qint64 limit = 1;
    for (int i = 0; i < sequenceDigits; ++i)
        limit *= 10;
    // With period "20240305" and a stored "20240305007", the part after the period gives 7 and
    // next is 8. Without a row for the period it is 1.
    const qint64 next = (last.id < 0 ? 0 : leadingNumber(last.value.mid(per.size()))) + 1;
    if (next >= limit) {
        local.rollbackLocks();
        const QString where = counterName(table, field) + QLatin1Char(':') + per;
        if (byMonth)
            refuse(tr("W本月編號已達上限,無法再取號(%1)").arg(where),
                   QStringLiteral("WAll numbers of this month are used (%1)").arg(where));
        else
            refuse(tr("W本日編號已達上限,無法再取號(%1)").arg(where),
                   QStringLiteral("WAll numbers of this day are used (%1)").arg(where));
        return QString();
    }
    // The row is stored without the prefix, which is only added to the result: the row gets
    // "20240305008", and prefix "A" returns "A20240305008". Different prefixes on one counter
    // field therefore share the sequence of a period.
    const QString value = per + QString::number(next).rightJustified(sequenceDigits, QLatin1Char('0'));
    const QString number = prefix + value;
    if (!take)
        return number;

    db::StoreError message;
    // The first number of a period appends its row; later takes overwrite the row found above
    // instead of adding one per number.
    const bool written = last.id < 0 ? db::insertRow(local.database(), t->def(), {{f->name, value}}, &message) > 0
                                     : db::updateRow(local.database(), t->def(), last.id, {{f->name, value}}, &message);
    if (!written) {
        local.rollbackLocks();
        msgbox(message);
        return QString();
    }
    if (!unlockdb(*t))
        return QString();
    return number;
}

QString getbotn(const QString &table, const QString &field, const QString &prefix, const QString &kind,
                const QString &previous, const QString &period, int sequenceDigits, const QString &style)
{
    TableSet set;
    return getbotn(set, table, field, prefix, kind, previous, period, sequenceDigits, style);
}

bool numberingTaiwanYears()
{
    return vm::text::dateStyle(settings::dateFormat.text()).roc;
}

// The year is padded to four digits, followed by month and day: 5 March 2024 gives "20240305", or
// "01130305" in Taiwan years. An invalid date, or a year that does not fit, gives an empty period,
// which getbotn refuses.
QString datePeriod(const QDate &date, bool taiwanYears)
{
    if (!date.isValid())
        return QString();
    const int year = taiwanYears ? vm::text::rocYear(date.year()) : date.year();
    if (year < 0 || year > 9999)
        return QString();
    return QString::number(year).rightJustified(4, QLatin1Char('0')) + date.toString(QStringLiteral("MMdd"));
}

QString datePeriod(const QDate &date)
{
    return datePeriod(date, numberingTaiwanYears());
}

// Drops the first digit of the year and the day: "20240305" becomes "02403", and "01130305"
// becomes "11303".
QString monthPeriod(const QDate &date, bool taiwanYears)
{
    const QString d = datePeriod(date, taiwanYears);
    return d.isEmpty() ? QString() : d.mid(1, 5);
}

QString monthPeriod(const QDate &date)
{
    return monthPeriod(date, numberingTaiwanYears());
}

} // namespace vm
