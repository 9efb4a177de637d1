/*
 * Tests the text forms of amounts, masks, dates and custom fields, and the comparison of settings
 * that chksysMark makes. The formatter tests are tables of input and expected text and need no
 * site. udfFromTable and the two snapshot tests build a TempSite, because they work on a database
 * file or on the program's settings. The snapshot tests depend on the order of their steps: INIT
 * takes the state that a later COMP is measured against.
 */
#include "common/formatters.h"
#include "common/settings.h"
#include "common/snapshot.h"
#include "platform/db/schema.h"
#include "platform/text/big5.h"
#include "testsupport/tempsite.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

class TestCoreFormatters : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void numerals_data();
    void numerals();
    void masks_data();
    void masks();
    void getcomma_data();
    void getcomma();
    void udfSummary_data();
    void udfSummary();
    void udfFromTable();
    void capdate_data();
    void capdate();
    void maxday_data();
    void maxday();
    void snapshot();
    void snapshotLengthsAndOrder();
};

// Each amount goes through both functions: capprice ends in the currency words, capnum gives the
// bare number. They differ in more than the ending only at zero.
void TestCoreFormatters::numerals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("price");   // capprice
    QTest::addColumn<QString>("number");  // capnum
    QTest::newRow("eight digits") << "87654321" << "捌仟柒佰陸拾伍萬肆仟參佰貳拾壹圓整" << "捌仟柒佰陸拾伍萬肆仟參佰貳拾壹";
    QTest::newRow("100000") << "100000" << "壹拾萬圓整" << "壹拾萬";
    QTest::newRow("10000") << "10000" << "壹萬圓整" << "壹萬";
    QTest::newRow("7650") << "7650" << "柒仟陸佰伍拾圓整" << "柒仟陸佰伍拾";
    // Empty places are passed over without a filler zero: 1005 is written as one thousand, five.
    QTest::newRow("no zero between") << "1005" << "壹仟伍圓整" << "壹仟伍";
    // The number is read in groups of four digits: 2000 in the upper group and 0010 in the lower
    // give "two thousand ten-thousands" and "one ten".
    QTest::newRow("twenty million and ten") << "20000010" << "貳仟萬壹拾圓整" << "貳仟萬壹拾";
    QTest::newRow("ten million") << "10000000" << "壹仟萬圓整" << "壹仟萬";
    QTest::newRow("ten thousand and five") << "10005" << "壹萬伍圓整" << "壹萬伍";
    QTest::newRow("half rounds up") << "2468.5" << "貳仟肆佰陸拾玖圓整" << "貳仟肆佰陸拾玖";
    QTest::newRow("below half rounds down") << "2468.4" << "貳仟肆佰陸拾捌圓整" << "貳仟肆佰陸拾捌";
    QTest::newRow("negative") << "-2468" << "＜負＞貳仟肆佰陸拾捌圓整" << "＜負＞貳仟肆佰陸拾捌";
    // The rounding comes before the sign is decided: -0.5 becomes -1 and keeps its negative mark.
    QTest::newRow("negative half away from zero") << "-0.5" << "＜負＞壹圓整" << "＜負＞壹";
    // Zero has no digits to write, so capprice leaves only the currency words, while capnum writes
    // a zero of its own.
    QTest::newRow("zero") << "0" << "圓整" << "零";
    QTest::newRow("below half a unit") << "0.4" << "圓整" << "零";
    // every digit is written: a hundred million and above keep their leading digits
    QTest::newRow("one hundred million") << "100000000" << "壹億圓整" << "壹億";
    QTest::newRow("億 with lower groups") << "123456789" << "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖圓整" << "壹億貳仟參佰肆拾伍萬陸仟柒佰捌拾玖";
    QTest::newRow("億 and units, empty 萬 group") << "1000000005" << "壹拾億伍圓整" << "壹拾億伍";
    QTest::newRow("兆, negative") << "-30000000000000" << "＜負＞參拾兆圓整" << "＜負＞參拾兆";
    QTest::newRow("largest amount") << "99999999999999" << "玖拾玖兆玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖圓整"
                                    << "玖拾玖兆玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖";
}

