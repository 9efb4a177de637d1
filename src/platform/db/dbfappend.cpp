/*
 * Appends records to an existing DBF table while holding an exclusive lock on the file. open takes
 * the lock, reads the whole table, checks its size against its header and keeps the layout and
 * record count; append encodes one record and writes it at the computed end. The lock is held
 * until close, so the count in memory stays valid between appends as long as other writers also
 * use flock.
 */
#include "platform/db/dbfappend.h"

#include "platform/text/big5.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::db {

namespace {

QString tr(const char *s)
{
    return QString::fromUtf8(s);
}

bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    return false;
}

// Stores the low byte first whatever the host's byte order: 258 in two bytes becomes 02 01.
void putLe(char *p, quint32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

// pwrite may write only part of the data, so the loop goes on from where it stopped. A result of 0
// counts as failure, which keeps the loop from spinning.
bool writeAll(int fd, const char *data, qint64 size, qint64 at)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
        at += n;
    }
    return true;
}

// The size is taken once and checked against the limit before memory is reserved. If the file
// turns out shorter while being read, pread returns 0 and the read fails.
bool readAll(int fd, QByteArray *out)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxDbfBytes)
        return false;
    out->resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t n = ::pread(fd, out->data() + done, size_t(st.st_size - done), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

quint32 le(const char *p, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint32(static_cast<unsigned char>(p[i]));
    // The unsigned char cast above keeps bytes from 0x80 up from being sign-extended into the
    // higher bits.
    return v;
}

} // namespace

DbfAppender::~DbfAppender()
{
    close();
}

bool DbfAppender::open(const QString &path, const QStringList &required, QString *error, int waitMs)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(error, tr("無法開啟 (%1)").arg(QString::fromLocal8Bit(std::strerror(errno))));
    QElapsedTimer waited;
    waited.start();
    // Polls every 10 ms instead of blocking, so waitMs can end the wait. The time is checked after
    // a failed try, so even a wait of 0 makes one attempt.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited.elapsed() > waitMs) {
            ::close(fd);
            return fail(error, tr("檔案被鎖定"));
        }
        QThread::msleep(10);
    }
    // Stored before the checks below, so that close() can release the lock and the descriptor when
    // one of them fails.
    m_fd = fd;

    // Under the lock: the table as it stands now.
    QByteArray bytes;
    if (!readAll(fd, &bytes)) {
        close();
        return fail(error, tr("無法讀取"));
    }
    DbfTable t;
    QString why;
    if (!t.parse(bytes, &why)) {
        close();
        return fail(error, tr("檔頭不正確"));
    }
    const char *p = bytes.constData();
    m_headerLength = int(le(p + 8, 2));
    m_recordLength = int(le(p + 10, 2));
    m_count = int(le(p + 4, 4));
    const qint64 records = qint64(m_headerLength) + qint64(m_count) * m_recordLength;
    // The file must end right after its last record or one 0x1a byte later. With a header of 97
    // bytes and 3 records of 20, that means 157 or 158 bytes. Any other size is refused, because
    // append computes its write position from these numbers.
    if (bytes.size() == records) {
        m_endMark = false;
    } else if (bytes.size() == records + 1 && bytes.back() == char(0x1a)) {
        m_endMark = true;
    } else {
        close();
        return fail(error, tr("記錄數與檔案大小不符"));
    }
    m_fields = t.fields();
    for (const QString &f : required) {
        if (t.fieldIndex(f) < 0) {
            close();
            return fail(error, tr("缺少欄位 %1").arg(f));
        }
    }
    return true;
}

