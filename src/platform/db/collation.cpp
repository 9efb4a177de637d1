#include "platform/db/collation.h"

#include "platform/text/datefmt.h"

#include <QDate>

#include <QSqlDriver>
#include <QStringEncoder>
#include <QVariant>

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace vm::db {

namespace {

// Sort key of every code point of the Basic Multilingual Plane: the code point itself for ASCII,
// the two-byte Big5 code (0x8140 and above) for a Big5 character, and 0x10000 + code point for
// one Big5 lacks.
const std::vector<quint32> &keyTable()
{
    static std::vector<quint32> table;
    static std::once_flag once;
    std::call_once(once, [] {
        table.resize(0x10000);
        QStringEncoder enc("Big5", QStringConverter::Flag::Stateless);
        for (quint32 cp = 0; cp < 0x10000; ++cp) {
            if (cp < 0x80) {
                table[cp] = cp;
                continue;
            }
            table[cp] = 0x10000 + cp;
            if (cp >= 0xD800 && cp <= 0xDFFF)
                continue;
            const QChar ch{char16_t(cp)};
            const QByteArray b = enc.encode(QStringView(&ch, 1));
            if (b.size() == 2)
                table[cp] = (quint32(quint8(b[0])) << 8) | quint8(b[1]);
            enc.resetState();
        }
    });
    return table;
}

inline quint32 keyOf(char32_t cp, const std::vector<quint32> &t)
{
    return cp < 0x10000 ? t[cp] : 0x10000 + cp;
}

// Next code point of UTF-8 text; malformed bytes are taken one by one.
inline char32_t nextUtf8(const unsigned char *&p, const unsigned char *end)
{
    const unsigned char c = *p++;
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t cp = extra == 3 ? (c & 0x07) : extra == 2 ? (c & 0x0F) : (c & 0x1F);
    if (extra == 0 || end - p < extra)
        return 0xDC00 + c;   // sorts with the characters Big5 lacks
    for (int i = 0; i < extra; ++i)
        cp = (cp << 6) | (*p++ & 0x3F);
    return cp;
}

template<typename NextA, typename NextB>
int compareWith(NextA nextA, NextB nextB)
{
    const std::vector<quint32> &t = keyTable();
    int tie = 0;   // first difference of two characters with one Big5 code
    for (;;) {
        char32_t a = 0, b = 0;
        const bool hasA = nextA(a);
        const bool hasB = nextB(b);
        if (!hasA || !hasB) {
            if (hasA != hasB)
                return hasA ? 1 : -1;
            return tie;
        }
        if (a == b)
            continue;
        const quint32 ka = keyOf(a, t), kb = keyOf(b, t);
        if (ka != kb)
            return ka < kb ? -1 : 1;
        if (tie == 0)
            tie = a < b ? -1 : 1;
    }
}

// The length of the leading characters two UTF-8 texts share byte for byte, whole characters
// only (decoded the same in both, so they leave the comparison as it was).
int sharedLead(const unsigned char *a, const unsigned char *b, int n)
{
    int i = 0;
    while (i < n && a[i] == b[i]) {
        const unsigned char c = a[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra == 0 || i + extra >= n || std::memcmp(a + i + 1, b + i + 1, size_t(extra)) != 0)
            break;
        i += 1 + extra;
    }
    return i;
}

int sqliteCompare(void *, int lenA, const void *a, int lenB, const void *b)
{
    const auto *pa = static_cast<const unsigned char *>(a), *ea = pa + lenA;
    const auto *pb = static_cast<const unsigned char *>(b), *eb = pb + lenB;
    // Keys of one column often share their start (a sort index, a range of codes).
    const int lead = sharedLead(pa, pb, std::min(lenA, lenB));
    pa += lead;
    pb += lead;
    return compareWith(
        [&](char32_t &c) { if (pa >= ea) return false; c = nextUtf8(pa, ea); return true; },
        [&](char32_t &c) { if (pb >= eb) return false; c = nextUtf8(pb, eb); return true; });
}

// big5left(text, bytes): the longest leading part of the text that takes at most that many Big5
// bytes (a sort key on the first bytes of a text).
void sqliteBig5Left(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto *p = sqlite3_value_text(argv[0]);
    const int len = sqlite3_value_bytes(argv[0]);
    const int maxBytes = sqlite3_value_int(argv[1]);
    const unsigned char *s = p, *e = p + len;
    int used = 0;
    while (s < e) {
        const unsigned char *at = s;
        const char32_t c = nextUtf8(s, e);
        const int w = c < 0x80 ? 1 : 2;
        if (used + w > maxBytes) {
            s = at;
            break;
        }
        used += w;
    }
    sqlite3_result_text(ctx, reinterpret_cast<const char *>(p), int(s - p), SQLITE_TRANSIENT);
}

// datetext(date, code): a stored date (ISO text) as the screens show it in date format `code`
// (a sort key on the shown text of a date); '' for the empty date.
void sqliteDateText(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString iso = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])),
                                          sqlite3_value_bytes(argv[0]));
    const QString code = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                                           sqlite3_value_bytes(argv[1]));
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    const QByteArray out = d.isValid() ? text::formatDate(d, code).toUtf8() : QByteArray();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

} // namespace

int compareBig5(const QString &a, const QString &b)
{
    const QList<uint> ua = a.toUcs4(), ub = b.toUcs4();
    qsizetype ia = 0, ib = 0;
    return compareWith(
        [&](char32_t &c) { if (ia >= ua.size()) return false; c = ua[ia++]; return true; },
        [&](char32_t &c) { if (ib >= ub.size()) return false; c = ub[ib++]; return true; });
}

quint32 big5Weight(char32_t c)
{
    return keyOf(c, keyTable());
}

bool installBig5Collation(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    if (!handle)
        return false;
    keyTable();
    sqlite3_create_function(handle, "big5left", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sqliteBig5Left,
                            nullptr, nullptr);
    sqlite3_create_function(handle, "datetext", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &sqliteDateText,
                            nullptr, nullptr);
    return sqlite3_create_collation(handle, kBig5Collation, SQLITE_UTF8, nullptr, &sqliteCompare) == SQLITE_OK;
}

bool isReadOnlyConnection(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    return handle && sqlite3_db_readonly(handle, "main") == 1;
}

} // namespace vm::db