void TestCoreFormatters::numerals()
{
    QFETCH(QString, amount);
    QFETCH(QString, price);
    QFETCH(QString, number);
    const Decimal d = Decimal::fromString(amount);
    QCOMPARE(capprice(d), price);
    QCOMPARE(capnum(d), number);
}

void TestCoreFormatters::masks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("mask");
    // The width counts the point and the decimals: 14 - 2 - 1 leaves 11 digits in front.
    QTest::newRow("imk 2") << "imk" << 14 << "2" << QString(11, '9') + ".99";
    QTest::newRow("imk 0") << "imk" << 14 << "0" << QString(14, '9');
    QTest::newRow("imk blank") << "imk" << 14 << " " << QString(14, '9');
    // The width here includes the commas: 11 digits and 3 commas fill the 14 places.
    QTest::newRow("piccomma 0") << "pic" << 14 << "0" << "99,999,999,999";
    QTest::newRow("piccomma 2") << "pic" << 14 << "2" << "999,999,999.99";
    // One decimal and the point leave 12 places, which would give ",999,999,999". A digit is put
    // before that comma, so this mask is 15 characters long and not 14.
    QTest::newRow("piccomma 1 never starts with a comma") << "pic" << 14 << "1" << "9,999,999,999.9";
}

void TestCoreFormatters::masks()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(QString, decimals);
    QFETCH(QString, mask);
    // getimk takes the decimals as text, where a blank counts as 0; getpiccomma takes a number.
    QCOMPARE(kind == "imk" ? getimk(width, decimals) : getpiccomma(width, decimals.toInt()), mask);
}

void TestCoreFormatters::getcomma_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("text");
    QTest::newRow("seven million, 14/2 in 17") << "7000000.125" << 14 << 2 << QString("    7,000,000.13");
    QTest::newRow("no decimals") << "1234567" << 10 << 0 << QString("   1,234,567").right(12);
    QTest::newRow("negative") << "-1234.5" << 10 << 1 << QString("    -1,234.5");
    QTest::newRow("negative that rounds to zero has no sign") << "-0.004" << 8 << 2 << QString("    0.00");
    // 123,456,789.50 needs 14 characters and the column has 12, so the decimals and separators are
    // given up and the value is rounded to 123456790.
    QTest::newRow("too wide: whole number, no separators") << "123456789.5" << 10 << 2 << QString("123456790").rightJustified(12);
    QTest::newRow("zero") << "0" << 6 << 0 << QString("     0").rightJustified(7);
}

void TestCoreFormatters::getcomma()
{
    QFETCH(QString, value);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, text);
    const QString got = vm::getcomma(Decimal::fromString(value), width, decimals);
    // The result is wider than the field by the room for separators: for 14 and 2 that is 14 + (14
    // - 2 - 2) / 3 = 17, in whole-number division. A text that is longer still comes back whole,
    // which the qMax allows for.
    QCOMPARE(got.size(), qMax<qsizetype>(width + (width - decimals - 2) / 3, got.trimmed().size()));
    // Compared without blanks, so the padding in the table above need not be exact; the width is
    // covered by the line before.
    QCOMPARE(got.trimmed(), text.trimmed());
}

void TestCoreFormatters::udfSummary_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("summary");
    QStringList caps(20), vals(20);
    // Captions and values carry stray blanks on purpose: both sides of a pair are trimmed before
    // they are joined.
    caps[0] = "生日 "; vals[0] = " 0101";
    caps[2] = "嗜好"; vals[2] = "登山  ";
    vals[1] = "ignored: no caption";
    QTest::newRow("first and third") << caps << vals << QStringLiteral("生日=0101／嗜好=登山");
    QTest::newRow("none") << QStringList(20) << QStringList(20) << QString();
    // Five pairs are enough for the expected text: 5 x 21 + 4 x 2 = 113 bytes, over the limit of
    // 100. Four pairs with their separators take 92, so the cut falls right after the fifth
    // caption.
    QStringList longCaps(20, QStringLiteral("欄位名稱")), longVals(20, QStringLiteral("中文內容的值"));
    // each pair is 4+1+6 characters = 21 bytes, plus 2 for the separator: cut at 100 bytes, whole characters
    QTest::newRow("cut to 100 bytes") << longCaps << longVals
        << text::big5Left(QStringList(5, QStringLiteral("欄位名稱=中文內容的值")).join("／"), 100);
}

