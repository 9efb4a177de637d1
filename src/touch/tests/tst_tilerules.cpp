// The goods tile's pieces without widgets: composite barcodes, the price table with its preset
// flag, the quantity tiers and the tax at 5 %.

#include "common/settings.h"
#include "testsupport/tempsite.h"
#include "touch/tilerules.h"
#include "touch/touch.h"

#include <QtTest>

using namespace vm;
using namespace vm::touch;
using text::Decimal;

// Checks functions that turn a goods tile's data into money: cutting a barcode, choosing the unit
// price, picking a quantity tier and working out tax. Each _data slot declares columns and rows,
// and Qt Test then calls the slot of the same base name once per row, with init and cleanup around
// every call. Only the barcode test passes its inputs through settings, so it writes all six
// before it cuts. The other tests hand everything over as arguments.
class TstTileRules : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
    }
    // Dropping the old site here means it is gone before init builds the next one. Assigning over
    // a live pointer would construct the new site first.
    void cleanup() { m_site.reset(); }

    void barcode_data();
    void barcode();
    void price_data();
    void price();
    void tiers_data();
    void tiers();
    void tax();

private:
    std::unique_ptr<vm::test::TempSite> m_site;
};

void TstTileRules::barcode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("positions");   // goods, price, remark: start and length each
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("price");
    // Starts count from 1: characters 1 to 6 give K40718, 7 to 11 give 00150 and 12 to 13 give 2B.
    // The leading zeros stay in the text piece but not in the value 150.
    QTest::newRow("K40718001502B") << "K40718001502B" << QStringList{"01", "06", "07", "05", "12", "02"}
                                   << QStringList{"K40718", "00150", "2B"} << "150";
    // A start of 0 is not moved up to 1. It empties that one piece and leaves the other two alone.
    QTest::newRow("start 0: no piece") << "K40718001502B" << QStringList{"00", "06", "07", "05", "12", "02"}
                                       << QStringList{"", "00150", "2B"} << "150";
    // The code has eight characters, so the price cut from 7 gets only two of its five, and the
    // remark cut from 12 gets none.
    QTest::newRow("past the end") << "K4071800" << QStringList{"01", "06", "07", "05", "12", "02"}
                                  << QStringList{"K40718", "00", ""} << "0";
    // The piece keeps its raw text even when it is no number; only the value falls to 0.
    QTest::newRow("price no number") << "K407180X1502B" << QStringList{"01", "06", "07", "05", "12", "02"}
                                     << QStringList{"K40718", "0X150", "2B"} << "0";
    QTest::newRow("settings blank") << "K40718001502B" << QStringList{"  ", "  ", "  ", "  ", "  ", "  "}
                                    << QStringList{"", "", ""} << "0";
}

void TstTileRules::barcode()
{
    QFETCH(QString, code);
    QFETCH(QStringList, positions);
    QFETCH(QStringList, pieces);
    QFETCH(QString, price);
    // Same order as the positions column, because the loop pairs the two lists by index.
    const char *names[] = {"thobj_barcode_goods_start", "thobj_barcode_goods_length", "thobj_barcode_price_start",
                           "thobj_barcode_price_length", "thobj_barcode_remark_start", "thobj_barcode_remark_length"};
    for (int i = 0; i < 6; ++i)
        QVERIFY(setSetting(QString::fromLatin1(names[i]), positions.at(i)));
    const BarcodePieces p = splitBarcode(code);
    QCOMPARE((QStringList{p.goods, p.price, p.remark}), pieces);
    QCOMPARE(p.priceValue, Decimal::fromString(price));
    // A cut never splits a character.
    QCOMPARE(barcodePiece("可樂A", 2, 3), QString("樂"));
}

