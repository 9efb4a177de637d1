// The commission and ticket tile on the ordering host: the commission rates of new lines, the
// number of people of ticket goods on the test PostgreSQL server, weighing less the tare over a
// socat pty, the repeated pick with its attached lines in either language, the 5 % tax, the pole
// and price displays read on the ptys' far ends and the host's hook.

#include "common/appcontext.h"
#include "farscale.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/outsideforms.h"
#include "touch/tickettile.h"

#include <QSerialPort>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// init() passes these to settingsOff() before each test, so a test names just the settings it
// turns on. A new setting that changes what a click does belongs here too, or its default would
// leak into tests that do not mention it.
const char *const kOff[] = {"thobjp_price_rule", "thobjp_cost_from_standard", "scale_enabled", "scale_manual",
                            "scale_reader_arg", "scale_retries", "thobjp_commission_enabled",
                            "thobjp_commission_by_goods", "thobjp_accumulate_quantity", "thobjp_ticket_people",
                            "thobjp_tax_on_taxable_lines", "pole_display_show_total", "thobjp_edit_after_pick",
                            "english_ui"};

// Builds the answer of a form that was accepted. An invalid QVariant leaves lnPeopkeqty out
// altogether, which is the case of a form closed without giving a number back.
OutsideAnswer people(const QVariant &n)
{
    OutsideAnswer a;
    a.accepted = true;
    if (n.isValid())
        a.values.insert("lnPeopkeqty", n);
    return a;
}

} // namespace

// These macros have to stand at global scope, outside any namespace; peopleAnswer_data() needs
// OutsideAnswer registered to use it as a column type.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(OutsideAnswer)

class TstTicketTile : public TileTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ownPriceAndCost_data();
    void ownPriceAndCost();
    void commission_data();
    void commission();
    void peopleAnswer_data();
    void peopleAnswer();
    void peopleOnServer();
    void noPeopleLocally();
    void serverFailure();
    void weighing_data();
    void weighing();
    void weighedRepeatedPick();
    void attachedLinesEitherLanguage_data();
    void attachedLinesEitherLanguage();
    void tax_data();
    void tax();
    void poleDisplay_data();
    void poleDisplay();
    void hookAfterEveryPick();