// 0 means there is no such field; append relies on this to reject unknown names.
int DbfAppender::fieldWidth(const QString &name) const
{
    for (const DbfField &f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return f.length;
    return 0;
}

// All values are checked and encoded before the first write, so a rejected value leaves the file
// untouched. Fields without a value get their type's empty form.
bool DbfAppender::append(const QVariantHash &values, QString *error)
{
    if (m_fd < 0)
        return fail(error, tr("檔案未開啟"));
    // The lookup by field name below is case-sensitive, hence the upper-case keys.
    QVariantHash byName;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        byName.insert(it.key().toUpper(), it.value());
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        if (fieldWidth(it.key()) == 0)
            return fail(error, tr("缺少欄位 %1").arg(it.key()));

    QByteArray rec(m_recordLength, ' ');
    // The first byte is the deletion flag; a space marks a live record.
    rec[0] = ' ';
    for (const DbfField &f : std::as_const(m_fields)) {
        const QVariant v = byName.value(f.name);
        QByteArray out;
        switch (f.type) {
        case 'C': {
            // The width counts Big5 bytes, so a field of 10 holds five Chinese characters. Longer
            // text is refused, not cut.
            out = text::toBig5(v.toString());
            if (out.size() > f.length)
                return fail(error, tr("欄位 %1 只可容納 %2 個字元").arg(f.name).arg(f.length));
            out = out.leftJustified(f.length, ' ');
            break;
        }
        case 'D':
            out = v.toDate().isValid() ? v.toDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray();
            out = out.leftJustified(f.length, ' ', true);
            break;
        case 'N':
        case 'F': {
            bool ok = false;
            const double d = v.toDouble(&ok);
            // A missing or non-numeric value gives blanks, not zero. With width 8 and 2 decimals,
            // 12.5 is stored as three spaces and "12.50".
            out = v.isValid() && ok ? QByteArray::number(d, 'f', f.decimals) : QByteArray();
            if (out.size() > f.length)
                return fail(error, tr("欄位 %1 只可容納 %2 個字元").arg(f.name).arg(f.length));
            out = out.rightJustified(f.length, ' ');
            break;
        }
        case 'L':
            out = QByteArray(1, v.isValid() ? (v.toBool() ? 'T' : 'F') : ' ').leftJustified(f.length, ' ');
            break;
        case 'T': {
            // Binary, not text: the Julian day and then the milliseconds since midnight, four
            // bytes each, low byte first. Noon is 43200000; an empty value stays all zero bytes.
            out = QByteArray(f.length, '\0');
            const QDateTime t = v.toDateTime();
            if (t.isValid() && f.length >= 8) {
                putLe(out.data(), quint32(t.date().toJulianDay()), 4);
                putLe(out.data() + 4, quint32(t.time().msecsSinceStartOfDay()), 4);
            }
            break;
        }
        default: out = QByteArray(f.length, ' '); break;
        }
        // The extra 1 steps over the deletion flag, which f.offset does not count.
        std::memcpy(rec.data() + 1 + f.offset, out.constData(), size_t(f.length));
    }

    // The record and the end mark first, flushed; then the count that makes it part of the table.
    const qint64 at = qint64(m_headerLength) + qint64(m_count) * m_recordLength;
    rec.append(char(0x1a));
    // The write starts where an old end mark would stand and replaces it. In the example above,
    // the record fills offsets 157 to 176 and the new mark lands at 177. On failure m_count is
    // unchanged, so another append would write to the same place.
    if (!writeAll(m_fd, rec.constData(), rec.size(), at) || ::fdatasync(m_fd) != 0)
        return fail(error, tr("無法寫入"));
    char header[8];
    const QDate today = QDate::currentDate();
    // The date of last update, with the year counted from 1900 and held to one byte: 2025 gives
    // 125.
    header[0] = char(qBound(0, today.year() - 1900, 255));
    header[1] = char(today.month());
    header[2] = char(today.day());
    putLe(header + 3, quint32(m_count + 1), 4);
    // Starts at offset 1, leaving the file type byte alone; the count at header + 3 thus lands at
    // offset 4, where open reads it.
    if (!writeAll(m_fd, header, 7, 1) || ::fdatasync(m_fd) != 0)
        return fail(error, tr("無法寫入"));
    ++m_count;
    m_endMark = true;
    return true;
}

// May be called repeatedly: m_fd below 0 means nothing is open, which append checks too.
void DbfAppender::close()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
    m_fields.clear();
}

} // namespace vm::db
