// The store-server goods tile on the ordering host against the test PostgreSQL server: its
// Refresh, the prices by dealer level and customer price list, stop dates, a barcode pick with its
// tiers and bill, the tax over taxable lines, failed reads (the order put back, or the totals
// kept), its own settings, and the pole display over a socat pty pair.

#include "common/appcontext.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/servertile.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// init() passes this list to settingsOff() before each test, so that a switch one test turns on
// does not decide the next. A test that uses a further switch has to add it here or put it back
// itself, as the pole display tests do with pole_display_ports.
const char *const kSettings[] = {
    "tile_dealer_prices", "tile_cost_from_standard", "thobjs_price_rule", "thobjs_quantity_price",
    "thobjs_tax_on_taxable_lines", "thobjs_pole_display", "thobjs_pole_display_mode", "thobjs_pole_display_model",
    "thobjs_edit_after_pick", "pole_display_show_total", "pos_customer_display", "thobj_price_rule",
    "thobj_accumulate_quantity", "thobj_quantity_price", "thobj_tax_on_taxable_lines", "thobj_second_screen",
    "thobj_second_screen_lines", "thobj_edit_after_pick", "thobj_split_barcode", "thobj_assembly_check", "scale_enabled",
    "thobj_safety_stock_warning", "thobj_timed_promotion", "thobj_quantity_promotion"};

// Emptied by init() before each test, because the server runs for the whole program and keeps its
// rows. A table that a new test fills belongs in this list too.
const char *const kServerTables[] = {"st_goods", "st_goods2", "st_ctm", "st_endsales", "st_cgitem", "st_bom", "st_bitem"};

} // namespace

// QTest columns hold their values as QVariant, so both types have to be declared before
// addColumn() and QFETCH can use them.
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(Settings)

class TstServerTile : public TileTest
{
    Q_OBJECT
private slots:
    // QtTest runs the test slots in the order declared, each once per row of its _data slot. The
    // first two slots here run once for the program, init() and cleanup() around every data row,
    // so each row starts from fresh server rows and a new order.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void refresh();
    void price_data();
    void price();
    void stopDates_data();
    void stopDates();
    void barcodeWithTiersAndBill();
    void tiers_data();
    void tiers();
    void tax_data();
    void tax();
    void unknownGoods();
    void nameLookupRepeatsBounded_data();
    void nameLookupRepeatsBounded();
    void failedRead_data();
    void failedRead();
    void connectionClosedAndOpened();
    void ownSettings();
    void poleDisplayOnPty_data();
    void poleDisplayOnPty();
    void priceDisplayOnPty();

private:
    // A row of a server table; an invalid value is a null.
    bool insert(const QString &table, const QVariantMap &values)
    {
        // This loop and the binding loop below walk the same sorted map, so the nth name, the nth
        // mark and the nth bound value belong together.
        QStringList names, marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            marks << "?";
        }
        QSqlQuery q(m_server);
        // Table and column names cannot be bound, so they go into the text of the statement; the
        // values are bound, which also lets a null through.
        q.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')));
        int i = 0;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            q.bindValue(i++, it.value());
        // The server's message goes to the log and the caller gets false, so that its QVERIFY
        // points at the test while the log tells the reason.
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
        return true;
    }
    // Inserts in list order. By default a failing QVERIFY returns only from this helper: the
    // failure is recorded, the remaining rows are left out and the calling test runs on.
    void insert(const Rows &rows)
    {
        for (const auto &[table, values] : rows)
            QVERIFY(insert(table, values));
    }
    // For statements with no values to bind: emptying tables, changing marks, and the ALTER TABLE
    // pairs that break and mend a read.
    bool exec(const QString &sql)
    {
        QSqlQuery q(m_server);
        if (!q.exec(sql)) {
            qWarning() << sql << q.lastError().text();
            return false;
        }
        return true;
    }
    // Touches the tile without a mouse event, so that the way the click ended can be compared.
    // Refresh() comes between setting the code and the click, since the tile must have taken up
    // the new code. The mouse path over Shape3 is covered by refresh().
    TileClick::End touch(const QString &code)
    {
        m_tile->pgoodno = code;
        m_tile->Refresh();
        return m_tile->click();
    }
    // The order's lines and its head, read through the host's cursors. The tests look at these
    // buffers and not at the tables behind them.
    db::BufferedView *lines() const { return m_host->cursor("opitem_v"); }
    db::BufferedView *head() const { return m_host->cursor("outp_v"); }
    // A null reads as an empty string and blanks around the value are dropped, so a comparison
    // with QString() holds for null and blank alike.
    QString text(int row, const char *field) const { return lines()->value(row, QString::fromLatin1(field)).toString().trimmed(); }
    Decimal number(int row, const char *field) const { return decimalAt(lines(), row, field); }

    vm::test::PgServer m_pg;
    // A handle on the named connection "servertile". The host gets the same connection, so closing
    // it here also closes it for the tile.
    QSqlDatabase m_server;
    QStringList m_restore;        // statements that mend what a test broke on the server
    // Made anew by init() with the host passed to it; cleanup() only clears the pointer and does
    // not delete the tile.
    thobjs *m_tile = nullptr;
};

void TstServerTile::initTestCase()
{
    // A skip in initTestCase() skips all the tests of the class, so a machine without the server
    // reports a skip and not failures.
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    QString error;
    QVERIFY2(m_pg.start(&error), qPrintable(error));
    // The connection name must be the one cleanupTestCase() removes.
    m_server = connectServer(m_pg, "servertile", &error);
    QVERIFY2(m_server.isOpen(), qPrintable(error));
}