private:
    // Gives the tile a goods code and clicks it in code, without a mouse event, so that the test
    // gets the End value back. Refresh() comes between, as the tile has to take up the new code
    // first.
    TicketClick::End touch(const QString &code)
    {
        m_tile->pgoodno = code;
        m_tile->Refresh();
        return m_tile->click();
    }
    // A failed QVERIFY returns from this helper alone; the calling test runs on with the failure
    // recorded. The same holds for insertServer(), set() and line().
    void insert(const QString &table, const QVariantMap &values) { QVERIFY(insertRow(m_db, table, values)); }
    // A row of a server table, its values bound as they read.
    void insertServer(const QString &table, const QVariantMap &values)
    {
        QStringList names, marks;
        // Names and marks are gathered in the map's key order, and the values are bound below in
        // that same order, so each value meets its column. Table and column names cannot be bound
        // and are put into the text.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            names << it.key();
            marks << "?";
        }
        QSqlQuery q(m_server);
        QVERIFY(q.prepare(QString("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(','))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    void set(const Settings &s)
    {
        for (auto it = s.cbegin(); it != s.cend(); ++it)
            QVERIFY(setSetting(it.key(), it.value()));
    }
    db::BufferedView *lines() const { return m_host->cursor("opitem_v"); }
    Decimal number(int row, const char *field) const { return decimalAt(lines(), row, field); }
    // An order line written as another tile writes it.
    void line(const QVariantHash &values)
    {
        // Works on a copy in which the numeric fields are turned into Decimal, whether the test
        // gave them as int or as text such as "0.5". Other fields, gnote15 among them, stay as
        // given. A negative result of appendValues() means the line was not added.
        QVariantHash v = values;
        for (const char *f : {"line_no", "pkno", "tradeqty", "saleprice", "saleprice2"})
            if (v.contains(f))
                v[f] = QVariant::fromValue(Decimal::fromString(v.value(f).toString()));
        QVERIFY(lines()->appendValues(v) >= 0);
    }
    // m_pg stays null where PostgreSQL is not available, so it is tested first. Tests that read
    // server tables have to ask this before they insert anything.
    bool serverReady() const { return m_pg && m_pg->isRunning() && m_server.isOpen(); }

    std::unique_ptr<vm::test::PgServer> m_pg;
    QSqlDatabase m_server;
    // Created in init() with the host passed in; cleanup() just clears the pointer and does not
    // delete the tile.
    thobjp *m_tile = nullptr;
};

void TstTicketTile::initTestCase()
{
    // Without PostgreSQL the set-up ends here without a failure: the tests on local tables still
    // run, and those on the server skip themselves through serverReady().
    if (!vm::test::PgServer::available())
        return;
    m_pg = std::make_unique<vm::test::PgServer>();
    QString error;
    QVERIFY2(m_pg->start(&error), qPrintable(error));
    m_server = connectServer(*m_pg, "ticketserver", &error);
    QVERIFY2(m_server.isOpen(), qPrintable(error));
}

void TstTicketTile::cleanupTestCase()
{
    // The order matters: the connection is closed and its last handle dropped before the name is
    // removed, and the server is stopped after that, when no client is left. Where no server was
    // started these steps do nothing.
    m_server.close();
    m_server = QSqlDatabase();
    QSqlDatabase::removeDatabase("ticketserver");
    m_pg.reset();
}

void TstTicketTile::init()
{
    m_site = tileSite();
    QVERIFY(settingsOff(kOff));
    set({{"tile_pole_display", ""}, {"tile_pole_display_model", ""}, {"thobjpr_price_rule", "0"},
         {"tile_cost_from_standard", ""}});
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(openNextFile("ticket", "ticket", &error), qPrintable(error));
    QVERIFY(fillMenu(m_db));
    // The prices and rates all differ, so a result shows which field it came from: list price 100,
    // dealer price 85, cost 30, standard cost 25, and five separate commission rates.
    insert("goods", {{"goodno", "G01"}, {"goodname", "門票"}, {"listprice", 100}, {"cost", 30}, {"scost", 25}, {"listprice2", 85},
                     {"discrate", 90}, {"gdrate1", "1.5"},
                     {"gdrate2", 2}, {"gdrate3", 3}, {"gdrate4", 4}, {"gdrate5", "5.25"}});
    // Goods sold by weight. The tare taken off is gw, so a reading of 1.250 gives 1; were wgw used
    // instead, it would give 1.15 and the weighing tests would fail.
    insert("goods", {{"goodno", "W01"}, {"goodname", "Cheese 起司"}, {"listprice", 200}, {"weightmk", 1}, {"gw", "0.25"},
                     {"wgw", "0.1"}});
    // The value 2 in outside leads to listprice2, the 85 of G01; the customer's own discount is 80
    // %.
    insert("ctm", {{"ctmno", "C02"}, {"outside", 2}, {"discrate", 80}});
    insert("goods", {{"goodno", "F01"}, {"goodname", "免稅品"}, {"listprice", 40}, {"notaxmk", 1}});
    // One server serves the whole run, unlike the host file, which is opened anew for each test.
    // Rows left by an earlier test have to be deleted here.
    if (serverReady()) {
        QSqlQuery q(m_server);
        QVERIFY(q.exec("DELETE FROM st_goods"));
        QVERIFY(q.exec("DELETE FROM st_ctm"));
    }
    m_host = std::make_unique<ClockHost>(m_db, m_server, 3, 3, 3);
    // The start value is set before requery(), which reads the view by it. Both views have to be
    // loaded before a tile writes to them.
    m_host->cursor("outp_v")->setStartValue("T1");
    QVERIFY(m_host->cursor("outp_v")->requery());
    QVERIFY(m_host->cursor("opitem_v")->requery());
    // Quantities are shown with three places, which is why later tests expect texts such as
    // "5.000".
    m_host->vars().cQtydec = "3";
    m_host->props().pshowpri = true;
    m_tile = new thobjp(m_host.get(), m_host.get());
    m_tile->resize(120, 90);
}

void TstTicketTile::cleanup()
{
    m_tile = nullptr;
    closeTest();
}

void TstTicketTile::ownPriceAndCost_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("fromStandard");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<int>("price");
    // Rule 0 takes the list price even though C02 is a dealer; the other rules start from the
    // dealer price.
    QTest::addColumn<int>("cost");
    // The process-goods tile's settings are set the other way and play no part.
    QTest::newRow("list price, cost") << "0" << "0" << "C02" << 100 << 30;
    QTest::newRow("dealer level 2, standard cost") << "1" << "1" << "C02" << 85 << 25;
    QTest::newRow("goods discount") << "2" << "0" << "C02" << 77 << 30;      // 85 x 0.9
    QTest::newRow("customer discount") << "3" << "0" << "C02" << 68 << 30;   // 85 x 0.8
    // A customer that is not on file has no dealer level, so rule 1 falls back to the list price
    // of 100 and the pick still succeeds.
    QTest::newRow("unknown customer") << "1" << "0" << "C99" << 100 << 30;
}

void TstTicketTile::ownPriceAndCost()
{
    QFETCH(QString, rule);
    QFETCH(QString, fromStandard);
    QFETCH(QString, customer);
    QFETCH(int, price);
    QFETCH(int, cost);
    set({{"thobjp_price_rule", rule}, {"thobjp_cost_from_standard", fromStandard}, {"thobjpr_price_rule", "1"},
         {"tile_cost_from_standard", fromStandard == "1" ? "0" : "1"}});
    // The customer is read from this box when the tile is clicked, so it has to be filled before
    // touch().
    m_host->setBoxText("fgetkey2", customer);
    QCOMPARE(touch("G01"), TicketClick::End::Added);
    QCOMPARE(number(0, "saleprice"), Decimal(price));
    QCOMPARE(number(0, "saleprice2"), Decimal(price));
    QCOMPARE(number(0, "cost"), Decimal(cost));
    QCOMPARE(number(0, "pkno"), Decimal(1));
    QCOMPARE(number(0, "line_no"), Decimal(1));
    QCOMPARE(number(0, "bpkno"), Decimal(0));
}

// Rates are copied to a new line only when both settings are on; in the other three cases they are
// 0.
void TstTicketTile::commission_data()
{
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("byGoods");
    QTest::addColumn<bool>("rates");
    QTest::newRow("both") << "1" << "1" << true;
    QTest::newRow("enabled alone") << "1" << "0" << false;
    QTest::newRow("by goods alone") << "0" << "1" << false;
    QTest::newRow("neither") << "0" << "0" << false;
}

void TstTicketTile::commission()
{
    QFETCH(QString, enabled);
    QFETCH(QString, byGoods);
    QFETCH(bool, rates);
    set({{"thobjp_commission_enabled", enabled}, {"thobjp_commission_by_goods", byGoods},
         {"thobjp_accumulate_quantity", "1"}});
    QCOMPARE(touch("G01"), TicketClick::End::Added);
    const QList<Decimal> want = rates ? QList<Decimal>{Decimal::fromString("1.5"), 2, 3, 4, Decimal::fromString("5.25")}
                                      : QList<Decimal>{0, 0, 0, 0, 0};
    // Reads the five rates from the line at the time of the call, so the same check serves before
    // and after the second pick.
    auto ratesOf = [&] {
        QList<Decimal> got;
        for (const char *f : {"rate1", "rate2", "rate3", "rate4", "rate5"})
            got << number(0, f);
        return got;
    };
    QCOMPARE(ratesOf(), want);
    // A repeated pick adds to the line and leaves its rates as they were.
    QVERIFY(QSqlQuery(m_db).exec("UPDATE goods SET gdrate1 = 90000 WHERE goodno = 'G01'"));
    // The goods now carry a rate of 90000. If growing a line copied the rates again, rate1 would
    // no longer be 1.5 and the comparison below would fail.
    QCOMPARE(touch("G01"), TicketClick::End::Grown);
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(number(0, "tradeqty"), Decimal(2));
    QCOMPARE(ratesOf(), want);
}

void TstTicketTile::peopleAnswer_data()
{
    QTest::addColumn<OutsideAnswer>("answer");
    QTest::addColumn<int>("stored");
    QTest::newRow("three") << people(3) << 3;
    // Blanks around a number typed as text are ignored.
    QTest::newRow("text") << people(" 12 ") << 12;
    QTest::newRow("decimal") << people(QVariant::fromValue(Decimal(4))) << 4;
    QTest::newRow("zero") << people(0) << 0;
    QTest::newRow("nothing given back") << people(QVariant()) << 0;
    // The form carries a 5, but it was not accepted, so its value does not count.
    QTest::newRow("form left") << OutsideAnswer{false, {{"lnPeopkeqty", 5}}} << 0;
    QTest::newRow("negative") << people(-2) << 0;
    // A fraction is refused as a whole and not cut to 2.
    QTest::newRow("fraction") << people("2.5") << 0;
    QTest::newRow("no number") << people("兩位") << 0;
    // A number too large for the field becomes 0 and does not raise an error or get cut to fit.
    QTest::newRow("too many for the field") << people(100000) << 0;
}

void TstTicketTile::peopleAnswer()
{
    QFETCH(OutsideAnswer, answer);
    QFETCH(int, stored);
    QCOMPARE(peopleOf(answer), stored);
}

void TstTicketTile::peopleOnServer()
{
    if (!serverReady())
        QSKIP("PostgreSQL 15 is not installed");
    insertServer("st_goods", {{"goodno", "T01"}, {"goodname", "Day ticket"}, {"listprice", 250}, {"peoplemk", 1}});
    insertServer("st_goods", {{"goodno", "T02"}, {"goodname", "Map"}, {"gbarcode", "471"}, {"listprice", 20}});
    // This switch sends the goods search to the server; T01 is in st_goods and not among the goods
    // init() puts in the host file.
    m_host->props().psqlquery = true;
    set({{"thobjp_ticket_people", "1"}, {"thobjp_accumulate_quantity", "1"}});
    // The answers are queued and used up one per question: the first pick gets 3, the second the
    // unusable "x", the third 2.
    m_host->byForm["peopleadd"] << people(3) << people("x") << people(2);
    QCOMPARE(touch("T01"), TicketClick::End::Added);
    QCOMPARE(m_host->askedForms, QStringList{"peopleadd"});
    QCOMPARE(m_host->offered.last(), (QVariantMap{{"arg1", 0}, {"arg2", 0}, {"arg3", 0}}));
    QCOMPARE(number(0, "peopleqty"), Decimal(3));
    QCOMPARE(number(0, "saleprice"), Decimal(250));
    // A repeated pick asks again and writes over the grown line's people; a bad answer is 0.
    QCOMPARE(touch("T01"), TicketClick::End::Grown);
    // The 3 from the first pick does not survive a bad answer: the new count replaces the old one
    // and is not added to it.
    QCOMPARE(number(0, "peopleqty"), Decimal(0));
    QCOMPARE(touch("T01"), TicketClick::End::Grown);
    QCOMPARE(number(0, "peopleqty"), Decimal(2));
    QCOMPARE(number(0, "tradeqty"), Decimal(3));
    // Goods without the mark, by barcode, and goods not found ask nothing.
    QCOMPARE(touch("471"), TicketClick::End::Added);
    QCOMPARE(touch("NONE"), TicketClick::End::Unknown);
    QCOMPARE(m_host->askedForms.size(), 3);
    QCOMPARE(lines()->rowCount(), 2);
    // With the setting off nothing is asked.
    setSetting("thobjp_ticket_people", "0");
    QCOMPARE(touch("T01"), TicketClick::End::Grown);
    QCOMPARE(m_host->askedForms.size(), 3);
    // Growing the line with the setting off leaves the 2 from the last question in place; it is
    // not reset to 0.
    QCOMPARE(number(0, "peopleqty"), Decimal(2));
}

void TstTicketTile::noPeopleLocally()
{
    // The local goods carry the mark, but the local tables never ask.
    QVERIFY(QSqlQuery(m_db).exec("UPDATE goods SET peoplemk = 1 WHERE goodno = 'G01'"));
    set({{"thobjp_ticket_people", "1"}});
    // An answer is waiting, so if the tile did ask, the form would be recorded and a 3 would end
    // up on the line.
    m_host->byForm["peopleadd"] << people(3);
    QCOMPARE(touch("G01"), TicketClick::End::Added);
    QVERIFY(m_host->askedForms.isEmpty());
    QCOMPARE(number(0, "peopleqty"), Decimal(0));
}

void TstTicketTile::serverFailure()
{
    if (!serverReady())
        QSKIP("PostgreSQL 15 is not installed");
    insertServer("st_goods", {{"goodno", "T01"}, {"goodname", "Day ticket"}, {"listprice", 250}});
    m_host->props().psqlquery = true;
    set({{"thobjp_edit_after_pick", "1"}});
    QCOMPARE(touch("T01"), TicketClick::End::Added);
    // The customers cannot be read: the message, and the click ends there with the order and
    // its boxes as they were.
    QVERIFY(QSqlQuery(m_server).exec("ALTER TABLE st_ctm RENAME TO st_ctm_gone"));
    // The result is kept and the table renamed back before anything is compared. A failed
    // comparison leaves the test at once, and the server would then lack st_ctm for the tests that
    // follow.
    const TicketClick::End end = touch("T01");
    QVERIFY(QSqlQuery(m_server).exec("ALTER TABLE st_ctm_gone RENAME TO st_ctm"));
    QCOMPARE(end, TicketClick::End::Failed);
    QCOMPARE(messages(), QStringList{channelFailureText()});
    QCOMPARE(lines()->rowCount(), 1);
    // 250 is the price of one T01, so the failed second pick did not raise the total.
    QCOMPARE(box("getkey6"), QString("250"));
    // The one shape9 comes from the first pick; a click that ends in Failed does not run the hook.
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
}

void TstTicketTile::weighing_data()
{
    QTest::addColumn<QString>("retries");
    QTest::addColumn<QList<QByteArray>>("readings");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("qty");   // empty: no weight
    // A setting of 00 still means one reading. That reading is 0, and the good 1.250 behind it is
    // not asked for.
    QTest::newRow("00 reads once") << "00" << QList<QByteArray>{"0\r\n", "1.250\r\n"} << 1 << "";
    QTest::newRow("00 one reading") << "00" << QList<QByteArray>{" 1.250 kg\r\n"} << 1 << "1";
    // The two zeros are read past and the third reading ends the search: 0.750 less the tare of
    // 0.25 is 0.5. The fourth reading stays unused.
    QTest::newRow("03 stops at the first weight") << "03" << QList<QByteArray>{"0\r\n", "0\r\n", "0.750\r\n", "2\r\n"} << 3
                                                  << "0.5";
    QTest::newRow("03 all 0") << "03" << QList<QByteArray>{"0\r\n", "0\r\n", "0\r\n", "2\r\n"} << 3 << "";
    // The tare alone on the scale, or less, is no weight.
    QTest::newRow("tare alone") << "02" << QList<QByteArray>{"0.250\r\n"} << 1 << "";
    QTest::newRow("below the tare") << "02" << QList<QByteArray>{"0.100\r\n"} << 1 << "";
}

void TstTicketTile::weighing()
{
    QFETCH(QString, retries);
    QFETCH(QList<QByteArray>, readings);
    QFETCH(int, asked);
    QFETCH(QString, qty);
    // The number in the link's name keeps the ptys of different rows apart.
    PtyPair pair(m_dir.path(), QString("scale%1").arg(m_files));
    QVERIFY(pair.ready(false));
    FarScale scale(pair.farEnd(), readings);
    QVERIFY(scale.isOpen());
    // The scale's port has to point at the near end before the click, while FarScale answers on
    // the far end.
    m_host->vmmscomqty().setPortName(pair.nearEnd());
    set({{"scale_enabled", "1"}, {"scale_manual", "0"}, {"scale_retries", retries}, {"scale_reader_arg", "05"},
         {"thobjp_ticket_people", "1"}, {"thobjp_edit_after_pick", "1"}});
    line({{"line_no", 1}, {"pkno", 1}, {"goodno", "G01"}, {"tradeqty", 1}, {"saleprice", 100}});
    // Lines written through line() do not touch the header, so imaxno is set by hand to the
    // highest number in use.
    m_host->cursor("outp_v")->setValue("imaxno", QVariant::fromValue(Decimal(1)));
    const TicketClick::End end = touch("W01");
    QCOMPARE(scale.requests(), asked);
    // The hook runs whether or not a weight was found, so this check stands before the two cases
    // part.
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
    // Without a weight no line is added, but the boxes are still brought up to date for the one
    // line already there.
    if (qty.isEmpty()) {
        QCOMPARE(end, TicketClick::End::NoWeight);
        QCOMPARE(messages(), QStringList{tileNoWeightText()});
        QCOMPARE(lines()->rowCount(), 1);
        QCOMPARE(box("stextbox8"), QString("1"));
        QCOMPARE(box("stextbox2"), QString("1"));   // the last line is the current one
        return;
    }
    QCOMPARE(end, TicketClick::End::Added);
    QVERIFY(messages().isEmpty());
    QCOMPARE(number(1, "tradeqty"), Decimal::fromString(qty));
    QCOMPARE(box("stextbox10"), Decimal::fromString(qty).toString(3));
}

void TstTicketTile::weighedRepeatedPick()
{
    PtyPair pair(m_dir.path(), QString("scale%1").arg(m_files));
    QVERIFY(pair.ready(false));
    // Less the tare of 0.25 the three readings come to 1, nothing and 0.5.
    FarScale scale(pair.farEnd(), {"1.250\r\n", "0.250\r\n", "0.750\r\n"});
    QVERIFY(scale.isOpen());
    m_host->vmmscomqty().setPortName(pair.nearEnd());
    set({{"scale_enabled", "1"}, {"scale_manual", "0"}, {"scale_retries", "01"}, {"scale_reader_arg", "05"},
         {"thobjp_accumulate_quantity", "1"}});
    QCOMPARE(touch("W01"), TicketClick::End::Added);
    QCOMPARE(number(0, "tradeqty"), Decimal(1));
    // The tare alone: the line stays as it was, with the message.
    QCOMPARE(touch("W01"), TicketClick::End::NoWeight);
    QCOMPARE(messages(), QStringList{tileNoWeightText()});
    QCOMPARE(number(0, "tradeqty"), Decimal(1));
    QCOMPARE(touch("W01"), TicketClick::End::Grown);
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(number(0, "tradeqty"), Decimal::fromString("1.5"));
    // The line now stands at 1 + 0.5 = 1.5, and at a price of 200 that makes 300.
    QCOMPARE(box("getkey6"), QString("300"));
    QCOMPARE(scale.requests(), 3);
    // Without the scale switch the same goods is one piece, and the scale is not asked.
    setSetting("scale_enabled", "0");
    QCOMPARE(touch("W01"), TicketClick::End::Grown);
    // Unweighed, the pick adds 1 to the 1.5 already there; the scale's count of requests stays at
    // 3.
    QCOMPARE(number(0, "tradeqty"), Decimal::fromString("2.5"));
    QCOMPARE(scale.requests(), 3);
}

// Stored orders may carry the attached mark in either language, so both marks have to be known
// whatever language the screens use.
void TstTicketTile::attachedLinesEitherLanguage_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("kind");
    QTest::newRow("zh, 附") << "0" << "附";
    QTest::newRow("zh, Attach") << "0" << "Attach";
    QTest::newRow("en, 附") << "!" << "附";
    QTest::newRow("en, Attach") << "!" << "Attach";
}

