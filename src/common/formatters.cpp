/*
 * Turns amounts, dates and caption lists into fixed text forms, builds number masks and finds the
 * last day of a month. The capital-numeral functions share one converter that returns the digits
 * and the sign separately, so each adds its own wording. Most functions work on their arguments
 * alone; the getudf overload with a database reads one row and passes it to the list version.
 * Unusable input gives an empty text or 0 rather than an error.
 */
#include "common/formatters.h"

#include "platform/db/schema.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/db/store.h"
#include "platform/text/trim.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cstdint>

namespace vm {

using text::Decimal;

namespace {

// Rounds to a whole number and spells it in groups of four digits. Zeros are left out, not
// spelled: 10050 splits into 1 and 50 and gives 壹萬伍拾. Zero gives an empty text, which callers must
// handle.
QString numerals(const Decimal &value, bool *negative)
{
    static const QString digits = QStringLiteral("零壹貳參肆伍陸柒捌玖");
    static const QString units[4] = {QStringLiteral("仟"), QStringLiteral("佰"), QStringLiteral("拾"), QString()};
    // A 64-bit number has at most 20 digits, so five group words are enough.
    static const QString groups[] = {QString(), QStringLiteral("萬"), QStringLiteral("億"),
                                     QStringLiteral("兆"), QStringLiteral("京")};
    *negative = value.isNegative();
    std::uint64_t n = std::uint64_t(value.abs().round(0).integerPart());
    // groups of four digits, lowest first
    QList<int> parts;
    while (n > 0) {
        parts.prepend(int(n % 10000));
        n /= 10000;
    }
    QString out;
    for (qsizetype g = 0; g < parts.size(); ++g) {
        const int part = parts.at(g);
        // An empty group drops its group word too: 100000005 gives 壹億伍.
        if (part == 0)
            continue;
        const int d[4] = {part / 1000, part / 100 % 10, part / 10 % 10, part % 10};
        for (int i = 0; i < 4; ++i)
            if (d[i])
                out += digits.at(d[i]) + units[i];
        out += groups[parts.size() - 1 - g];
    }
    return out;
}

QString withSeparators(std::uint64_t whole)
{
    QString s = QString::number(whole);
    // Works from the right so that earlier insertions do not shift later positions: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (qsizetype i = s.size() - 3; i > 0; i -= 3)
        s.insert(i, QLatin1Char(','));
    return s;
}

} // namespace

QString capprice(const Decimal &amount)
{
    bool negative = false;
    const QString n = numerals(amount, &negative);
    return (negative ? QStringLiteral("＜負＞") : QString()) + n + QStringLiteral("圓整");
}

QString capnum(const Decimal &number)
{
    bool negative = false;
    const QString n = numerals(number, &negative);
    return (negative ? QStringLiteral("＜負＞") : QString()) + (n.isEmpty() ? QStringLiteral("零") : n);
}

// The decimal point counts towards the length: length 8 with "2" gives 99999.99. Text that is not
// a number, or decimals that do not fit, give a mask of plain nines.
QString getimk(int length, const QString &decimals)
{
    const QString d = decimals.trimmed();
    const int places = d.toInt();
    if (d.isEmpty() || d == QLatin1String("0") || places <= 0 || places >= length)
        return QString(qMax(length, 0), QLatin1Char('9'));
    return QString(length - places - 1, QLatin1Char('9')) + QLatin1Char('.') + QString(places, QLatin1Char('9'));
}

QString getpiccomma(int width, int decimals)
{
    QString mask = QStringLiteral("9,999,999,999,999,999,999");
    if (decimals > 0)
        mask += QLatin1Char('.') + QString(decimals, QLatin1Char('9'));
    mask = mask.right(qMax(width, 0));
    // A cut that lands on a comma gets a leading digit, so the mask can be one wider than asked:
    // width 7 with 2 decimals cuts to ,999.99 and returns 9,999.99.
    if (mask.startsWith(QLatin1Char(',')))
        mask.prepend(QLatin1Char('9'));
    return mask;
}

QString getcomma(const Decimal &value, int width, int decimals)
{
    decimals = qBound(0, decimals, Decimal::kPlaces);
    const Decimal v = value.round(decimals);
    const Decimal a = v.abs();
    QString body;
    if (decimals > 0) {
        const QString plain = v.toString(decimals);
        // When the number does not fit, decimals and separators are both given up: 12345.678 with
        // width 7 and 2 decimals is shown as 12346.
        if (plain.size() > width) {
            const Decimal whole = v.round(0);
            body = whole.abs().toString(0);
        } else {
            const QString fixed = a.toString(decimals);
            body = withSeparators(std::uint64_t(a.integerPart())) + fixed.mid(fixed.indexOf(QLatin1Char('.')));
        }
    } else {
        body = withSeparators(std::uint64_t(a.integerPart()));
    }
    // Keeps a small negative that shows as zero from being printed as -0.
    const bool zero = !body.contains(QRegularExpression(QStringLiteral("[1-9]")));
    if (v.isNegative() && !zero)
        body.prepend(QLatin1Char('-'));
    const int spare = width - decimals - 2;
    // Integer division rounds towards zero, so negative values need their own formula: a spare of
    // -1 gives -1, not 0.
    const int extra = spare >= 0 ? spare / 3 : -((-spare + 2) / 3); // rounded down

    return body.rightJustified(qMax(width + extra, 0), QLatin1Char(' '));
}

// Uses the first 20 captions at most. A blank caption drops its value as well, while a missing
// value leaves "caption=".
QString getudf(const QStringList &captions, const QStringList &values)
{
    QStringList pairs;
    for (qsizetype i = 0; i < captions.size() && i < 20; ++i) {
        const QString cap = captions.at(i).trimmed();
        if (cap.isEmpty())
            continue;
        pairs << cap + QLatin1Char('=') + values.value(i).trimmed();
    }
    return text::big5Left(pairs.join(QStringLiteral("／")), 100);
}

// The key column is the first field of the index named by `tag`. The table must have all 20
// caption and value columns; otherwise, or when no row matches, the result is empty.
QString getudf(const QSqlDatabase &db, const QString &key, const QString &table, const QString &tag)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(table);
    if (!t)
        return {};
    QString keyField;
    for (const db::IndexDef &ix : t->indexes)
        if (ix.tag.compare(tag, Qt::CaseInsensitive) == 0 && !ix.fields.isEmpty())
            keyField = ix.fields.constFirst();
    if (keyField.isEmpty() || !t->hasField(keyField))
        return {};
    QStringList cols;
    for (int i = 1; i <= 20; ++i) {
        const QString cap = QStringLiteral("udfcap%1").arg(i), fld = QStringLiteral("udffld%1").arg(i);
        if (!t->hasField(cap) || !t->hasField(fld))
            return {};
        // Caption and value columns alternate, so pair i is read back from positions 2i and 2i +
        // 1.
        cols << db::quoteName(cap) << db::quoteName(fld);
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? LIMIT 1")
                  .arg(cols.join(QLatin1Char(',')), db::quoteName(t->name), db::quoteName(keyField)));
    // character keys are stored right-trimmed
    q.addBindValue(text::trimBlanksRight(key));
    if (!q.exec() || !q.next())
        return {};
    QStringList captions, values;
    for (int i = 0; i < 20; ++i) {
        captions << q.value(2 * i).toString();
        values << q.value(2 * i + 1).toString();
    }
    return getudf(captions, values);
}

