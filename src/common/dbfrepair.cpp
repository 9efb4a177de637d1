/*
 * Repairs table files at byte level by making the record count in the header fit the file's
 * length; FixTable also mends the type byte, and UFIXFPT does the same for a block count. UFIXDBF
 * and FixTable share plausible(), wholeRecords() and writeCount(), which work on a RawFile or on
 * the values read from it; record data is not changed. The byte helpers at the end stand apart
 * from the repair.
 */
#include "common/dbfrepair.h"

#include "common/msgbox.h"
#include "common/settings.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm {

namespace {

bool knownType(quint8 b)
{
    switch (b) {
    case 0x02: case 0x03: case 0x30: case 0x31: case 0x32: case 0x43:
    case 0x63: case 0x83: case 0x8B: case 0xCB: case 0xF5: case 0xFB:
        return true;
    default:
        return false;
    }
}

quint32 le32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const unsigned char *p)
{
    return quint16(p[0] | p[1] << 8);
}

// An open raw file, closed on every path.
struct RawFile {
    // The struct owns this descriptor, so pass it by reference; a copy would close it a second
    // time.
    int fd = -1;
    int error = 0;
    explicit RawFile(const QString &path)
    {
        // Opened for reading and writing, so a file without write permission already fails here
        // and not halfway through a repair.
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            error = errno;
    }
    ~RawFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    qint64 length() const
    {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? qint64(st.st_size) : -1;
    }
    bool read(qint64 at, unsigned char *buffer, qint64 n) const
    {
        return ::pread(fd, buffer, size_t(n), off_t(at)) == n;
    }
    bool write(qint64 at, const unsigned char *buffer, qint64 n) const
    {
        return ::pwrite(fd, buffer, size_t(n), off_t(at)) == n;
    }
};

struct Header {
    quint8 type = 0;
    quint32 count = 0;
    quint16 headerLength = 0;
    quint16 recordLength = 0;
};

// The checks of a plausible header, without the type byte: 0, -11 or -13.
int plausible(const RawFile &f, Header *h)
{
    const qint64 length = f.length();
    unsigned char b[32] = {};
    if (length <= 64 || !f.read(0, b, 32))
        return -11;
    h->type = b[0];
    h->count = le32(b + 4);
    h->headerLength = le16(b + 8);
    h->recordLength = le16(b + 10);
    // A header as long as the file is accepted: that is a table with no records.
    if (h->headerLength > length || h->headerLength <= 64 || h->recordLength == 0)
        return -13;
    return 0;
}

// Counts complete records and leaves out a trailing part: a length of 1000, a header of 296 and
// records of 100 bytes give 704 / 100 = 7.
quint32 wholeRecords(qint64 length, const Header &h)
{
    if (h.headerLength >= length || h.recordLength == 0)
        return 0;
    return quint32((length - h.headerLength) / h.recordLength);
}

bool writeCount(const RawFile &f, quint32 n)
{
    const unsigned char b[4] = {quint8(n), quint8(n >> 8), quint8(n >> 16), quint8(n >> 24)};
    return f.write(4, b, 4);
}

} // namespace

// Returns 0 when the count already fits and the type byte after a repair, such as 48 for 0x30.
// Failures are negative: the negated errno from opening, -EIO from writing, -11 for a file too
// short or unreadable, -12 for an unknown type and -13 for an implausible header.
int UFIXDBF(const QString &path)
{
    RawFile f(path);
    if (f.fd < 0)
        return -f.error;
    if (f.length() <= 64)
        return -11;
    Header h;
    unsigned char b[32] = {};
    if (!f.read(0, b, 32))
        return -11;
    if (!knownType(b[0]))
        return -12;
    if (const int r = plausible(f, &h); r != 0)
        return r;
    const quint32 whole = wholeRecords(f.length(), h);
    if (h.count == whole)
        return 0;
    if (!writeCount(f, whole))
        return -EIO;
    return h.type;
}

// Puts the number of blocks into the first four bytes, high byte first; bytes 6 and 7 hold the
// block size. A length of 1024 with blocks of 64 gives 16, written as 00 00 00 10 in hex.
int UFIXFPT(const QString &path)
{
    RawFile f(path);
    if (f.fd < 0)
        return -f.error;
    unsigned char b[8] = {};
    const qint64 length = f.length();
    f.read(0, b, qMin<qint64>(8, length));
    int blockSize = (b[6] << 8) | b[7];
    // Avoids dividing by zero; bytes 6 and 7 are written back as read, so the file keeps its zero.
    if (blockSize == 0)
        blockSize = 1;
    const quint32 blocks = quint32(length / blockSize);
    const unsigned char out[8] = {quint8(blocks >> 24), quint8(blocks >> 16), quint8(blocks >> 8), quint8(blocks), 0, 0, b[6], b[7]};
    if (!f.write(0, out, 8))
        return -EIO;
    return 0;
}