void TstServerTile::cleanupTestCase()
{
    // The handle has to let go of the connection before removeDatabase(), which otherwise warns
    // that it is still in use. The server stops last, when no connection to it is left.
    m_server = QSqlDatabase();
    QSqlDatabase::removeDatabase("servertile");
    m_pg.stop();
}

void TstServerTile::init()
{
    m_site = tileSite();
    // First the whole list off, then the exceptions below; in the other order the two tile_
    // settings, which are also in the list, would lose their blank values.
    settingsOff(kSettings);
    setSetting("thobjs_pole_display_width", "00");
    // Blank is not the same as "0" for this setting and the next. With blanks price() expects the
    // level price and the cost column, 30 for G01. With "0" the first gives the list price
    // (price()), and the second takes the cost from scost (barcodeWithTiersAndBill()).
    setSetting("tile_dealer_prices", "");
    setSetting("tile_cost_from_standard", "");
    for (const char *t : kServerTables)
        QVERIFY(exec(QString("DELETE FROM %1").arg(t)));
    // G01 has a different amount in each price column, so the price of a line tells which column
    // it came from; level 3 is 0 and levels 4 and 8 are left out. The customers carry their level
    // in outside: C04 has a discount and no level, C10 has both. The name of K40718 mixes Latin
    // and Chinese for the cut in the name box and for the pole display.
    insert({{"st_goods", {{"goodno", "G01"}, {"goodname", "可樂"}, {"gbarcode", "4710001"}, {"listprice", 100}, {"cost", 30},
                          {"scost", 25}, {"discrate", 90}, {"listprice1", 91}, {"listprice2", 85}, {"listprice3", 0},
                          {"listprice5", 70}, {"listprice6", 60}, {"listprice7", 55}, {"listprice9", 50}}},
            {"st_goods", {{"goodno", "K40718"}, {"goodname", "Green tea 綠茶"}, {"listprice", 30}}},
            {"st_ctm", {{"ctmno", "C02"}, {"outside", 2}}},
            {"st_ctm", {{"ctmno", "C03"}, {"outside", 3}}},
            {"st_ctm", {{"ctmno", "C04"}, {"discrate", 80}}},
            {"st_ctm", {{"ctmno", "C05"}, {"outside", 5}}},
            {"st_ctm", {{"ctmno", "C07"}, {"outside", 7}}},
            {"st_ctm", {{"ctmno", "C10"}, {"outside", 10}, {"discrate", 80}}}});
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(openNextFile("host", "servertilehost", &error), qPrintable(error));
    QVERIFY(insertRow(m_db, "outp", {{"tradeno", "T1"}, {"imaxno", 0}, {"bmaxno", 0}}));
    m_host = std::make_unique<ClockHost>(m_db, m_server, 3, 3, 3);
    QVERIFY(!m_host->props().psqlquery);   // the tile reads the server whatever psqlquery says
    // The start value picks the order's row, so it has to be set before requery(); the touches
    // then write to T1.
    head()->setStartValue("T1");
    QVERIFY(head()->requery());
    QVERIFY(lines()->requery());
    // The clock and the working date are both fixed, so the end dates in price_data() stay before,
    // on or after today whenever the tests run. stopDates() replaces the working date with its
    // own.
    m_host->clock = QDateTime(QDate(2026, 12, 26), QTime(12, 0));
    app()._xtoday = QDate(2026, 12, 26);
    m_tile = new thobjs(m_host.get(), m_host.get());
    m_tile->resize(120, 90);
}

// QtTest calls this after a failed test too, so a table renamed by a test is back before the next
// init() empties and fills it.
void TstServerTile::cleanup()
{
    for (const QString &s : std::as_const(m_restore))
        QVERIFY(exec(s));
    // Without this the next cleanup() would run the same ALTER TABLE again and fail, the names
    // being already back.
    m_restore.clear();
    m_tile = nullptr;
    closeTest();
}

// Goes from an empty slot with the switches off, to the same slot with them on, to a tile with
// goods. The order matters: the host's switches stay on for the last part.
void TstServerTile::refresh()
{
    // isVisible() is false for every child of a window that is not shown, which would fail the
    // first checks and make the hidden ones pass for nothing.
    m_host->show();
    // An empty slot: the switches decide last, so with pictures and prices off its empty label shows.
    m_tile->Refresh();
    QVERIFY(m_tile->Slabel1()->isVisible());
    QVERIFY(m_tile->Shape3()->isVisible());
    // The casts give the shapes, text boxes and image one pointer type, which the initializer list
    // needs.
    for (QWidget *w : {(QWidget *)m_tile->Shape1(), (QWidget *)m_tile->Stextbox1(), (QWidget *)m_tile->Shape2(),
                       (QWidget *)m_tile->Stextbox2(), (QWidget *)m_tile->Image1()})
        QVERIFY(!w->isVisible());
    // Pictures on: its empty name band and box; prices on: its empty price band, no price.
    m_host->props().pshowpic = true;
    m_host->props().pshowpri = true;
    m_tile->Refresh();
    QVERIFY(!m_tile->Slabel1()->isVisible());
    QVERIFY(m_tile->Shape2()->isVisible());
    QVERIFY(m_tile->Stextbox2()->isVisible());
    QVERIFY(m_tile->Shape1()->isVisible());
    QVERIFY(!m_tile->Stextbox1()->isVisible());
    // Its touch does nothing at all.
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), 0);
    QVERIFY(messages().isEmpty());
    // The box still has no text, not even a "0": the touch ended before any totals were written.
    // After the real pick below it reads "1".
    QCOMPARE(box("stextbox8"), QString());
    // A goods priced 0 shows its price; the touch surface adds it.
    m_tile->pgoodno = "G01";
    m_tile->pgoodname = "可樂";
    m_tile->Refresh();
    QVERIFY(m_tile->Stextbox1()->isVisible());
    QCOMPARE(m_tile->Stextbox2()->text(), QString("可樂"));
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(box("stextbox8"), QString("1"));
}