void TstTicketTile::attachedLinesEitherLanguage()
{
    QFETCH(QString, english);
    QFETCH(QString, kind);
    set({{"english_ui", english}, {"thobjp_accumulate_quantity", "1"}});
    // An attached line of G01 written first: the repeated pick passes it by and grows the goods'
    // own line, and the attached line follows by its gnote15.
    line({{"line_no", 1}, {"pkno", 1}, {"goodno", "G01"}, {"tradeqty", 2}, {"okind", kind}, {"prodno", "P9"}});
    line({{"line_no", 2}, {"pkno", 2}, {"goodno", "G01"}, {"tradeqty", 1}, {"saleprice", 100}});
    line({{"line_no", 3}, {"pkno", 3}, {"goodno", "G05"}, {"tradeqty", "0.5"}, {"okind", kind}, {"prodno", "G01"},
          {"gnote15", "   0.500"}});
    m_host->cursor("outp_v")->setValue("imaxno", QVariant::fromValue(Decimal(3)));
    QCOMPARE(touch("G01"), TicketClick::End::Grown);
    QCOMPARE(lines()->rowCount(), 3);
    QCOMPARE(number(0, "tradeqty"), Decimal(2));
    QCOMPARE(number(1, "tradeqty"), Decimal(2));
    // gnote15 holds the attached quantity per piece: 0.500 times the grown line's 2 gives 1. The
    // line in row 0 hangs on P9 and so keeps its 2.
    QCOMPARE(number(2, "tradeqty"), Decimal(1));
    // The total quantity counts the attached lines too.
    QCOMPARE(box("stextbox8"), QString("3"));
    // 2 + 2 + 1 over the three lines, while the box before it counts the lines themselves. The
    // next box shows 2, the grown line, and not the last line of the order.
    QCOMPARE(box("stextbox9"), QString("5.000"));
    QCOMPARE(box("stextbox2"), QString("2"));
}

