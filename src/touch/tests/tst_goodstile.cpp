// The goods tile on the ordering host: Refresh of a slot, the touch over the host's file (stop
// sale, price rules, composite barcodes, tiers, components, tax, promotions and the add-on form),
// the pole display and the scale over socat pty pairs, and the second screen's tables read back.

#include "common/appcontext.h"
#include "farscale.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/goodstile.h"

#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// init() switches all of these off before each test, so a test turns on just what it is about. A
// few of them then get a different start value there, which is why that has to come afterwards.
const char *const kSettings[] = {
    "tile_dealer_prices", "tile_cost_from_standard", "thobj_split_barcode", "thobj_price_rule", "scale_enabled",
    "scale_manual", "scale_reader_arg", "scale_retries", "thobj_accumulate_quantity", "thobj_safety_stock_warning",
    "thobj_quantity_price", "thobj_assembly_check", "thobj_tax_on_taxable_lines", "thobj_second_screen",
    "thobj_second_screen_lines", "pos_customer_display", "thobj_pole_display_mode", "thobj_pole_display_model",
    "thobj_pole_display_width", "pole_display_show_total", "thobj_edit_after_pick", "thobj_timed_promotion",
    "thobj_quantity_promotion", "thobj_preset_price_priority"};

// Lays the second map over the first: a field found in both takes the value of over. The first map
// is a copy, so the caller's row stays as it was.
QVariantMap with(QVariantMap row, const QVariantMap &over)
{
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// A promotion row of G01 over the whole of 2026, all day.
QVariantMap promo(const QVariantMap &over)
{
    // The defaults hold no price, percent or day flag, so such a row promotes nothing until over
    // adds one. An hour given in over, such as beghour 9, replaces the 0 here.
    return with({{"goodno", "G01"}, {"begdate", "2026-01-01"}, {"enddate", "2026-12-31"}, {"beghour", 0}, {"begmin", 0},
                 {"endhour", 23}, {"endmin", 59}},
                over);
}

} // namespace

// QTest::addColumn and QFETCH carry their values in a QVariant-like form and need both types to be
// known to the meta-type system.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Settings)

class TstGoodsTile : public TileTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refresh();
    void stopSale_data();
    void stopSale();
    void price_data();
    void price();
    void compositeBarcode();
    void tiers_data();
    void tiers();
    void componentsAfterPick();
    void tax_data();
    void tax();
    void nameCut();
    void hooksPictureAndStock();
    void promotions_data();
    void promotions();
    void timedStopTakesComponents();
    void addOn();
    void poleDisplayOnPty_data();
    void poleDisplayOnPty();
    void priceDisplay();
    void secondScreen();
    void weighingOnPty();

private:
    // Performs a touch without the mouse: the code goes into the slot, Refresh takes it up, and
    // the click reports how the touch ended. Most tests go through here; price() runs TileClick
    // itself because it also needs the click's preset flag.
    TileClick::End touch(const QString &code)
    {
        m_tile->pgoodno = code;
        m_tile->Refresh();
        return m_tile->click();
    }
    // Fields of one goods, in their stored form.
    void update(const QString &goodno, const QVariantMap &values)
    {
        // The field's definition decides the stored form, so a test can write plain numbers or
        // text such as "0.25" and the tile reads them as it would read real data.
        const db::TableDef *def = touchTableDef("goods");
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            QSqlQuery q(m_db);
            // A column name cannot be bound as a parameter, so it is put into the statement, while
            // the values are bound. The names have to be fields of goods.
            QVERIFY(q.prepare(QString("UPDATE goods SET %1 = ? WHERE goodno = ?").arg(it.key())));
            // A blank value is stored as it comes; anything else is first read as a number. This
            // makes the helper one for numeric fields.
            q.addBindValue(db::toStorage(*def->field(it.key()), it.value().toString() == "" ? it.value()
                                         : QVariant::fromValue(Decimal::fromString(it.value().toString()))));
            q.addBindValue(goodno);
            QVERIFY(q.exec());
        }
    }
    // A second-screen number as stored.
    static Decimal stored(const QVariant &v, int places) { return Decimal::fromScaled(v.toLongLong(), places); }
    db::BufferedView *lines() const { return m_host->cursor("opitem_v"); }
    // Trims the value, so blank padding does not show through this helper. Where the padding
    // itself counts, the test reads the cell directly.
    QString text(int row, const char *field) const { return lines()->value(row, QString::fromLatin1(field)).toString().trimmed(); }
    Decimal number(int row, const char *field) const { return decimalAt(lines(), row, field); }

    thobj *m_tile = nullptr;
};

// Builds the same start for every test and data row: settings, file, goods and customers, then the
// host, its two cursors, the dates and the tile. The goods must be in the file before the first
// touch looks for them.
void TstGoodsTile::init()
{
    m_site = tileSite();
    settingsOff(kSettings);
    // These three follow settingsOff because they are in its list, and the call would overwrite
    // them.
    setSetting("thobj_pole_display_width", "00");
    setSetting("tile_dealer_prices", "");
    setSetting("tile_cost_from_standard", "");
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(openNextFile("tile", "tile", &error), qPrintable(error));
    QVERIFY(fillMenu(m_db));
    // The prices of G01 are all different, so a result tells which rule gave it: 100 is the list
    // price, 85 the second level, 90 the factor on the list price, and 70 the lowest price
    // allowed. The third level is 0, which stands for no price.
    insert({{"goods", {{"goodno", "G01"}, {"goodname", "可樂"}, {"gbarcode", "4710001"}, {"listprice", 100}, {"cost", 30},
                       {"scost", 25}, {"listprice3", 0}, {"listprice2", 85}, {"discrate", 90}, {"limitprice", 70},
                       {"quantity", 50}, {"safeqty", 10}}},
            {"goods", {{"goodno", "K40718"}, {"goodname", "Green tea 綠茶"}, {"listprice", 30}}},
            {"ctm", {{"ctmno", "C01"}, {"outside", 3}, {"discrate", 80}}},
            {"ctm", {{"ctmno", "C02"}, {"outside", 2}}},
            {"ctm", {{"ctmno", "C04"}, {"discrate", 80}}}});
    m_host = std::make_unique<ClockHost>(m_db, QSqlDatabase(), 3, 3, 3);
    m_host->cursor("outp_v")->setStartValue("T1");
    // Both cursors are loaded for order T1 before a tile exists, since the touch adds its line to
    // the one and keeps its counters in the other.
    QVERIFY(m_host->cursor("outp_v")->requery());
    QVERIFY(m_host->cursor("opitem_v")->requery());
    m_host->clock = QDateTime(QDate(2026, 12, 26), QTime(12, 0));   // a Saturday
    // The day is kept twice: stopSale() moves this date to test the stop period, and promotions()
    // moves the host's clock to test the hours. A test that needs another day must set the one its
    // rule reads.
    app()._xtoday = QDate(2026, 12, 26);
    m_host->props().pshowpri = true;
    m_tile = new thobj(m_host.get(), m_host.get());
    m_tile->resize(120, 90);
}

