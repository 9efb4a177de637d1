#pragma once
// Right-trimming of stored texts: character fields keep their values padded with blanks, and
// comparisons and keys work on the text without them.

#include <QString>

namespace vm::text {

// The text without the white space at its end.
inline QString trimRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// The text without the blanks (spaces only) at its end: tabs and line ends stay.
inline QString trimBlanksRight(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return s.left(n);
}

} // namespace vm::text
