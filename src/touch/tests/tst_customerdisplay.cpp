// The customer display: the pole display's rows byte for byte at several widths, sent through
// socat pty pairs and read on their far ends; the price display's commands; the second screen's
// tables read back after touches with promotions.

#include "common/libsettings.h"
#include "common/settings.h"
#include "platform/db/dbfreader.h"
#include "platform/text/big5.h"
#include "promotionfixture.h"
#include "ptypair.h"
#include "testsupport/tempsite.h"
#include "touch/customerdisplay.h"
#include "touch/promotions.h"
#include "touch/touch.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// Builds the one ordered line these tests show: 2 x 45 = 90 with an order total of 94.5. The total
// ends in a half, so every expected 95 below depends on halves being rounded up. The default name
// is ten Chinese characters, 20 bytes in Big5, which the row lengths are counted from.
// priceDecimals sets how many decimals the price display's unit price carries.
DisplayedLine sample(const QString &name = QStringLiteral("可樂雞翅堡套餐特大號"), int priceDecimals = 0)
{
    DisplayedLine l;
    l.name = name;
    l.qty = Decimal(2);
    l.price = Decimal(45);
    l.amount = Decimal(90);
    l.total = Decimal::fromString("94.5");
    l.priceDecimals = priceDecimals;
    return l;
}

// Half-width blanks take one byte each in Big5, so n here is a number of bytes.
QString blanks(int n)
{
    return QString(n, ' ');
}

// U+3000 is the full-width blank and takes two bytes in Big5, so wide(5) fills ten bytes of a row.
QString wide(int n)
{
    return QString(n, QChar(0x3000));
}

} // namespace

class TstCustomerDisplay : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this before each test function and again before each data row, so settings made
    // by one row do not reach the next. The site is created first and the settings are registered
    // on it afterwards.
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        registerLibrarySettings();
    }
    // Runs after failed rows as well, so a QVERIFY that returns early still gives up its site.
    void cleanup() { m_site.reset(); }

    void numbers();
    void rows_data();
    void rows();
    void commands();
    void poleDisplayOnPty_data();
    void poleDisplayOnPty();
    void priceDisplayOnPty();
    void secondScreen_data();
    void secondScreen();

private:
    std::unique_ptr<vm::test::TempSite> m_site;
};

// Pins the helpers the rows are built from. A number is set right-aligned in its width and rounded
// half up (1.25 at one decimal gives 1.3); one that does not fit becomes stars over the whole
// width instead of losing digits, as 123456 does in 5 places.
void TstCustomerDisplay::numbers()
{
    QCOMPARE(fixedNumber(Decimal(2), 5, 0), QString("    2"));
    QCOMPARE(fixedNumber(Decimal::fromString("94.5"), 7, 0), QString("     95"));
    QCOMPARE(fixedNumber(Decimal::fromString("1.25"), 5, 1), QString("  1.3"));
    QCOMPARE(fixedNumber(Decimal(123456), 5, 0), QString("*****"));
    QCOMPARE(trimmedNumber(Decimal(12345678), 7, 0), QString("*******"));
    QCOMPARE(fullWidth("X 2.5"), QString("Ｘ　２．５"));
    // Both odd characters lie outside the 16-bit range and are surrogate pairs in a QString, yet
    // each becomes a single full-width question mark, not two.
    QCOMPARE(big5Safe("😀可樂𠀋"), QString("？可樂？"));
    // The first character takes two of the three bytes and the second would need two more, so it
    // is dropped and a blank fills the rest. A character is never split between its bytes.
    QCOMPARE(fitBytes("可樂", 3), QString("可 "));
    // A width of 0 or one left blank falls back to 30; any digits that give a width, such as "20",
    // are taken as they are.
    QCOMPARE(poleDisplayWidth(" 0"), 30);
    QCOMPARE(poleDisplayWidth("  "), 30);
    QCOMPARE(poleDisplayWidth("20"), 20);
}

