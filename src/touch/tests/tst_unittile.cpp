// The points tile and the unit-quantity tile on the ordering host: the figure each new line
// carries, the order's totals in stextbox9 (and the hours of stextbox11), the tile's own texts,
// the refused picks, the tax of a three-part invoice, and the pole display read on the far end
// of a socat pty pair.
#include "harnesshost.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/records.h"
#include "touch/unittile.h"

#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vm;
using namespace vm::touch;
using vm::touch::test::HarnessHost;
using vm::touch::test::PtyPair;
using vm::touch::test::settingsOff;
using vm::touch::test::tileSite;
using text::Decimal;
using End = TileClick::End;

// Drives the two tiles, thobjmp and its subclass thobjmt, against a HarnessHost on a small
// database file, then reads the results from the host's cursors and text boxes. Each test inserts
// goods, and where needed an order line, through host(), makes a tile, sets its goods number and
// calls click() or sends a real mouse click. A pick passes from the goods row to a new opitem_v
// line, then to the header's imaxno, the totals and, if set, the pole display. Order state is
// shared through the host, so successive picks build on each other.
class TstUnitTile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_site = tileSite();
        // The tests count on these four being off at the start: pickOnOrder expects the list cost
        // at first, and poleDisplayNotSent expects a silent first pick.
        settingsOff({"thobjmp_cost_from_standard", "thobjmp_font_size", "thobjmp_pole_display",
                     "thobjmp_pole_display_model"});
    }
    void cleanup() { m_site.reset(); }

    void figuresAndTotals_data();
    void figuresAndTotals();
    void pickOnOrder();
    void refreshTexts_data();
    void refreshTexts();
    void refusedPicks_data();
    void refusedPicks();
    void threePartTax();
    void poleDisplayOnPty_data();
    void poleDisplayOnPty();
    void poleDisplayNotSent();

private:
    // The host on its own file with the goods rows and the open order T1 (imaxno 4, taxrate 5 %).
    std::unique_ptr<HarnessHost> host(QTemporaryDir &dir, const QString &goodsValues, const QString &lineValues = {})
    {
        QString error;
        // The file lies in the caller's temporary directory, so every test and row starts with an
        // order that holds just what it inserts. The directory must outlive the host.
        const QSqlDatabase db = openHostFile(dir.filePath("touch.db"), QStringLiteral("unittile"), &error);
        if (!db.isOpen())
            qFatal("%s", qPrintable(error));
        QSqlQuery q(db);
        // Numbers are stored as scaled whole numbers: prices with four decimals, so 1000000 is
        // 100; pointqty with two, so 500 is 5; tradeqty with three, so 2000 is 2; tunitqty with
        // none. A failed insert ends the program through qFatal, since QVERIFY can't be used in a
        // function that returns a value.
        if (!q.exec("INSERT INTO goods (goodno, goodname, gbarcode, listprice, cost, scost, stopmark, pointtype, "
                    "pointqty, tunitqty) VALUES " + goodsValues)
            || !q.exec("INSERT INTO outp (tradeno, imaxno, taxrate) VALUES ('T1', 4, 500)")
            || (!lineValues.isEmpty()
                && !q.exec("INSERT INTO opitem (tradeno, pkno, line_no, goodno, tradeqty, saleprice, pointqty) VALUES "
                           + lineValues)))
            qFatal("fixture");
        // The second connection is an empty one that was never opened; all the rows are in the
        // first.
        auto h = std::make_unique<HarnessHost>(db, QSqlDatabase(), 3, 3, 3);
        // The rows are already inserted, so these requeries load them. The header T1 is loaded
        // first, then the lines that carry its tradeno.
        h->cursor("outp_v")->setStartValue("T1");
        h->cursor("outp_v")->requery();
        h->cursor("opitem_v")->requery();
        return h;
    }
    // The caller owns the tile, which has no parent widget. It holds on to the host's address, so
    // declare it after the host to have it destroyed first.
    static std::unique_ptr<thobjmp> tile(HarnessHost &h, bool units)
    {
        return std::unique_ptr<thobjmp>(units ? new thobjmt(&h) : new thobjmp(&h));
    }
    static QVariant line(HarnessHost &h, int row, const char *field)
    {
        return h.cursor("opitem_v")->value(row, QString::fromLatin1(field));
    }
    // The row counts from 0, unlike line_no, which starts at 1.
    static Decimal figure(HarnessHost &h, int row, const char *field) { return decimalOf(line(h, row, field)); }
    QStringList messages() const { return m_site->messenger().texts(); }
    std::unique_ptr<vm::test::TempSite> m_site;
};

