#pragma once
// Amounts in Chinese financial numerals and the small value formatters.

#include "platform/text/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm {

// The amount, rounded to a whole number (halves away from zero), in financial numerals followed
// by "圓整": groups of four digits with 仟佰拾, the groups followed by 萬, 億, 兆; a zero digit
// writes nothing (壹仟伍圓整). Every digit of the amount is written, 億 and above included.
// Negative amounts get "＜負＞" in front; zero gives "圓整".
QString capprice(const text::Decimal &amount);
// The same numerals without "圓整"; zero gives "零".
QString capnum(const text::Decimal &number);

// Numeric input mask: decimals "0" or blank -> length x "9"; otherwise (length - d - 1) x "9",
// ".", d x "9".
QString getimk(int length, const QString &decimals);
// Numeric input mask with thousands separators, cut on the left to width characters
// ("99,999,999,999" for 14 and no decimals); one that would begin with "," gets a "9" in front.
QString getpiccomma(int width, int decimals);
// The value rounded to decimals with thousands separators, right-aligned in
// width + (width - decimals - 2) / 3 characters; a value whose digits do not fit the width is
// written rounded to a whole number without separators. Never cut.
QString getcomma(const text::Decimal &value, int width, int decimals);

// The summary of user-defined fields: for each pair with a non-blank caption, caption "=" value,
// joined by "／", cut to 100 Big5 bytes without splitting a character.
QString getudf(const QStringList &captions, const QStringList &values);
// The same for the record with that key in a registered table (udfcap1..20, udffld1..20), looked
// up on the key field of the index tag; empty when no record has the key or the table, tag or
// fields are unknown.
QString getudf(const QSqlDatabase &db, const QString &key, const QString &table, const QString &tag);

// "MAY 7 ,2024": month abbreviation, blank, day, blank, ",", year. Empty for the empty date.
QString capdate(const QDate &date);

// Days of the month, the year given as the date format shows it (a Taiwan year for code "0" and
// any code other than "1".."3") and the month as two digits. 0 when they make no date.
int GetMmaxday(const QString &dateFormatCode, const QString &year, const QString &month);

} // namespace vm
