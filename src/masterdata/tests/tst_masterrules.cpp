// The rules of the master data without widgets: the ten price kinds and the rest-day months.

#include "common/settings.h"
#include "masterdata/pricekind.h"
#include "masterdata/restdays.h"
#include "platform/text/decimal.h"
#include "testsupport/storesite.h"

#include <QtTest>

using namespace vm;
using namespace vm::masterdata;

// Each _data slot fills a table and Qt Test runs the slot of the same name once per row. The price
// and calendar rules are called directly as static functions, and a StoreSite is built just where
// a test needs changed settings or a database to read.
class TstMasterRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void priceColumn_data();
    void priceColumn();
    void chooserOrderAndDefaultCaptions();
    void daysOfMonth_data();
    void daysOfMonth();
    void weeklyLines();
    void copyMonthTakesTheLinesAsStored();
};

void TstMasterRules::priceColumn_data()
{
    // Together the rows pin the order in which a name is resolved: fixed name first, then caption
    // 1, then caption 2, and list price when nothing matches.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption1");
    QTest::addColumn<QString>("caption2");
    QTest::addColumn<QString>("column");
    QTest::newRow("list price") << "定價" << "早鳥價" << "連住價" << "listprice";
    QTest::newRow("friday, stored as 週五價") << "週五價" << "早鳥價" << "連住價" << "friprice";
    // The spaced label differs from the stored 週五價 inside the text, not just at its end, so it
    // matches nothing and falls back to listprice.
    QTest::newRow("editor label is no stored name") << "周  五  價" << "早鳥價" << "連住價" << "listprice";
    QTest::newRow("trailing blanks ignored") << "團體價   " << "早鳥價" << "連住價" << "gpprice";
    // Here the blanks trail on the caption instead of the name, so both sides of the comparison
    // have to ignore them.
    QTest::newRow("first caption") << "早鳥價" << "早鳥價  " << "連住價" << "udfprice1";
    QTest::newRow("second caption") << "連住價" << "早鳥價" << "連住價" << "udfprice2";
    // 會員價 is both a fixed name and caption 1; the answer mebprice instead of udfprice1 shows that
    // a caption cannot take over a fixed price.
    QTest::newRow("caption equal to a fixed name prices fixed") << "會員價" << "會員價" << "連住價" << "mebprice";
    QTest::newRow("two equal captions price as the first") << "特價" << "特價" << "特價" << "udfprice1";
    QTest::newRow("an old caption prices at list price") << "舊價" << "早鳥價" << "連住價" << "listprice";
}

void TstMasterRules::priceColumn()
{
    // QFETCH finds a column by the variable's name, so names and types here must agree with the
    // addColumn calls.
    QFETCH(QString, name);
    QFETCH(QString, caption1);
    QFETCH(QString, caption2);
    QFETCH(QString, column);
    QCOMPARE(PriceKinds::columnOf(name, caption1, caption2), column);
}

void TstMasterRules::chooserOrderAndDefaultCaptions()
{
    // Without settings string 3 the two captions read as eight '0'.
    test::StoreSite site([](AppContext &c) { c._xsysmark3.clear(); });
    QVERIFY(site.isValid());
    // all() takes no captions as arguments, unlike byChooserOption() below, so they come from the
    // settings that the site was built with.
    const QList<PriceKind> kinds = PriceKinds::all();
    QCOMPARE(kinds.size(), 10);
    // The two captioned kinds stand last in this list, at 8 and 9, and the caption serves as
    // stored name and as editor label.
    QCOMPARE(kinds.at(8).name, QStringLiteral("00000000"));
    QCOMPARE(kinds.at(9).editorLabel, QStringLiteral("00000000"));
    QCOMPARE(PriceKinds::defaultKind(), QStringLiteral("定價"));
    QStringList columns;
    // The chooser has an order of its own: udfprice1 is fifth and udfprice2 tenth, while all()
    // keeps them side by side. Joining the columns checks order and count in one comparison.
    for (const PriceKind &k : PriceKinds::byChooserOption(QStringLiteral("A"), QStringLiteral("B")))
        columns << k.column;
    QCOMPARE(columns.join(QLatin1Char(',')),
             QStringLiteral("listprice,friprice,shoprice,gpprice,udfprice1,eprice,hoprice,mebprice,niceprice,udfprice2"));
}

