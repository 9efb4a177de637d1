#pragma once
// Widths and cuts of text measured the way the stored files measure it: in Big5 bytes.
// An ASCII character takes one byte, every other character two. No cut ever splits a character.

#include <QByteArray>
#include <QString>

namespace vm::text {

// Bytes one character takes (a surrogate pair is one character).
int charWidth(char32_t c);

// Width of the whole text in Big5 bytes.
int big5Width(const QString &s);

// The longest leading part of s that fits in maxBytes.
QString big5Left(const QString &s, int maxBytes);

// The part of s from 1-based byte position pos, length bytes long. A character that begins before
// pos, or would end after pos + len - 1, is left out (so the result can be shorter than len).
QString big5Mid(const QString &s, int pos, int len);

// s cut to width bytes, then padded with pad on the right up to width bytes.
QString big5PadRight(const QString &s, int width, QChar pad = QLatin1Char(' '));

// s with the bytes pos..pos+len-1 replaced by value (cut/padded to len); s is padded first when short.
QString big5Replace(const QString &s, int pos, int len, const QString &value);

// Conversion to and from the Big5 code page, for files that outside programs read and write.
QByteArray toBig5(const QString &s);
QString fromBig5(const QByteArray &bytes);

} // namespace vm::text