void TstServerTile::price_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("price");
    // Only the price rule differs from row to row; the other settings stay as init() left them.
    auto rule = [](const char *r) { return Settings{{"thobjs_price_rule", r}}; };
    // A customer price of 76 for G01, which no column or discount of the fixture gives, so 76 can
    // only come from st_cgitem.
    auto priceList = [](const QVariant &edate, const char *customer = "C02") {
        return Rows{{"st_cgitem", {{"goodno", "G01"}, {"ctmno", customer}, {"saleprice", 76}, {"edate", edate}}}};
    };
    // G01: list price 100, levels 1-9: 91, 85, 0, -, 70, 60, 55, -, 50; goods discount 90 %.
    QTest::newRow("rule 0") << rule("0") << "C02" << Rows{} << "100";
    // C02 has level 2, so the price is listprice2.
    QTest::newRow("rule 1, level 2") << rule("1") << "C02" << Rows{} << "85";
    QTest::newRow("rule 1, level 5") << rule("1") << "C05" << Rows{} << "70";
    // A level price of 0 counts as none; the goods is not sold for 0.
    QTest::newRow("rule 1, level 3 at 0: list price") << rule("1") << "C03" << Rows{} << "100";
    // listprice7 is 55, yet the list price is expected: a filled column is not enough for level 7
    // to have its own price.
    QTest::newRow("rule 1, level 7: list price") << rule("1") << "C07" << Rows{} << "100";
    // C10 also has a discount of 80 %, which must not act beside level 10; C04 in the next row has
    // the same discount without a level and gets 100 x 80 % = 80.
    QTest::newRow("rule 3, level 10: list price, no discount") << rule("3") << "C10" << Rows{} << "100";
    QTest::newRow("rule 3, level 0 at 80 %") << rule("3") << "C04" << Rows{} << "80";
    // Rule 2 takes the discount of the goods and not the customer's: level price 85 x 90 % = 76.5,
    // shown as 77.
    QTest::newRow("rule 2, level 2 at 90 %") << rule("2") << "C02" << Rows{} << "77";   // 76.5
    // Same rule and customer as the level 2 row above, which gives 85; the setting alone brings
    // the list price back.
    Settings dealer0 = rule("1");
    dealer0.insert("tile_dealer_prices", "0");
    QTest::newRow("rule 1, dealer prices 0") << dealer0 << "C02" << Rows{} << "100";
    QTest::newRow("rule 4, valid to the 31st") << rule("4") << "C02" << priceList("2026-12-31") << "76";
    // The end date itself still counts; the row dated the 25th, one day before the fixed today, is
    // expired.
    QTest::newRow("rule 4, valid to today") << rule("4") << "C02" << priceList("2026-12-26") << "76";
    // A null with the type QDate, so that it is bound as a null date and not as a value without a
    // type.
    QTest::newRow("rule 4, null end date: no end") << rule("4") << "C02" << priceList(QVariant(QMetaType::fromType<QDate>())) << "76";
    QTest::newRow("rule 4, expired") << rule("4") << "C02" << priceList("2026-12-25") << "100";
    QTest::newRow("rule 4, another customer's") << rule("4") << "C02" << priceList("2026-12-31", "C03") << "100";
    QTest::newRow("rule 5: list price") << rule("5") << "C02" << Rows{} << "100";
}

void TstServerTile::price()
{
    QFETCH(Settings, settings);
    QFETCH(QString, customer);
    QFETCH(Rows, rows);
    QFETCH(QString, price);
    set(settings);
    insert(rows);
    m_host->setBoxText("fgetkey2", customer);
    // Runs the steps directly and not through the tile, because preset() is asked of the click
    // after the run and touch() returns only how it ended.
    TileClick c(*m_host, "G01", serverTileSteps());
    QCOMPARE(c.run(), TileClick::End::Added);
    QCOMPARE(number(0, "saleprice").toString(0), price);
    QCOMPARE(number(0, "saleprice2").toString(0), price);
    QCOMPARE(number(0, "gamount").toString(0), price);
    // The order has one line of quantity 1, so the order amount equals the price.
    QCOMPARE(box("getkey6"), price);
    QVERIFY(!c.preset());
    // From the cost column, not the 25 in scost, since tile_cost_from_standard is blank.
    QCOMPARE(number(0, "cost"), Decimal(30));
    QCOMPARE(number(0, "tradeqty"), Decimal(1));
}

