// The rental tile on a rental order of the ordering host (rent_v, rentitem_v): one new line per
// tap, the list or dealer price (a dealer price of 0 rents at 0), the tax on the
// whole amount, a goods not found, and the pole and price displays over socat ptys.

#include "platform/db/bufferedview.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/rentaltile.h"

#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

// The site, the database and the host come from TileTest; this class adds the tile and short ways
// to read the rental order.
class TstRentalTile : public TileTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoTaps();
    void price_data();
    void price();
    void tax_data();
    void tax();
    void unknownGoods_data();
    void unknownGoods();
    void displays_data();
    void displays();

private:
    // Sets the code, refreshes the tile and returns how the click ended, so a test can tell Added,
    // Blank and Unknown apart.
    thobjr::End touch(const QString &code)
    {
        m_tile->pgoodno = code;
        m_tile->Refresh();
        return m_tile->click();
    }
    db::BufferedView *lines() const { return m_host->cursor("rentitem_v"); }
    db::BufferedView *head() const { return m_host->cursor("rent_v"); }
    // Trimmed, so blanks that pad a stored text don't matter in the comparisons.
    QString text(int row, const char *field) const { return lines()->value(row, QString::fromLatin1(field)).toString().trimmed(); }
    QString number(int row, const char *field) const { return decimalAt(lines(), row, field).toString(0); }

    // Made anew for each data row with the host passed to it. cleanup only clears the pointer
    // before the test is closed and does not delete the tile.
    thobjr *m_tile = nullptr;
};

void TstRentalTile::init()
{
    m_site = tileSite();
    // Everything optional is off at the start; a test that needs a display, the hook or English
    // turns it on itself.
    settingsOff({"thobjr_pole_display", "thobjr_pole_display_model", "thobjr_edit_after_pick", "english_ui",
                 "pole_display_show_total"});
    setSetting("thobjr_dealer_prices", "1");
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(openNextFile("rental", "rental", &error), qPrintable(error));
    // The values are chosen to show wrong turns: R01 has a level 3 price of 0, a level 6 price
    // that must not be used and a tax-free mark, and customer C02 has a discount rate that must
    // not be applied.
    insert({{"goods", {{"goodno", "R01"}, {"goodname", "投影機"}, {"gbarcode", "880001"}, {"listprice", 500}, {"listprice2", 400},
                       {"listprice3", 0}, {"listprice6", 100}, {"unitp", "台"}, {"notaxmk", 1}}},
            {"goods", {{"goodno", "R02"}, {"goodname", "帳篷"}, {"listprice", 350}, {"listprice3", 300}, {"unitp", "頂"}}},
            {"ctm", {{"ctmno", "C02"}, {"outside", 2}, {"discrate", 80}}},
            {"ctm", {{"ctmno", "C03"}, {"outside", 3}}},
            {"ctm", {{"ctmno", "C06"}, {"outside", 6}}},
            {"rent", {{"tradeno", "R1"}, {"imaxno", 0}}}});
    m_host = std::make_unique<ClockHost>(m_db, QSqlDatabase(), 3, 3, 3);
    QVERIFY(m_host->openRentalOrder("R1"));
    m_tile = new thobjr(m_host.get(), m_host.get());
    m_tile->resize(120, 90);
}

void TstRentalTile::cleanup()
{
    m_tile = nullptr;
    closeTest();
}