void TstTicketTile::tax_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("taxable");
    QTest::addColumn<QString>("tax");   // the tax box after the picks
    // 100 + 40 tax-free: 5 % of 140 is 7; of the taxable 100 it is 5.
    QTest::newRow("三聯, whole amount") << "0" << "三聯" << "0" << "7";
    QTest::newRow("三聯, taxable lines") << "0" << "三聯" << "1" << "5";
    // With an invoice kind that adds no tax, the box keeps the 9 that tax() puts there beforehand.
    QTest::newRow("another kind") << "0" << "二聯" << "1" << "9";
    QTest::newRow("Plus_tax in English") << "!" << "Plus_tax" << "0" << "7";
    // The kind is compared with the word of the language in use, so the Chinese word adds no tax
    // under the English screens. Attached marks, by contrast, are known in both languages.
    QTest::newRow("三聯 in English") << "!" << "三聯" << "0" << "9";
}

void TstTicketTile::tax()
{
    QFETCH(QString, english);
    QFETCH(QString, kind);
    QFETCH(QString, taxable);
    QFETCH(QString, tax);
    set({{"english_ui", english}, {"thobjp_tax_on_taxable_lines", taxable}});
    // The header's rate plays no part.
    m_host->cursor("outp_v")->setValue("taxrate", QVariant::fromValue(Decimal(10)));
    m_host->setBoxText("getkey11", kind);
    // Neither tax result is 9, so a 9 after the picks shows that the tax was left alone.
    m_host->setBoxText("getkey7", "9");
    QCOMPARE(touch("G01"), TicketClick::End::Added);
    QCOMPARE(touch("F01"), TicketClick::End::Added);
    QCOMPARE(box("getkey6"), QString("140"));
    QCOMPARE(box("getkey7"), tax);
    // The total adds whatever the tax box holds: 147 or 145 with tax worked out, 149 where the 9
    // stayed.
    QCOMPARE(box("stextbox3"), QString::number(140 + tax.toInt()));
    // The taxed amount is stored for the other invoice kinds too and follows the setting alone:
    // 100 without the tax-free F01, otherwise 140.
    QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "taxamount"), Decimal(taxable == "1" ? 100 : 140));
}