// The rules the rows pin down: without an end date nothing stops, whatever the begin date; without
// a begin date the stop holds up to the end date; both dates are included; gmark 1 lifts a stop
// that is in force.
void TstServerTile::stopDates_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<int>("gmark");
    QTest::addColumn<QString>("today");
    QTest::addColumn<bool>("sold");
    const QVariant null(QMetaType::fromType<QDate>());
    QTest::newRow("null end never stops") << QVariant("2026-12-01") << null << 0 << "2026-12-05" << true;
    QTest::newRow("both null never stop") << null << null << 0 << "2026-12-05" << true;
    QTest::newRow("null begin stops up to the end") << null << QVariant("2026-12-10") << 0 << "2026-12-10" << false;
    QTest::newRow("null begin, the day after") << null << QVariant("2026-12-10") << 0 << "2026-12-11" << true;
    QTest::newRow("1st to 10th, on the 1st") << QVariant("2026-12-01") << QVariant("2026-12-10") << 0 << "2026-12-01" << false;
    QTest::newRow("resumed") << QVariant("2026-12-01") << QVariant("2026-12-10") << 1 << "2026-12-05" << true;
}

void TstServerTile::stopDates()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(int, gmark);
    QFETCH(QString, today);
    QFETCH(bool, sold);
    // The row is there in every case, also where the goods is sold, so the outcome rests on the
    // dates and gmark and not on a missing row.
    insert({{"st_endsales", {{"goodno", "G01"}, {"gmark", gmark}, {"besdate", from}, {"eesdate", to}}}});
    app()._xtoday = QDate::fromString(today, Qt::ISODate);
    const TileClick::End end = touch("G01");
    QCOMPARE(lines()->rowCount(), sold ? 1 : 0);
    if (sold) {
        QCOMPARE(end, TileClick::End::Added);
        return;
    }
    QCOMPARE(end, TileClick::End::Stopped);
    // The dates come from the data as ISO text or as a null; toDate() turns the null into an
    // invalid date, so the expected text is made with the same missing date.
    QCOMPARE(messages(), QStringList{tileStoppedText(from.toDate(), to.toDate())});
    QVERIFY(messages().first().endsWith("停賣狀態,請選擇其它商品"));
    // A stopped pick uses up no line number: imaxno is still 0.
    QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal());
}

void TstServerTile::barcodeWithTiersAndBill()
{
    // A code that is only a barcode: the line, the tiers, the bill and the name are those of the
    // goods number of the barcode's row.
    set({{"thobjs_quantity_price", "1"}, {"tile_cost_from_standard", "0"}});
    // The data holds traps. The second st_goods2 row is under the barcode at price 1, so a tier
    // lookup by the touched code would show. The bill rows are inserted against their line_no, so
    // the order of insertion cannot pass for the bill order. P9 has no goods row, and P1 has cost
    // 9 and scost 8 to tell the two apart.
    insert({{"st_goods", {{"goodno", "G10"}, {"goodname", "組合餐"}, {"gbarcode", "4710010"}, {"listprice", 150}, {"cobmk", 1}}},
            {"st_goods", {{"goodno", "P1"}, {"goodname", "麵包"}, {"cost", 9}, {"scost", 8}}},
            {"st_goods2", {{"goodno", "G10"}, {"maxqty1", 5}, {"mprice1", 120}}},
            {"st_goods2", {{"goodno", "4710010"}, {"maxqty1", 5}, {"mprice1", 1}}},
            {"st_bom", {{"prodno", "G10"}}},
            {"st_bitem", {{"prodno", "G10"}, {"goodno", "P9"}, {"bomqty", 1}, {"line_no", 2}}},
            {"st_bitem", {{"prodno", "G10"}, {"goodno", "P1"}, {"bomqty", 2}, {"line_no", 1}}}});
    QCOMPARE(touch("4710010"), TileClick::End::Added);
    QCOMPARE(lines()->rowCount(), 3);
    QCOMPARE(text(0, "goodno"), QString("G10"));
    // Quantity 1 lies within maxqty1 5, so mprice1 120 replaces the list price 150.
    QCOMPARE(number(0, "saleprice"), Decimal(120));
    QCOMPARE(number(0, "gamount"), Decimal(120));
    QCOMPARE(number(0, "discrate"), Decimal(100));
    // The components in bill order after the pick's line, each amount 0, without prodno or gnote15.
    QCOMPARE(text(1, "goodno"), QString("P1"));
    // The bill quantity 2 for a pick of 1.
    QCOMPARE(number(1, "tradeqty"), Decimal(2));
    // scost, because tile_cost_from_standard is "0" here.
    QCOMPARE(number(1, "cost"), Decimal(8));
    QCOMPARE(text(2, "goodno"), QString("P9"));
    QCOMPARE(number(2, "cost"), Decimal());   // no st_goods row
    for (int r = 1; r <= 2; ++r) {
        QCOMPARE(text(r, "okind"), QString("附"));
        QCOMPARE(number(r, "saleprice"), Decimal());
        QCOMPARE(number(r, "gamount"), Decimal());
        // Checked apart from the value: the amount has to be stored as 0 and not left null.
        QVERIFY(!lines()->value(r, "gamount").isNull());
        QCOMPARE(text(r, "prodno"), QString());
        QCOMPARE(text(r, "gnote15"), QString());
        QCOMPARE(number(r, "line_no"), Decimal(r + 1));
        QCOMPARE(number(r, "pkno"), Decimal(r + 1));
    }
    QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal(3));
    // The boxes show the pick and not the last line added: its name, its quantity 1 and its
    // amount, although two components follow it.
    QCOMPARE(box("stextbox1"), QString("組合餐"));
    QCOMPARE(box("stextbox2"), QString("1"));
    QCOMPARE(box("getkey6"), QString("120"));
    // The quantities of all lines, components included: 1 + 2 + 1.
    QCOMPARE(box("stextbox9"), QString("4"));
    // Without its st_bom row the assembled goods adds no components.
    QVERIFY(exec("DELETE FROM st_bom"));
    // Touched by goods number this time. The st_bitem rows are still there, so it is the missing
    // st_bom row that keeps the components out, and the single new line goes on at 4.
    QCOMPARE(touch("G10"), TileClick::End::Added);
    QCOMPARE(lines()->rowCount(), 4);
    QCOMPARE(number(3, "line_no"), Decimal(4));
}