void TstGoodsTile::cleanup()
{
    // Cleared ahead of closeTest, so that no pointer to a tile is left over when the host is taken
    // down.
    m_tile = nullptr;
    closeTest();
}

void TstGoodsTile::refresh()
{
    // Qt reports a widget as not visible while its window is hidden, so without this every
    // isVisible() check below would see false.
    m_host->show();
    // An empty slot keeps only its touch surface, and a touch on it does nothing at all.
    m_tile->pgoodname = "可樂";
    // The slot has a name but no goods code. The code alone decides, so the tile still counts as
    // empty.
    m_tile->Refresh();
    QVERIFY(m_tile->Shape3()->isVisible());
    for (QWidget *w : {(QWidget *)m_tile->Shape1(), (QWidget *)m_tile->Stextbox1(), (QWidget *)m_tile->Slabel1(),
                       (QWidget *)m_tile->Stextbox2(), (QWidget *)m_tile->Image1()})
        QVERIFY(!w->isVisible());
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), 0);
    QVERIFY(messages().isEmpty());
    // Still blank, not "0": the touch ended before the totals, which otherwise write this box even
    // when no line was added.
    QCOMPARE(box("stextbox8"), QString());
    // A goods priced 0 still shows its price; without pictures the name label shows.
    m_tile->pgoodno = "G01";
    // A price of 0 is a price. It is the missing code, not the 0, that hides the price box.
    m_tile->pprice = Decimal();
    m_tile->Refresh();
    QVERIFY(m_tile->Stextbox1()->isVisible());
    QVERIFY(m_tile->Slabel1()->isVisible());
    QVERIFY(!m_tile->Stextbox2()->isVisible());
    // Pictures on, no picture file: the name box shows, the label and the image do not.
    m_host->props().pshowpic = true;
    m_tile->ppath = "/nonexistent.png";
    m_tile->Refresh();
    // Refresh sets this flag itself once the picture cannot be loaded, and the name box follows
    // from it.
    QVERIFY(m_tile->pshowname);
    QVERIFY(m_tile->Stextbox2()->isVisible());
    QVERIFY(!m_tile->Slabel1()->isVisible());
    QVERIFY(!m_tile->Image1()->isVisible());
    // The touch surface adds the goods.
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    // This touch came through a real mouse event on the surface, which proves that the surface is
    // connected to the click that the helper otherwise calls directly.
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(box("stextbox8"), QString("1"));
}

// The stop runs from 1 to 10 December and both ends belong to it: the 1st and the 10th are
// refused, the 11th is sold. A record with gmark 1 no longer stops the sale, even inside the
// period.
void TstGoodsTile::stopSale_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("today");
    QTest::addColumn<int>("gmark");
    QTest::addColumn<bool>("sold");
    QTest::newRow("10th refused") << "G01" << "2026-12-10" << 0 << false;
    QTest::newRow("1st refused") << "G01" << "2026-12-01" << 0 << false;
    QTest::newRow("11th sold") << "G01" << "2026-12-11" << 0 << true;
    QTest::newRow("resumed, sold on the 5th") << "G01" << "2026-12-05" << 1 << true;
    // The code is the barcode of G01 while the stop names the goods number, so the goods must be
    // found before the stop is looked up.
    QTest::newRow("by barcode, refused") << "4710001" << "2026-12-10" << 0 << false;
}

void TstGoodsTile::stopSale()
{
    QFETCH(QString, code);
    QFETCH(QString, today);
    QFETCH(int, gmark);
    QFETCH(bool, sold);
    insert({{"endsales", {{"goodno", "G01"}, {"gmark", gmark}, {"besdate", "2026-12-01"}, {"eesdate", "2026-12-10"}}}});
    // Set before the touch, because the stop period is compared with this date.
    app()._xtoday = QDate::fromString(today, Qt::ISODate);
    const TileClick::End end = touch(code);
    QCOMPARE(lines()->rowCount(), sold ? 1 : 0);
    if (sold) {
        QCOMPARE(end, TileClick::End::Added);
        QCOMPARE(text(0, "goodno"), QString("G01"));
    } else {
        QCOMPARE(end, TileClick::End::Stopped);
        QCOMPARE(messages(), QStringList{tileStoppedText(QDate(2026, 12, 1), QDate(2026, 12, 10))});
        QVERIFY(messages().first().startsWith("S 此商品目前於"));
        QVERIFY(messages().first().endsWith("停賣狀態,請選擇其它商品"));
        // The key counter is still 0: a stopped touch uses up no line key, so the next line would
        // get key 1.
        QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "imaxno"), Decimal());
    }
}