void TstTicketTile::poleDisplay_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("showTotal");
    QTest::addColumn<QByteArray>("pole");    // after the clear byte; empty: nothing
    QTest::addColumn<QByteArray>("price");   // empty: nothing
    // 門票 at 100 and Cheese 起司 at 200, 5 % tax on a triplicate invoice; quantities with 3 places.
    // The full-width name is the stored field's, its blanks full-width too.
    const QString blank = QString::fromUtf8("　");
    // The name is filled to 15 full-width characters, the price is set right in 9 and the total in
    // 12. The total is 100 plus 5 % tax. Shifting one blank breaks the match, as the bytes are
    // compared exactly.
    QTest::newRow("0 full width") << "G01" << "0" << "0"
                                  << text::toBig5(QString::fromUtf8("門票") + blank.repeated(13) + QString::fromUtf8("Ｘ１．０００")
                                                  + blank.repeated(6) + QString::fromUtf8("１００小計：") + blank.repeated(9)
                                                  + QString::fromUtf8("１０５"))
                                  << QByteArray();
    QTest::newRow("0 full width, English name")
        << "W01" << "0" << "0"
        << text::toBig5(QString::fromUtf8("Ｃｈｅｅｓｅ　起司") + blank.repeated(6) + QString::fromUtf8("Ｘ１．０００") + blank.repeated(6)
                        + QString::fromUtf8("２００小計：") + blank.repeated(9) + QString::fromUtf8("２１０"))
        << QByteArray();
    // This model gets plain ASCII, and the price and total follow each other without a line break.
    QTest::newRow("1 price and total") << "G01" << "1" << "0" << QByteArray("PRICE:           100TOTAL:           105")
                                       << QByteArray();
    // Model 2 writes to the price display and leaves the pole silent. The unit price of 100 goes
    // out without tax and ends in s1.
    QTest::newRow("2 unit price") << "G01" << "2" << "0" << QByteArray() << QByteArray("\x1bQA100\r\x1bs1");
    // With the total shown, 200 plus 5 % tax gives 210, and the closing code changes to s2.
    QTest::newRow("2 order total") << "W01" << "2" << "1" << QByteArray() << QByteArray("\x1bQA210\r\x1bs2");
    QTest::newRow("3 nothing") << "G01" << "3" << "0" << QByteArray() << QByteArray();
    QTest::newRow("blank nothing") << "G01" << "" << "0" << QByteArray() << QByteArray();
}