void TstCustomerDisplay::rows_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("model");
    // The width counts Big5 bytes, not characters, which is why a Chinese name uses it up twice as
    // fast as Latin text.
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("want");
    const QString name = "可樂雞翅堡套餐特大號";
    // Half-width: name share n - 14, "X", quantity (5), a blank, amount (7); "小計:" and the total.
    QTest::newRow("half 30") << "0" << "0" << 30 << name
                             << QStringList{"可樂雞翅堡套餐特X    2      90", "小計:" + blanks(23) + "95"};
    // The tail "X", 5, 1 and 7 takes 14 bytes, which leaves 20 - 14 = 6 for the name: three
    // characters. The second row is 5 bytes of label, 13 blanks and 2 digits.
    QTest::newRow("half 20") << "0" << "0" << 20 << name << QStringList{"可樂雞X    2      90", "小計:" + blanks(13) + "95"};
    // The name's share is 15 - 14 = 1 byte, too small for a character, so no name is shown. The
    // byte left over turns up as a blank at the end of the row, not in front of the X.
    QTest::newRow("half 15, cut inside a character")
        << "0" << "0" << 15 << name << QStringList{"X    2      90 ", "小計:" + blanks(8) + "95"};
    // Below 14 bytes there is no share for the name, and the tail itself is cut: ten bytes hold
    // the X, the quantity and four blanks, so the amount is lost.
    QTest::newRow("half 10") << "0" << "0" << 10 << name << QStringList{"X    2    ", "小計:   95"};
    QTest::newRow("half 30, outside Big5") << "0" << "0" << 30 << "😀 Cola"
                                           << QStringList{"？ Cola" + blanks(9) + "X    2      90", "小計:" + blanks(23) + "95"};
    // Full-width: the name, "Ｘ" quantity blanks amount, "小計：" and the total, each n bytes.
    QTest::newRow("full 30") << "0" << "1" << 30 << name
                             << QStringList{name + blanks(10), "Ｘ" + wide(4) + "２" + wide(2) + wide(5) + "９０",
                                            "小計：" + wide(10) + "９５"};
    // The blanks around the name are dropped before it is widened, while the one inside becomes a
    // full-width blank. Six characters give 12 bytes, and 18 half-width blanks fill the row to 30.
    QTest::newRow("full 30, half-width name") << "0" << "1" << 30 << " Cola 1 "
                                              << QStringList{"Ｃｏｌａ　１" + blanks(18),
                                                             "Ｘ" + wide(4) + "２" + wide(2) + wide(5) + "９０",
                                                             "小計：" + wide(10) + "９５"};
    // The X and quantity take 12 bytes, which leaves 8 of 20 for an amount field that needs 14.
    // The row is cut there, so only full-width blanks are seen and the 90 is missing.
    QTest::newRow("full 20") << "0" << "1" << 20 << name
                             << QStringList{"可樂雞翅堡套餐特大號", "Ｘ" + wide(4) + "２" + wide(4), "小計：" + wide(5) + "９５"};
    // Full-width characters come in pairs of bytes, so an odd width leaves one byte over, and each
    // of the three rows ends in a half-width blank to fill it.
    QTest::newRow("full 21, odd") << "0" << "1" << 21 << name
                                  << QStringList{name + " ", "Ｘ" + wide(4) + "２" + wide(4) + " ", "小計：" + wide(5) + "９５ "};
    // Nine bytes hold four full-width characters and a blank. The total's label takes three of
    // them, and 95 needs two places where one is left, so a full-width star stands in for it.
    QTest::newRow("full 9, narrow") << "0" << "1" << 9 << name
                                    << QStringList{"可樂雞翅 ", "Ｘ" + wide(3) + " ", "小計：＊ "};
    // Model 2 differs from model 1 in the name row alone, which is filled to twice the width: 20
    // bytes of name and 40 blanks make 60.
    QTest::newRow("wide 30") << "0" << "2" << 30 << name
                             << QStringList{name + blanks(40), "Ｘ" + wide(4) + "２" + wide(2) + wide(5) + "９０",
                                            "小計：" + wide(10) + "９５"};
    QTest::newRow("wide 20") << "0" << "2" << 20 << name
                             << QStringList{name + blanks(20), "Ｘ" + wide(4) + "２" + wide(4), "小計：" + wide(5) + "９５"};
    QTest::newRow("unknown model") << "0" << "3" << 30 << name << QStringList{};
    // Price and total rows.
    QTest::newRow("price 30") << "1" << "0" << 30 << name
                              << QStringList{"PRICE:" + blanks(22) + "90", "TOTAL:" + blanks(22) + "95"};
    QTest::newRow("price 20") << "1" << "0" << 20 << name
                              << QStringList{"PRICE:" + blanks(12) + "90", "TOTAL:" + blanks(12) + "95"};
    // The figure behind PRICE: is the line's amount, 90, not its unit price of 45. Under model 1
    // the total row is half as long: 6 + 2 + 2 = 10 bytes.
    QTest::newRow("price 20, model 1") << "1" << "1" << 20 << name
                                       << QStringList{"PRICE:" + blanks(12) + "90", "TOTAL:  95"};
    // Model 2 adds two more widths of blanks after the total, so this row is 20 + 40 = 60 bytes
    // long.
    QTest::newRow("price 20, model 2") << "1" << "2" << 20 << name
                                       << QStringList{"PRICE:" + blanks(12) + "90", "TOTAL:" + blanks(12) + "95" + blanks(40)};
    // Half of 8 is 4 bytes, which cuts the total row inside its label. The price row just fits: 6
    // bytes of label and 2 digits.
    QTest::newRow("price 8, model 1") << "1" << "1" << 8 << name << QStringList{"PRICE:90", "TOTA"};
    QTest::newRow("price 7") << "1" << "0" << 7 << name << QStringList{"PRICE:*", "TOTAL:*"};
    QTest::newRow("commands are no rows") << "2" << "0" << 30 << name << QStringList{};
}

