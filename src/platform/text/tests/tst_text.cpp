/*
 * Tests the Big5 column functions, the date formats and Decimal of vm::text. Most tests come in
 * pairs: Qt Test first calls the function ending in _data to fill a table of named rows, then
 * calls the test itself once for a row, where QFETCH reads the columns. The names and types in
 * QFETCH must therefore match those given to addColumn. Several tests also send a result back
 * through the opposite function, so that writing and reading are held to the same rules.
 */
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QtTest>

using namespace vm::text;

// Qt Test finds the tests through the private slots, so a new test has to be declared here as well
// as defined. A slot ending in _data only supplies rows and is not run as a test.
class TestText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void width_data();
    void width();
    void mid_data();
    void mid();
    void replaceKeepsPositions();
    void big5RoundTrip();
    void formatDate_data();
    void formatDate();
    void parseDate_data();
    void parseDate();
    void storedDates_data();
    void storedDates();
    void decimalParse_data();
    void decimalParse();
    void decimalRound_data();
    void decimalRound();
    void decimalArithmetic();
};

// Widths count Big5 bytes: one for an ASCII letter, two for a Chinese character. The column cutTo
// serves both as the limit for cutting and as the width for padding.
void TestText::width_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("cutTo");
    QTest::addColumn<QString>("cut");
    QTest::newRow("ascii") << "abc" << 3 << 2 << "ab";
    QTest::newRow("chinese") << "中文" << 4 << 4 << "中文";
    // The letter takes column 1 and the first Chinese character columns 2 and 3. A cut after
    // column 2 would halve that character, so it is left out whole.
    QTest::newRow("never splits") << "a中文" << 5 << 2 << "a";
    QTest::newRow("odd cut") << "中文字" << 6 << 5 << "中文";
    // The emoji is two QChars but counts as one character two columns wide: 1 + 2 + 1 = 4. A cut
    // at 3 has to keep both halves of the pair.
    QTest::newRow("surrogate pair is one char") << QString::fromUtf8("x😀y") << 4 << 3 << QString::fromUtf8("x😀");
    QTest::newRow("empty") << "" << 0 << 3 << "";
}

void TestText::width()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, cutTo);
    QFETCH(QString, cut);
    QCOMPARE(big5Width(text), width);
    QCOMPARE(big5Left(text, cutTo), cut);
    // Padding must hit the width exactly even when the text is too long: "中文字" at 5 keeps two
    // characters, four columns, and needs one more column of filling.
    QVERIFY(big5Width(big5PadRight(text, cutTo)) == cutTo);
}

// Positions count from 1, so position 3 of "0123456789" is the digit 2.
void TestText::mid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("expected");
    QTest::newRow("ascii") << "0123456789" << 3 << 2 << "23";
    QTest::newRow("after chinese") << "中文ab" << 5 << 2 << "ab";
    QTest::newRow("chinese inside") << "ab中文" << 3 << 2 << "中";
    // Columns 2 and 3 hold the second half of one character and the first half of the next;
    // neither is whole, so nothing is returned.
    QTest::newRow("window starts mid-char") << "中文" << 2 << 2 << "";
    QTest::newRow("past end") << "abc" << 2 << 10 << "bc";
    QTest::newRow("beyond end") << "abc" << 4 << 1 << "";
    QTest::newRow("zero length") << "abc" << 1 << 0 << "";
}

void TestText::mid()
{
    QFETCH(QString, text);
    QFETCH(int, pos);
    QFETCH(int, len);
    QFETCH(QString, expected);
    QCOMPARE(big5Mid(text, pos, len), expected);
}

void TestText::replaceKeepsPositions()
{
    QString s = QStringLiteral("中文字串xyz");          // 11 bytes
    QString r = big5Replace(s, 3, 2, QStringLiteral("AB"));
    QCOMPARE(r, QStringLiteral("中AB字串xyz"));
    QCOMPARE(big5Width(r), 11);
    // Replacing across a character's edge keeps later positions where they were.
    r = big5Replace(s, 2, 2, QStringLiteral("Q"));
    // Columns 2 and 3 cut into both of the first two characters. The total width has to stay 11,
    // and the text that began in column 5 must still begin there.
    QCOMPARE(big5Width(r), 11);
    QCOMPARE(big5Mid(r, 5, 4), QStringLiteral("字串"));
    // A short string is padded before the write.
    r = big5Replace(QStringLiteral("ab"), 5, 1, QStringLiteral("1"));
    // Columns 3 and 4 become blanks so that the "1" lands in column 5.
    QCOMPARE(r, QStringLiteral("ab  1"));
}

