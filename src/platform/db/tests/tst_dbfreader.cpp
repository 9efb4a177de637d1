// The read-only dBase reader: field types, the record count of a table caught in the middle of
// a write, deletion marks, and headers that are no dBase header.

#include "platform/db/dbfreader.h"
#include "testsupport/dbfwriter.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vm;

// Builds small dBase images in memory from one sample table, damages some of them at fixed byte
// offsets, and checks what DbfTable makes of them. Each test calls sample() for a fresh spec, so
// none depends on another or on their order. The _data functions supply the rows for the test of
// the same name. The offsets and cut lengths follow from the sample's fields, so changing those
// fields means recalculating them. Only the last test goes through a file on disk.
class TestDbfReader : public QObject
{
    Q_OBJECT

private:
    static test::DbfSpec sample()
    {
        // The field widths add up to 37 bytes, and the deletion mark in front makes each record
        // 38. The tests address the columns by their position here, 0 to 4.
        test::DbfSpec s{{{"name", 'C', 12}, {"amount", 'N', 8, 2}, {"day", 'D', 8}, {"ok", 'L', 1}, {"datem", 'T', 8}}};
        s.rows = {{QStringLiteral("王小明"), 12.5, QDate(2026, 12, 26), true, QDateTime(QDate(2026, 12, 26), QTime(9, 5, 7, 250))},
                  {QString(), QVariant(), QVariant(), QVariant(), QVariant()},
                  {QStringLiteral("gone"), 1, QDate(2020, 1, 1), false, QVariant()}};
        // Row numbers start at 0, so this marks the row "gone". It still counts as a record.
        s.deleted = {2};
        return s;
    }

private Q_SLOTS:
    void readsEveryType()
    {
        db::DbfTable t;
        QVERIFY(t.parse(test::dbfBytes(sample())));
        QCOMPARE(t.recordCount(), 3);
        QCOMPARE(t.fields().size(), 5);
        // The field is declared as "datem", so the lookup has to ignore case.
        QCOMPARE(t.fieldIndex(QStringLiteral("DateM")), 4);
        QCOMPARE(t.value(0, 0).toString(), QStringLiteral("王小明"));
        QCOMPARE(t.value(0, 1).toDouble(), 12.5);
        QCOMPARE(t.value(0, 2).toDate(), QDate(2026, 12, 26));
        QCOMPARE(t.value(0, 3).toBool(), true);
        QCOMPARE(t.value(0, 4).toDateTime(), QDateTime(QDate(2026, 12, 26), QTime(9, 5, 7, 250)));
        // Blank values are no values.
        QCOMPARE(t.value(1, 0).toString(), QString());
        // Starts at 1 because a blank character field reads as an empty text, while the other
        // types give an invalid QVariant.
        for (int f = 1; f < 5; ++f)
            QVERIFY2(!t.value(1, f).isValid(), qPrintable(QString::number(f)));
        QVERIFY(!t.isDeleted(0));
        QVERIFY(t.isDeleted(2));
        // A deletion mark is still a proper mark, so a deleted record stays valid.
        QVERIFY(t.isValid(2));
        // A row or field index out of range yields an invalid QVariant.
        QVERIFY(!t.value(7, 0).isValid());
        QVERIFY(!t.value(0, 9).isValid());
    }

    // The header's count and the file's size disagree: the whole records present count.
    void countsTheWholeRecordsPresent_data()
    {
        QTest::addColumn<int>("stated");
        QTest::addColumn<int>("cut");      // bytes cut off the end
        QTest::addColumn<int>("expected");
        QTest::newRow("as stated") << -1 << 0 << 3;
        QTest::newRow("header behind an append") << 1 << 0 << 3;
        QTest::newRow("header ahead of the records") << 9 << 0 << 3;
        // Ten bytes are fewer than one 38-byte record, so only the third is broken and two remain.
        QTest::newRow("last record half written") << -1 << 10 << 2;
        QTest::newRow("only the header") << 3 << 3 * 34 + 1 << 0;
    }
    void countsTheWholeRecordsPresent()
    {
        QFETCH(int, stated);
        QFETCH(int, cut);
        QFETCH(int, expected);
        test::DbfSpec s = sample();
        s.statedCount = stated;
        QByteArray b = test::dbfBytes(s);
        b.chop(cut);
        db::DbfTable t;
        QVERIFY(t.parse(b));
        QCOMPARE(t.recordCount(), expected);
    }

    void refusesWhatIsNoHeader_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = test::dbfBytes(sample());
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("half a header") << good.left(20);
        // 70 bytes hold the 32-byte header, one whole 32-byte descriptor and 6 bytes of the
        // second.
        QTest::newRow("descriptors cut") << good.left(70);
        QByteArray longHeader = good;
        // Bytes 8 and 9 hold the header length, low byte first: 0x7fff is 32767, far beyond this
        // file's end.
        longHeader[8] = char(0xff);
        longHeader[9] = char(0x7f);
        QTest::newRow("header longer than the file") << longHeader;
        QByteArray noFields = good;
        // A carriage return ends the descriptor list, and here it stands where the first
        // descriptor should begin.
        noFields[32] = '\r';
        QTest::newRow("no fields") << noFields;
        QByteArray shortRecord = good;
        // Bytes 10 and 11 hold the record length, low byte first. Five bytes cannot hold the 38
        // that the fields and mark need.
        shortRecord[10] = char(5);
        shortRecord[11] = char(0);
        QTest::newRow("fields longer than the record") << shortRecord;
        QTest::newRow("text file") << QByteArray("callid,telidno\n0912,101\n").repeated(4);
    }
    void refusesWhatIsNoHeader()
    {
        QFETCH(QByteArray, bytes);
        db::DbfTable t;
        QString error;
        QVERIFY(!t.parse(bytes, &error));
        QVERIFY(!error.isEmpty());
    }

    void recordNotWrittenYetIsNotThere()
    {
        QByteArray b = test::dbfBytes(sample());
        // The header, five descriptors and the terminator take 193 bytes, so offset 193 is the
        // first record's mark.
        const int header = 32 + 32 * 5 + 1;
        b[header] = '\0';   // the first record's mark
        db::DbfTable t;
        QVERIFY(t.parse(b));
        QVERIFY(t.isDeleted(0));
        QVERIFY(!t.isValid(0));
    }

    void readsAFileAndNeverChangesIt()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("fstatus.dbf"));
        QVERIFY(test::writeDbf(path, sample()));
        // The lambda's QFile closes on return, before the table opens the same path.
        const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        db::DbfTable t;
        QVERIFY(t.read(path));
        QCOMPARE(t.recordCount(), 3);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QVERIFY(!t.read(dir.filePath(QStringLiteral("missing.dbf"))));
        QCOMPARE(t.recordCount(), 3);   // what was read stays
    }
};

QTEST_GUILESS_MAIN(TestDbfReader)
#include "tst_dbfreader.moc"