// Checks poleDisplayRows on its own, with no port involved. The rows come back as one run of bytes
// without separators, so the expected rows are joined with nothing between them.
void TstCustomerDisplay::rows()
{
    QFETCH(QString, mode);
    QFETCH(QString, model);
    QFETCH(int, width);
    QFETCH(QString, name);
    QFETCH(QStringList, want);
    const QByteArray got = poleDisplayRows(mode, model, width, sample(name));
    QCOMPARE(text::fromBig5(got), want.join(QString()));
    // The comparison above shows readable text when it fails; this one settles the actual bytes,
    // which decoding could hide.
    QCOMPARE(got, text::toBig5(want.join(QString())));
    // Every row is its length: n bytes (the wide name row 2n, the short total row n / 2).
    for (int i = 0; i < want.size(); ++i) {
        int length = width;
        if (mode == "0" && model == "2" && i == 0)
            length = 2 * width;
        if (mode == "1" && i == 1)
            length = model == "1" ? width / 2 : model == "2" ? 3 * width : width;
        // The lengths are measured on the expected rows. That is enough, because the output has
        // just been found equal to those rows joined together.
        QCOMPARE(text::toBig5(want.at(i)).size(), length);
    }
}

// The flag chooses what the price display shows: false sends the unit price followed by the s1
// command, true sends the order total followed by s2.
void TstCustomerDisplay::commands()
{
    QCOMPARE(priceDisplayCommands(false, sample()), QByteArray("\x1bQA45\r\x1bs1"));
    // The braces pass an empty name, not the default one. With two decimals the unit price goes
    // out as 45.00, so the figure follows priceDecimals.
    QCOMPARE(priceDisplayCommands(false, sample({}, 2)), QByteArray("\x1bQA45.00\r\x1bs1"));
    QCOMPARE(priceDisplayCommands(true, sample()), QByteArray("\x1bQA95\r\x1bs2"));
}

