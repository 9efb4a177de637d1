#pragma once
// Writes dBase tables for tests, as a telephony program leaves them: a plain header (version
// byte 0x03), field descriptors, records with their deletion mark, the end-of-file byte. Types C (Big5 text),
// N, D (QDate), L (bool) and T (QDateTime: Julian day and milliseconds, 32-bit little-endian).
//
//   vm::test::DbfSpec s{{{"callid", 'C', 20}, {"telidno", 'C', 10}, {"wstatus", 'C', 1}, {"datem", 'T', 8}}};
//   s.rows = {{"0912345678", "101", "1", QDateTime(...)}};
//   QVERIFY(vm::test::writeDbf(path, s));

#include "platform/text/big5.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QVariant>

namespace vm::test {

struct DbfColumn {
    const char *name;
    char type;
    int length;
    int decimals = 0;
};

struct DbfSpec {
    QList<DbfColumn> columns;
    QList<QVariantList> rows = {};
    QList<int> deleted = {};      // rows written with the deletion mark
    int statedCount = -1;         // the header's record count (-1: the rows written)
};

inline void putLe(QByteArray &b, int at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

inline QByteArray dbfBytes(const DbfSpec &s)
{
    const int n = int(s.columns.size());
    const int headerLength = 32 + 32 * n + 1;
    int recordLength = 1;
    for (const DbfColumn &c : s.columns)
        recordLength += c.length;
    QByteArray b(headerLength, '\0');
    b[0] = char(0x03);
    b[1] = char(126);
    b[2] = char(12);
    b[3] = char(26);
    putLe(b, 4, quint32(s.statedCount < 0 ? s.rows.size() : s.statedCount), 4);
    putLe(b, 8, quint32(headerLength), 2);
    putLe(b, 10, quint32(recordLength), 2);
    for (int i = 0; i < n; ++i) {
        const DbfColumn &c = s.columns.at(i);
        const QByteArray name = QByteArray(c.name).toUpper().left(10);
        const int at = 32 + 32 * i;
        for (int k = 0; k < name.size(); ++k)
            b[at + k] = name.at(k);
        b[at + 11] = c.type;
        b[at + 16] = char(c.length);
        b[at + 17] = char(c.decimals);
    }
    b[headerLength - 1] = '\r';
    for (int r = 0; r < s.rows.size(); ++r) {
        QByteArray rec(1, s.deleted.contains(r) ? '*' : ' ');
        const QVariantList &row = s.rows.at(r);
        for (int i = 0; i < n; ++i) {
            const DbfColumn &c = s.columns.at(i);
            const QVariant v = i < row.size() ? row.at(i) : QVariant();
            QByteArray f;
            switch (c.type) {
            case 'N':
                f = v.isNull() ? QByteArray() : QByteArray::number(v.toDouble(), 'f', c.decimals);
                f = f.rightJustified(c.length, ' ', true);
                break;
            case 'D':
                f = v.toDate().isValid() ? v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
                break;
            case 'L':
                f = v.isNull() ? QByteArray("?") : QByteArray(v.toBool() ? "T" : "F");
                break;
            case 'T': {
                f = QByteArray(8, '\0');
                const QDateTime t = v.toDateTime();
                if (t.isValid()) {
                    putLe(f, 0, quint32(t.date().toJulianDay()), 4);
                    putLe(f, 4, quint32(t.time().msecsSinceStartOfDay()), 4);
                }
                break;
            }
            default:
                f = text::toBig5(v.toString()).leftJustified(c.length, ' ', true);
                break;
            }
            rec += f.leftJustified(c.length, ' ', true);
        }
        b += rec;
    }
    b += char(0x1a);
    return b;
}

inline bool writeDbf(const QString &path, const DbfSpec &s)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(dbfBytes(s));
    return f.commit();
}

// The telephony program's table as the poll reads it.
inline DbfSpec fstatusSpec()
{
    return DbfSpec{{{"callid", 'C', 20}, {"telidno", 'C', 10}, {"wstatus", 'C', 1}, {"datem", 'T', 8},
                    {"datadate", 'D', 8}, {"ttime", 'C', 8}, {"memo", 'C', 40}}};
}

} // namespace vm::test