// One row for each way a price can be found, from the five rules and the customer. The last column
// tells whether the price counts as preset, which decides how the lowest price and the promotions
// treat it later.
void TstGoodsTile::price_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("preset");
    const Settings keep{{"thobj_preset_price_priority", "1"}};
    // Copies the common settings before adding the rule, so the rows do not affect one another.
    auto rule = [&](const char *r) { Settings s = keep; s.insert("thobj_price_rule", r); return s; };
    // The customer is at level 3, whose price is 0. The list price is used instead, and it does
    // not count as preset.
    QTest::newRow("rule 1, level 3 with listprice3 0") << rule("1") << "C01" << Rows{} << "100" << false;
    QTest::newRow("rule 1, level 2") << rule("1") << "C02" << Rows{} << "85" << true;
    Settings dealer0 = rule("1");
    // With dealer prices switched off the customer's level is ignored, so the same customer who
    // paid 85 in the row above pays 100.
    dealer0.insert("tile_dealer_prices", "0");
    QTest::newRow("rule 1, dealer prices 0") << dealer0 << "C02" << Rows{} << "100" << false;
    QTest::newRow("rule 2, goods factor") << rule("2") << "C02" << Rows{} << "77" << true;   // 85 x 0.9 = 76.5
    Settings dealer0b = rule("2");
    dealer0b.insert("tile_dealer_prices", "0");
    // Without the dealer price the goods' factor works on the list price: 100 x 0.9 = 90. It still
    // counts as preset.
    QTest::newRow("rule 2, dealer prices 0") << dealer0b << "C02" << Rows{} << "90" << true;
    // This customer has a factor but no level: 100 x 0.8 = 80.
    QTest::newRow("rule 3, customer factor") << rule("3") << "C04" << Rows{} << "80" << true;
    QTest::newRow("rule 4, valid price list")
        << rule("4") << "C01" << Rows{{"cgitem", {{"goodno", "G01"}, {"ctmno", "C01"}, {"saleprice", 76}, {"edate", "2026-12-31"}}}}
        << "76" << true;
    // The price list says 66, below the lowest price of 70, and is raised to it. Its end date is
    // blank, and such an entry stays valid.
    QTest::newRow("rule 4, preset 66 held at the lowest price 70")
        << rule("4") << "C01" << Rows{{"cgitem", {{"goodno", "G01"}, {"ctmno", "C01"}, {"saleprice", 66}, {"edate", ""}}}}
        << "70" << true;
    // The entry ended on the 25th, one day before the test's date, so it is passed over.
    QTest::newRow("rule 4, expired: list price")
        << rule("4") << "C01" << Rows{{"cgitem", {{"goodno", "G01"}, {"ctmno", "C01"}, {"saleprice", 66}, {"edate", "2026-12-25"}}}}
        << "100" << false;
    // The newest sale of all, at 50, belongs to another customer and must not be taken. Of this
    // customer's two, the December one at 72 wins over the November one at 60.
    QTest::newRow("rule 5, latest sale")
        << rule("5") << "C01"
        << Rows{{"opitem", {{"tradeno", "P1"}, {"goodno", "G01"}, {"ctmno", "C01"}, {"saleprice", 60}, {"tradedate", "2026-11-01"}}},
                {"opitem", {{"tradeno", "P2"}, {"goodno", "G01"}, {"ctmno", "C01"}, {"saleprice", 72}, {"tradedate", "2026-12-01"}}},
                {"opitem", {{"tradeno", "P3"}, {"goodno", "G01"}, {"ctmno", "C02"}, {"saleprice", 50}, {"tradedate", "2026-12-20"}}}}
        << "72" << true;
    QTest::newRow("rule 5, never bought") << rule("5") << "C02" << Rows{} << "100" << false;
}

void TstGoodsTile::price()
{
    QFETCH(Settings, settings);
    QFETCH(QString, customer);
    QFETCH(Rows, rows);
    QFETCH(QString, price);
    QFETCH(bool, preset);
    set(settings);
    insert(rows);
    // The price rules read the customer from this box, so it must be filled before the click runs.
    m_host->setBoxText("fgetkey2", customer);
    TileClick c(*m_host, "G01");
    QCOMPARE(c.run(), TileClick::End::Added);
    QCOMPARE(number(0, "saleprice").toString(0), price);
    // Both price fields start out equal; saleprice2 would differ if only one of them had received
    // the rule's price.
    QCOMPARE(number(0, "saleprice2").toString(0), price);
    QCOMPARE(c.preset(), preset);
    // The line's cost is the goods' cost (tile_cost_from_standard other than "0").
    QCOMPARE(number(0, "cost"), Decimal(30));
}

void TstGoodsTile::compositeBarcode()
{
    set({{"thobj_split_barcode", "1"}, {"thobj_barcode_goods_start", "01"}, {"thobj_barcode_goods_length", "06"},
         {"thobj_barcode_price_start", "07"}, {"thobj_barcode_price_length", "05"}, {"thobj_barcode_remark_start", "12"},
         {"thobj_barcode_remark_length", "02"}, {"tile_cost_from_standard", "0"}});
    // The settings cut the code by position, counted from 1: six characters of goods number
    // K40718, five of price 00150, two of remark 2B. The price in the code, 150, replaces the list
    // price of 30.
    QCOMPARE(touch("K40718001502B"), TileClick::End::Added);
    QCOMPARE(text(0, "goodno"), QString("K40718"));
    QCOMPARE(number(0, "saleprice"), Decimal(150));
    QCOMPARE(text(0, "rem"), QString("2B"));
    // K40718 is no goods: the remark is still taken and the whole code is sought as a barcode.
    insert({{"goods", {{"goodno", "Z99"}, {"goodname", "Whole code"}, {"gbarcode", "X40718001502B"}, {"listprice", 12},
                       {"scost", 4}}}});
    QCOMPARE(touch("X40718001502B"), TileClick::End::Added);
    QCOMPARE(text(1, "goodno"), QString("Z99"));
    // The goods were found by the whole code, so its digits are no price: the line costs the 12 of
    // the goods and not 150.
    QCOMPARE(number(1, "saleprice"), Decimal(12));
    QCOMPARE(text(1, "rem"), QString("2B"));
    // With tile_cost_from_standard at "0" the cost comes from scost, here 4, not from cost.
    QCOMPARE(number(1, "cost"), Decimal(4));
    // Neither: no goods, no line; the totals still run.
    QCOMPARE(touch("Y40718001502B"), TileClick::End::Unknown);
    QCOMPARE(lines()->rowCount(), 2);
    QCOMPARE(messages().last(), tileUnknownGoodsText());
    // The sum of the two lines that were added: 150 + 12.
    QCOMPARE(box("getkey6"), QString("162"));
}