// A tier row replaces the rule's price even where that is lower, and sets the line's discount to
// 100. The column tiered tells a tier price from the price rule by that discount.
void TstServerTile::tiers_data()
{
    QTest::addColumn<QVariantMap>("tiers");     // the st_goods2 row of G01; empty for none
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("tiered");
    // Rule 3 for C04 (80 %) gives 80 from the list price 100.
    QTest::newRow("maxqty1 5 at 100") << QVariantMap{{"maxqty1", 5}, {"mprice1", 100}} << "100" << true;
    // With no maxqty1 the first tier is passed over; the second covers quantity 1, so its 90 is
    // taken and not the cheaper 70 of the third.
    QTest::newRow("maxqty2 3 at 90, the first used") << QVariantMap{{"maxqty2", 3}, {"mprice2", 90}, {"maxqty3", 9}, {"mprice3", 70}}
                                                     << "90" << true;
    // A price without a quantity limit is no tier, so the 60 is not used. As the row exists, the
    // price is still the list price 100 and not the 80 of the rule.
    QTest::newRow("every maxqty 0: list price") << QVariantMap{{"mprice1", 60}} << "100" << true;
    QTest::newRow("no st_goods2 row: the rule's price") << QVariantMap{} << "80" << false;
}

void TstServerTile::tiers()
{
    QFETCH(QVariantMap, tiers);
    QFETCH(QString, price);
    QFETCH(bool, tiered);
    set({{"thobjs_quantity_price", "1"}, {"thobjs_price_rule", "3"}});
    if (!tiers.isEmpty()) {
        // The data rows leave out the goods number; the empty map stays empty, which means no row
        // at all.
        tiers.insert("goodno", "G01");
        QVERIFY(insert("st_goods2", tiers));
    }
    m_host->setBoxText("fgetkey2", "C04");
    // Every pick is a new line of quantity 1.
    touch("G01");
    touch("G01");
    QCOMPARE(lines()->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(number(r, "tradeqty"), Decimal(1));
        QCOMPARE(number(r, "saleprice").toString(0), price);
        QCOMPARE(number(r, "saleprice2").toString(0), price);
        QCOMPARE(number(r, "gamount").toString(0), price);
        // Compares two truth values: the discount must be 100 with a st_goods2 row and must differ
        // from 100 without one.
        QCOMPARE(number(r, "discrate") == Decimal(100), tiered);
    }
    // Two separate lines, for example 80 + 80 = 160.
    QCOMPARE(box("getkey6"), QString::number(2 * price.toInt()));
}

void TstServerTile::tax_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("overLines");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("invoiceAmount");
    QTest::addColumn<QString>("zeroRated");
    // A line of another tile (X1, 50, no gamount, no st_goods row), then K40718 30 tax-free, G01 100
    // zero-rated, Z 120 with a special tax of 20: the amount sums gamount, 250.
    QTest::newRow("triplicate: 5 % of 250") << "三聯" << "0" << "13" << "250" << "0";
    // tax() puts 7 into the tax box before the touches; for a two-part invoice it has to stay.
    QTest::newRow("two-part keeps the shown tax") << "二聯" << "0" << "7" << "250" << "0";
    // Only the zero-rated G01 leaves the base: 150 x 5 % = 7.5, written as 8. Its 100 is recorded
    // as the zero-rated amount, in the two-part row below as well, where the tax itself is kept.
    QTest::newRow("taxable lines: (250 - 100) x 5 %") << "三聯" << "!" << "8" << "250" << "100";
    QTest::newRow("taxable lines, two-part") << "二聯" << "!" << "7" << "250" << "100";
}

