/*
 * Turns text and scaled integers into the raw ten-thousandths a Decimal holds and back, and
 * multiplies, divides and rounds them. Parsing, rescaling, rounding and both operators send their
 * lost digits through divRound, so a half goes away from zero in all of them. Products and
 * quotients are worked out in 128 bits before they return to the 64-bit raw value.
 */
#include "decimal.h"

#include <QRegularExpression>

namespace vm::text {

namespace {

// A count of zero or less gives 1; 10^18 is the largest power that fits the 64-bit result.
std::int64_t pow10(int n)
{
    std::int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// a / b rounded half away from zero (b > 0).
__int128 divRound(__int128 a, __int128 b)
{
    const bool neg = a < 0;
    // The magnitude is rounded and the sign put back afterwards: -25 / 10 gives 2 with remainder
    // 5, goes up to 3 and returns -3.
    const __int128 ua = neg ? -a : a;
    __int128 q = ua / b;
    if ((ua % b) * 2 >= b)
        ++q;
    return neg ? -q : q;
}

} // namespace

Decimal Decimal::fromScaled(std::int64_t value, int places)
{
    if (places == kPlaces)
        return fromRaw(value);
    if (places < kPlaces)
        return fromRaw(value * pow10(kPlaces - places));
    return fromRaw(std::int64_t(divRound(value, pow10(places - kPlaces))));
}

std::optional<Decimal> Decimal::parse(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    QString sign, ip, fp;
    bool ascii = true;
    for (const QChar c : std::as_const(t))
        ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
        // ASCII text (what a database answers) is scanned by hand, as the expression below would
        // match it: a sign, digits, a point and digits.
        auto digit = [&](qsizetype i) { return t.at(i) >= QLatin1Char('0') && t.at(i) <= QLatin1Char('9'); };
        qsizetype i = 0;
        const qsizetype n = t.size();
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            sign = t.at(i++);
        const qsizetype from = i;
        while (i < n && digit(i))
            ++i;
        ip = t.mid(from, i - from);
        if (i < n && t.at(i) == QLatin1Char('.')) {
            const qsizetype point = ++i;
            while (i < n && digit(i))
                ++i;
            fp = t.mid(point, i - point);
        }
        // A leftover character refuses the whole text, such as the second point of "1.2.3" or the
        // "e" of "1e5".
        if (i != n)
            return std::nullopt;
    } else {
        static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
        const auto m = re.match(t);
        if (!m.hasMatch())
            return std::nullopt;
        sign = m.captured(1);
        ip = m.captured(2);
        fp = m.captured(3);
    }
    // Digits on one side of the point are enough: ".5" and "5." pass, "-" and "." do not.
    if (ip.isEmpty() && fp.isEmpty())
        return std::nullopt;
    // Fourteen whole digits times kScale stay below 10^18, which fits the 64-bit raw value.
    if (ip.size() > 14)
        return std::nullopt;
    __int128 v = ip.isEmpty() ? 0 : ip.toLongLong();
    v *= kScale;
    if (!fp.isEmpty()) {
        // Keep one digit beyond four places for rounding.
        QString f = fp.left(kPlaces + 1);
        // Padding fixes the fraction at five digits: ".5" becomes 50000, and a tenth of it is 5000
        // raw.
        while (f.size() < kPlaces + 1)
            f += QLatin1Char('0');
        __int128 frac = f.toLongLong();
        frac = divRound(frac, 10);
        v += frac;
    }
    // The sign comes last, so negatives round by magnitude as positives do.
    if (sign == QLatin1String("-"))
        v = -v;
    return fromRaw(std::int64_t(v));
}

Decimal Decimal::fromString(const QString &text)
{
    return parse(text).value_or(Decimal());
}

std::int64_t Decimal::toScaled(int places) const
{
    if (places >= kPlaces)
        return m_raw * pow10(places - kPlaces);
    return std::int64_t(divRound(m_raw, pow10(kPlaces - places)));
}

Decimal Decimal::round(int places) const
{
    if (places >= kPlaces)
        return *this;
    if (places < 0)
        places = 0;
    // The raw size of one step in the last kept place: 1.005 to two places is 10050 / 100, rounded
    // to 101 steps, so 10100.
    const std::int64_t unit = pow10(kPlaces - places);
    return fromRaw(std::int64_t(divRound(m_raw, unit) * unit));
}

Decimal Decimal::trunc() const
{
    return fromRaw((m_raw / kScale) * kScale);
}

QString Decimal::toString(int places) const
{
    if (places < 0)
        places = 0;
    if (places > kPlaces)
        places = kPlaces;
    const std::int64_t r = round(places).m_raw;
    // The sign is read after rounding, so -0.0004 at three places prints "0.000" without a minus.
    const bool neg = r < 0;
    const std::uint64_t u = neg ? std::uint64_t(-r) : std::uint64_t(r);
    // Written from the right into a buffer: the places, the point, the whole digits, the sign.
    char buf[32];
    char *end = buf + sizeof buf;
    char *p = end;
    std::uint64_t frac = u % kScale;
    for (int i = kPlaces; i > places; --i)
        frac /= 10;
    for (int i = 0; i < places; ++i) {
        *--p = char('0' + frac % 10);
        frac /= 10;
    }
    if (places > 0)
        *--p = '.';
    std::uint64_t whole = u / kScale;
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole > 0);
    if (neg)
        *--p = '-';
    return QString::fromLatin1(p, end - p);
}

QString Decimal::toString() const
{
    QString s = toString(kPlaces);
    if (s.contains(QLatin1Char('.'))) {
        // The point stops this loop, so "100.0000" ends as "100" and not "1".
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

Decimal operator*(Decimal a, Decimal b)
{
    // The raw product carries eight places; dividing by kScale brings it back to four.
    const __int128 p = __int128(a.m_raw) * __int128(b.m_raw);
    return Decimal::fromRaw(std::int64_t(divRound(p, Decimal::kScale)));
}

Decimal operator/(Decimal a, Decimal b)
{
    if (b.m_raw == 0)
        return Decimal();
    __int128 n = __int128(a.m_raw) * Decimal::kScale;
    __int128 d = b.m_raw;
    // divRound needs a positive divisor, so the sign moves to the numerator.
    if (d < 0) {
        d = -d;
        n = -n;
    }
    return Decimal::fromRaw(std::int64_t(divRound(n, d)));
}

} // namespace vm::text