void TstUnitTile::figuresAndTotals_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<int>("pointtype");
    // The figure is that of one line; total is the sum over the two picks. For the points tile
    // pointtype decides the sign: 3 makes the stored 5 into -5, 1 makes it 0, and 2 or another
    // kind leaves it as 5.
    QTest::addColumn<QString>("lineFigure");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("hours");
    // pointqty 5, tunitqty 90; every row picks G01 twice.
    QTest::newRow("points redeemed") << false << 3 << "-5" << "-10" << "";
    QTest::newRow("no points") << false << 1 << "0" << "0" << "";
    QTest::newRow("bonus points") << false << 2 << "5" << "10" << "";
    QTest::newRow("other kind as stored") << false << 7 << "5" << "10" << "";
    // The units are taken as minutes for the hours text: 2 x 90 = 180, and 180 / 60 = 3.00. The
    // pointtype 1 that gives the points tile a zero has no effect on units.
    QTest::newRow("units in hours") << true << 1 << "90" << "180" << "(3.00)";
}

void TstUnitTile::figuresAndTotals()
{
    QFETCH(bool, units);
    QFETCH(int, pointtype);
    QFETCH(QString, lineFigure);
    QFETCH(QString, total);
    QFETCH(QString, hours);
    QTemporaryDir dir;
    auto h = host(dir, QString("('G01', '包廂', '', 1000000, 400000, 300000, 0, %1, 500, 90)").arg(pointtype));
    // The goods row holds cost 40 and scost 30, so the cost of 30 expected below shows that the
    // setting was heeded.
    setSetting("thobjmp_cost_from_standard", "1");
    auto t = tile(*h, units);
    t->pgoodno = "G01";
    QCOMPARE(t->click(), End::Added);
    // A second pick of the same goods makes a second line; it does not raise the quantity of the
    // first.
    QCOMPARE(t->click(), End::Added);
    QCOMPARE(h->cursor("opitem_v")->rowCount(), 2);
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(figure(*h, r, units ? "tunitqty" : "pointqty").toString(0), lineFigure);
        // Each tile fills its own figure only and leaves the other at zero.
        QCOMPARE(figure(*h, r, units ? "pointqty" : "tunitqty"), Decimal());
        QCOMPARE(figure(*h, r, "cost"), Decimal(30));
    }
    // The key continues from the header's imaxno of 4: the picks take 5 and 6. The line number
    // starts afresh at 1 because the order had no lines.
    QCOMPARE(figure(*h, 1, "pkno"), Decimal(6));
    QCOMPARE(figure(*h, 1, "line_no"), Decimal(2));
    QCOMPARE(h->boxText("stextbox8"), QString("2"));
    QCOMPARE(h->boxText("stextbox9"), total);
    QCOMPARE(h->boxText("stextbox11"), hours);
    QCOMPARE(h->boxText("getkey6"), QString("200"));
}