void TstServerTile::tax()
{
    QFETCH(QString, invoice);
    QFETCH(QString, overLines);
    QFETCH(QString, tax);
    QFETCH(QString, invoiceAmount);
    QFETCH(QString, zeroRated);
    // The marks are set on rows that init() inserts again for each data row, so nothing has to be
    // put back.
    QVERIFY(exec("UPDATE st_goods SET notaxmk = 1 WHERE goodno = 'K40718'"));
    QVERIFY(exec("UPDATE st_goods SET zmark = 1 WHERE goodno = 'G01'"));
    insert({{"st_goods", {{"goodno", "Z"}, {"goodname", "菸"}, {"listprice", 120}, {"staxmk", 1}, {"stax", 20}}}});
    set({{"thobjs_tax_on_taxable_lines", overLines}});
    // This line has a price and a quantity but no gamount. Were the amount worked out from price
    // and quantity it would be 300; summing gamount gives 30 + 100 + 120 = 250.
    lines()->appendValues({{"tradeno", "T1"}, {"line_no", QVariant::fromValue(Decimal(1))}, {"goodno", "X1"},
                           {"tradeqty", QVariant::fromValue(Decimal(1))}, {"saleprice", QVariant::fromValue(Decimal(50))},
                           {"pkno", QVariant::fromValue(Decimal(1))}});
    // The appended line already uses number 1, so the tile has to go on from 2.
    head()->setValue("imaxno", QVariant::fromValue(Decimal(1)));
    // The kind of invoice and the tax on show have to be in the boxes before the touches, since
    // the totals are worked out during each one.
    m_host->setBoxText("getkey11", invoice);
    m_host->setBoxText("getkey7", "7");
    touch("K40718");
    touch("G01");
    touch("Z");
    QCOMPARE(box("getkey6"), QString("250"));
    QCOMPARE(box("getkey7"), tax);
    // Amount and tax together, 263 in the first row.
    QCOMPARE(box("stextbox3"), QString::number(250 + tax.toInt()));
    QCOMPARE(decimalAt(head(), 0, "taxamount").toString(0), invoiceAmount);
    QCOMPARE(decimalAt(head(), 0, "taxamount0").toString(0), zeroRated);
}

void TstServerTile::unknownGoods()
{
    // A good pick first, so that the order has a line whose totals and name can be compared after
    // the unknown code.
    touch("K40718");
    QCOMPARE(touch("NOPE"), TileClick::End::Unknown);
    QCOMPARE(messages(), QStringList{tileUnknownGoodsText()});
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal(1));
    // Totals and boxes from the unchanged order, the last line current.
    QCOMPARE(box("getkey6"), QString("30"));
    // The name is cut between characters: what is left takes 12 bytes in Big5, and the last
    // character is gone whole.
    QCOMPARE(box("stextbox1"), QString("Green tea 綠"));
    QCOMPARE(box("stextbox2"), QString("1"));
}

void TstServerTile::nameLookupRepeatsBounded_data()
{
    QTest::addColumn<QString>("retries");
    QTest::addColumn<int>("attempts");
    // Five stands in for a setting of zero and is not an upper limit, as the row with nine shows.
    QTest::newRow("no limit set: bounded") << "000" << 5;
    QTest::newRow("two") << "002" << 2;
    QTest::newRow("more than the bound: as set") << "009" << 9;
}

// The current line's name is read through the remote lookup: a read that fails shows its status
// window and is tried again, as many times as the setting says (five when it sets no limit), and
// the name is then a blank. The touch comes back whatever the setting says.
void TstServerTile::nameLookupRepeatsBounded()
{
    QFETCH(QString, retries);
    QFETCH(int, attempts);
    setSetting("sql_lookup_retries", retries);
    // The first touch adds the line whose name is read again later, and shows that the lookup
    // works while the column is there.
    QCOMPARE(touch("K40718"), TileClick::End::Added);
    QCOMPARE(box("stextbox1"), QString("Green tea 綠"));
    // Finding the goods does not read the name; showing the last line does, and fails.
    QVERIFY(exec("ALTER TABLE st_goods RENAME COLUMN goodname TO goodname_away"));
    // Queued only after the rename worked, so cleanup() never tries to mend what was not broken.
    m_restore << "ALTER TABLE st_goods RENAME COLUMN goodname_away TO goodname";
    QCOMPARE(touch("NOPE"), TileClick::End::Unknown);
    // The message for the unknown goods comes first, then one window for each failed attempt:
    // three entries in all for the setting "002".
    QCOMPARE(messages(), QStringList{tileUnknownGoodsText()} + QStringList(attempts, "C遠端存取中.........#3"));
    QCOMPARE(box("stextbox1").trimmed(), QString());
    QCOMPARE(lines()->rowCount(), 1);
}

void TstServerTile::failedRead_data()
{
    QTest::addColumn<QString>("breaks");
    QTest::addColumn<QString>("mends");
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("taxStep");
    // Renaming a table makes the next read of it fail while its rows and definition are kept;
    // arg() fills both places of %1.
    auto moved = [](const char *t) { return QString("ALTER TABLE %1 RENAME TO %1_away").arg(t); };
    auto back = [](const char *t) { return QString("ALTER TABLE %1_away RENAME TO %1").arg(t); };
    const Settings none;
    QTest::newRow("goods number (6)") << moved("st_goods") << back("st_goods") << none << "G01" << false;
    QTest::newRow("stop sale (3)") << moved("st_endsales") << back("st_endsales") << none << "G01" << false;
    QTest::newRow("customer (5)") << moved("st_ctm") << back("st_ctm") << none << "G01" << false;
    // st_cgitem is read under price rule 4, so without this setting the missing table would not be
    // noticed; the tiers row needs its switch for the same reason.
    QTest::newRow("customer price (7)") << moved("st_cgitem") << back("st_cgitem") << Settings{{"thobjs_price_rule", "4"}} << "G01"
                                        << false;
    // The new line was appended and imaxno raised: both are undone.
    QTest::newRow("tiers (12)") << moved("st_goods2") << back("st_goods2") << Settings{{"thobjs_quantity_price", "1"}} << "G01"
                                << false;
    // G10 is marked as assembled and has its st_bom row, so this touch gets as far as the missing
    // st_bitem.
    QTest::newRow("bill (14)") << moved("st_bitem") << back("st_bitem") << none << "G10" << false;
    // Only the column goes, so finding the goods still works and the failure comes in the tax
    // step. The values lost with it do not matter, since init() writes the goods again.
    QTest::newRow("tax marks (20)") << "ALTER TABLE st_goods DROP COLUMN zmark" << "ALTER TABLE st_goods ADD COLUMN zmark numeric(1,0)"
                                    << Settings{{"thobjs_tax_on_taxable_lines", "!"}} << "G01" << true;
}