// The tiers are up to 10 at 100 and up to 20 at 90. A quantity above the last limit keeps the last
// tier, so 25 pieces still cost 90 and do not return to the list price.
void TstGoodsTile::tiers_data()
{
    QTest::addColumn<int>("picks");
    QTest::addColumn<QString>("price");
    QTest::newRow("5 costs 100") << 5 << "100";
    QTest::newRow("15 costs 90") << 15 << "90";
    QTest::newRow("25 costs 90") << 25 << "90";
}

void TstGoodsTile::tiers()
{
    QFETCH(int, picks);
    QFETCH(QString, price);
    // The list price of 120 differs from both tiers, so it would show at once if no tier had been
    // applied.
    update("G01", {{"maxqty1", 10}, {"mprice1", 100}, {"maxqty2", 20}, {"mprice2", 90}, {"listprice", 120}});
    set({{"thobj_quantity_price", "1"}, {"thobj_accumulate_quantity", "1"}});
    // With accumulation on, every pick grows the same line, and the whole line is priced again.
    // Pick 11 is the one that takes it from 100 to 90.
    for (int i = 0; i < picks; ++i)
        touch("G01");
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(number(0, "tradeqty"), Decimal(picks));
    QCOMPARE(number(0, "saleprice").toString(0), price);
    QCOMPARE(number(0, "discrate"), Decimal(100));
    QCOMPARE(box("stextbox10"), QString::number(picks));
    // No tier used: the list price.
    update("G01", {{"maxqty1", 0}, {"maxqty2", 0}});
    touch("G01");
    // With both limits at 0 the tiers are unused, and the next pick puts the entire line back to
    // the list price.
    QCOMPARE(number(0, "saleprice"), Decimal(120));
}

// A set brings its components along as lines of their own. The test follows their order, keys and
// cost, then picks the set again to see their quantities scale with it.
void TstGoodsTile::componentsAfterPick()
{
    m_host->publics()._xSoftverno = "001";
    set({{"thobj_assembly_check", "1"}, {"thobj_accumulate_quantity", "1"}});
    // The bill is entered out of order, P2 with line number 2 before P1 with line number 1, so the
    // result shows whether it is sorted. P2 has no goods record at all.
    insert({{"goods", {{"goodno", "SET1"}, {"goodname", "套餐"}, {"listprice", 150}, {"cobmk", 1}}},
            {"goods", {{"goodno", "P1"}, {"goodname", "麵包"}, {"cost", 8}}},
            {"bom", {{"prodno", "SET1"}}},
            {"bitem", {{"prodno", "SET1"}, {"goodno", "P2"}, {"bomqty", 1}, {"line_no", 2}}},
            {"bitem", {{"prodno", "SET1"}, {"goodno", "P1"}, {"bomqty", 2}, {"line_no", 1}}}});
    touch("K40718");
    touch("K40718");   // grows line 1 (key 1)
    QCOMPARE(touch("SET1"), TileClick::End::Added);
    QCOMPARE(lines()->rowCount(), 4);
    // The components follow the pick's line (line 2), in bill order, each with its own key.
    QCOMPARE(number(1, "line_no"), Decimal(2));
    // Two touches of K40718 made one line and used one key, so the set's line is given key 2.
    QCOMPARE(number(1, "pkno"), Decimal(2));
    QCOMPARE(text(2, "goodno"), QString("P1"));
    QCOMPARE(number(2, "line_no"), Decimal(3));
    QCOMPARE(number(3, "line_no"), Decimal(4));
    QCOMPARE(number(3, "pkno"), Decimal(4));
    QCOMPARE(text(2, "okind"), QString("附"));
    QCOMPARE(text(2, "prodno"), QString("SET1"));
    QCOMPARE(number(2, "cost"), Decimal(8));
    QCOMPARE(number(3, "cost"), Decimal());   // not in goods
    // The component notes the number of its set's line, here 2, as right-aligned text. It is
    // compared untrimmed because the blanks belong to the value.
    QCOMPARE(lines()->value(2, "gnote15").toString(), QString("            2"));
    // A second pick of the set scales its components.
    touch("SET1");
    QCOMPARE(lines()->rowCount(), 4);
    // The bill asks for two P1 and one P2 per set, so two sets need 4 and 2.
    QCOMPARE(number(2, "tradeqty"), Decimal(4));
    QCOMPARE(number(3, "tradeqty"), Decimal(2));
    // The components are counted too: 2 K40718, 2 sets, 4 P1 and 2 P2 make 10.
    QCOMPARE(box("stextbox9"), QString("10"));
    QCOMPARE(box("stextbox2"), QString("2"));
}

// The sum is 250 in all three rows; the invoice kind and the setting decide how much of it is
// taxed. The first row gives 250 x 5 % = 12.5, rounded to 13.
void TstGoodsTile::tax_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("overLines");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("invoiceAmount");
    QTest::newRow("triplicate 250 -> 13") << "三聯" << "0" << "13" << "250";
    // For this invoice kind the tax is not worked out again, so the 7 already in the box stays and
    // is added to the total.
    QTest::newRow("two-part keeps the shown tax") << "二聯" << "0" << "7" << "250";
    // Over taxable lines: K40718 30 tax-free, G01 100 zero-rated, Z 120 with a special tax of 20.
    QTest::newRow("taxable lines") << "三聯" << "!" << "5" << "200";
}