void TstRentalTile::twoTaps()
{
    // The host is shown because the second tap below is a mouse click on the tile and not a direct
    // call.
    m_host->show();
    // The kind must be in its box before the first tap, since each tap works out the tax from it.
    m_host->setBoxText("getkey11", "三聯");
    // The rental tile reads the host's file whatever psqlquery says (this host has no server).
    m_host->props().psqlquery = true;
    // An empty slot does nothing.
    QCOMPARE(touch(" "), thobjr::End::Blank);
    QCOMPARE(lines()->rowCount(), 0);
    QCOMPARE(box("stextbox8"), QString());
    // Two taps (the second by barcode through the touch surface): two lines of one unit each.
    QCOMPARE(touch("R01"), thobjr::End::Added);
    // The tile gets a barcode this time, but the line must hold the goods number R01, as the loop
    // below checks.
    m_tile->pgoodno = "880001";
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(text(r, "goodno"), QString("R01"));
        QCOMPARE(number(r, "rentqty"), QString("1"));
        QCOMPARE(number(r, "tradeqty"), QString("1"));
        QCOMPARE(number(r, "saleprice"), QString("500"));
        QCOMPARE(number(r, "line_no"), QString::number(r + 1));
        QCOMPARE(number(r, "pkno"), QString::number(r + 1));
        QCOMPARE(text(r, "unitp"), QString("台"));
        QCOMPARE(text(r, "tradeno"), QString("R1"));
    }
    QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal(2));
    // Totals of rentqty, the tax on the whole amount (the goods' tax-free mark plays no part).
    QCOMPARE(box("stextbox8"), QString("2"));
    // 2 x 500 = 1000, 5 % of it is 50, and together they make 1050.
    QCOMPARE(box("stextbox9"), QString("2"));
    QCOMPARE(box("getkey6"), QString("1000"));
    QCOMPARE(decimalAt(head(), 0, "taxamount"), Decimal(1000));
    QCOMPARE(box("getkey7"), QString("50"));
    QCOMPARE(box("stextbox3"), QString("1050"));
    QCOMPARE(box("stextbox1"), QString("投影機"));
    QCOMPARE(box("stextbox2"), QString("2"));
    QCOMPARE(box("stextbox10"), QString("1"));
    // The newest line becomes the current one in the cursor and in the grid alike.
    QCOMPARE(lines()->currentRow(), 1);
    auto *grid = qobject_cast<xbrowse *>(m_host->member("xbrowse1"));
    QVERIFY(grid && grid->Grid1());
    QCOMPARE(grid->Grid1()->currentIndex().row(), 1);
    // The sales order is not touched.
    QCOMPARE(m_host->cursor("opitem_v")->rowCount(), 0);
    QVERIFY(messages().isEmpty());
    QVERIFY(m_host->askedForms.isEmpty());
}

void TstRentalTile::price_data()
{
    QTest::addColumn<QString>("dealer");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("price");
    // A dealer price of 0 is a real price and must not fall back to the list price of 500.
    QTest::newRow("level 3 at 0 rents at 0") << "1" << "C03" << "R01" << "0";
    QTest::newRow("level 3") << "1" << "C03" << "R02" << "300";
    // The customer's rate of 80 would make it 320; the dealer price stands as it is.
    QTest::newRow("level 2, no customer discount") << "1" << "C02" << "R01" << "400";
    // R01 does have a listprice6 of 100, but this level rents at the list price.
    QTest::newRow("level 6: the list price") << "1" << "C06" << "R01" << "500";
    QTest::newRow("unknown customer") << "1" << "C99" << "R01" << "500";
    // A blank setting counts as on; it takes a "0" to turn dealer prices off.
    QTest::newRow("blank setting: dealer prices") << "" << "C02" << "R01" << "400";
    QTest::newRow("setting 0: the list price") << "0" << "C02" << "R01" << "500";
}

void TstRentalTile::price()
{
    QFETCH(QString, dealer);
    QFETCH(QString, customer);
    QFETCH(QString, code);
    QFETCH(QString, price);
    setSetting("thobjr_dealer_prices", dealer);
    // Filled before the tap, because the customer decides which price level the new line gets.
    m_host->setBoxText("fgetkey2", customer);
    QCOMPARE(touch(code), thobjr::End::Added);
    QCOMPARE(number(0, "saleprice"), price);
    QCOMPARE(box("getkey6"), price);
}

void TstRentalTile::tax_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tax");
    QTest::newRow("三聯: 5 %") << "0" << "三聯" << "18";   // 350 x 5 % = 17.5
    // For another kind the tax box is left alone, so the 9 put there beforehand must still be in
    // it.
    QTest::newRow("another kind keeps the box") << "0" << "二聯" << "9";
    QTest::newRow("English: 三聯 still") << "!" << "三聯" << "18";
    // The kind is compared with the Chinese word in both languages, so its English name does not
    // bring the 5 %.
    QTest::newRow("English: Plus_tax is another kind") << "!" << "Plus_tax" << "9";
}

void TstRentalTile::tax()
{
    QFETCH(QString, english);
    QFETCH(QString, kind);
    QFETCH(QString, tax);
    setSetting("english_ui", english);
    m_host->setBoxText("getkey11", kind);
    // A value that no calculation here gives, so a box left alone can be told from one that was
    // worked out.
    m_host->setBoxText("getkey7", "9");
    touch("R02");
    QCOMPARE(decimalAt(head(), 0, "taxamount"), Decimal(350));
    QCOMPARE(box("getkey7"), tax);
    // The total follows the box, whichever way it was filled: 350 + 18 = 368 or 350 + 9 = 359.
    QCOMPARE(box("stextbox3"), QString::number(350 + tax.toInt()));
}

void TstRentalTile::unknownGoods_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("hook");
    QTest::newRow("Chinese, hook on") << "0" << "1";
    QTest::newRow("English: the Chinese message, hook off") << "!" << "0";
}