void TstServerTile::failedRead()
{
    QFETCH(QString, breaks);
    QFETCH(QString, mends);
    QFETCH(Settings, settings);
    QFETCH(QString, code);
    QFETCH(bool, taxStep);
    insert({{"st_goods", {{"goodno", "G10"}, {"goodname", "組合餐"}, {"listprice", 150}, {"cobmk", 1}}},
            {"st_bom", {{"prodno", "G10"}}},
            {"st_bitem", {{"prodno", "G10"}, {"goodno", "K40718"}, {"bomqty", 1}, {"line_no", 1}}}});
    set(settings);
    // With a triplicate invoice the first pick of 30 gives a tax of 1.5, shown as 2. That is the
    // value both endings below must still show.
    m_host->setBoxText("getkey11", "三聯");
    QCOMPARE(touch("K40718"), TileClick::End::Added);
    QCOMPARE(box("getkey7"), QString("2"));
    QVERIFY(exec(breaks));
    // Queued before the comparisons, any of which may end the test with the table still away.
    m_restore << mends;
    QCOMPARE(touch(code), TileClick::End::Failed);
    if (!taxStep) {
        // The order as before the touch, and its totals with it.
        QCOMPARE(messages(), QStringList{channelFailureText()});
        QCOMPARE(lines()->rowCount(), 1);
        QCOMPARE(text(0, "goodno"), QString("K40718"));
        QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal(1));
        QCOMPARE(box("stextbox8"), QString("1"));
        QCOMPARE(box("getkey6"), QString("30"));
        QCOMPARE(box("getkey7"), QString("2"));
        return;
    }
    // Step 20: its own message; the line and the totals of step 19 stay, the tax and the invoice
    // amount are not written.
    QCOMPARE(messages(), QStringList{serverTileTaxFailureText()});
    QCOMPARE(messages().first(), QString("S 通道無法建立，請重新進入系統。"));
    QCOMPARE(lines()->rowCount(), 2);
    QCOMPARE(box("stextbox8"), QString("2"));
    QCOMPARE(box("stextbox9"), QString("2"));
    // The amount has moved on to 30 + 100, while the tax stays at the first pick's 2, so the total
    // in stextbox3 is still 30 + 2.
    QCOMPARE(box("getkey6"), QString("130"));
    QCOMPARE(box("getkey7"), QString("2"));
    QCOMPARE(box("stextbox3"), QString("32"));
    QCOMPARE(decimalAt(head(), 0, "taxamount"), Decimal(30));
}

void TstServerTile::connectionClosedAndOpened()
{
    // The statements the host keeps belong to the session that prepared them.
    m_host->setBoxText("fgetkey2", "C02");
    QCOMPARE(touch("G01"), TileClick::End::Added);
    // The host works on this same connection, so its reads fail from here on.
    m_server.close();
    QCOMPARE(touch("G01"), TileClick::End::Failed);
    QCOMPARE(messages(), QStringList{channelFailureText()});
    QCOMPARE(lines()->rowCount(), 1);
    QVERIFY(m_server.open());
    // Same goods and customer as before the close: the statements used then have to be prepared
    // again for the new session.
    QCOMPARE(touch("G01"), TileClick::End::Added);
    // By barcode, so that this lookup too is seen to work after the reopening.
    QCOMPARE(touch("4710001"), TileClick::End::Added);
    QCOMPARE(lines()->rowCount(), 3);
    // Still only the message from the closed connection; the picks after the reopening added none.
    QCOMPARE(messages().size(), 1);
}

void TstServerTile::ownSettings()
{
    // thobj's settings do not act here: no accumulation, no price rule of thobj, no goods hook, no
    // edit hook, no second screen.
    set({{"thobj_accumulate_quantity", "1"}, {"thobj_price_rule", "1"}, {"thobj_edit_after_pick", "1"},
         {"thobj_second_screen", "1"}, {"thobj_second_screen_lines", "1"}, {"pos_customer_display", "1"}});
    // Marks every goods for the goods hook; touchedShapes must stay empty all the same.
    QVERIFY(exec("UPDATE st_goods SET pgmark = 1"));
    m_host->setBoxText("fgetkey2", "C02");
    touch("G01");
    touch("G01");
    QCOMPARE(lines()->rowCount(), 2);
    // Price rule 1 would give C02 the level price 85, so 100 shows that thobj's rule was not used.
    // The second line number shows that the picks were not joined.
    QCOMPARE(number(1, "saleprice"), Decimal(100));
    QCOMPARE(number(1, "line_no"), Decimal(2));
    QVERIFY(m_host->touchedShapes.isEmpty());
    // Either the second screen's table does not exist or it has no rows; both mean that nothing
    // was sent there.
    QVERIFY(!m_db.tables().contains("scr2_datai", Qt::CaseInsensitive) || [&] {
        QSqlQuery q(m_db);
        return q.exec("SELECT COUNT(*) FROM scr2_datai") && q.next() && q.value(0).toInt() == 0;
    }());
    // Its own edit hook; a customer number is neither cut nor padded.
    set({{"thobjs_edit_after_pick", "1"}, {"thobjs_price_rule", "1"}});
    m_host->setBoxText("fgetkey2", "C02X");
    touch("G01");
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
    // C02X is no customer, so the list price stands; cut to three characters it would have found
    // C02 and given 85.
    QCOMPARE(number(2, "saleprice"), Decimal(100));
    // Blanks around the number are ignored, so this finds C02 and its level price 85.
    m_host->setBoxText("fgetkey2", "  C02 ");
    touch("G01");
    QCOMPARE(number(3, "saleprice"), Decimal(85));
}