void TstGoodsTile::tax()
{
    QFETCH(QString, invoice);
    QFETCH(QString, overLines);
    QFETCH(QString, tax);
    QFETCH(QString, invoiceAmount);
    update("K40718", {{"notaxmk", 1}});
    update("G01", {{"zmark", 1}});
    insert({{"goods", {{"goodno", "Z"}, {"goodname", "菸"}, {"listprice", 120}, {"staxmk", 1}, {"stax", 20}}}});
    set({{"thobj_tax_on_taxable_lines", overLines}});
    // The totals run within each touch, so the invoice kind and the tax shown must be in their
    // boxes before the first one.
    m_host->setBoxText("getkey11", invoice);
    m_host->setBoxText("getkey7", "7");
    touch("K40718");
    touch("G01");
    touch("Z");
    QCOMPARE(box("getkey6"), QString("250"));
    QCOMPARE(box("getkey7"), tax);
    // The amount to pay is the sum plus the tax that is shown: 250 + 13 = 263 in the first row,
    // 257 where the 7 is kept.
    QCOMPARE(box("stextbox3"), QString::number(250 + tax.toInt()));
    // Over taxable lines this is 250 less the tax-free 30 and the special tax of 20, which gives
    // 200. The tax itself comes from the 120 - 20 = 100 that are neither tax-free nor zero-rated,
    // at 5 %.
    QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "taxamount").toString(0), invoiceAmount);
    // The zero-rated part, the 100 of G01, is kept apart, but only while the tax is taken over
    // taxable lines.
    QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "taxamount0").toString(0), overLines == "!" ? QString("100") : QString("0"));
}

// The name is cut at 12 bytes, with a Chinese character counting two: ten Latin characters and one
// Chinese fill it exactly. After a single Latin letter five Chinese characters make 11, and a
// sixth would pass the limit, so it is left out whole.
void TstGoodsTile::nameCut()
{
    QCOMPARE(tileNameCut("Green tea 綠茶"), QString("Green tea 綠"));
    QCOMPARE(tileNameCut("可樂雞翅堡套餐"), QString("可樂雞翅堡套"));
    QCOMPARE(tileNameCut("A可樂雞翅堡套餐"), QString("A可樂雞翅堡"));
    touch("K40718");
    QCOMPARE(box("stextbox1"), QString("Green tea 綠"));
}

void TstGoodsTile::hooksPictureAndStock()
{
    // The goods hook on the pick's line, the edit hook last; the picture falls back to the logo;
    // the stock warning, and the sale goes on.
    update("G01", {{"pgmark", 1}, {"quantity", 10}});
    // This goods has no safety stock set, so its touch gives no warning, and the one message
    // expected below comes from G01.
    update("K40718", {{"quantity", 5}});
    set({{"thobj_edit_after_pick", "1"}, {"thobj_safety_stock_warning", "1"}});
    // The touch finds the photo by object name, so these names must match. As a child of the host
    // the widget is deleted with it.
    auto *photo = new QWidget(m_host.get());
    photo->setObjectName("gphoto");
    auto *image = new QLabel(photo);
    image->setObjectName("image3");
    m_host->vars().nPshowipicx = 1;
    touch("K40718");
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
    QCOMPARE(touch("4710001"), TileClick::End::Added);   // by barcode: the flag of the goods it names
    // The first touch gave the edit hook alone. G01 carries the goods flag, so shape48 comes first
    // and shape9 last.
    QCOMPARE(m_host->touchedShapes, (QStringList{"shape9", "shape48", "shape9"}));
    // Ten in stock less the one sold leaves 9, below the safety stock of 10. The warning does not
    // stop the sale: the touch above still ended as Added.
    QCOMPARE(messages(), QStringList{tileSafetyStockText(Decimal(9), 0)});
    QCOMPARE(messages().first(), QString("S注意!銷售後庫存量: 9 將小於安全庫存"));
    QVERIFY(image->property("picture").toString().endsWith("emplogo.bmp"));
    QCOMPARE(lines()->rowCount(), 2);
}

