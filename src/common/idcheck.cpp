#include "common/idcheck.h"

#include <array>

namespace vm {

namespace {

// Tens digit plus units digit.
int digitSum(int x)
{
    return x / 10 + x % 10;
}

// The digit value of a character; a character that is no digit counts as 0.
int digitValue(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : 0;
}

// The two-digit codes of the first letter of a personal ID, A to Z.
constexpr std::array<int, 26> kLetterCodes = {10, 11, 12, 13, 14, 15, 16, 17, 34, 18, 19, 20, 21,
                                              22, 35, 23, 24, 25, 26, 27, 28, 29, 32, 30, 31, 33};

bool businessNumber(const QString &n)
{
    if (n.size() != 8)
        return false;
    int d[9];
    for (int i = 0; i < 8; ++i)
        d[i + 1] = digitValue(n.at(i));
    const int sum = d[1] + d[3] + d[5] + d[8] + digitSum(2 * d[2]) + digitSum(2 * d[4])
                    + digitSum(2 * d[6]) + digitSum(4 * d[7]);
    if (sum % 10 == 0)
        return true;
    // 4 x 7 = 28 counts once as 10 and once as 1.
    return n.at(6) == QLatin1Char('7') && (sum + 1) % 10 == 0;
}

bool personalId(const QString &id)
{
    if (id.isEmpty())
        return false;
    const QChar first = id.at(0).toUpper();
    if (first < QLatin1Char('A') || first > QLatin1Char('Z'))
        return false;
    const int code = kLetterCodes[size_t(first.unicode() - 'A')];
    int sum = code / 10 + 9 * (code % 10);
    // Characters 2 to 9 with the weights 8 to 1 (a missing one counts as 0), then the last
    // character of the ID whatever its place.
    for (int i = 1; i <= 8; ++i)
        sum += (i < id.size() ? digitValue(id.at(i)) : 0) * (9 - i);
    sum += digitValue(id.at(id.size() - 1));
    return sum % 10 == 0;
}

} // namespace

bool chkid(const QString &kind, const QString &number)
{
    const QString n = number.trimmed();
    if (kind == QLatin1String("C"))
        return businessNumber(n);
    if (kind == QLatin1String("P"))
        return personalId(n);
    return false;
}

QString ntop(const text::Decimal &amount, const QString &alphabet, const QString &decimals)
{
    bool isNumber = false;
    int places = decimals.trimmed().toInt(&isNumber);
    if (!isNumber || places < 0)
        places = 0;
    QString result;
    if (places <= text::Decimal::kPlaces) {
        result = amount.toString(places);
    } else {
        result = amount.toString(text::Decimal::kPlaces) + QString(places - text::Decimal::kPlaces, QLatin1Char('0'));
    }
    QString codes = alphabet.left(13);
    codes = codes.leftJustified(13, QLatin1Char(' '));
    static const QString sources = QStringLiteral("0123456789.+-");
    for (int i = 0; i < 13; ++i)
        result.replace(sources.at(i), codes.at(i));
    return result;
}

} // namespace vm