// Here the width is text, as the setting holds it, and passes through poleDisplayWidth: the blank
// one must send rows of 30. The last column is both the expected return value and whether bytes
// arrive.
void TstCustomerDisplay::poleDisplayOnPty_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("width");
    QTest::addColumn<bool>("sent");
    QTest::newRow("half-width, width blank") << "0" << "0" << "  " << true;
    QTest::newRow("full-width 20") << "0" << "1" << "20" << true;
    QTest::newRow("wide 30") << "0" << "2" << "30" << true;
    QTest::newRow("price and total, model 1") << "1" << "1" << "20" << true;
    QTest::newRow("unknown model: nothing") << "0" << "7" << "30" << false;
}

// Follows the whole way from the settings to the wire: port number, port list, device, bytes on
// the far end. The rows are expected as poleDisplayRows builds them, so this test is about the
// sending and the choice of port; their content is checked in rows().
void TstCustomerDisplay::poleDisplayOnPty()
{
    QFETCH(QString, mode);
    QFETCH(QString, model);
    QFETCH(QString, width);
    QFETCH(bool, sent);
    QTemporaryDir dir;
    PtyPair pole(dir.path(), "pole");
    QVERIFY(pole.ready());
    QString error;
    QSqlDatabase db = openHostFile(dir.filePath("touch.db"), "poleport", &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    {
        // The host lives in a block of its own so that it and its cursors are gone before the
        // connection is removed below. Qt requires that nothing uses a connection any more when
        // removeDatabase is called.
        ClockHost host(db, QSqlDatabase(), 3, 3, 3);
        host.props().pdispport = 1;
        // The list pairs port numbers with devices. Port 1 stands second here, so the send
        // succeeds only if the entry is found by its number and not by its place.
        QVERIFY(setSetting("pole_display_ports", "2=/nonexistent/pole;1=" + pole.nearLink()));
        setSetting("pos_customer_display", "1");
        setSetting("gmenubtn_pole_display_mode", mode);
        setSetting("gmenubtn_pole_display_model", model);
        setSetting("gmenubtn_pole_display_width", width);
        // Set before the send and compared after it: whatever the send does to the port, the
        // caller's flow control must be back in place afterwards.
        host.vmmscom().setFlowControl(QSerialPort::HardwareControl);
        QCOMPARE(showOnPoleDisplay(host, sample()), sent);
        // One byte 12 goes out ahead of the rows.
        const QByteArray want = sent ? QByteArray(1, '\x0c') + poleDisplayRows(mode, model, poleDisplayWidth(width), sample())
                                     : QByteArray();
        // Where silence is expected the wait is kept short, 300 against 5000, since it has to run
        // out in full.
        QCOMPARE(pole.read(want.size(), sent ? 5000 : 300), want);
        QVERIFY(!host.vmmscom().isOpen());
        QCOMPARE(host.vmmscom().flowControl(), QSerialPort::HardwareControl);

        // A port whose device is missing, or no display chosen: nothing is sent.
        host.props().pdispport = 2;
        QVERIFY(!showOnPoleDisplay(host, sample()));
        // Back to the port that works, so that the next refusal can come only from the customer
        // display setting.
        host.props().pdispport = 1;
        setSetting("pos_customer_display", "2");
        QVERIFY(!showOnPoleDisplay(host, sample()));
        // One read covers both refusals above, because nothing has been taken from the far end in
        // between.
        QCOMPARE(pole.read(1, 300), QByteArray());
    }
    setSetting("pole_display_ports", "");
    // This variable is itself a user of the connection, so it is emptied before the connection is
    // removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("poleport");
}

// Two pairs are open at once, so the test sees not only that the commands arrive but also which
// device they arrive on.
void TstCustomerDisplay::priceDisplayOnPty()
{
    QTemporaryDir dir;
    PtyPair pole(dir.path(), "pole"), price(dir.path(), "price");
    QVERIFY(pole.ready());
    QVERIFY(price.ready());
    QString error;
    QSqlDatabase db = openHostFile(dir.filePath("touch.db"), "priceport", &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    {
        ClockHost host(db, QSqlDatabase(), 3, 3, 3);
        host.props().pdispport = 1;
        QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearLink()));
        setSetting("pos_customer_display", "1");
        setSetting("gmenubtn_pole_display_mode", "2");
        const QByteArray unitPrice("\x1bQA45\r\x1bs1"), orderTotal("\x1bQA95\r\x1bs2");
        // The host keeps the price display open; a closed one takes nothing.
        setSetting("pole_display_show_total", "0");
        // The settings are complete and the pole port exists, yet the result is false, because
        // vmmscom2 has not been opened. The send does not open it by itself.
        QVERIFY(!showOnPoleDisplay(host, sample()));
        host.vmmscom2().setPortName(price.nearEnd());
        QVERIFY(host.vmmscom2().open(QIODevice::WriteOnly));
        QVERIFY(showOnPoleDisplay(host, sample()));
        QCOMPARE(price.read(unitPrice.size()), unitPrice);
        setSetting("pole_display_show_total", "1");
        QVERIFY(showOnPoleDisplay(host, sample()));
        QCOMPARE(price.read(orderTotal.size()), orderTotal);
        // Unlike the pole display's port, which is closed again after a send, this one stays open
        // over both sends.
        QVERIFY(host.vmmscom2().isOpen());
        // Mode "2" never touches the pole display's port.
        QVERIFY(host.vmmscom().portName().isEmpty());
        QCOMPARE(pole.read(1, 300), QByteArray());
        // Any other mode tests the pole display's port first, then writes the commands.
        setSetting("gmenubtn_pole_display_mode", "5");
        QVERIFY(showOnPoleDisplay(host, sample()));
        QCOMPARE(price.read(orderTotal.size()), orderTotal);
        // The port's name was empty until now. That it holds the link shows that the pole
        // display's device was tried before the commands went out.
        QCOMPARE(host.vmmscom().portName(), pole.nearLink());
        // No entry of the list has number 0, so the test of the pole port fails and the commands
        // are held back, although the price display is open and took them a moment ago.
        host.props().pdispport = 0;
        QVERIFY(!showOnPoleDisplay(host, sample()));
        QCOMPARE(price.read(1, 300), QByteArray());
        host.vmmscom2().close();
    }
    setSetting("pole_display_ports", "");
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("priceport");
}