// Each row is one promotion against G01 at 12:00 on a Saturday unless it says otherwise. An empty
// okind beside a price means that the promotion did not set it.
void TstGoodsTile::promotions_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QVariantMap>("row");     // promotion1 row; empty for none
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("okind");
    QTest::addColumn<bool>("removed");
    const Settings timed{{"thobj_timed_promotion", "1"}};
    const QVariantMap window{{"beghour", 9}, {"begmin", 0}, {"endhour", 17}, {"endmin", 30}, {"promprice", 60}};
    // The end minute belongs to the window and seconds are ignored, so 17:30:59 still gets 60, and
    // one second later, at 17:31:00, the price is 100 again.
    QTest::newRow("09:00-17:30 at 17:30:59") << timed << "" << promo(window) << "17:30:59" << "60" << "促" << false;
    QTest::newRow("09:00-17:30 at 17:31") << timed << "" << promo(window) << "17:31:00" << "100" << "" << false;
    // With only this flag set the promotion applies on the test's date, and so it does with day9
    // alone in the next row.
    QTest::newRow("only day8") << timed << "" << promo({{"day8", 1}, {"promprice", 60}}) << "12:00" << "60" << "促" << false;
    QTest::newRow("only day9") << timed << "" << promo({{"day9", 1}, {"promprice", 60}}) << "12:00" << "60" << "促" << false;
    QTest::newRow("Saturday is a day") << timed << "" << promo({{"day6", 1}, {"promprice", 60}}) << "12:00" << "60" << "促" << false;
    // On a Saturday a Monday promotion is simply not in force, so the goods sell at the list
    // price. With day10 set, as in the next row, the same mismatch takes the line out.
    QTest::newRow("Monday only, no stop") << timed << "" << promo({{"day1", 1}, {"promprice", 60}}) << "12:00" << "100" << "" << false;
    QTest::newRow("Monday only, day10: removed")
        << timed << "" << promo({{"day1", 1}, {"day10", 1}, {"promprice", 60}}) << "12:00" << "" << "" << true;
    QTest::newRow("promdis 50") << timed << "" << promo({{"promdis", 50}}) << "12:00" << "50" << "促" << false;
    QTest::newRow("neither price nor percent") << timed << "" << promo({}) << "12:00" << "100" << "" << false;
    // The preset price 80 (rule 3, customer C04 at 80 %) with limitprice 70, preset kept.
    Settings preset{{"thobj_timed_promotion", "1"}, {"thobj_price_rule", "3"}, {"thobj_preset_price_priority", "1"}};
    // The promotion's 60 lies under the lowest price, so the line is held at 70, and because that
    // is not the promotion's price it is not marked.
    QTest::newRow("preset 80, promotion 60 -> 70") << preset << "C04" << promo({{"promprice", 60}}) << "12:00" << "70" << "" << false;
    // 75 is below the preset 80 and above the lowest 70, so the promotion wins and the line is
    // marked.
    QTest::newRow("preset 80, promotion 75 -> 75") << preset << "C04" << promo({{"promprice", 75}}) << "12:00" << "75" << "促" << false;
    // A promotion dearer than the preset price is ignored; the customer keeps 80.
    QTest::newRow("preset 80, promotion 90 -> 80") << preset << "C04" << promo({{"promprice", 90}}) << "12:00" << "80" << "" << false;
    Settings priority0 = preset;
    // With the priority off a preset price has no protection, and the lowest price no longer holds
    // either: the line sells at 60.
    priority0.insert("thobj_preset_price_priority", "0");
    QTest::newRow("priority 0: promoted like any price")
        << priority0 << "C04" << promo({{"promprice", 60}}) << "12:00" << "60" << "促" << false;
    // Preset 65 (C03 at 65 %) raised to 70 with both promotion settings off.
    Settings lowest{{"thobj_price_rule", "3"}, {"thobj_preset_price_priority", "1"}};
    // The lowest price is applied even though no promotion is looked up: 100 x 0.65 = 65 is raised
    // to 70. The next row shows the same with the promotions on but none found.
    QTest::newRow("preset 65 -> 70") << lowest << "C03" << QVariantMap{} << "12:00" << "70" << "" << false;
    QTest::newRow("preset 65, no row -> 70") << preset << "C03" << QVariantMap{} << "12:00" << "70" << "" << false;
}

void TstGoodsTile::promotions()
{
    QFETCH(Settings, settings);
    QFETCH(QString, customer);
    QFETCH(QVariantMap, row);
    QFETCH(QString, time);
    QFETCH(QString, price);
    QFETCH(QString, okind);
    QFETCH(bool, removed);
    set(settings);
    insert({{"ctm", {{"ctmno", "C03"}, {"discrate", 65}}}});
    // An empty map stands for no promotion at all. Inserting it would create a row of defaults,
    // which is a different case.
    if (!row.isEmpty())
        insert({{"promotion1", row}});
    m_host->setBoxText("fgetkey2", customer);
    // The times come with or without seconds, and the length picks the format; with the wrong one
    // the time would be invalid.
    m_host->clock = QDateTime(QDate(2026, 12, 26), QTime::fromString(time, time.size() > 5 ? "HH:mm:ss" : "HH:mm"));
    const TileClick::End end = touch("G01");
    if (removed) {
        QCOMPARE(end, TileClick::End::TimedOut);
        QCOMPARE(lines()->rowCount(), 0);
        QCOMPARE(messages().last(), tileTimedPromotionText());
        // The totals run again after the line is taken out, so the sum is back at 0.
        QCOMPARE(box("getkey6"), QString("0"));
        return;
    }
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(number(0, "saleprice").toString(0), price);
    QCOMPARE(number(0, "saleprice2").toString(0), price);
    QCOMPARE(text(0, "okind"), okind);
}