void TestText::big5RoundTrip()
{
    const QString s = QStringLiteral("訂房系統 ABC");
    const QByteArray b = toBig5(s);
    // Four Chinese characters, a blank and three letters make 8 + 1 + 3 = 12 bytes, and the width
    // function must agree with the real encoding.
    QCOMPARE(b.size(), big5Width(s));
    QCOMPARE(fromBig5(b), s);
}

void TestText::formatDate_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    const QDate d(2026, 3, 7);
    QTest::newRow("taiwan") << "0" << d << "115.03.07";
    QTest::newRow("blank is taiwan") << " " << d << "115.03.07";
    QTest::newRow("unknown is taiwan") << "9" << d << "115.03.07";
    QTest::newRow("mdy") << "1" << d << "03/07/2026";
    QTest::newRow("ymd") << "2" << d << "2026/03/07";
    QTest::newRow("dmy") << "3" << d << "07/03/2026";
    // 1950 - 1911 = 39, shown as 039; the test then reads the padded year back to 1950.
    QTest::newRow("two-digit roc year") << "0" << QDate(1950, 1, 2) << "039.01.02";
    QTest::newRow("empty date") << "0" << QDate() << "";
}

void TestText::formatDate()
{
    QFETCH(QString, code);
    QFETCH(QDate, date);
    QFETCH(QString, text);
    // The namespace is spelled out because inside the class the plain name means the test slot.
    // The same holds for parseDate.
    QCOMPARE(vm::text::formatDate(date, code), text);
    if (date.isValid()) {
        bool ok = false;
        QCOMPARE(vm::text::parseDate(text, code, &ok), date);
        QVERIFY(ok);
    }
}

void TestText::parseDate_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("ok");
    QTest::newRow("roc 4 digits") << "0" << "0115.12.22" << QDate(2026, 12, 22) << true;
    QTest::newRow("roc dashes") << "0" << "115-12-22" << QDate(2026, 12, 22) << true;
    // Without separators the last four digits are month and day, and what stands before them is
    // the year: 115, 12, 22.
    QTest::newRow("roc packed") << "0" << "1151222" << QDate(2026, 12, 22) << true;
    QTest::newRow("gregorian packed") << "2" << "20261222" << QDate(2026, 12, 22) << true;
    QTest::newRow("mdy packed") << "1" << "12222026" << QDate(2026, 12, 22) << true;
    // The text has the right shape, but the calendar has no such day, so ok must be false.
    QTest::newRow("no 30 feb") << "0" << "115.02.30" << QDate() << false;
    QTest::newRow("letters") << "0" << "abc" << QDate() << false;
    QTest::newRow("two-digit gregorian year refused") << "2" << "26/12/22" << QDate() << false;
    // Blank text and bad text both give an invalid date; only ok tells them apart.
    QTest::newRow("blank is the empty date") << "0" << "  " << QDate() << true;
}

void TestText::parseDate()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(bool, ok);
    // Starting from the opposite of the expected answer makes the test fail if parseDate leaves ok
    // unwritten.
    bool got = !ok;
    QCOMPARE(vm::text::parseDate(text, code, &got), date);
    QCOMPARE(got, ok);
}

// Stored dates read as Qt reads ISO dates, the usual form and the odd ones alike.
void TestText::storedDates_data()
{
    QTest::addColumn<QString>("stored");
    for (const char *s : {"2026-12-27", "1911-01-01", "2024-02-29", "2026-02-30", "2026-13-01", "0000-01-01",
                          "2026-00-10", " 2026-12-27", "2026-12-27 ", "2026-1-27", "2026/12/27", "20261227",
                          "2026-12-2x", "+026-12-27", "", "   "})
        QTest::newRow(s) << QString::fromLatin1(s);
}

void TestText::storedDates()
{
    QFETCH(QString, stored);
    // Qt's own reader supplies the expected date. Blanks around the text are taken off first, so a
    // padded date must read the same as a plain one.
    const QDate qt = stored.trimmed().isEmpty() ? QDate() : QDate::fromString(stored.trimmed(), Qt::ISODate);
    QCOMPARE(vm::text::fromIso(stored), qt);
}

