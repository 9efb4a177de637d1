#pragma once
// Check digits of Taiwan identity numbers, and amounts written in cost-code letters.

#include "platform/text/decimal.h"

#include <QString>

namespace vm {

// Whether the check digit of the number is right. Kind "C": a business number of exactly eight
// characters (the seventh-digit rule: with a "7" in the seventh place a sum one short of a
// multiple of ten passes too). Kind "P": a personal ID beginning with a letter (either case),
// weighed over its characters 2 to 9 and its last character, whatever its length. A character
// that is no digit counts as 0; surrounding blanks are ignored; any other kind is false.
bool chkid(const QString &kind, const QString &number);

// The amount written with the given decimals (a text holding a number; anything else counts as 0)
// and every character replaced through the cost-code alphabet: its 13 characters (padded with
// blanks, or cut) stand for the digits 0 to 9, the point, "+" and "-". The replacements run one
// after the other over the whole text, so a replacement that is itself a digit, point or sign is
// met again by the later ones.
QString ntop(const text::Decimal &amount, const QString &alphabet, const QString &decimals);

} // namespace vm