void TstGoodsTile::timedStopTakesComponents()
{
    // The stop mark takes the pick's components and second-screen rows with its line; an earlier
    // line stays.
    m_host->publics()._xSoftverno = "001";
    set({{"thobj_assembly_check", "1"}, {"thobj_timed_promotion", "1"}, {"thobj_second_screen", "1"},
         {"thobj_second_screen_lines", "1"}});
    update("G01", {{"cobmk", 1}});
    insert({{"bom", {{"prodno", "G01"}}}, {"bitem", {{"prodno", "G01"}, {"goodno", "K40718"}, {"bomqty", 1}, {"line_no", 1}}}});
    // Touched before the promotion exists. The same goods is also the component of G01, so
    // afterwards the count of one line shows that the component went and this line stayed.
    touch("K40718");
    insert({{"promotion1", promo({{"day1", 1}, {"day10", 1}, {"promprice", 60}})}});
    QCOMPARE(touch("G01"), TileClick::End::TimedOut);
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(text(0, "goodno"), QString("K40718"));
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT pkno FROM scr2_datai ORDER BY pkno"));
    QList<int> keys;
    while (q.next())
        keys << q.value(0).toInt();
    // Keys are compared, not names, because both K40718 rows would look alike: only key 1, the
    // earlier touch, may be left.
    QCOMPARE(keys, QList<int>{1});
    // The header shows the remaining line.
    QVERIFY(q.exec("SELECT scr_line1 FROM scr2_data"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Green tea 綠茶"));
}

// Three G01 entitle to one G05 at half price. The test counts which lines are still eligible, what
// the form is offered, and how lines that have been used drop out.
void TstGoodsTile::addOn()
{
    set({{"thobj_quantity_promotion", "1"}, {"thobj_accumulate_quantity", "0"}});
    insert({{"promotion2", with(promo({}), {{"goodno2", "G05"}, {"tradeqty", 3}, {"tradeqty2", 1}, {"promdis", 50}})}});
    update("G05", {{"listprice", 45}});
    // 2 eligible of 3: no form.
    touch("G01");
    touch("G01");
    // The form must not even be asked for while the quantity falls short.
    QVERIFY(m_host->askedForms.isEmpty());
    // With 3 the form is offered the eligible quantity and the largest add-on.
    m_host->byForm["getitemg"].enqueue({true, {{"lnRet_ok", 1}, {"lnRet_gqty", 1}}});
    touch("G01");
    QCOMPARE(m_host->askedForms, QStringList{"getitemg"});
    const QVariantMap offered = m_host->offered.last();
    QCOMPARE(offered.value("lcMgoodname").toString(), QString("可樂"));
    QCOMPARE(offered.value("lcRet_goodno").toString(), QString("G05"));
    QCOMPARE(offered.value("lnTot_tsqty").value<Decimal>(), Decimal(3));
    // Three eligible pieces at one add-on for every three allow 1.
    QCOMPARE(offered.value("lnMaxqty").value<Decimal>(), Decimal(1));
    // Accumulation is off, so the three touches made three lines, and the add-on is the fourth.
    QCOMPARE(lines()->rowCount(), 4);
    QCOMPARE(text(3, "goodno"), QString("G05"));
    QCOMPARE(number(3, "saleprice"), Decimal(23));    // 45 x 50 % = 22.5, rounded
    QCOMPARE(number(3, "cost"), Decimal(20));
    QCOMPARE(text(3, "okind"), QString("促"));
    QCOMPARE(number(3, "line_no"), Decimal(4));
    QCOMPARE(number(3, "pkno"), Decimal(4));
    // The lines that earned the add-on and the add-on itself are all marked as used, which keeps
    // them out of the next count.
    for (int r = 0; r < 4; ++r)
        QCOMPARE(text(r, "gnote15"), QString("Y"));
    // Those lines no longer count: the next two picks offer nothing.
    touch("G01");
    touch("G01");
    // Seven lines would be plenty by quantity alone; just the two new, unmarked ones count, so the
    // form is not asked for again.
    QCOMPARE(m_host->askedForms.size(), 1);
    // A form left without confirming adds nothing.
    m_host->byForm["getitemg"].enqueue({false, {}});
    touch("G01");
    QCOMPARE(m_host->askedForms.size(), 2);
    // Four lines from before, two picks without an offer and the one whose form was declined.
    // Declining adds no add-on, but the pick itself stays.
    QCOMPARE(lines()->rowCount(), 7);
}

// The expected text is what the second touch of G01 at 45 sends: quantity 2, amount 90 and the
// total with tax, 95.
void TstGoodsTile::poleDisplayOnPty_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("want");    // after the byte 12
    // The 40 blanks stand between the two rows here, so the bytes are 20 + 40 + 20 = 80.
    QTest::newRow("width 20, mode 1, model 2: 80 bytes")
        << "1" << "2" << "20" << "PRICE:" + QString(12, ' ') + "90" + QString(40, ' ') + "TOTAL:" + QString(12, ' ') + "95";
    QTest::newRow("width 00 is 30") << "1" << "0" << "00" << "PRICE:" + QString(22, ' ') + "90" + "TOTAL:" + QString(22, ' ') + "95";
    QTest::newRow("mode 1, model 1: the total to h") << "1" << "1" << "20" << "PRICE:" + QString(12, ' ') + "90" + "TOTAL:  95";
    // The name has 30 - 14 = 16 bytes: 4 for its two characters and 12 blanks.
    QTest::newRow("name text, model 0")
        << "0" << "0" << "30" << "可樂" + QString(12, ' ') + "X    2      90" + "小計:" + QString(23, ' ') + "95";
    // The name as stored (blank-padded) turned full-width, then the quantity and amount text in
    // full width; the first text goes out in two pieces.
    const QString wideCount = QString("Ｘ") + QString(4, u'　') + "２" + QString(7, u'　') + "９０";
    const QString wideTotal = QString("小計：") + QString(10, u'　') + "９５";
    // The name is filled with full-width blanks: 2 + 13 characters are 30 bytes. The other two
    // rows have 15 characters each, which makes 90.
    QTest::newRow("name text, model 1: 90 bytes")
        << "0" << "1" << "30" << "可樂" + QString(13, u'　') + wideCount + wideTotal;
    // The name row alone is doubled, 2 + 28 characters or 60 bytes, and the two rows of 30 follow.
    QTest::newRow("name text, model 2: 120 bytes")
        << "0" << "2" << "30" << "可樂" + QString(28, u'　') + wideCount + wideTotal;
    QTest::newRow("unknown model: nothing") << "0" << "5" << "30" << "";
}

void TstGoodsTile::poleDisplayOnPty()
{
    QFETCH(QString, mode);
    QFETCH(QString, model);
    QFETCH(QString, width);
    QFETCH(QString, want);
    PtyPair pole(m_dir.path(), QString("pole%1").arg(m_files));
    QVERIFY(pole.ready());
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd()));
    m_host->props().pdispport = 1;
    m_host->vmmscom().setFlowControl(QSerialPort::HardwareControl);
    set({{"pos_customer_display", "1"}, {"thobj_pole_display_mode", mode}, {"thobj_pole_display_model", model},
         {"thobj_pole_display_width", width}, {"thobj_accumulate_quantity", "1"}});
    update("G01", {{"listprice", 45}});
    // This invoice kind adds the tax to the total. Without it the display would show 90 and not
    // 95.
    m_host->setBoxText("getkey11", "三聯");
    touch("G01");
    // The first touch sends its own rows, with quantity 1. They are read off here, asking for far
    // more than can come, so that the next read starts with the second touch.
    const QByteArray first = pole.read(1 << 16, 1500);
    touch("G01");   // 2 x 45 = 90, with tax 95 (4.5 rounded up)
    const QByteArray expected = want.isEmpty() ? QByteArray() : QByteArray(1, '\x0c') + text::toBig5(want);
    const QByteArray got = pole.read(expected.size(), expected.isEmpty() ? 300 : 5000);
    QCOMPARE(text::fromBig5(got), text::fromBig5(expected));
    QCOMPARE(got, expected);
    // The first touch must have sent something too, except in the row whose model is unknown.
    QVERIFY(want.isEmpty() || !first.isEmpty());
    QVERIFY(!m_host->vmmscom().isOpen());
    QCOMPARE(m_host->vmmscom().flowControl(), QSerialPort::HardwareControl);
    setSetting("pole_display_ports", "");
}