void TstTicketTile::poleDisplay()
{
    QFETCH(QString, code);
    QFETCH(QString, model);
    QFETCH(QString, showTotal);
    QFETCH(QByteArray, pole);
    QFETCH(QByteArray, price);
    PtyPair polePair(m_dir.path(), QString("pole%1").arg(m_files)), pricePair(m_dir.path(), QString("price%1").arg(m_files));
    QVERIFY(polePair.ready());
    QVERIFY(pricePair.ready());
    // The setting ties port number 1 to the near end, and pdispport below picks that number; both
    // are needed for the tile to find the pole.
    QVERIFY(setSetting("pole_display_ports", "1=" + polePair.nearEnd()));
    m_host->props().pdispport = 1;
    // A setting of the port the test can recognise afterwards, to see that sending has left it as
    // it was.
    m_host->vmmscom().setFlowControl(QSerialPort::HardwareControl);
    m_host->vmmscom2().setPortName(pricePair.nearEnd());
    // The price display has to be open already when the tile is clicked, whereas the pole's port
    // is left closed here.
    QVERIFY(m_host->vmmscom2().open(QIODevice::WriteOnly));
    set({{"tile_pole_display", "1"}, {"tile_pole_display_model", model}, {"pole_display_show_total", showTotal}});
    m_host->setBoxText("getkey11", "三聯");
    QCOMPARE(touch(code), TicketClick::End::Added);
    const QByteArray onPole = pole.isEmpty() ? QByteArray() : QByteArray(1, '\x0c') + pole;
    // At least one byte is asked for even when none is expected, so that a stray byte would be
    // caught; in that case the wait is short, as it normally runs to its end.
    const QByteArray gotPole = polePair.read(std::max<qsizetype>(onPole.size(), 1), onPole.isEmpty() ? 300 : 5000);
    // The decoded text is compared first so that a failure can be read; the raw bytes after it are
    // what really counts.
    QCOMPARE(text::fromBig5(gotPole), text::fromBig5(onPole));
    QCOMPARE(gotPole, onPole);
    QCOMPARE(pricePair.read(std::max<qsizetype>(price.size(), 1), price.isEmpty() ? 300 : 5000), price);
    // The pole display's port is closed again with its flow control; the price display stays open.
    QVERIFY(!m_host->vmmscom().isOpen());
    QCOMPARE(m_host->vmmscom().flowControl(), QSerialPort::HardwareControl);
    QVERIFY(m_host->vmmscom2().isOpen());
    m_host->vmmscom2().close();
    QVERIFY(setSetting("pole_display_ports", ""));
}

