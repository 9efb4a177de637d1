#include "platform/db/dbfwriter.h"

#include "platform/text/big5.h"

#include <QDate>
#include <QSaveFile>

namespace vm::db {

namespace {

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
        const int step = (uchar(all.at(end)) >= 0x81 && end + 1 < all.size()) ? 2 : 1;
        if (end + step > width)
            break;
        end += step;
    }
    QByteArray b = all.left(end);
    b.append(QByteArray(width - end, ' '));
    return b;
}

} // namespace

bool writeTextDbf(const QString &path, const QList<DbfTextField> &fields, const QList<QStringList> &rows,
                  QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (fields.isEmpty())
        return fail(QStringLiteral("no fields"));
    int recordLength = 1;
    for (const DbfTextField &f : fields) {
        const QByteArray name = f.name.toLatin1();
        if (name.isEmpty() || name.size() > 10 || f.length < 1 || f.length > 254)
            return fail(QStringLiteral("bad field %1").arg(f.name));
        recordLength += f.length;
    }
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    QByteArray out(headerLength, '\0');
    const QDate today = QDate::currentDate();
    out[0] = char(0x03);
    out[1] = char(today.year() - 1900);
    out[2] = char(today.month());
    out[3] = char(today.day());
    putLe(out, 4, quint32(rows.size()), 4);
    putLe(out, 8, quint32(headerLength), 2);
    putLe(out, 10, quint32(recordLength), 2);
    out[29] = kBig5CodePage;
    for (int i = 0; i < fields.size(); ++i) {
        const int at = 32 + 32 * i;
        const QByteArray name = fields.at(i).name.toUpper().toLatin1();
        for (int k = 0; k < name.size(); ++k)
            out[at + k] = name.at(k);
        out[at + 11] = 'C';
        out[at + 16] = char(fields.at(i).length);
    }
    out[headerLength - 1] = '\r';
    out.reserve(headerLength + qsizetype(rows.size()) * recordLength + 1);
    for (const QStringList &row : rows) {
        out.append(' ');
        for (int i = 0; i < fields.size(); ++i) {
            const int width = fields.at(i).length;
            out.append(fieldBytes(row.value(i), width));
        }
    }
    out.append(char(0x1a));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return fail(file.errorString());
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace vm::db