// In this mode the touch sends commands to the price display, which the host has opened
// beforehand, and the pole display stays silent although its port is set up.
void TstGoodsTile::priceDisplay()
{
    PtyPair pole(m_dir.path(), "pole"), price(m_dir.path(), "price");
    QVERIFY(pole.ready());
    QVERIFY(price.ready());
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd()));
    m_host->props().pdispport = 1;
    set({{"pos_customer_display", "1"}, {"thobj_pole_display_mode", "2"}, {"pole_display_show_total", "0"}});
    m_host->vmmscom2().setPortName(price.nearEnd());
    QVERIFY(m_host->vmmscom2().open(QIODevice::WriteOnly));
    touch("G01");
    // With pole_display_show_total at "0" the unit price is sent, 100 for one G01, followed by s1.
    const QByteArray unitPrice("\x1bQA100\r\x1bs1");
    QCOMPARE(price.read(unitPrice.size()), unitPrice);
    QCOMPARE(pole.read(1, 300), QByteArray());
    QVERIFY(m_host->vmmscom2().isOpen());
    m_host->vmmscom2().close();
    setSetting("pole_display_ports", "");
}

void TstGoodsTile::secondScreen()
{
    // Lines "0": only the header is written.
    set({{"thobj_second_screen", "1"}, {"thobj_second_screen_lines", "0"}, {"pos_customer_display", "1"}});
    // The tables have to exist before the first touch, which writes the header into them.
    QVERIFY(SecondScreen::build(m_db));
    touch("K40718");
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT COUNT(*) FROM scr2_datai"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec("SELECT scr_line1, scr_line2, ItemCount, Tamount FROM scr2_data"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("Green tea 綠茶"));
    QCOMPARE(q.value(1).toString(), QString("1 X 30=30"));
    QCOMPARE(q.value(2).toInt(), 1);
    // Numbers are stored as integers scaled by their decimals: with 4 places 30 is kept as 300000.
    QCOMPARE(stored(q.value(3), 4), Decimal(30));
    // Lines on: each line has its row, rewritten as it grows.
    set({{"thobj_second_screen_lines", "1"}, {"thobj_accumulate_quantity", "1"}});
    // The lines are switched on after K40718 was added, and its line is not entered afterwards.
    // The two picks of G01 therefore leave a single row, with key 2.
    touch("G01");
    touch("G01");
    QVERIFY(q.exec("SELECT goodname2, okind, tradeqty, saleprice, pkno FROM scr2_datai"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("可樂"));
    QCOMPARE(stored(q.value(2), 3), Decimal(2));
    // The stored price is still the unit price of 100; the amount of 200 appears in the header's
    // text alone.
    QCOMPARE(stored(q.value(3), 4), Decimal(100));
    QCOMPARE(q.value(4).toInt(), 2);
    QVERIFY(!q.next());
    QVERIFY(q.exec("SELECT scr_line2 FROM scr2_data"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("2 X 100=200"));
}

// The readings are used up in order over the touches, so the result of one touch depends on how
// many the earlier ones took. Adding a touch or changing the retries shifts all that follow.
void TstGoodsTile::weighingOnPty()
{
    PtyPair scalePair(m_dir.path(), "scale");
    QVERIFY(scalePair.ready(false));
    // Readings 0, then 1.250 kg: the tare 0.250 leaves 1; then 0.200, not above the tare: no weight.
    FarScale scale(scalePair.farEnd(), {"0\r\n", "  1.250 kg\r\n", "0.200\r\n", "0.200\r\n", "x\r\n", "0.800\r\n"});
    QVERIFY(scale.isOpen());
    m_host->vmmscomqty().setPortName(scalePair.nearEnd());
    // A tare of 0.25 is taken off the weight, and the difference becomes the quantity.
    update("G01", {{"weightmk", 1}, {"wgw", "0.25"}, {"listprice", 200}});
    set({{"scale_enabled", "1"}, {"scale_manual", "0"}, {"scale_retries", "02"}, {"scale_reader_arg", "10"},
         {"thobj_accumulate_quantity", "1"}, {"thobj_quantity_price", "1"}, {"thobj_timed_promotion", "1"}});
    QCOMPARE(touch("G01"), TileClick::End::Added);
    QCOMPARE(number(0, "tradeqty"), Decimal(1));
    // The first reading, 0, was no weight, so a second was asked for within the same touch: 1.250
    // - 0.250 = 1.
    QCOMPARE(scale.requests(), 2);
    // A reading not above the tare is no weight: the line is left alone.
    QCOMPARE(touch("G01"), TileClick::End::NoWeight);
    QCOMPARE(messages().last(), tileNoWeightText());
    // The line keeps its quantity of 1. A failed weighing neither adds to it nor clears it,
    // although accumulation is on.
    QCOMPARE(number(0, "tradeqty"), Decimal(1));
    // A new line that cannot be weighed is not added, and nothing acts on another line: the stop
    // row would take out the pick's line, which is none.
    insert({{"promotion1", promo({{"day1", 1}, {"day10", 1}, {"promprice", 60}})}});
    // Empties the order so that the next touch needs a new line instead of growing the old one.
    lines()->deleteAll();
    QCOMPARE(touch("G01"), TileClick::End::NoWeight);
    QCOMPARE(lines()->rowCount(), 0);
    QVERIFY(!messages().contains(tileTimedPromotionText()));
    // "0" and not blank: the totals ran although nothing was added, unlike the touch on an empty
    // slot.
    QCOMPARE(box("stextbox8"), QString("0"));
}

QTEST_MAIN(TstGoodsTile)
#include "tst_goodstile.moc"