void TstMasterRules::daysOfMonth_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("taiwan");
    QTest::addColumn<int>("days");
    // A Taiwan year is the common era year less 1911: 0115 gives 2026, no leap year, so 28 days;
    // 0113 gives 2024, so 29.
    QTest::newRow("February of Taiwan year 115") << "011502" << true << 28;
    QTest::newRow("February of Taiwan year 113") << "011302" << true << 29;
    QTest::newRow("common era leap year") << "202402" << false << 29;
    QTest::newRow("thirty days") << "011306" << true << 30;
    // A month that cannot be read gives 0 days instead of an error, so callers can test for 0.
    QTest::newRow("month part 13") << "011313" << true << 0;
    QTest::newRow("month part 00") << "011300" << true << 0;
    QTest::newRow("not six digits") << "01135" << true << 0;
    // Six blanks have the right length but hold no number, which the length check alone would let
    // through.
    QTest::newRow("blank") << "      " << true << 0;
}

void TstMasterRules::daysOfMonth()
{
    QFETCH(QString, month);
    QFETCH(bool, taiwan);
    QFETCH(int, days);
    QCOMPARE(RestDays::daysOfMonth(month, taiwan), days);
}

void TstMasterRules::weeklyLines()
{
    // 2024 - 1911 = 113, padded to four digits and followed by the month: 0113 and 05. The common
    // era form keeps 2024 as it is.
    QCOMPARE(RestDays::defaultMonth(QDate(2024, 5, 20), true), QStringLiteral("011305"));
    QCOMPARE(RestDays::defaultMonth(QDate(2024, 5, 20), false), QStringLiteral("202405"));
    // November of Taiwan year 113 has five Saturdays and four Sundays.
    const QList<RestLine> lines = RestDays::weeklyLines(QStringLiteral("011311"), true);
    // Saturdays 2, 9, 16, 23 and 30 and Sundays 3, 10, 17 and 24 make nine lines, merged by date
    // and numbered from 1.
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines.first().date, QDate(2024, 11, 2));
    QCOMPARE(lines.first().note, QStringLiteral("星期六"));
    QCOMPARE(lines.at(1).note, QStringLiteral("星期日"));
    QCOMPARE(lines.last().lineNo, 9);
    QCOMPARE(lines.last().date, QDate(2024, 11, 30));
    // An impossible month gives no lines, in step with its 0 days.
    QVERIFY(RestDays::weeklyLines(QStringLiteral("011313"), true).isEmpty());
}

// Another month's rest days come as stored: their own dates and line numbers, in line order,
// with that month's day counts.
void TstMasterRules::copyMonthTakesTheLinesAsStored()
{
    test::StoreSite site;
    QVERIFY(site.isValid());
    QVERIFY(site.add(QStringLiteral("rstday"), {{QStringLiteral("rstno"), QStringLiteral("011305")},
                                               {QStringLiteral("hmonth"), QStringLiteral("011305")},
                                               {QStringLiteral("monthday"), QVariant::fromValue(text::Decimal(31))},
                                               {QStringLiteral("hwkday"), QVariant::fromValue(text::Decimal(29))}}) > 0);
    QVERIFY(site.add(QStringLiteral("rstitem"), {{QStringLiteral("rstno"), QStringLiteral("011305")},
                                                {QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(2))},
                                                {QStringLiteral("holdate"), QDate(2024, 5, 31)},
                                                {QStringLiteral("holdnote"), QStringLiteral("月底")}}) > 0);
    QVERIFY(site.add(QStringLiteral("rstitem"), {{QStringLiteral("rstno"), QStringLiteral("011305")},
                                                {QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(1))},
                                                {QStringLiteral("holdate"), QDate(2024, 5, 4)},
                                                {QStringLiteral("holdnote"), QStringLiteral("星期六")},
                                                {QStringLiteral("holdrem"), QStringLiteral("O'Neil")}}) > 0);
    const RestDays::Copy c = RestDays::copyMonth(site.db(), QStringLiteral("011305"));
    QVERIFY(c.found);
    QCOMPARE(c.lines.size(), 2);
    QCOMPARE(c.lines.at(0).lineNo, 1);
    QCOMPARE(c.lines.at(0).date, QDate(2024, 5, 4));
    // The apostrophe has to come back unchanged, neither doubled nor cut off.
    QCOMPARE(c.lines.at(0).remark, QStringLiteral("O'Neil"));
    QCOMPARE(c.lines.at(1).lineNo, 2);
    QCOMPARE(c.lines.at(1).date, QDate(2024, 5, 31));
    QCOMPARE(c.monthday, 31);
    // 31 days less the two rest days gives the stored 29.
    QCOMPARE(c.hwkday, 29);
    // No rstday row exists for July, so found is false.
    QVERIFY(!RestDays::copyMonth(site.db(), QStringLiteral("011307")).found);
}

// The .moc include that follows is required because the Q_OBJECT class is defined in this .cpp;
// without it the program does not link.
QTEST_MAIN(TstMasterRules)
#include "tst_masterrules.moc"