// A touch on the tile adds one line to an order that has lines: its key from the header, the
// next line number, the list price and cost; the totals count the earlier lines; the new line
// becomes the current one. The tile reads the local goods even when the host's data source is
// the server.
void TstUnitTile::pickOnOrder()
{
    QTemporaryDir dir;
    auto h = host(dir, "('G01', '美式咖啡', '', 800000, 400000, 260000, 0, 2, 300, 0)",
                  "('T1', 7, 4, 'G02', 2000, 450000, -200)");
    // The fixture's line already has key 7, so the header is raised from 4 to 7 to match. The new
    // line must then take 8.
    h->cursor("outp_v")->setValue("imaxno", QVariant::fromValue(Decimal(7)));
    // Points the host at the server while only the local connection has goods, so the pick
    // succeeds only if the tile reads locally.
    h->props().psqlquery = true;
    h->setBoxText("getkey11", "三聯");
    h->setBoxText("getkey7", "0");
    auto *grid = qobject_cast<xbrowse *>(h->member("xbrowse1"));
    QVERIFY(grid && grid->Grid1());
    thobjmp t(h.get());
    t.pgoodno = "G01";
    t.pgoodname = "美式咖啡";
    t.pprice = 80;
    t.Refresh();
    t.resize(120, 80);
    t.show();
    // The click below is a real mouse event, so the window must be on screen first. It tests the
    // path from Shape1 to the pick, which the direct click() calls elsewhere pass by.
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    QTest::mouseClick(t.Shape1(), Qt::LeftButton);
    QCOMPARE(h->cursor("opitem_v")->rowCount(), 2);
    QCOMPARE(figure(*h, 1, "pkno"), Decimal(8));
    // One more than the highest line number in the order, 4, and not the number of lines plus one,
    // which would be 2.
    QCOMPARE(figure(*h, 1, "line_no"), Decimal(5));
    QCOMPARE(line(*h, 1, "goodno").toString().trimmed(), QString("G01"));
    QCOMPARE(line(*h, 1, "tradeno").toString(), QString("T1"));
    QCOMPARE(figure(*h, 1, "tradeqty"), Decimal(1));
    QCOMPARE(figure(*h, 1, "saleprice"), Decimal(80));
    QCOMPARE(figure(*h, 1, "saleprice2"), Decimal(80));
    // The list cost of 40 and not the standard 26, as the setting is still off.
    QCOMPARE(figure(*h, 1, "cost"), Decimal(40));
    QCOMPARE(figure(*h, 1, "pointqty"), Decimal(3));
    QCOMPARE(decimalOf(h->cursor("outp_v")->value("imaxno")), Decimal(8));
    // This box counts lines, not pieces: the order has 2 + 1 = 3 pieces but shows 2.
    QCOMPARE(h->boxText("stextbox8"), QString("2"));
    QCOMPARE(h->boxText("stextbox9"), QString("-1"));   // 2 x -2 + 1 x 3
    // The earlier line is included: 2 x 45 + 1 x 80 = 170.
    QCOMPARE(h->boxText("getkey6"), QString("170"));
    QCOMPARE(h->boxText("getkey7"), QString("9"));      // 170 x 5 % = 8.5, rounded
    // Amount plus the rounded tax: 170 + 9 = 179.
    QCOMPARE(h->boxText("stextbox3"), QString("179"));
    QCOMPARE(h->boxText("stextbox1"), QString("美式咖啡"));
    QCOMPARE(h->boxText("stextbox2"), QString("5"));
    QCOMPARE(h->boxText("stextbox10"), QString("1"));
    QCOMPARE(h->cursor("opitem_v")->currentRow(), 1);
    // The grid has to follow the cursor, or the user would see another line marked than the one
    // just added.
    QCOMPARE(grid->Grid1()->currentIndex().row(), 1);
    QVERIFY(messages().isEmpty());

    // Another invoice kind keeps the typed tax; the standard cost when the setting asks for it.
    h->setBoxText("getkey11", "二聯");
    h->setBoxText("getkey7", "3");
    setSetting("thobjmp_cost_from_standard", "1");
    QCOMPARE(t.click(), End::Added);
    QCOMPARE(figure(*h, 2, "cost"), Decimal(26));
    QCOMPARE(h->boxText("getkey7"), QString("3"));
    // The typed 3 is used as the tax: 170 + 80 + 3 = 253. Five percent of 250 would have given
    // another total.
    QCOMPARE(h->boxText("stextbox3"), QString("253"));

    // A blank goods number hides the tile and adds nothing.
    t.pgoodno = " ";
    t.Refresh();
    QVERIFY(!t.Slabel1()->isVisible() && !t.Shape1()->isVisible());
    // A blank pick has its own result, so a caller can tell it from an unknown goods number.
    QCOMPARE(t.click(), End::Blank);
    QCOMPARE(h->cursor("opitem_v")->rowCount(), 3);
}

void TstUnitTile::refreshTexts_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<QString>("fontSetting");
    QTest::addColumn<QString>("decimals");   // cQtydec and cPridec
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("figureText");
    QTest::addColumn<QString>("priceText");
    QTest::newRow("font 00 is 12") << false << "00" << "0" << "3" << "120" << 12 << "3" << "120";
    QTest::newRow("font 14") << false << "14" << "0" << "3" << "120" << 14 << "3" << "120";
    // Zero is shown as empty text, not as "0", for both the figure and the price.
    QTest::newRow("zero price and figure empty") << false << "00" << "0" << "0" << "0" << 12 << "" << "";
    QTest::newRow("points and price with decimals") << false << "00" << "1" << "-2.5" << "80" << 12 << "-2.5" << "80.0";
    // With two decimals set the price reads "50.00", but units stay whole: "90", not "90.00".
    QTest::newRow("units whole") << true << "00" << "2" << "90" << "50" << 12 << "90" << "50.00";
    QTest::newRow("no units empty") << true << "14" << "0" << "0" << "50" << 14 << "" << "50";
}

