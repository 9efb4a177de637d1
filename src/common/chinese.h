#pragma once
// Traditional and simplified Chinese: conversion of texts and of whole tables.
//
// The character mapping uses the character tables of the Taiwan standard (no phrase tables), so
// every character is mapped on its own and a text keeps its number of characters. The store holds
// Unicode text, so a change of code page alone (Big5 to GB without simplifying) changes no
// stored text; the code pages matter only for byte strings that leave the program, and the
// *Bytes forms convert those through the toolkit's converters (Big5 = code page 950, GBK = 936).

#include <QByteArray>
#include <QString>

namespace vm {

class TableSet;

// The text with its traditional characters mapped to simplified ones when simplified is true;
// otherwise the text as it is.
QString big2gb(const QString &text, bool simplified);
// The text with its simplified characters mapped to traditional ones.
QString gb2big(const QString &text);

// Big5 bytes in, GB bytes out (simplified as above); GB bytes in, Big5 bytes out. Characters the
// target code page lacks become "?"; nothing is cut.
QByteArray big2gbBytes(const QByteArray &big5, bool simplified);
QByteArray gb2bigBytes(const QByteArray &gb);

// Whether the character tables could be loaded (the conversions give the text unchanged otherwise).
bool chineseTablesAvailable();

// Converts every character and memo field of every row of the store table: target "BIG" (any
// case) to traditional, "GB" to simplified, "GB2" only the code page (no stored text changes);
// any other target changes nothing. The table is opened exclusively in the set (openonly): a table
// already open there is refused with its in-use message. All rows are written in one
// transaction: a converted value that no longer fits its field refuses the whole table with a
// message naming the field, and any failure leaves the table as it was (so does a missing
// character table, with "W無法載入繁簡轉換字表,資料未轉換"). True when done.
bool setdb_code(TableSet &set, const QString &table, const QString &target);

} // namespace vm
