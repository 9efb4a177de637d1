// The header repairs on small dBase table and memo files written here, and the byte-order
// converters.

#include "common/dbfrepair.h"
#include "common/settings.h"
#include "testsupport/tempsite.h"

#include <QFile>
#include <QtTest>

using namespace vm;

namespace {

// A table file: type byte, stored count, header length, record length, then the records (and
// the extra bytes after them).
QByteArray table(quint8 type, quint32 count, quint16 headerLength, quint16 recordLength, int records, int extra = 0)
{
    // The header area takes headerLength bytes, but falls back to 65 when the length is 32 or
    // less, so bytes 0 to 11 written below fit in the array.
    QByteArray b(headerLength > 32 ? headerLength : 65, '\0');
    b[0] = char(type);
    // The count is stored low byte first: 65537 becomes 01 00 01 00. storedCount reads it back in
    // the same order.
    for (int i = 0; i < 4; ++i)
        b[4 + i] = char((count >> (8 * i)) & 0xFF);
    b[8] = char(headerLength & 0xFF);
    b[9] = char(headerLength >> 8);
    b[10] = char(recordLength & 0xFF);
    b[11] = char(recordLength >> 8);
    // A record length of 0 still appends one byte per record, so those rows have data behind the
    // header and are refused for the length itself, not for an empty file.
    b.append(QByteArray(qsizetype(records) * qMax<int>(recordLength, 1), ' '));
    b.append(QByteArray(extra, '\x1A'));
    return b;
}

// Gives back the path so that a caller can create a file and name it in one expression; a failed
// open gives a null string. The file is closed on return, so the repair under test finds the whole
// content on disk.
QString write(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    return path;
}

// A missing file and an empty one both read as an empty array, which is why the tests ask
// QFile::exists separately about the backup.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Needs at least eight bytes. Each byte goes through quint8 first, because a plain char of 0x80 or
// more may be negative and would spread ones over the higher bytes.
quint32 storedCount(const QByteArray &b)
{
    return quint32(quint8(b[4])) | quint32(quint8(b[5])) << 8 | quint32(quint8(b[6])) << 16 | quint32(quint8(b[7])) << 24;
}

} // namespace