void TstUnitTile::refreshTexts()
{
    QFETCH(bool, units);
    QFETCH(QString, fontSetting);
    QFETCH(QString, decimals);
    QFETCH(QString, figure);
    QFETCH(QString, price);
    QFETCH(int, fontSize);
    QFETCH(QString, figureText);
    QFETCH(QString, priceText);
    QTemporaryDir dir;
    // The goods row has zero prices and figures on purpose of no use to the texts: Refresh shows
    // what is set on the tile, as the expected values come from the properties below.
    auto h = host(dir, "('G01', '包廂', '', 0, 0, 0, 0, 1, 0, 0)");
    h->vars().cQtydec = decimals;
    h->vars().cPridec = decimals;
    setSetting("thobjmp_font_size", fontSetting);
    auto t = tile(*h, units);
    // ptunitqty belongs to the subclass, so the cast is needed. It is valid only because tile()
    // made a thobjmt for the same flag.
    if (units)
        static_cast<thobjmt *>(t.get())->ptunitqty = Decimal::fromString(figure);
    else
        t->ppoint = Decimal::fromString(figure);
    t->pgoodno = "G01";
    t->pgoodname = "包廂";
    t->pprice = Decimal::fromString(price);
    t->Refresh();
    QCOMPARE(t->Slabel1()->text(), QString("包廂"));
    QCOMPARE(t->Slabel1()->font().pointSize(), fontSize);
    QCOMPARE(t->Stextbox1()->text(), figureText);
    QCOMPARE(t->Stextbox2()->text(), priceText);
    // The boxes only display; being disabled, they don't take input.
    QVERIFY(!t->Stextbox1()->isEnabled());
    QVERIFY(!t->Stextbox2()->isEnabled());
    t->pgoodno = "  ";
    t->Refresh();
    // isHidden is asked because this tile is never shown. isVisible would be false for it anyway
    // and would prove nothing.
    for (QWidget *w : {static_cast<QWidget *>(t->Slabel1()), static_cast<QWidget *>(t->Stextbox1()),
                       static_cast<QWidget *>(t->Stextbox2()), static_cast<QWidget *>(t->Shape1())})
        QVERIFY(w->isHidden());
}

void TstUnitTile::refusedPicks_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("english");
    // The result is passed as int so that the column needs no metatype for the enum.
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("message");
    const QString stopped = "S 此品項目前停用狀態,請選擇其它品項", unknown = "S 無此貨品,請重新輸入";
    QTest::newRow("stopped points") << false << "G02" << false << int(End::Stopped) << stopped;
    QTest::newRow("stopped units") << true << "G02" << false << int(End::Stopped) << stopped;
    // This is the barcode of G01 in the fixture, yet the pick is unknown: a tile looks for a goods
    // number and does not fall back to barcodes.
    QTest::newRow("barcode not resolved") << false << "4710001" << false << int(End::Unknown) << unknown;
    QTest::newRow("barcode on units") << true << "4710001" << false << int(End::Unknown) << unknown;
    // The tiles have no English messages.
    QTest::newRow("english stopped") << false << "G02" << true << int(End::Stopped) << stopped;
    QTest::newRow("english unknown") << true << "G77" << true << int(End::Unknown) << unknown;
}

// A refused pick shows its message and leaves the order, its key, its totals and the current line
// as they were.
void TstUnitTile::refusedPicks()
{
    QFETCH(bool, units);
    QFETCH(QString, code);
    QFETCH(bool, english);
    QFETCH(int, end);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto h = host(dir, "('G01', '包廂', '4710001', 1000000, 0, 0, 0, 2, 500, 90), "
                       "('G02', '停用', '', 1000000, 0, 0, 1, 2, 500, 90)",
                  "('T1', 1, 1, 'G01', 1000, 1000000, 500)");
    setSetting("english_ui", english ? "!" : "0");
    // These are the figures that fit the one line, 1 x 100 and 5 percent tax. stextbox8 is
    // deliberately left empty: a recount after a refusal would put "1" there even if the other
    // totals came out the same.
    h->setBoxText("getkey6", "100");
    h->setBoxText("stextbox3", "105");
    h->setBoxText("stextbox9", "5");
    h->cursor("opitem_v")->goTo(0);
    auto t = tile(*h, units);
    t->pgoodno = code;
    QCOMPARE(int(t->click()), end);
    // Set back before the comparisons, because a failed QCOMPARE leaves the function at once.
    setSetting("english_ui", "0");
    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(h->cursor("opitem_v")->rowCount(), 1);
    QCOMPARE(h->cursor("opitem_v")->currentRow(), 0);
    // A refusal must not use up a key; otherwise the next line would leave a gap.
    QCOMPARE(decimalOf(h->cursor("outp_v")->value("imaxno")), Decimal(4));
    QCOMPARE(h->boxText("getkey6"), QString("100"));
    QCOMPARE(h->boxText("stextbox3"), QString("105"));
    QCOMPARE(h->boxText("stextbox9"), QString("5"));
    QCOMPARE(h->boxText("stextbox8"), QString());
}

