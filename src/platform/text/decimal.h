#pragma once
// Exact fixed-point numbers for money and quantities: four decimal places held in a 64-bit
// integer, rounding half away from zero. Never use double for amounts.

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

namespace vm::text {

class Decimal
{
public:
    static constexpr int kPlaces = 4;
    static constexpr std::int64_t kScale = 10000;

    constexpr Decimal() = default;
    constexpr Decimal(int v) : m_raw(std::int64_t(v) * kScale) {}
    constexpr Decimal(long long v) : m_raw(std::int64_t(v) * kScale) {}

    // From the integer held in a store column scaled by 10^places.
    static Decimal fromScaled(std::int64_t value, int places);
    static constexpr Decimal fromRaw(std::int64_t raw) { Decimal d; d.m_raw = raw; return d; }
    // Reads "1234", "-12.5", "1,234.5678", " +3 "; more than four places are rounded. Empty or bad
    // text gives nothing.
    static std::optional<Decimal> parse(const QString &text);
    // parse() with 0 for text that is not a number.
    static Decimal fromString(const QString &text);

    constexpr std::int64_t raw() const { return m_raw; }
    // The value scaled by 10^places, rounded half away from zero (what a store column holds).
    std::int64_t toScaled(int places) const;

    Decimal round(int places) const;   // 0..4 places
    Decimal trunc() const;             // towards zero, no places
    Decimal abs() const { return fromRaw(m_raw < 0 ? -m_raw : m_raw); }
    bool isZero() const { return m_raw == 0; }
    bool isNegative() const { return m_raw < 0; }
    std::int64_t integerPart() const { return m_raw / kScale; }

    // Fixed number of places (rounded), '.' as the point, '-' for negatives; no grouping.
    QString toString(int places) const;
    // Shortest text: trailing zeros of the fraction dropped.
    QString toString() const;
    double toDouble() const { return double(m_raw) / double(kScale); }

    Decimal operator-() const { return fromRaw(-m_raw); }
    Decimal &operator+=(Decimal o) { m_raw += o.m_raw; return *this; }
    Decimal &operator-=(Decimal o) { m_raw -= o.m_raw; return *this; }
    friend Decimal operator+(Decimal a, Decimal b) { return a += b; }
    friend Decimal operator-(Decimal a, Decimal b) { return a -= b; }
    // Products and quotients are exact to four places, rounded half away from zero.
    friend Decimal operator*(Decimal a, Decimal b);
    // Division by zero gives zero (a screen total over nothing is nothing).
    friend Decimal operator/(Decimal a, Decimal b);
    Decimal &operator*=(Decimal o) { return *this = *this * o; }
    Decimal &operator/=(Decimal o) { return *this = *this / o; }

    friend constexpr bool operator==(Decimal a, Decimal b) { return a.m_raw == b.m_raw; }
    friend constexpr std::strong_ordering operator<=>(Decimal a, Decimal b) { return a.m_raw <=> b.m_raw; }

private:
    std::int64_t m_raw = 0;
};

} // namespace vm::text

Q_DECLARE_METATYPE(vm::text::Decimal)
