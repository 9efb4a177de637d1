/*
 * Converts dates between QDate and two kinds of text: a display form chosen by a style code, and
 * the ISO form used for storage. formatDate and parseDate both take order and year system from
 * dateStyle, so a new style must be handled in both. Invalid dates become empty text, and blank
 * text becomes an invalid QDate.
 */
#include "datefmt.h"

#include <QRegularExpression>
#include <QStringList>

namespace vm::text {

DateStyle dateStyle(const QString &code)
{
    const QString c = code.trimmed();
    if (c == QLatin1String("1"))
        return {DateOrder::MDY, QLatin1Char('/'), false};
    if (c == QLatin1String("2"))
        return {DateOrder::YMD, QLatin1Char('/'), false};
    if (c == QLatin1String("3"))
        return {DateOrder::DMY, QLatin1Char('/'), false};
    // Any other code, an empty one included, falls back to this style.
    return {DateOrder::YMD, QLatin1Char('.'), true};
}

namespace {

// n in decimal with at least `width` digits, zero-padded as QString::arg(n, width, 10, '0') pads.
void appendNumber(QString &out, int n, int width)
{
    // The digit loop below needs n >= 0, since the remainder of a negative number is negative in
    // C++.
    if (n < 0) {
        out += QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        return;
    }
    char digits[12];
    int len = 0;
    // Digits are collected lowest first and taken out in reverse. The loop runs at least once so
    // that 0 still gives a digit; 5 with width 2 gives one padding zero, then "05".
    do {
        digits[len++] = char('0' + n % 10);
        n /= 10;
    } while (n > 0);
    for (int i = len; i < width; ++i)
        out += QLatin1Char('0');
    while (len > 0)
        out += QLatin1Char(digits[--len]);
}

} // namespace

QString formatDate(const QDate &d, const QString &code)
{
    if (!d.isValid())
        return {};
    const DateStyle st = dateStyle(code);
    int year = 0, month = 0, day = 0;
    d.getDate(&year, &month, &day);
    const int y = st.roc ? rocYear(year) : year;
    const int yearDigits = st.roc ? 3 : 4;
    // The three parts in the order of the style, each with its least number of digits.
    struct Part { int value, digits; };
    const Part ymd[3] = {{y, yearDigits}, {month, 2}, {day, 2}};
    const Part mdy[3] = {{month, 2}, {day, 2}, {y, yearDigits}};
    const Part dmy[3] = {{day, 2}, {month, 2}, {y, yearDigits}};
    const Part *parts = st.order == DateOrder::MDY ? mdy : st.order == DateOrder::DMY ? dmy : ymd;
    QString out;
    out.reserve(12);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            out += st.separator;
        appendNumber(out, parts[i].value, parts[i].digits);
    }
    return out;
}

// Blank text is accepted as "no date": it returns an invalid QDate with ok true, while unreadable
// text returns the same with ok false. Callers that must tell the two apart have to pass ok.
QDate parseDate(const QString &text, const QString &code, bool *ok)
{
    auto fail = [&]() {
        if (ok)
            *ok = false;
        return QDate();
    };
    const QString t = text.trimmed();
    if (ok)
        *ok = true;
    if (t.isEmpty())
        return {};
    const DateStyle st = dateStyle(code);
    QStringList parts;
    // Each of the three separators is accepted in every style, whichever one formatDate writes.
    static const QRegularExpression sep(QStringLiteral("[./-]"));
    if (t.contains(sep)) {
        parts = t.split(sep);
        if (parts.size() != 3)
            return fail();
    } else {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (!digits.match(t).hasMatch())
            return fail();
        const int n = int(t.size());
        if (st.order == DateOrder::YMD) {
            if (n < 5 || n > 8)
                return fail();
            // The month and day are the last four digits and the year is what precedes them, so
            // its length may vary: "1130520" splits into 113, 05 and 20.
            parts = {t.left(n - 4), t.mid(n - 4, 2), t.right(2)};
        } else {
            if (n < 5 || n > 8)
                return fail();
            // The year comes last here and takes all remaining digits; the four-digit check
            // further down then decides whether it is long enough.
            parts = {t.left(2), t.mid(2, 2), t.mid(4)};
        }
    }
    int y = 0, m = 0, d = 0;
    bool ok1 = false, ok2 = false, ok3 = false;
    QString ys;
    switch (st.order) {
    case DateOrder::YMD: ys = parts[0]; m = parts[1].toInt(&ok2); d = parts[2].toInt(&ok3); break;
    case DateOrder::MDY: m = parts[0].toInt(&ok2); d = parts[1].toInt(&ok3); ys = parts[2]; break;
    case DateOrder::DMY: d = parts[0].toInt(&ok3); m = parts[1].toInt(&ok2); ys = parts[2]; break;
    }
    y = ys.toInt(&ok1);
    if (!ok1 || !ok2 || !ok3 || ys.size() > 4)
        return fail();
    if (st.roc) {
        // Years of this system start at 1, so year 1 becomes 1912 and year 113 becomes 2024; zero
        // and negative years are refused.
        if (y <= 0)
            return fail();
        y += 1911;
    } else if (ys.size() != 4) {
        return fail();
    }
    // QDate does the calendar check, so 30 February or month 13 fails here.
    const QDate out(y, m, d);
    if (!out.isValid())
        return fail();
    return out;
}

QString toIso(const QDate &d)
{
    if (!d.isValid())
        return QString();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    // The direct form has room for exactly four year digits, so other years are left to Qt.
    if (y < 0 || y > 9999)
        return d.toString(Qt::ISODate);
    // yyyy-MM-dd written directly: dates are stored by the thousand in a save.
    const char text[10] = {char('0' + y / 1000), char('0' + y / 100 % 10), char('0' + y / 10 % 10), char('0' + y % 10),
                           '-', char('0' + m / 10), char('0' + m % 10),
                           '-', char('0' + day / 10), char('0' + day % 10)};
    // The length is passed because the array has no terminating zero.
    return QString::fromLatin1(text, 10);
}

// There is no error flag: text that cannot be read gives an invalid date, just as blank text does.
QDate fromIso(const QString &iso)
{
    // The stored form digit by digit; anything else as Qt reads ISO dates.
    QDate stored;
    if (storedDigits(iso.utf16(), iso.size(), &stored))
        return stored;
    if (iso.trimmed().isEmpty())
        return {};
    return QDate::fromString(iso.trimmed(), Qt::ISODate);
}

} // namespace vm::text