// The expected texts depend on the first column alone: with the English interface switched on, the
// refusal, the rows and the header must come out the same as without it.
void TstCustomerDisplay::secondScreen_data()
{
    QTest::addColumn<bool>("lines");
    QTest::addColumn<bool>("english");
    QTest::newRow("lines on") << true << false;
    QTest::newRow("lines off") << false << false;
    QTest::newRow("lines on, english") << true << true;
}

// Plays one touch by hand in the order it needs: add the line, show it, apply the promotions, show
// a component, write the header. A second touch is then refused, and the tables and the dBase
// files are read back.
void TstCustomerDisplay::secondScreen()
{
    QFETCH(bool, lines);
    QFETCH(bool, english);
    setSetting("english_ui", english ? "!" : " ");
    QTemporaryDir dir;
    QString error;
    QSqlDatabase db = openHostFile(dir.filePath("touch.db"), "screen2", &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    QVERIFY(fillMenu(db));
    {
        ClockHost host(db, QSqlDatabase(), 3, 3, 3);
        // Noon lies before the 13:00 start of the refusing promotion, so the first touch falls to
        // the 80 % row.
        host.clock = QDateTime(QDate(2026, 12, 26), QTime(12, 0));
        host.cursor("outp_v")->setStartValue("T1");
        QVERIFY(host.cursor("outp_v")->requery());
        QVERIFY(host.cursor("opitem_v")->requery());
        setSetting("pos_customer_display", "2");
        setSetting("gmenubtn_second_screen_lines", lines ? "1" : "0");
        for (const char *s : {"gmenubtn_timed_sales", "gmenubtn_bundle_promotion"})
            setSetting(s, "0");
        for (const char *s : {"gmenubtn_timed_promotion", "gmenubtn_quantity_promotion", "gmenubtn_amount_promotion"})
            setSetting(s, "1");
        // 可樂 refused from 13:00, before that at 80 %; with one ordered, 薯條 for 10.
        QVERIFY(insertRow(db, "promotion1", {{"tsmno", "M1"}, {"gpkno", 1}, {"begdate", "2026-01-01"},
                                             {"enddate", "2026-12-31"}, {"beghour", 13}, {"endhour", 23},
                                             {"day10", 1}}));
        // Both rows name the same goods. At 12:00 only this one is in its hours and cuts 50 to 40;
        // at 13:30 both are, and the refusing one decides.
        QVERIFY(insertRow(db, "promotion1", {{"tsmno", "M1"}, {"gpkno", 1}, {"begdate", "2026-01-01"},
                                             {"enddate", "2026-12-31"}, {"endhour", 23}, {"endmin", 59}, {"promdis", 80}}));
        QVERIFY(insertRow(db, "promotion2", {{"tsmno", "M1"}, {"gpkno", 1}, {"begdate", "2026-01-01"},
                                             {"enddate", "2026-12-31"}, {"endhour", 23}, {"endmin", 59},
                                             {"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 1}, {"promprice", 10}}));
        // Creates the second screen's tables, so it must come before the UPDATE and before
        // anything is shown on them.
        QVERIFY(SecondScreen::build(db));
        QSqlQuery q(db);
        // Plants two values that the header write must leave alone. The date is the day before the
        // host's clock, so a header that stamped the current date would be noticed.
        QVERIFY(q.exec("UPDATE scr2_data SET DATADATE = '2026-12-25', Autoexit = 3"));
        SecondScreen screen(host);
        // The promotions are given a pointer to the screen. Being declared after it, they are
        // destroyed before it.
        Promotions rules(host, &screen);
        db::BufferedView *h = host.cursor("outp_v");
        db::BufferedView *v = host.cursor("opitem_v");
        // The goods' line as the goods button adds it, then the promotions.
        auto addGoods = [&](int pkno) {
            // The counters in the order's header hold the last key given out, and the add-on takes
            // the next one. After addGoods(2) the 薯條 line therefore gets key 3.
            h->setValue("imaxno", QVariant::fromValue(Decimal(pkno)));
            h->setValue("bmaxno", QVariant::fromValue(Decimal(pkno)));
            const int row = v->append();
            v->setValue(row, "pkno", QVariant::fromValue(Decimal(pkno)));
            // A goods line refers to itself here, while a component line carries the key of the
            // goods it belongs to.
            v->setValue(row, "bpkno", QVariant::fromValue(Decimal(pkno)));
            v->setValue(row, "line_no", QVariant::fromValue(Decimal(v->rowCount())));
            // The blanks after the name and before the remark matter below: the line table keeps
            // the remark's blank, and the header joins both parts without any.
            v->setValue(row, "goodname2", "可樂  ");
            v->setValue(row, "rem", " 大杯");
            v->setValue(row, "tsmno", "M1");
            v->setValue(row, "tsgno", QVariant::fromValue(Decimal(1)));
            v->setValue(row, "tradeqty", QVariant::fromValue(Decimal(2)));
            v->setValue(row, "saleprice2", QVariant::fromValue(Decimal(50)));
            // This is 50 plus an extra of 5, the same 5 that is handed to the promotions. The
            // discount applies to the 50 alone, so the new price is 50 x 0.8 + 5 = 45.
            v->setValue(row, "saleprice", QVariant::fromValue(Decimal(55)));
            v->setValue(row, "prtmark", QVariant::fromValue(Decimal(1)));
            return row;
        };
        // This line is never given to the second screen, so no row with key 1 is expected there.
        addGoods(1);            // an earlier touch's 可樂, which the add-on counts
        int row = addGoods(2);
        QVERIFY(screen.appendLine(row));
        // The answer has to be waiting before apply runs, because the add-on is asked for inside
        // that call.
        host.queueAnswer({true, {{"ok", 1}, {"qty", 1}}});
        PromotionResult r = rules.apply({row, "M1", 1, Decimal(5), ""});
        QVERIFY(r.ok);
        QCOMPARE(r.addedRows.size(), 1);
        // A set-meal component line of the touch.
        const int component = v->append();
        v->setValue(component, "pkno", QVariant::fromValue(Decimal(4)));
        v->setValue(component, "bpkno", QVariant::fromValue(Decimal(2)));
        v->setValue(component, "goodname2", "-薯餅");
        v->setValue(component, "okind", "附");
        v->setValue(component, "gnote2", "備註");
        v->setValue(component, "tradeqty", QVariant::fromValue(Decimal(1)));
        QVERIFY(screen.appendLine(component));
        // The header after the totals.
        host.setBoxText("stextbox8", "3");
        QVERIFY(screen.writeHeader(displayedLine(host, row, Decimal::fromString("114.5"))));
        // A later touch after 13:00 is refused: its row leaves the second screen with its line.
        host.clock = QDateTime(QDate(2026, 12, 26), QTime(13, 30));
        row = addGoods(5);
        // The row is shown first and refused afterwards, so the refusal has to take back a row
        // that is already in the table.
        QVERIFY(screen.appendLine(row));
        r = rules.apply({row, "M1", 1, Decimal(), ""});
        QVERIFY(r.refused);
        QCOMPARE(r.refusal, QString("S 此商品為限時促銷"));

        QSqlQuery rows(db);
        // The columns must stand in the order of secondScreenLinesDef, since the loop below pairs
        // the i-th value with the i-th field. Ordering by rowid gives the order in which the rows
        // were added.
        QVERIFY(rows.exec("SELECT goodname2, okind, gnote2, rem, tradeqty, saleprice, prtmark, pkno, bpkno "
                          "FROM scr2_datai ORDER BY rowid"));
        QStringList got;
        const db::TableDef &t = secondScreenLinesDef();
        while (rows.next()) {
            QStringList f;
            for (int i = 0; i < t.fields.size(); ++i) {
                const QVariant x = db::fromStorage(t.fields.at(i), rows.value(i));
                f << (x.metaType() == QMetaType::fromType<Decimal>() ? x.value<Decimal>().toString(0) : x.toString());
            }
            got << f.join('|');
        }
        // The goods' line rewritten after the timed promotion (80 % of 50, plus 5), the add-on's
        // row without okind and gnote2, the component with every shared field.
        const QStringList want = lines ? QStringList{"可樂|促|| 大杯|2|45|1|2|2", "薯條||||1|10|0|3|3",
                                                     "-薯餅|附|備註||1|0|0|4|2"}
                                       : QStringList{};
        // Neither key 1, which was never shown, nor key 5, which was refused, is among the rows.
        QCOMPARE(got, want);

        QSqlQuery header(db);
        QVERIFY(header.exec("SELECT DATADATE, scr_line1, scr_line2, scr_line3, ItemCount, Tamount, Cashpay, Retcash, "
                            "Autoexit FROM scr2_data"));
        QVERIFY(header.next());
        QCOMPARE(header.value(0).toString(), QString("2026-12-25"));
        QCOMPARE(header.value(1).toString(), QString("可樂大杯"));
        QCOMPARE(header.value(2).toString(), QString("2 X 45=90"));
        QCOMPARE(header.value(3).toString(), QString());
        QCOMPARE(header.value(4).toInt(), 3);
        QCOMPARE(db::fromStorage(secondScreenHeaderDef().fields.at(5), header.value(5)).value<Decimal>(), Decimal(115));
        QCOMPARE(header.value(6).toInt(), 0);
        QCOMPARE(header.value(7).toInt(), 0);
        QCOMPARE(header.value(8).toInt(), 3);
        // The header is rewritten in place: there is still one row after the write.
        QVERIFY(!header.next());

        // The second-screen program's dBase file holds the same row, in the header's layout.
        db::DbfTable file;
        QString why;
        QVERIFY2(file.read(secondScreenFile(host), &why), qPrintable(why));
        QCOMPARE(file.wholeFileFault(), db::DbfTable::Fault::None);
        QStringList layout;
        for (const db::DbfField &f : file.fields())
            layout << QString("%1 %2(%3,%4)").arg(f.name).arg(QChar(f.type)).arg(f.length).arg(f.decimals);
        QCOMPARE(layout, (QStringList{"DATADATE D(8,0)", "SCR_LINE1 C(100,0)", "SCR_LINE2 C(100,0)", "SCR_LINE3 C(100,0)",
                                      "ITEMCOUNT I(4,0)", "TAMOUNT N(14,4)", "CASHPAY N(14,4)", "RETCASH N(14,4)",
                                      "AUTOEXIT I(4,0)"}));
        QCOMPARE(file.recordCount(), 1);
        QCOMPARE(file.value(0, 0).toDate(), QDate(2026, 12, 25));
        QCOMPARE(file.value(0, 1).toString(), QString("可樂大杯"));
        QCOMPARE(file.value(0, 2).toString(), QString("2 X 45=90"));
        QCOMPARE(file.value(0, 3).toString(), QString());
        QCOMPARE(file.value(0, 4), QVariant(3));
        // The raw field is compared with its blanks: 14 characters with 4 decimals, right-aligned,
        // holding 114.5 rounded to 115.
        QCOMPARE(file.text(0, 5), QString("      115.0000"));
        QCOMPARE(file.value(0, 6).toDouble(), 0.0);
        QCOMPARE(file.value(0, 8), QVariant(3));

        // The line table is the second-screen program's dBase file as well, in the line table's
        // layout, holding the rows read above.
        if (!lines) {
            QVERIFY(!QFileInfo::exists(secondScreenLinesFile(host)));
        } else {
            db::DbfTable linesFile;
            QVERIFY2(linesFile.read(secondScreenLinesFile(host), &why), qPrintable(why));
            QCOMPARE(linesFile.wholeFileFault(), db::DbfTable::Fault::None);
            QStringList lineLayout;
            for (const db::DbfField &f : linesFile.fields())
                lineLayout << QString("%1 %2(%3,%4)").arg(f.name).arg(QChar(f.type)).arg(f.length).arg(f.decimals);
            QCOMPARE(lineLayout, (QStringList{"GOODNAME2 C(60,0)", "OKIND C(10,0)", "GNOTE2 C(40,0)", "REM C(60,0)",
                                              "TRADEQTY N(13,3)", "SALEPRICE N(14,4)", "PRTMARK N(1,0)",
                                              "PKNO N(5,0)", "BPKNO N(5,0)"}));
            QStringList fromFile;
            for (int r = 0; r < linesFile.recordCount(); ++r) {
                // dBase deletes a record by marking it and leaves it in the file, so the refused
                // row must be neither marked nor present.
                QVERIFY(!linesFile.isDeleted(r));
                QStringList f;
                for (int i = 0; i < linesFile.fields().size(); ++i) {
                    const QVariant x = linesFile.value(r, i);
                    // From the fifth field on the values are numbers, and their text is parsed so
                    // that 45.0000 compares as 45, like the rows from the table. Trimming also
                    // takes the blank in front of the remark.
                    f << (i >= 4 ? Decimal::fromString(linesFile.text(r, i).trimmed()).toString(0)
                                 : x.toString().trimmed());
                }
                fromFile << f.join('|');
            }
            QCOMPARE(fromFile, (QStringList{"可樂|促||大杯|2|45|1|2|2", "薯條||||1|10|0|3|3", "-薯餅|附|備註||1|0|0|4|2"}));
        }
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("screen2");
}

// Creates the application object the host's widgets need. The moc file is included below because a
// class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TstCustomerDisplay)
#include "tst_customerdisplay.moc"