void TstServerTile::poleDisplayOnPty_data()
{
    QTest::addColumn<QString>("on");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("want");    // after the byte 12; empty: nothing sent
    // G01 可樂 at 45 with the tax 2 (2.25): the total 47; K40718 at 30 with the tax 2 (1.5): 32.
    QTest::newRow("name text, Chinese")
        << "1" << "0" << "0" << "30" << "G01" << "可樂" + QString(12, ' ') + "X    1      45" + "小計:" + QString(23, ' ') + "47";
    QTest::newRow("name text, English")
        << "1" << "0" << "0" << "30" << "K40718" << "Green tea 綠茶  X    1      30" + QString("小計:") + QString(23, ' ') + "32";
    // Each line is 6 + 12 + 2 = 20 columns; with width 00 below, the gap grows to 22 and the line
    // to 30.
    QTest::newRow("PRICE/TOTAL, width 20") << "1" << "1" << "0" << "20" << "G01"
                                          << "PRICE:" + QString(12, ' ') + "45" + "TOTAL:" + QString(12, ' ') + "47";
    QTest::newRow("width 00 is 30") << "1" << "1" << "0" << "00" << "G01"
                                    << "PRICE:" + QString(22, ' ') + "45" + "TOTAL:" + QString(22, ' ') + "47";
    QTest::newRow("switch off") << "0" << "1" << "0" << "20" << "G01" << "";
}

void TstServerTile::poleDisplayOnPty()
{
    QFETCH(QString, on);
    QFETCH(QString, mode);
    QFETCH(QString, model);
    QFETCH(QString, width);
    QFETCH(QString, code);
    QFETCH(QString, want);
    PtyPair pole(m_dir.path(), QString("pole%1").arg(m_files));
    QVERIFY(pole.ready());
    // Ties port number 1, which the host is given next, to the near end of the pair; what the tile
    // writes there is read from the other end.
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd()));
    m_host->props().pdispport = 1;
    // The tile's own settings; pos_customer_display and thobj's display settings are not read.
    set({{"thobjs_pole_display", on}, {"thobjs_pole_display_mode", mode}, {"thobjs_pole_display_model", model},
         {"thobjs_pole_display_width", width}, {"pos_customer_display", "1"}, {"thobj_pole_display_mode", "0"},
         {"thobj_pole_display_width", "10"}});
    // At 45 the triplicate tax is 2.25, shown as 2, so price 45 and total 47 differ and cannot be
    // mistaken for each other.
    QVERIFY(exec("UPDATE st_goods SET listprice = 45 WHERE goodno = 'G01'"));
    m_host->setBoxText("getkey11", "三聯");
    touch(code);
    const QByteArray expected = want.isEmpty() ? QByteArray() : QByteArray(1, '\x0c') + text::toBig5(want);
    // Where nothing is expected it asks for one byte with a short wait, so that a wrongly sent
    // byte is caught without holding up the run.
    const QByteArray got = pole.read(expected.isEmpty() ? 1 : expected.size(), expected.isEmpty() ? 300 : 5000);
    // The decoded text is compared first, as its failure message can be read; the bytes after it
    // settle the encoding and the leading control byte.
    QCOMPARE(text::fromBig5(got), text::fromBig5(expected));
    QCOMPARE(got, expected);
    // The touch must leave the port closed again.
    QVERIFY(!m_host->vmmscom().isOpen());
    // Not in kSettings, so init() does not reset it; the entry names a pty that goes away with
    // this test.
    setSetting("pole_display_ports", "");
}

void TstServerTile::priceDisplayOnPty()
{
    // The command display under the tile's own switch, pos_customer_display "0" notwithstanding.
    PtyPair pole(m_dir.path(), "pole"), price(m_dir.path(), "price");
    QVERIFY(pole.ready());
    QVERIFY(price.ready());
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd()));
    m_host->props().pdispport = 1;
    set({{"thobjs_pole_display", "1"}, {"thobjs_pole_display_mode", "2"}, {"pole_display_show_total", "0"},
         {"pos_customer_display", "0"}});
    // The test opens the second port itself and also closes it; the tile writes to it as it
    // stands.
    m_host->vmmscom2().setPortName(price.nearEnd());
    QVERIFY(m_host->vmmscom2().open(QIODevice::WriteOnly));
    touch("G01");
    // The 100 is the unit price of G01 with the control sequences around it; the touch is made
    // without a customer, under the list price.
    const QByteArray unitPrice("\x1bQA100\r\x1bs1");
    QCOMPARE(price.read(unitPrice.size()), unitPrice);
    QCOMPARE(pole.read(1, 300), QByteArray());
    m_host->vmmscom2().close();
    setSetting("pole_display_ports", "");
}

// The class has Q_OBJECT inside a source file, so its moc output has to be included here, after
// the definition.
QTEST_MAIN(TstServerTile)
#include "tst_servertile.moc"