void TestCoreFormatters::udfSummary()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, values);
    QFETCH(QString, summary);
    const QString got = getudf(captions, values);
    QCOMPARE(got, summary);
    // These two hold for every case: the limit counts Big5 bytes, not characters, and a cut must
    // not leave a separator at the end.
    QVERIFY(text::big5Width(got) <= 100);
    QVERIFY(!got.endsWith(QStringLiteral("／")));
}

void TestCoreFormatters::udfFromTable()
{
    test::TempSite site;
    // a small registered table of the customer's shape in a real SQLite file
    db::TableDef t;
    t.database = "OR";
    t.name = "tst_udf";
    t.fields << db::FieldDef{"ctmno", db::FieldType::Char, 10, 0};
    QStringList cols{"\"ctmno\" TEXT NOT NULL DEFAULT ''"};
    // The pairs are numbered from 1 to 20 in the column names, while the lists in udfSummary_data
    // start at index 0.
    for (int i = 1; i <= 20; ++i) {
        t.fields << db::FieldDef{QStringLiteral("udfcap%1").arg(i), db::FieldType::Char, 24, 0}
                 << db::FieldDef{QStringLiteral("udffld%1").arg(i), db::FieldType::Char, 60, 0};
        cols << QStringLiteral("\"udfcap%1\" TEXT NOT NULL DEFAULT ''").arg(i)
             << QStringLiteral("\"udffld%1\" TEXT NOT NULL DEFAULT ''").arg(i);
    }
    t.indexes << db::IndexDef{"tst_udfn", {"ctmno"}, "ctmno", false};
    // getudf takes a table and an index tag by name, so both have to be in the registry before the
    // calls below.
    db::SchemaRegistry::instance().addTable(t);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "udf");
        db.setDatabaseName(site.filePath("udf.db"));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"tst_udf\" (%1)").arg(cols.join(','))));
        QVERIFY(q.exec("INSERT INTO tst_udf (ctmno, udfcap1, udffld1, udfcap3, udffld3) "
                       "VALUES ('C00001', '生日', '0101', '嗜好', '登山')"));
        // The key is padded as a fixed-width field would be; trailing blanks must not keep it from
        // matching.
        QCOMPARE(getudf(db, "C00001  ", "tst_udf", "tst_udfn"), QStringLiteral("生日=0101／嗜好=登山"));
        QCOMPARE(getudf(db, "C00002", "tst_udf", "tst_udfn"), QString());
        QCOMPARE(getudf(db, "C00001", "tst_udf", "nosuchtag"), QString());
        // a key that tries to change the query is only a key
        QCOMPARE(getudf(db, "' OR 1=1 --", "tst_udf", "tst_udfn"), QString());
        // sqlite_master exists in each SQLite file but is not registered, so the name is turned
        // down and the result is empty.
        QCOMPARE(getudf(db, "C00001", "sqlite_master", "tst_udfn"), QString());
    }
    QSqlDatabase::removeDatabase("udf");
}

// The form is the month in capitals, the day without a leading zero, and a blank before the comma.
// A short month name takes a period, but MAY is already whole. An invalid date gives an empty
// text.
void TestCoreFormatters::capdate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::newRow("May has no period") << QDate(2024, 5, 7) << "MAY 7 ,2024";
    QTest::newRow("December") << QDate(2023, 12, 25) << "DEC. 25 ,2023";
    QTest::newRow("empty date") << QDate() << "";
}

void TestCoreFormatters::capdate()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(vm::capdate(date), text);
}

// The code says how the year is to be read, which matters for February: with "0" or a blank it is
// a Taiwan year, so 113 + 1911 = 2024 is a leap year. The other codes take the year as it stands.
// A month outside the calendar gives 0 days.
void TestCoreFormatters::maxday_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("leap February, y/m/d") << "2" << "2024" << "02" << 29;
    QTest::newRow("December, y/m/d") << "2" << "2023" << "12" << 31;
    QTest::newRow("Taiwan year leap February") << "0" << "113" << "02" << 29;
    QTest::newRow("Taiwan year December") << "0" << "112" << "12" << 31;
    QTest::newRow("m/d/y April") << "1" << "2023" << "04" << 30;
    QTest::newRow("d/m/y plain February") << "3" << "2023" << "02" << 28;
    QTest::newRow("blank code is the Taiwan calendar") << " " << "113" << "11" << 30;
    QTest::newRow("no month") << "2" << "2023" << "13" << 0;
}