// Hands out a reference to the static function, so a caller can put another picker in place of the
// dialog. Cancelling gives an empty string.
std::function<QString()> &fixTablePicker()
{
    static std::function<QString()> picker = [] {
        const bool english = englishUi();
        QFileDialog dialog(nullptr, english ? QStringLiteral("Select need to fix table") : QStringLiteral("選擇需要修復的表格"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(QStringLiteral("* (*)"));
        dialog.setLabelText(QFileDialog::FileName, english ? QStringLiteral("Table name") : QStringLiteral("表格名稱"));
        dialog.setLabelText(QFileDialog::Accept, english ? QStringLiteral("Select") : QStringLiteral("選定"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first() : QString();
    };
    return picker;
}

// Returns the number of repairs made, 0 to 2, or -1 without a file name, -2 when the file cannot
// be opened and -3 when its header is implausible.
int FixTable(const QString &path, int keepCopy, int showSteps)
{
    const bool english = englishUi();
    auto T = [english](const char *zh, const char *en) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };
    const bool show = showSteps == 1;
    QString file = path.trimmed();
    if (file.isEmpty() && fixTablePicker())
        file = fixTablePicker()().trimmed();
    if (file.isEmpty())
        return -1;

    // Filled in the inner block and used after it; the block's end closes the file before it is
    // copied.
    Header h;
    {
        RawFile f(file);
        if (f.fd < 0) {
            if (show)
                msgbox(T("W表格開啟確誤!", "WTable open error!"));
            return -2;
        }
        // A file that is no table is refused before anything is written (the type byte is what
        // this repair mends, so it is not a reason to refuse).
        if (plausible(f, &h) != 0) {
            if (show)
                msgbox(T("W不是可修復的表格,未作任何修改:", "WNot a table that can be repaired, nothing was changed:") + file);
            return -3;
        }
    }
    // Copying waits until the file has passed the check, so a refused file leaves an earlier copy
    // alone. The last four characters are replaced: orders.dbf gives orders.FIX.
    if (keepCopy == 1) {
        const QString copy = file.left(file.size() - 4) + QStringLiteral(".FIX");
        // QFile::copy does not overwrite, so an older copy has to go first.
        QFile::remove(copy);
        QFile::copy(file, copy);
    }
    RawFile f(file);
    if (f.fd < 0) {
        if (show)
            msgbox(T("W表格開啟確誤!", "WTable open error!"));
        return -2;
    }
    if (show)
        msgbox(T("D------開始檢查文件錯誤\r1、檢查文件類型字節", "D------Start check the file error\r1、check file type"));
    int repairs = 0;
    if (!knownType(h.type)) {
        const unsigned char type = 0x30;
        if (f.write(0, &type, 1))
            ++repairs;
    }
    const quint32 whole = wholeRecords(f.length(), h);
    if (h.count != whole) {
        if (show)
            msgbox(T("D 2、檢查表記錄數目     錯誤！！已修復！", "D 2、Check the number of table records     error！！fiexed！"));
        // Counted only once written; fsync then asks the system to put the change on disk.
        if (writeCount(f, whole)) {
            ::fsync(f.fd);
            ++repairs;
        }
    } else if (show) {
        msgbox(T("D 2、檢查表記錄數目     正常", "D 2、Check the number of table records     normal"));
    }
    if (show) {
        if (repairs == 0)
            msgbox(T("S檢查無誤,或無法修覆", "SCheck, or repair can not be covered"));
        else
            msgbox(T("S共修覆", "STotal fiexed") + QString::number(repairs).rightJustified(5, QLatin1Char(' '))
                   + T("個錯誤,修覆完成", "errors,revised cover is complete"));
    }
    return repairs;
}

// Low byte first, keeping the low 16 bits: 258 gives 02 01, and 70000 comes back from Word2Dec as
// 4464.
QByteArray Dec2Word(int value)
{
    QByteArray b(2, '\0');
    b[0] = char(value & 0xFF);
    b[1] = char((value >> 8) & 0xFF);
    return b;
}

int Word2Dec(const QByteArray &bytes)
{
    const int lo = bytes.size() > 0 ? quint8(bytes[0]) : 0;
    const int hi = bytes.size() > 1 ? quint8(bytes[1]) : 0;
    return lo | hi << 8;
}

// High byte first, unlike Word2Dec: 01 02 gives 258, and an empty array gives 0.
qint64 UnMSBLSB(const QByteArray &bytes)
{
    qint64 v = 0;
    for (char c : bytes)
        v = (v << 8) | quint8(c);
    return v;
}

// Reverses UnMSBLSB for non-negative values that fit: 258 in four bytes is 00 00 01 02. Higher
// bytes are dropped when count is too small.
QByteArray ToMSBLSB(qint64 value, int count)
{
    if (count < 1)
        count = 1;
    QByteArray b(count, '\0');
    for (int i = count - 1; i >= 0; --i) {
        b[i] = char(value & 0xFF);
        value >>= 8;
    }
    return b;
}

void errHandler(int number, const QString &message, const QString &code, const QString &program, int line)
{
    // Each arg() call fills the lowest markers left, so the calls must follow the numbering.
    msgbox(QStringLiteral("DError number: %1\nError message: %2\nLine of code with error: %3\nLine number of error: %4\nProgram with error: %5")
               .arg(number).arg(message, code).arg(line).arg(program));
}

} // namespace vm
