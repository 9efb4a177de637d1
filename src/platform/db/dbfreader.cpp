/*
 * Loads a dBase table into memory and hands out its fields by row and column. read bounds the size
 * and passes the bytes to parse, which checks the header and descriptors in local variables and
 * replaces the members once nothing can fail any more. The accessors find a row through record,
 * which answers null out of range, so they need no loaded table to be called. wholeFileFault adds
 * the stricter checks that parse lets pass, for files that must be complete.
 */
#include "platform/db/dbfreader.h"

#include "platform/text/big5.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

namespace vm::db {

namespace {

// The bytes go through unsigned char, because a plain char of 0x80 or more could be sign-extended
// and spoil the higher bits. The bytes 10 27 00 00 give 0x2710, which is 10000.
quint32 le32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}

quint16 le16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | (u[1] << 8));
}

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;

} // namespace

QString dbfTooLargeText(const QString &path)
{
    return QStringLiteral("資料檔 %1 超過 %2 MB,不是可讀取的資料檔,未讀取").arg(path).arg(kMaxDbfBytes >> 20);
}

bool DbfTable::read(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        m_fault = Fault::Unreadable;
        return false;
    }
    // The size as it stands, and no more than one byte past the bound whatever it grows to
    // while read.
    QByteArray bytes;
    if (f.size() <= kMaxDbfBytes) {
        bytes.reserve(qsizetype(f.size()));
        char chunk[65536];
        qint64 n = 0;
        while (bytes.size() <= kMaxDbfBytes && (n = f.read(chunk, sizeof chunk)) > 0)
            bytes.append(chunk, qsizetype(n));
    }
    // The size is asked again after reading, so a file that grew past the bound meanwhile is
    // refused too. The table read before keeps its contents; only m_fault changes.
    if (f.size() > kMaxDbfBytes || bytes.size() > kMaxDbfBytes) {
        if (error)
            *error = dbfTooLargeText(path);
        m_fault = Fault::TooLarge;
        return false;
    }
    return parse(bytes, error);
}

bool DbfTable::parse(const QByteArray &bytes, QString *error)
{
    const auto fail = [this, error](Fault fault, const char *why) {
        m_fault = fault;
        if (error)
            *error = QString::fromLatin1(why);
        return false;
    };
    // The smallest header is 32 bytes and the 0x0D mark, hence 33 bytes at least.
    if (bytes.size() < kHeaderSize + 1)
        return fail(Fault::NotDbase, "file too short for a dBase header");
    const char *p = bytes.constData();
    const int headerLength = le16(p + 8);
    const int recordLength = le16(p + 10);
    const quint32 stated = le32(p + 4);
    // With the header length held within the file, the descriptor loop below cannot read past the
    // bytes. The record length is checked next because it is a divisor further down.
    if (headerLength < kHeaderSize + 1 || headerLength > bytes.size())
        return fail(Fault::NotDbase, "bad dBase header");
    if (recordLength < 1)
        return fail(Fault::ZeroRecordLength, "bad dBase header");

    QList<DbfField> fields;
    int offset = 0;
    bool terminated = false;
    int at = kHeaderSize;
    // A header of 97 bytes holds descriptors at 32 and 64. At 96 no whole descriptor fits, so the
    // loop ends and the check after it finds the mark. With a longer header, such as one with a
    // back link, the mark is found inside the loop.
    for (; at + kDescriptorSize <= headerLength; at += kDescriptorSize) {
        if (p[at] == '\r') {
            terminated = true;
            break;
        }
        DbfField fd;
        int n = 0;
        while (n < 11 && p[at + n] != '\0')
            ++n;
        fd.name = QString::fromLatin1(p + at, n).trimmed().toUpper();
        fd.type = p[at + 11];
        fd.length = static_cast<unsigned char>(p[at + 16]);
        fd.decimals = static_cast<unsigned char>(p[at + 17]);
        // A stored width of 44 with 1 in the decimals byte is a text of 44 + 256 = 300 bytes.
        if (fd.type == 'C')   // long texts keep the high byte of their width in the decimals
            fd.length += fd.decimals * 256, fd.decimals = 0;
        fd.offset = offset;
        if (fd.name.isEmpty() || fd.length < 1)
            return fail(Fault::BadDescriptor, "bad dBase field descriptor");
        offset += fd.length;
        fields.append(fd);
    }
    if (!terminated && at < headerLength && p[at] == '\r')
        terminated = true;
    if (fields.isEmpty())
        return fail(Fault::NotDbase, "dBase header without fields");
    // The 1 is the deletion mark, which the field offsets leave out. A record longer than its
    // fields is accepted, and the rest of it is not read.
    if (offset + 1 > recordLength)
        return fail(Fault::FieldsOverrun, "dBase fields longer than the record");

    // The division drops a partly written last record and the end-of-file byte: 158 bytes with a
    // header of 97 and records of 20 leave 61, so 3 records. A record has at least 2 bytes here,
    // so the single end byte cannot count as one.
    const qint64 present = (qint64(bytes.size()) - headerLength) / recordLength;
    m_bytes = bytes;
    m_fields = fields;
    m_headerLength = headerLength;
    m_recordLength = recordLength;
    // The header's count is what the writer meant; what the file holds is what can be read.
    m_stated = stated;
    m_terminated = terminated;
    m_count = int(present);
    m_fault = Fault::None;
    return true;
}