// Rows that are not numbers expect the value "0", because the test also reads the text through
// fromString, which falls back to zero.
void TestText::decimalParse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("value");
    QTest::newRow("integer") << "1234" << true << "1234";
    QTest::newRow("grouped") << "1,234.5" << true << "1234.5";
    QTest::newRow("negative") << "-0.25" << true << "-0.25";
    QTest::newRow("rounds fifth place up") << "0.00005" << true << "0.0001";
    QTest::newRow("rounds negative away") << "-0.00005" << true << "-0.0001";
    QTest::newRow("leading point") << ".5" << true << "0.5";
    QTest::newRow("empty") << "" << false << "0";
    QTest::newRow("junk") << "12a" << false << "0";
    QTest::newRow("trailing point") << " 5. " << true << "5";
    QTest::newRow("plus sign") << "+7.50" << true << "7.5";
    QTest::newRow("sign alone") << "-" << false << "0";
    QTest::newRow("point alone") << "." << false << "0";
    QTest::newRow("exponent") << "1e5" << false << "0";
    QTest::newRow("inner blank") << "1 000" << false << "0";
    QTest::newRow("two points") << "1.2.3" << false << "0";
    QTest::newRow("fifteen digits") << "123456789012345" << false << "0";
    QTest::newRow("full-width point") << "1．5" << false << "0";
}

void TestText::decimalParse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(QString, value);
    const auto d = Decimal::parse(text);
    QCOMPARE(d.has_value(), valid);
    QCOMPARE(Decimal::fromString(text).toString(), value);
}

void TestText::decimalRound_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("text");
    QTest::newRow("half up") << "2.5" << 0 << "3";
    QTest::newRow("half away negative") << "-2.5" << 0 << "-3";
    QTest::newRow("below half") << "2.4999" << 0 << "2";
    // 1.005 is held exactly as 10050, so the half is a true half and goes up; as a double it would
    // lie slightly below.
    QTest::newRow("two places") << "1.005" << 2 << "1.01";
    QTest::newRow("keeps zeros") << "7" << 2 << "7.00";
    QTest::newRow("four places") << "0.1234" << 4 << "0.1234";
    QTest::newRow("three places negative") << "-0.0005" << 3 << "-0.001";
    QTest::newRow("negative rounds to zero") << "-0.0004" << 3 << "0.000";
    // 99999 raw is 999.99 steps of 100, which rounds to 1000 steps: the carry runs through the
    // point and adds a whole digit.
    QTest::newRow("carries into the whole") << "-9.9999" << 2 << "-10.00";
    QTest::newRow("large") << "123456789012.5" << 1 << "123456789012.5";
}

void TestText::decimalRound()
{
    QFETCH(QString, value);
    QFETCH(int, places);
    QFETCH(QString, text);
    QCOMPARE(Decimal::fromString(value).toString(places), text);
    // Rounding first and printing afterwards has to give the same text as printing alone, so the
    // second rounding must change nothing.
    QCOMPARE(Decimal::fromString(value).round(places).toString(places), text);
}

void TestText::decimalArithmetic()
{
    const Decimal price = Decimal::fromString(QStringLiteral("1980"));
    const Decimal qty = Decimal::fromString(QStringLiteral("3"));
    QCOMPARE((price * qty).toString(), QStringLiteral("5940"));
    // 5 % tax exact to four places.
    QCOMPARE((Decimal::fromString(QStringLiteral("333.33")) * Decimal::fromString(QStringLiteral("0.05"))).toString(),
             QStringLiteral("16.6665"));
    QCOMPARE((Decimal(10) / Decimal(3)).toString(), QStringLiteral("3.3333"));
    QCOMPARE((Decimal(-20) / Decimal(3)).toString(), QStringLiteral("-6.6667"));
    QCOMPARE((Decimal(1) / Decimal()).toString(), QStringLiteral("0"));
    // Store scaling both ways.
    QCOMPARE(Decimal::fromString(QStringLiteral("12.345")).toScaled(2), 1235);
    QCOMPARE(Decimal::fromScaled(1235, 2).toString(), QStringLiteral("12.35"));
    QCOMPARE(Decimal::fromScaled(123456, 5).toString(), QStringLiteral("1.2346"));
    // Large amounts stay exact.
    const Decimal big = Decimal::fromString(QStringLiteral("9999999999.9999"));
    // Adding one raw unit carries through all the nines, and the short text must keep the zeros of
    // the whole number.
    QCOMPARE((big + Decimal::fromString(QStringLiteral("0.0001"))).toString(), QStringLiteral("10000000000"));
    QVERIFY(Decimal(1) < Decimal(2));
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