void TstTileRules::price_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("factor");      // goods factor for "2", customer factor for "3"
    QTest::addColumn<bool>("found");          // rules "4" and "5": the row exists
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("preset");
    QTest::newRow("rule 0") << "0" << 3 << "1" << false << "100" << false;
    QTest::newRow("rule 1 level 2") << "1" << 2 << "1" << false << "92" << true;
    // A level price of 0 counts as not set, so the list price stands and the preset flag stays
    // off.
    QTest::newRow("rule 1 level 3, listprice3 0") << "1" << 3 << "1" << false << "100" << false;
    QTest::newRow("rule 1 level 0 (dealer prices off)") << "1" << 0 << "1" << false << "100" << false;
    // 100 times 0.85 is 85. A factor of 1, as in the next row, changes nothing and so does not
    // raise the flag.
    QTest::newRow("rule 2 goods factor") << "2" << 0 << "0.85" << false << "85" << true;
    QTest::newRow("rule 2 factor 1") << "2" << 0 << "1" << false << "100" << false;
    // The factor applies to the level price, not the list price: 92 times 0.5 is 46.
    QTest::newRow("rule 3 level 2, customer factor") << "3" << 2 << "0.5" << false << "46" << true;
    QTest::newRow("rule 4 price list") << "4" << 0 << "1" << true << "77" << true;
    QTest::newRow("rule 4 none") << "4" << 0 << "1" << false << "100" << false;
    QTest::newRow("rule 5 latest") << "5" << 0 << "1" << true << "66" << true;
    QTest::newRow("rule 5 none") << "5" << 0 << "1" << false << "100" << false;
    QTest::newRow("other rule") << "9" << 2 << "1" << false << "100" << false;
}

void TstTileRules::price()
{
    QFETCH(QString, rule);
    QFETCH(int, level);
    QFETCH(QString, factor);
    QFETCH(bool, found);
    QFETCH(QString, price);
    QFETCH(bool, preset);
    PriceInputs in;
    in.listprice = Decimal(100);
    in.levelPrices[1] = Decimal(92);         // listprice2; listprice3 stays 0
    in.rule = rule;
    in.dealerLevel = level;
    (rule == "2" ? in.goodsFactor : in.customerFactor) = Decimal::fromString(factor);
    // Both sources are switched on together but hold 77 and 66, so rules 4 and 5 each show that
    // they read their own one.
    in.hasPriceList = found;
    in.priceListPrice = Decimal(77);
    in.hasLatest = found;
    in.latestPrice = Decimal(66);
    const TilePrice t = tilePrice(in);
    QCOMPARE(t.price, Decimal::fromString(price));
    QCOMPARE(t.preset, preset);
    // A composite pick takes the barcode price whatever the rule; a discount goods its negative price.
    in.compositePick = true;
    in.barcodePrice = Decimal(150);
    QCOMPARE(tilePrice(in).price, Decimal(150));
    QVERIFY(!tilePrice(in).preset);
    // Must be cleared again, or the barcode price of 150 would win over the discount below.
    in.compositePick = false;
    in.listprice = Decimal(-30);
    in.kindno = "折扣券";
    QCOMPARE(tilePrice(in).price, Decimal(-30));
}

void TstTileRules::tiers_data()
{
    QTest::addColumn<int>("qty");
    QTest::addColumn<bool>("used");
    QTest::addColumn<int>("price");
    QTest::newRow("5") << 5 << true << 100;
    QTest::newRow("10, bound included") << 10 << true << 100;
    QTest::newRow("15") << 15 << true << 90;
    // Past the last bound the last used tier still applies. The eight zero entries after it are
    // not taken as bounds or prices.
    QTest::newRow("25, above every bound") << 25 << true << 90;
    // With all bounds zero the fallback of 120 passed as the last argument is returned.
    QTest::newRow("no tier used") << 5 << false << 120;
}

void TstTileRules::tiers()
{
    QFETCH(int, qty);
    QFETCH(bool, used);
    QFETCH(int, price);
    std::array<Decimal, 10> bounds{}, prices{};
    if (used) {
        bounds[0] = Decimal(10);
        prices[0] = Decimal(100);
        bounds[1] = Decimal(20);
        prices[1] = Decimal(90);
    }
    QCOMPARE(tierPrice(Decimal(qty), bounds, prices, Decimal(120)), Decimal(price));
}

// The first argument decides whether tax is computed or the given 7 is handed back. In the last
// case the fourth argument replaces the 250 by 200 less 40, and 5 % of 160 is 8.
void TstTileRules::tax()
{
    // 250 at 5 % with no decimals: 12.5 rounds half away from zero to 13.
    QCOMPARE(tileTax(true, Decimal(250), Decimal(7), false, {}, {}, 0), Decimal(13));
    QCOMPARE(tileTax(false, Decimal(250), Decimal(7), false, {}, {}, 0), Decimal(7));
    // Over taxable lines: the invoice amount less the zero-rated amount.
    QCOMPARE(tileTax(true, Decimal(250), Decimal(), true, Decimal(200), Decimal(40), 1), Decimal(8));
}

QTEST_MAIN(TstTileRules)
#include "tst_tilerules.moc"