class tst_dbfrepair : public QObject
{
    Q_OBJECT

private slots:
    void tableRepair_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("ufix");         // UFIXDBF's result
        QTest::addColumn<int>("fix");          // FixTable's result on a fresh copy
        QTest::addColumn<quint32>("count");    // the stored count afterwards (both)
        QTest::addColumn<int>("type");         // FixTable's type byte afterwards
        QTest::newRow("count right") << table(0x03, 3, 65, 10, 3) << 0 << 0 << 3u << 0x03;
        // The file has 31 bytes behind the header for records of 10: three records and one mark.
        // The remainder must not turn a right count into a wrong one.
        QTest::newRow("end-of-file mark") << table(0x03, 3, 65, 10, 3, 1) << 0 << 0 << 3u << 0x03;
        // The two repairs report differently: UFIXDBF gives the type byte of the table it
        // corrected, FixTable the number of corrections.
        QTest::newRow("count wrong") << table(0x30, 0, 65, 10, 3) << 0x30 << 1 << 3u << 0x30;
        // 65537 is 0x10001, so a count kept in the two low bytes would come out as 1. The next row
        // has a low half of zero, yet is already right and must be left alone.
        QTest::newRow("65537 records, count 0") << table(0x03, 0, 65, 1, 65537) << 0x03 << 1 << 65537u << 0x03;
        QTest::newRow("65536 records, right") << table(0x03, 65536, 65, 1, 65536) << 0 << 0 << 65536u << 0x03;
        QTest::newRow("type 0x31 kept") << table(0x31, 2, 65, 10, 2) << 0 << 0 << 2u << 0x31;
        QTest::newRow("type 0x32 kept") << table(0x32, 2, 65, 10, 2) << 0 << 0 << 2u << 0x32;
        // UFIXDBF refuses a type it does not know and leaves the file as it was. FixTable sets the
        // type to 0x30 and the count from 9 to 2, which makes two corrections.
        QTest::newRow("unknown type") << table(0x05, 9, 65, 10, 2) << -12 << 2 << 2u << 0x30;
        QTest::newRow("64 bytes only") << table(0x03, 9, 65, 10, 0).left(64) << -11 << -3 << 9u << 0x03;
        // Bytes 8 and 9 become 00 10, a header length of 4096 in a file of 75 bytes. The explicit
        // size keeps the leading zero byte in the literal.
        QTest::newRow("header beyond the end") << table(0x03, 9, 65, 10, 1).replace(8, 2, QByteArray("\x00\x10", 2)) << -13 << -3 << 9u << 0x03;
        QTest::newRow("header of 64") << table(0x03, 9, 64, 10, 2) << -13 << -3 << 9u << 0x03;
        // With both faults present UFIXDBF answers for the type (-12), while the known type in the
        // next row gets -13. FixTable leaves 0x05 in place, so it must refuse the length before it
        // stores a new type.
        QTest::newRow("record length 0") << table(0x05, 9, 65, 0, 2) << -12 << -3 << 9u << 0x05;
        QTest::newRow("record length 0, known type") << table(0x03, 9, 65, 0, 2) << -13 << -3 << 9u << 0x03;
    }

    void tableRepair()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, ufix);
        QFETCH(int, fix);
        QFETCH(quint32, count);
        QFETCH(int, type);
        test::TempSite site;
        // Both functions change the file in place, so each gets its own copy of the same bytes.
        const QString a = write(site.filePath(QStringLiteral("a.dbf")), file);
        const QString b = write(site.filePath(QStringLiteral("b.dbf")), file);
        QCOMPARE(UFIXDBF(a), ufix);
        if (ufix < 0)
            QCOMPARE(read(a), file);   // nothing written
        else
            QCOMPARE(storedCount(read(a)), count);
        site.messenger().clear();
        // The second argument asks for the .FIX copy and the third for the step messages;
        // fixTableSteps passes them the other way round.
        QCOMPARE(FixTable(b, 1, 0), fix);
        const QByteArray after = read(b);
        QCOMPARE(int(quint8(after[0])), type);
        QCOMPARE(storedCount(after), count);
        QCOMPARE(after.size(), file.size());
        // The copy holds the bytes from before the repair. It is also made for a healthy table
        // (result 0), but not when the table is refused.
        QCOMPARE(QFile::exists(site.filePath(QStringLiteral("b.FIX"))), fix >= 0);
        if (fix >= 0)
            QCOMPARE(read(site.filePath(QStringLiteral("b.FIX"))), file);
        QCOMPARE(site.messenger().texts(), QStringList());   // no steps asked for
    }

    void fixTableSteps_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("healthy") << false << table(0x03, 2, 65, 10, 2)
                                 << QStringList{"D------開始檢查文件錯誤\r1、檢查文件類型字節", "D 2、檢查表記錄數目     正常", "S檢查無誤,或無法修覆"};
        // The type correction has no wording of its own in the steps; it shows in the total of 2,
        // next to the corrected count.
        QTest::newRow("two repairs") << false << table(0x05, 0, 65, 10, 2)
                                     << QStringList{"D------開始檢查文件錯誤\r1、檢查文件類型字節", "D 2、檢查表記錄數目     錯誤！！已修復！", "S共修覆    2個錯誤,修覆完成"};
        QTest::newRow("English") << true << table(0x03, 0, 65, 10, 2)
                                 << QStringList{"D------Start check the file error\r1、check file type", "D 2、Check the number of table records     error！！fiexed！", "STotal fiexed    1errors,revised cover is complete"};
    }

    void fixTableSteps()
    {
        QFETCH(bool, english);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, texts);
        test::TempSite site;
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        const QString path = write(site.filePath(QStringLiteral("ctm.dbf")), file);
        FixTable(path, 0, 1);
        QCOMPARE(site.messenger().texts(), texts);
        QVERIFY(!QFile::exists(site.filePath(QStringLiteral("ctm.FIX"))));
    }

    void fixTableRefusals()
    {
        test::TempSite site;
        // The picker is a replaceable function, asked when no path is given. A blank answer counts
        // as no choice and ends with -1.
        fixTablePicker() = [] { return QStringLiteral("  "); };
        QCOMPARE(FixTable(), -1);
        QCOMPARE(FixTable(site.filePath(QStringLiteral("none.dbf")), 1, 1), -2);
        QCOMPARE(site.messenger().texts().last(), QStringLiteral("W表格開啟確誤!"));
        const QString picked = write(site.filePath(QStringLiteral("notes.txt")), QByteArray("just some words, no table at all"));
        // The path is captured by value, so the picker stays usable after this test has returned.
        fixTablePicker() = [picked] { return picked; };
        QCOMPARE(FixTable(QString(), 1, 1), -3);
        QCOMPARE(site.messenger().texts().last(), QStringLiteral("W不是可修復的表格,未作任何修改:") + picked);
        QCOMPARE(read(picked), QByteArray("just some words, no table at all"));
        QVERIFY(!QFile::exists(site.filePath(QStringLiteral("notes.FIX"))));
        QVERIFY(UFIXDBF(site.filePath(QStringLiteral("none.dbf"))) < 0);
    }

    void memoRepair()
    {
        test::TempSite site;
        QByteArray zeroBlock(650, '\0');
        // A non-zero first byte shows that the leading field is overwritten and not merely left at
        // zero.
        zeroBlock[0] = '\x7F';
        const QString a = write(site.filePath(QStringLiteral("a.fpt")), zeroBlock);
        QCOMPARE(UFIXFPT(a), 0);
        QCOMPARE(read(a).left(8), QByteArray("\x00\x00\x02\x8A\x00\x00\x00\x00", 8));   // 650 blocks of 1 byte
        QByteArray blocks64(650, 'x');
        // The block size in bytes 6 and 7 is 0x0040, high byte first. 650 / 64 gives 10 whole
        // blocks, so the first field goes from 1 to 0x0A, and 12 34 in between is cleared.
        blocks64.replace(0, 8, QByteArray("\x00\x00\x00\x01\x12\x34\x00\x40", 8));
        const QString b = write(site.filePath(QStringLiteral("b.fpt")), blocks64);
        QCOMPARE(UFIXFPT(b), 0);
        QCOMPARE(read(b).left(8), QByteArray("\x00\x00\x00\x0A\x00\x00\x00\x40", 8));
        QCOMPARE(read(b).mid(8), blocks64.mid(8));
        QVERIFY(UFIXFPT(site.filePath(QStringLiteral("none.fpt"))) < 0);
    }

    // Word2Dec and Dec2Word put the low byte first (2 + 1 * 256 = 258), ToMSBLSB and UnMSBLSB the
    // high byte. A width of 4 pads with zero bytes in front.
    void byteOrder()
    {
        QCOMPARE(Word2Dec(QByteArray("A")), 65);
        QCOMPARE(Word2Dec(QByteArray("\x02\x01", 2)), 258);
        QCOMPARE(Dec2Word(258), QByteArray("\x02\x01", 2));
        QCOMPARE(ToMSBLSB(258, 4), QByteArray("\x00\x00\x01\x02", 4));
        QCOMPARE(ToMSBLSB(65), QByteArray("A"));
        QCOMPARE(UnMSBLSB(QByteArray("\x00\x00\x01\x02", 4)), 258);
    }

    void errorDisplay()
    {
        test::TempSite site;
        // The program is passed before the line number, but the text shows the line number first.
        errHandler(12, QStringLiteral("Variable not found"), QStringLiteral("x = y"), QStringLiteral("ctm"), 40);
        QCOMPARE(site.messenger().texts().last(),
                 QStringLiteral("DError number: 12\nError message: Variable not found\nLine of code with error: x = y\n"
                                "Line number of error: 40\nProgram with error: ctm"));
    }
};

QTEST_MAIN(tst_dbfrepair)
#include "tst_dbfrepair.moc"