DbfTable::Fault DbfTable::wholeFileFault() const
{
    if (m_fault != Fault::None)
        return m_fault;
    if (!m_terminated)
        return Fault::DescriptorsOverrun;
    // Only a shortage is a fault; more records in the file than the header states are accepted.
    if (m_stated > m_count)
        return Fault::Truncated;
    return Fault::None;
}

// When two fields share a name, the first one is found.
int DbfTable::fieldIndex(const QString &name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Points at the deletion mark, so field data starts one byte later. The pointer holds until the
// next successful read or parse replaces m_bytes.
const char *DbfTable::record(int row) const
{
    if (row < 0 || row >= m_count)
        return nullptr;
    return m_bytes.constData() + m_headerLength + qint64(row) * m_recordLength;
}

bool DbfTable::isValid(int row) const
{
    const char *r = record(row);
    return r && (*r == ' ' || *r == '*');
}

bool DbfTable::isDeleted(int row) const
{
    const char *r = record(row);
    // Anything but a blank counts as deleted, so a caller that skips deleted rows also skips
    // unwritten and out-of-range ones.
    return !r || *r != ' ';
}

QByteArray DbfTable::bytes(int row, int field) const
{
    const char *r = record(row);
    if (!r || field < 0 || field >= m_fields.size())
        return QByteArray();
    const DbfField &f = m_fields.at(field);
    // The array refers to m_bytes without copying. A result without a zero byte still does so when
    // returned and must not outlive the table or its next successful parse.
    QByteArray raw = QByteArray::fromRawData(r + 1 + f.offset, f.length);
    const qsizetype nul = raw.indexOf('\0');
    return nul >= 0 ? raw.left(nul) : raw;
}

QString DbfTable::text(int row, int field) const
{
    return text::fromBig5(bytes(row, field));
}

QVariant DbfTable::value(int row, int field) const
{
    const char *r = record(row);
    if (!r || field < 0 || field >= m_fields.size())
        return QVariant();
    const DbfField &f = m_fields.at(field);
    const char *v = r + 1 + f.offset;
    switch (f.type) {
    case 'N':
    case 'F': {
        bool ok = false;
        // Blanks, and the asterisks of a number too wide for its field, fail the conversion and
        // give an invalid value.
        const double d = QByteArray(v, f.length).trimmed().toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    case 'D': {
        // The minimum keeps a field narrower than 8 bytes from reading into its neighbour; such a
        // field does not match the pattern and is invalid.
        const QDate d = QDate::fromString(QString::fromLatin1(v, qMin(f.length, 8)), QStringLiteral("yyyyMMdd"));
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case 'L':
        switch (*v) {
        case 'T': case 't': case 'Y': case 'y': return true;
        case 'F': case 'f': case 'N': case 'n': return false;
        default: return QVariant();
        }
    case 'I':
        return f.length == 4 ? QVariant(int(qint32(le32(v)))) : QVariant();
    case 'T': {
        if (f.length < 8)
            return QVariant();
        const qint64 day = qint32(le32(v));
        const qint64 ms = qint32(le32(v + 4));
        // The time must lie within one day of 86400000 ms. Day 2451545 with 43200000 ms is noon on
        // 1 January 2000.
        if (day <= 0 || ms < 0 || ms >= 86400000)
            return QVariant();
        const QDate d = QDate::fromJulianDay(day);
        if (!d.isValid())
            return QVariant();
        return QDateTime(d, QTime::fromMSecsSinceStartOfDay(int(ms)));
    }
    default: {
        QString s = text(row, field);
        while (!s.isEmpty() && s.back() == QLatin1Char(' '))
            s.chop(1);
        return s;
    }
    }
}

} // namespace vm::db