// The fixed month names keep the result independent of the locale: 5 March 2024 gives "MAR. 5
// ,2024".
QString capdate(const QDate &date)
{
    if (!date.isValid())
        return {};
    static const char *months[] = {"JAN.", "FEB.", "MAR.", "APR.", "MAY", "JUN.",
                                   "JUL.", "AUG.", "SEP.", "OCT.", "NOV.", "DEC."};
    return QStringLiteral("%1 %2 ,%3").arg(QLatin1String(months[date.month() - 1])).arg(date.day()).arg(date.year());
}

// Takes the first day of the following month and steps back one day, which leaves leap years to
// QDate: 2024 and 2 build 1 March 2024 and return 29. Bad input returns 0.
int GetMmaxday(const QString &dateFormatCode, const QString &year, const QString &month)
{
    bool okY = false, okM = false;
    int y = year.trimmed().toInt(&okY);
    int m = month.trimmed().toInt(&okM);
    if (!okY || !okM || m < 1 || m > 12)
        return 0;
    // December moves on to January of the next year.
    if (++m > 12) {
        m = 1;
        ++y;
    }
    const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
    const QString yy = QString::number(y);
    // The text must follow the layout of the same code that parseDate is given; codes other than
    // 1, 2 and 3 use dots.
    QString text;
    if (dateFormatCode == QLatin1String("1"))
        text = mm + QStringLiteral("/01/") + yy;
    else if (dateFormatCode == QLatin1String("2"))
        text = yy + QLatin1Char('/') + mm + QStringLiteral("/01");
    else if (dateFormatCode == QLatin1String("3"))
        text = QStringLiteral("01/") + mm + QLatin1Char('/') + yy;
    else
        text = yy + QLatin1Char('.') + mm + QStringLiteral(".01");
    bool ok = false;
    const QDate first = text::parseDate(text, dateFormatCode, &ok);
    if (!ok || !first.isValid())
        return 0;
    return first.addDays(-1).day();
}

} // namespace vm