void TstRentalTile::unknownGoods()
{
    QFETCH(QString, english);
    QFETCH(QString, hook);
    setSetting("thobjr_edit_after_pick", hook);
    // A good tap first gives the order a line and totals, so the checks below can show that the
    // unknown code leaves them as they were.
    touch("R02");
    // With the hook on, the first tap may have touched a shape too; the list is emptied so that
    // only the second tap counts.
    m_host->touchedShapes.clear();
    setSetting("english_ui", english);
    QCOMPARE(touch("NOPE"), thobjr::End::Unknown);
    QCOMPARE(messages(), QStringList{"S 無此貨品,請重新輸入"});
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(decimalAt(head(), 0, "imaxno"), Decimal(1));
    QCOMPARE(box("stextbox8"), QString("1"));
    QCOMPARE(box("getkey6"), QString("350"));
    QCOMPARE(box("stextbox1"), QString("帳篷"));
    // The hook runs after a failed tap as well, as long as its setting is on.
    QCOMPARE(m_host->touchedShapes, hook == "1" ? QStringList{"shape9"} : QStringList{});
}

void TstRentalTile::displays_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("showTotal");
    QTest::addColumn<QString>("pole");      // after the byte 12
    QTest::addColumn<QByteArray>("price");
    const QString w = QString(QChar(0x3000));
    // One tent: 1 x 350, with the 5 % tax the total is 368.
    QTest::newRow("full width")
        << "0" << "0"
        << "帳篷" + w.repeated(13) + "Ｘ" + w.repeated(4) + "１" + w.repeated(6) + "３５０" + "小計：" + w.repeated(9) + "３６８"
        << QByteArray();
    // Two texts of 20 characters, 6 + 11 + 3, sent one after the other with no line break.
    QTest::newRow("price and total")
        << "1" << "0" << "PRICE:" + QString(11, ' ') + "350" + "TOTAL:" + QString(11, ' ') + "368" << QByteArray();
    // Model 2 writes to the price display and sends nothing to the pole. The setting picks the
    // unit price or the order total, and the last digit of the command changes with it.
    QTest::newRow("commands: unit price") << "2" << "0" << "" << QByteArray("\x1bQA350\r\x1bs1");
    QTest::newRow("commands: order total") << "2" << "1" << "" << QByteArray("\x1bQA368\r\x1bs2");
    QTest::newRow("model 3: nothing") << "3" << "0" << "" << QByteArray();
}

void TstRentalTile::displays()
{
    QFETCH(QString, model);
    QFETCH(QString, showTotal);
    QFETCH(QString, pole);
    QFETCH(QByteArray, price);
    // m_files is part of the names, so each data row gets its own pair of ports.
    PtyPair polePair(m_dir.path(), QString("pole%1").arg(m_files)), pricePair(m_dir.path(), QString("price%1").arg(m_files));
    QVERIFY(polePair.ready());
    QVERIFY(pricePair.ready());
    // The setting ties port number 1 to the near end of the pair, and pdispport then picks that
    // number.
    QVERIFY(setSetting("pole_display_ports", "1=" + polePair.nearEnd()));
    m_host->props().pdispport = 1;
    // The test opens the price port itself before the tap. The pole port is not opened here.
    m_host->vmmscom2().setPortName(pricePair.nearEnd());
    QVERIFY(m_host->vmmscom2().open(QIODevice::WriteOnly));
    setSetting("thobjr_pole_display", "1");
    setSetting("thobjr_pole_display_model", model);
    setSetting("pole_display_show_total", showTotal);
    m_host->setBoxText("getkey11", "三聯");
    touch("R02");
    const QByteArray wantPole = pole.isEmpty() ? QByteArray() : QByteArray(1, '\x0c') + text::toBig5(pole);
    // Where nothing is expected the read gets a much shorter limit, so that proving silence does
    // not slow the run.
    const QByteArray gotPole = polePair.read(wantPole.size(), wantPole.isEmpty() ? 300 : 5000);
    // Compared as text first, so that a failure can be read; the bytes are compared after it.
    QCOMPARE(text::fromBig5(gotPole), text::fromBig5(wantPole));
    QCOMPARE(gotPole, wantPole);
    QCOMPARE(pricePair.read(price.size(), price.isEmpty() ? 300 : 5000), price);
    // The tile must close the pole port after writing, but leave the price port, which it did not
    // open, as it found it.
    QVERIFY(!m_host->vmmscom().isOpen());
    QVERIFY(m_host->vmmscom2().isOpen());
    m_host->vmmscom2().close();
    setSetting("pole_display_ports", "");
}

// The tile is a widget, so the tests need the application object this macro creates.
QTEST_MAIN(TstRentalTile)
#include "tst_rentaltile.moc"
