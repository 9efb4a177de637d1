/*
 * Measures, cuts, pads and overwrites text by byte columns while it stays in UTF-16. The functions
 * share one walk over the characters, and big5Replace is built from the cutting and padding ones.
 * Widths come from the fixed rule in charWidth and not from the encoder, which only the two
 * conversions at the end use.
 */
#include "big5.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace vm::text {

namespace {

// Walks s character by character, calling f(startIndex, charLength, width); stops when f returns false.
template <typename F>
void forEachChar(const QString &s, F &&f)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        qsizetype len = 1;
        char32_t c = s.at(i).unicode();
        // A surrogate pair is stepped over as one character of width 2; an unpaired surrogate also
        // counts as one.
        if (s.at(i).isHighSurrogate() && i + 1 < n && s.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            len = 2;
        }
        if (!f(i, len, charWidth(c)))
            return;
        i += len;
    }
}

} // namespace

int charWidth(char32_t c)
{
    return c < 0x80 ? 1 : 2;
}

int big5Width(const QString &s)
{
    int w = 0;
    forEachChar(s, [&](qsizetype, qsizetype, int cw) {
        w += cw;
        return true;
    });
    return w;
}

QString big5Left(const QString &s, int maxBytes)
{
    if (maxBytes <= 0)
        return {};
    int w = 0;
    qsizetype end = 0;
    forEachChar(s, [&](qsizetype i, qsizetype len, int cw) {
        if (w + cw > maxBytes)
            return false;
        w += cw;
        end = i + len;
        return true;
    });
    return s.left(end);
}

QString big5Mid(const QString &s, int pos, int len)
{
    if (pos < 1 || len <= 0)
        return {};
    const int first = pos;           // first byte wanted (1-based)
    const int last = pos + len - 1;  // last byte wanted
    QString out;
    int at = 1;                      // byte position of the current character
    forEachChar(s, [&](qsizetype i, qsizetype clen, int cw) {
        const int endByte = at + cw - 1;
        if (at > last)
            return false;
        // A character must lie wholly inside the window. With "A", a two-byte character and "B",
        // pos 2 and len 1 give nothing, because the second character covers bytes 2 to 3.
        if (at >= first && endByte <= last)
            out += s.mid(i, clen);
        at += cw;
        return true;
    });
    return out;
}

QString big5PadRight(const QString &s, int width, QChar pad)
{
    QString out = big5Left(s, width);
    int w = big5Width(out);
    const int pw = charWidth(pad.unicode());
    while (w + pw <= width) {
        out += pad;
        w += pw;
    }
    // A two-byte pad can leave one byte over, which a blank fills: "AB" padded to 5 gets one wide
    // pad and one blank.
    if (w < width)
        out += QString(width - w, QLatin1Char(' '));
    return out;
}

QString big5Replace(const QString &s, int pos, int len, const QString &value)
{
    if (pos < 1 || len <= 0)
        return s;
    QString base = s;
    const int need = pos + len - 1;
    if (big5Width(base) < need)
        base = big5PadRight(base, need);
    const QString head = big5Mid(base, 1, pos - 1);
    const int headW = big5Width(head);
    const QString tail = big5Mid(base, need + 1, big5Width(base) - need);
    // A character cut by the window's edges becomes blanks so that every later position stays put.
    QString mid = big5PadRight(value, len);
    QString out = head + QString(pos - 1 - headW, QLatin1Char(' ')) + mid;
    // The tail may start later than need + 1 when the window's end cuts a character. For two wide
    // characters with pos 2 and len 2, head and tail are both empty, so the result is one blank,
    // two bytes of value and one blank, still 4 bytes.
    const int tailStart = big5Width(base) - big5Width(tail) + 1;
    out += QString(tailStart - (need + 1), QLatin1Char(' ')) + tail;
    return out;
}

QByteArray toBig5(const QString &s)
{
    QStringEncoder enc("Big5");
    return enc.encode(s);
}

QString fromBig5(const QByteArray &bytes)
{
    QStringDecoder dec("Big5");
    return dec.decode(bytes);
}

} // namespace vm::text
