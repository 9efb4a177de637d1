/*
 * Builds a whole dBase table in one byte array and writes it to disk in one go. writeDbf checks
 * the columns first, since the header layout and the record loop rely on their widths, then
 * appends header, descriptors and records in file order. Each value is turned into exactly the
 * width of its column, which keeps the records aligned. writeTextDbf converts its fields and rows
 * and goes the same way.
 */
#include "platform/db/dbfwriter.h"

#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QSaveFile>

namespace vm::db {

namespace {

// Stores the lowest bytes of v, least significant first: 353 in two bytes is 61 01. The array must
// already reach to at + bytes.
void putLe(QByteArray &b, int at, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xff);
}

constexpr char kBig5CodePage = char(0x78);   // the language driver mark of code page 950

// The value's Big5 bytes in exactly width bytes: cut before a character that would not fit whole,
// then padded with blanks.
QByteArray fieldBytes(const QString &value, int width)
{
    const QByteArray all = text::toBig5(value);
    int end = 0;
    while (end < all.size()) {
        // A byte from 0x81 up with another after it is taken as a two-byte character. Three such
        // characters in a width of 5 stop at 4 bytes, and one blank fills the rest.
        const int step = (uchar(all.at(end)) >= 0x81 && end + 1 < all.size()) ? 2 : 1;
        if (end + step > width)
            break;
        end += step;
    }
    QByteArray b = all.left(end);
    b.append(QByteArray(width - end, ' '));
    return b;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile file(path);
    // A short write counts as a failure as well. The error text is fetched before cancelWriting,
    // which discards the temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// A number in `width` characters with `decimals` places, right-aligned; asterisks when too wide.
QByteArray numberBytes(const QVariant &value, int width, int decimals)
{
    if (!value.isValid() || value.isNull())
        return QByteArray(width, ' ');
    // A Decimal is used directly; other types go through their text form.
    const text::Decimal d = value.metaType() == QMetaType::fromType<text::Decimal>()
        ? value.value<text::Decimal>() : text::Decimal::fromString(value.toString());
    const QByteArray t = d.round(decimals).toString(decimals).toLatin1();
    // Cutting digits off would leave a different but readable number. Asterisks are read back by
    // DbfTable::value as an invalid value. A text of 5 characters in a width of 8 gets 3 blanks
    // before it.
    if (t.size() > width)
        return QByteArray(width, '*');
    return QByteArray(width - t.size(), ' ') + t;
}

} // namespace

bool writeDbf(const QString &path, const QList<DbfColumn> &columns, const QList<QVariantList> &rows,
              QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (columns.isEmpty())
        return fail(QStringLiteral("no fields"));
    QList<DbfColumn> cols = columns;
    bool integerForm = false; // version byte 0x30, for the 32-bit integer fields
    // Starts at 1 for the deletion mark.
    int recordLength = 1;
    for (DbfColumn &c : cols) {
        const QByteArray name = c.name.toLatin1();
        if (c.type == 'D')
            c.length = 8;
        if (c.type == 'I') {
            c.length = 4;
            integerForm = true;
        }
        const bool known = c.type == 'C' || c.type == 'N' || c.type == 'D' || c.type == 'I';
        // A name of 10 bytes leaves a zero byte in its 11-byte place, and a width up to 254 fits
        // the single length byte. Decimals need room for the point and a digit before it: a number
        // of width 5 takes at most 3.
        if (!known || name.isEmpty() || name.size() > 10 || c.length < 1 || c.length > 254
            || c.decimals < 0 || (c.type == 'N' && c.decimals > 0 && c.decimals > c.length - 2))
            return fail(QStringLiteral("bad field %1").arg(c.name));
        recordLength += c.length;
    }
    const int backLink = integerForm ? 263 : 0;
    // Two columns give 32 + 64 + 1 = 97 bytes, or 360 with the back link.
    const int headerLength = 32 + 32 * int(cols.size()) + 1 + backLink;
    // Filled with zeros, so header bytes not set below, the ends of the names and the back link
    // are zero.
    QByteArray out(headerLength, '\0');
    const QDate today = QDate::currentDate();
    out[0] = integerForm ? char(0x30) : char(0x03);
    // The year is counted from 1900, so 2000 is stored as 100.
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    putLe(out, 4, quint32(rows.size()), 4);
    putLe(out, 8, quint32(headerLength), 2);
    putLe(out, 10, quint32(recordLength), 2);
    out[29] = kBig5CodePage;
    // Descriptor offsets count the deletion mark, unlike DbfField::offset in the reader, so the
    // first field is at 1.
    int offset = 1;
    for (int i = 0; i < cols.size(); ++i) {
        const int at = 32 + 32 * i;
        const QByteArray name = cols.at(i).name.toUpper().toLatin1();
        for (int k = 0; k < name.size(); ++k)
            out[at + k] = name.at(k);
        out[at + 11] = cols.at(i).type;
        if (integerForm)
            putLe(out, at + 12, quint32(offset), 4);
        out[at + 16] = char(cols.at(i).length);
        out[at + 17] = char(cols.at(i).type == 'N' ? cols.at(i).decimals : 0);
        offset += cols.at(i).length;
    }
    out[32 + 32 * int(cols.size())] = '\r';
    out.reserve(headerLength + qsizetype(rows.size()) * recordLength + 1);
    for (const QVariantList &row : rows) {
        out.append(' ');
        for (int i = 0; i < cols.size(); ++i) {
            const DbfColumn &c = cols.at(i);
            // A row shorter than the columns yields invalid values here, which become blanks or 0;
            // values beyond the last column are ignored.
            const QVariant v = row.value(i);
            switch (c.type) {
            case 'N':
                out.append(numberBytes(v, c.length, c.decimals));
                break;
            case 'D': {
                const QDate d = v.toDate();
                out.append(d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' '));
                break;
            }
            case 'I': {
                QByteArray b(4, '\0');
                // Negative numbers keep their two's complement bits: -2 is stored as FE FF FF FF.
                putLe(b, 0, quint32(qint32(v.toInt())), 4);
                out.append(b);
                break;
            }
            default:
                out.append(fieldBytes(v.toString(), c.length));
            }
        }
    }
    out.append(char(0x1a));
    return writeAtomically(path, out, error);
}

bool writeTextDbf(const QString &path, const QList<DbfTextField> &fields, const QList<QStringList> &rows,
                  QString *error)
{
    QList<DbfColumn> columns;
    // The names and widths are not checked here; writeDbf refuses bad ones before anything is
    // written.
    for (const DbfTextField &f : fields)
        columns.append(DbfColumn{f.name, 'C', f.length, 0});
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const QStringList &r : rows) {
        QVariantList v;
        for (const QString &t : r)
            v.append(t);
        values.append(v);
    }
    return writeDbf(path, columns, values, error);
}

} // namespace vm::db