void TstUnitTile::threePartTax()
{
    QTemporaryDir dir;
    auto h = host(dir, "('G01', '包廂', '', 2000000, 0, 0, 0, 1, 0, 30)");
    // The trailing blanks are part of the test: the invoice kind must be recognised with its
    // padding.
    h->setBoxText("getkey11", "三聯  ");
    thobjmt t(h.get());
    t.pgoodno = "G01";
    QCOMPARE(t.click(), End::Added);
    QCOMPARE(h->boxText("getkey6"), QString("200"));
    // The tax is 200 x 5 % = 10, and 30 units give 30 / 60 = 0.50 hours.
    QCOMPARE(h->boxText("getkey7"), QString("10"));
    QCOMPARE(h->boxText("stextbox3"), QString("210"));
    QCOMPARE(h->boxText("stextbox11"), QString("(0.50)"));
    // Another invoice kind keeps the tax shown.
    h->setBoxText("getkey11", "二聯");
    h->setBoxText("getkey7", "3");
    QCOMPARE(t.click(), End::Added);
    QCOMPARE(h->boxText("getkey7"), QString("3"));
    // The second pick makes the amount 400, and the tax stays at the typed 3, so the total is 403.
    // The hours still follow the lines: 60 / 60 = 1.00.
    QCOMPARE(h->boxText("stextbox3"), QString("403"));
    QCOMPARE(h->boxText("stextbox11"), QString("(1.00)"));
}

void TstUnitTile::poleDisplayOnPty_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("price");          // listprice, 4 decimals stored
    QTest::addColumn<QString>("amountDecimals");
    QTest::addColumn<QString>("want");       // after the clear byte 12
    // Every pick is one unit on a three-part invoice at 5 %. The name text shows the name as
    // stored, padded to its field, in full-width characters.
    QTest::newRow("name text, 30 bytes")
        << false << "0" << "拿鐵 L" << 1200000 << "0"
        << "拿鐵　Ｌ" + QString(11, QChar(0x3000)) + "Ｘ　　　　１　　　　　　１２０" + "小計：　　　　　　　　　１２６";
    // A full-width character takes two bytes in Big5, so the field of 30 bytes holds 15. The name
    // has 16, and its last one is dropped.
    QTest::newRow("long name cut at 30 bytes")
        << false << "0" << "一二三四五六七八九十一二三四五六" << 2000000 << "0"
        << "一二三四五六七八九十一二三四五" + QString("Ｘ　　　　１　　　　　　２００") + "小計：　　　　　　　　　２１０";
    // The one decimal applies to the tax as well: 150 x 5 % = 7.5, giving 157.5 and not a rounded
    // 158.
    QTest::newRow("decimals in the total")
        << false << "0" << "茶" << 1500000 << "1"
        << "茶" + QString(14, QChar(0x3000)) + "Ｘ　　　　１　　　　１５０．０" + "小計：　　　　　　　１５７．５";
    // This layout is plain ASCII in lines of 20 bytes: 6 for the label, 11 blanks and 3 digits. A
    // longer amount would take the place of blanks.
    QTest::newRow("price and total, 20 bytes")
        << false << "1" << "茶" << 1200000 << "0"
        << "PRICE:" + QString(11, ' ') + "120" + "TOTAL:" + QString(11, ' ') + "126";
    // A model other than "0" gets the price layout, so "2" gives the same form as "1".
    QTest::newRow("units tile, any other model")
        << true << "2" << "包廂" << 2000000 << "0"
        << "PRICE:" + QString(11, ' ') + "200" + "TOTAL:" + QString(11, ' ') + "210";
    QTest::newRow("units tile, name text")
        << true << "0" << "包廂" << 2000000 << "0"
        << "包廂" + QString(13, QChar(0x3000)) + "Ｘ　　　　１　　　　　　２００" + "小計：　　　　　　　　　２１０";
}