void TstTicketTile::hookAfterEveryPick()
{
    // shape9 runs after a pick, after goods not found, and not with the setting off; a touch on
    // an empty slot does nothing at all.
    set({{"thobjp_edit_after_pick", "1"}});
    // The window is shown because a real mouse event follows below.
    m_host->show();
    QCOMPARE(touch("  "), TicketClick::End::Blank);
    QVERIFY(m_host->touchedShapes.isEmpty());
    // The box is still empty, so a blank code does not even bring the totals up to date.
    QCOMPARE(box("stextbox8"), QString());
    m_tile->pgoodno = "G01";
    m_tile->Refresh();
    // This pick goes through the widget's own mouse handling, which the touch() helper passes over
    // by calling click() directly.
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(touch("NONE"), TicketClick::End::Unknown);
    QCOMPARE(messages(), QStringList{tileUnknownGoodsText()});
    // One entry for G01 and one for the unknown goods; the blank touch added none.
    QCOMPARE(m_host->touchedShapes, (QStringList{"shape9", "shape9"}));
    set({{"thobjp_edit_after_pick", "0"}, {"english_ui", "!"}});
    QCOMPARE(touch("NONE"), TicketClick::End::Unknown);
    QCOMPARE(messages().last(), QString("S The absence of such goods, please re-enter"));
    // The message still appears with the setting off, but the count stays at 2, so the hook did
    // not run.
    QCOMPARE(m_host->touchedShapes.size(), 2);
    QCOMPARE(lines()->rowCount(), 1);
}

// The tiles are widgets, so the main function has to create a full application object. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TstTicketTile)
#include "tst_tickettile.moc"