void TestCoreFormatters::maxday()
{
    QFETCH(QString, code);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, days);
    QCOMPARE(GetMmaxday(code, year, month), days);
}

void TestCoreFormatters::snapshot()
{
    test::TempSite site;
    QCOMPARE(chksysMark("INIT"), QStringLiteral("INIT"));
    // Nothing has changed since INIT, so the text is empty and, with show_settings_diff off, no
    // box comes up.
    QCOMPARE(chksysMark("COMP"), QString());
    QVERIFY(site.messenger().texts().isEmpty());

    setSetting("log_changes", "0");
    // Setting and mark string are one store: the value set by name is read back at position 104 of
    // mark 1.
    QCOMPARE(getmark(104, 1), QStringLiteral("0"));
    // Taken after the value was set to "0", so the difference below is just the step from 0 to 1.
    // Each entry reads position:old/new.
    chksysMark("INIT");
    setSetting("log_changes", "1");
    const QString diff = QStringLiteral("<參 > 104:0/1,");
    QCOMPARE(chksysMark("COMP"), diff);
    QCOMPARE(chksysMark("COMP"), diff); // the snapshot is kept
    // An argument other than COMP is answered like INIT.
    QCOMPARE(chksysMark("other"), QStringLiteral("INIT"));

    // shown in an S box on request; "no change" is shown and returned
    setSetting("show_settings_diff", "!");
    // Taken again after the display setting was changed, or that change would itself show up as a
    // difference.
    chksysMark("INIT");
    QCOMPARE(chksysMark("COMP"), QStringLiteral("參數無異動"));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S參數無異動"));
    setSetting("english_ui", "!");
    chksysMark("INIT");
    QCOMPARE(chksysMark("COMP"), QStringLiteral("Parameter no change"));

    // the snapshot is a settings variable: kept in the file across a restart
    setSetting("show_settings_diff", "0");
    setSetting("english_ui", "0");
    setSetting("date_format", "2");
    // Taken before the restart with the date format at 2. The change to 0 comes after it, so the
    // entry 31:2/0 can only come from a snapshot that was read back from the file.
    chksysMark("INIT");
    QVERIFY(site.restart().ok);
    setSetting("date_format", "0");
    QCOMPARE(chksysMark("COMP"), QStringLiteral("<參 >  31:2/0,"));
}

void TestCoreFormatters::snapshotLengthsAndOrder()
{
    test::TempSite site;
    chksysMark("INIT");
    app()._xsysmark0 += "ab";                       // 500 -> 502 bytes
    // One Chinese character fills two positions, as it is two bytes in Big5. The comparison goes
    // byte by byte and shows such bytes in hex, so it appears as two entries of <A4>.
    app()._xsysmark2 = text::big5Replace(app()._xsysmark2, 1, 2, QStringLiteral("中"));
    app()._xsysmarka = "changed";                   // strings a-j take no part
    const QString zh = chksysMark("COMP");
    // Mark 0 is listed after mark 2 although it was changed first. Where the lengths differ, both
    // are given, and a position the old string did not have shows ^ as its old value.
    QCOMPARE(zh, QStringLiteral("<參2>   1:0/<A4>,   2:0/<A4>,"
                                "<參0>原長:500新長:502, 501:^/a, 502:^/b,"));
    setSetting("english_ui", "!");
    app()._xsysmark4 = text::big5Replace(app()._xsysmark4, 3, 1, "x");
    // No new INIT was taken, so the earlier changes are still in the text along with the new one
    // in mark 4.
    const QString en = chksysMark("COMP");
    // The heading of mark 2 stays the same in both languages, while those of marks 4 and 0 turn to
    // English.
    QVERIFY(en.startsWith(QStringLiteral("<參2>")));
    QVERIFY(en.contains(QStringLiteral("<Parameter4>   3:0/x,<Parameter0>Original length:500New length:502,")));
}

QTEST_GUILESS_MAIN(TestCoreFormatters)
#include "tst_core_formatters.moc"