// The line on the pole display: the port pdispport on the host's vmmscom, the clear byte and the
// pieces of the layout; the handshaking restored and the port closed afterwards.
void TstUnitTile::poleDisplayOnPty()
{
    QFETCH(bool, units);
    QFETCH(QString, model);
    QFETCH(QString, name);
    QFETCH(int, price);
    QFETCH(QString, amountDecimals);
    QFETCH(QString, want);
    QTemporaryDir dir;
    PtyPair pole(dir.path(), "pole");
    QVERIFY(pole.ready());
    // The ports are listed out of order, and the wrong one is /dev/null, so taking the first entry
    // instead of looking up number 1 would lose the text.
    QVERIFY(setSetting("pole_display_ports", "2=/dev/null;1=" + pole.nearEnd()));
    QCOMPARE(serialDevice(1), pole.nearEnd());
    // A port missing from the list falls back to the serial device one lower, 3 to ttyS2; port 0
    // has no device at all.
    QCOMPARE(serialDevice(3), QString("/dev/ttyS2"));
    QCOMPARE(serialDevice(0), QString());
    auto h = host(dir, QString("('G01', '%1', '', %2, 0, 0, 0, 2, 500, 90)").arg(name).arg(price));
    h->vars().cAmodec = amountDecimals;
    h->props().pdispport = 1;
    // Not the default of a QSerialPort, so the check at the end can tell a restored value from one
    // that was reset.
    h->vmmscom().setFlowControl(QSerialPort::HardwareControl);
    h->setBoxText("getkey11", "三聯");
    setSetting("thobjmp_pole_display", "1");
    setSetting("thobjmp_pole_display_model", model);
    auto t = tile(*h, units);
    t->pgoodno = "G01";
    QCOMPARE(t->click(), End::Added);
    const QByteArray expected = QByteArray(1, '\x0c') + text::toBig5(want);
    const QByteArray got = pole.read(expected.size());
    // Compared as text first, since a failure is then readable; the byte comparison after it
    // catches differences that decoding would hide.
    QCOMPARE(text::fromBig5(got), text::fromBig5(expected));
    QCOMPARE(got, expected);
    QVERIFY(!h->vmmscom().isOpen());
    QCOMPARE(h->vmmscom().flowControl(), QSerialPort::HardwareControl);
    setSetting("pole_display_ports", "");
}

// Nothing reaches the pole display with the setting off or after a refused pick; a port that
// cannot be opened takes nothing, shows nothing, and the line is added all the same.
void TstUnitTile::poleDisplayNotSent()
{
    QTemporaryDir dir;
    PtyPair pole(dir.path(), "pole");
    QVERIFY(pole.ready());
    // Port 2 names a file that does not exist, for the failed opening further down.
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd() + ";2=" + dir.filePath("no-such-port")));
    auto h = host(dir, "('G01', '包廂', '4710001', 1000000, 0, 0, 0, 2, 500, 90), "
                       "('G02', '停用', '', 1000000, 0, 0, 1, 2, 500, 90)");
    h->props().pdispport = 1;
    thobjmt t(h.get());
    t.pgoodno = "G01";
    QCOMPARE(t.click(), End::Added);   // thobjmp_pole_display "0"
    setSetting("thobjmp_pole_display", "1");
    t.pgoodno = "G02";
    QCOMPARE(t.click(), End::Stopped);
    t.pgoodno = "4710001";
    QCOMPARE(t.click(), End::Unknown);
    // One wait of up to 500 covers all three picks: bytes sent by any of them would still be
    // waiting at the far end.
    QCOMPARE(pole.read(1, 500), QByteArray());
    h->props().pdispport = 2;
    t.pgoodno = "G01";
    QCOMPARE(t.click(), End::Added);
    // The two lines come from the first and the last pick. The two messages are those of the
    // refusals, so the port that failed to open added none.
    QCOMPARE(h->cursor("opitem_v")->rowCount(), 2);
    QCOMPARE(messages().size(), 2);
    QVERIFY(!h->vmmscom().isOpen());
    setSetting("pole_display_ports", "");
}

// The tiles are widgets, so this test needs the full GUI application and a display platform.
QTEST_MAIN(TstUnitTile)
#include "tst_unittile.moc"
