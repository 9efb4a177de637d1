// The process-goods tile on the ordering host: Refresh of empty and filled slots, prices and
// costs, repeated picks with their attached lines, the recipe form's lines (main line, sub-lines,
// groups, renumbering), refused recipe answers, the tax of the header's rate, the English names,
// the pole display over a socat pty, and the lookups on the test PostgreSQL server.

#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/text/big5.h"
#include "ptypair.h"
#include "tilefixture.h"
#include "touch/processtile.h"

#include <QDir>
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

// init switches these off before each test and each data row, so a test names only the settings it
// turns on. tile_cost_from_standard and pole_display_ports are not in the list and are emptied
// separately.
const char *const kSettings[] = {"thobjpr_price_rule", "thobjpr_accumulate_quantity", "thobjpr_bom_form",
                                 "thobjpr_tax_on_taxable_lines", "thobjpr_pole_display", "thobjpr_pole_display_model",
                                 "thobjs_pole_display_mode", "english_ui"};

// A confirmed recipe answer: quantity, unit price, the chosen rows by their place with their
// 規格 text, and the two option texts.
OutsideAnswer recipeAnswer(const QVariant &qty, int amount, const QList<std::pair<int, QString>> &chosen,
                           const QString &pklist2 = "L2", const QString &pklist3 = "L3", int cancelmk = 1)
{
    // recno counts the offered recipe rows from 1: for P01 the places 1 and 3 are the rows with
    // pkno 11 and 13.
    QVariantList picks;
    for (const auto &[recno, spec] : chosen)
        picks << QVariantMap{{"recno", recno}, {"mkspec", spec}};
    // lnCancelmk 1 is a confirmed answer and 0 a cancelled one, whatever else the answer holds.
    return {true,
            {{"lnCancelmk", cancelmk}, {"lnPrtradeqty", qty}, {"lnPramount", amount}, {"lcPklist2", pklist2},
             {"lcPklist3", pklist3}, {"chosen", picks}}};
}

} // namespace

// QTest keeps the values of data columns in QVariant, so a type of our own used as a column, such
// as OutsideAnswer, has to be declared as a metatype.
Q_DECLARE_METATYPE(Settings)
Q_DECLARE_METATYPE(Rows)
Q_DECLARE_METATYPE(vm::touch::OutsideAnswer)

class TstProcessTile : public TileTest
{
    Q_OBJECT
private slots:
    // QtTest runs init and cleanup around each data row, so no row sees lines or messages of the
    // row before it.
    void init();
    void cleanup();

    void refresh_data();
    void refresh();
    void price_data();
    void price();
    void repeatedPick_data();
    void repeatedPick();
    void recipeLines();
    void recipeChoices_data();
    void recipeChoices();
    void refusedRecipe_data();
    void refusedRecipe();
    void tax_data();
    void tax();
    void unknownGoods_data();
    void unknownGoods();
    void poleDisplayOnPty_data();
    void poleDisplayOnPty();
    void serverLookups();

private:
    // Only the goods number is given to the tile; name, price and cost of the new line therefore
    // have to come from the lookups made by the click.
    thobjpr::End touch(const QString &code)
    {
        m_tile->pgoodno = code;
        m_tile->Refresh();
        return m_tile->click();
    }
    // Lines already on the order T1 (its header counters imaxno and bmaxno given), read again.
    void order(const Rows &items, int imaxno, int bmaxno, int taxrate = 5)
    {
        // Only the header is replaced. Lines already written for T1 stay, so a test calls this
        // once, on the empty order left by init. A QVERIFY that fails in here leaves this helper
        // only, not the test that called it.
        QSqlQuery q(m_db);
        QVERIFY(q.exec("DELETE FROM outp"));
        insert({{"outp", {{"tradeno", "T1"}, {"imaxno", imaxno}, {"bmaxno", bmaxno}, {"taxrate", taxrate}}}});
        // The binding is a copy, so the order number can be added without touching the caller's
        // rows.
        for (auto [table, values] : items) {
            values.insert("tradeno", "T1");
            QVERIFY(insertRow(m_db, table, values));
        }
        // The rows went straight into the tables, behind the views. Without the requery the tile
        // would work on the header and lines read before.
        QVERIFY(m_host->cursor("outp_v")->requery());
        QVERIFY(m_host->cursor("opitem_v")->requery());
    }
    db::BufferedView *lines() const { return m_host->cursor("opitem_v"); }
    db::BufferedView *head() const { return m_host->cursor("outp_v"); }
    // Trimmed, so expected texts carry no padding; a null field reads as an empty text and cannot
    // be told from a blank one.
    QString text(int row, const char *field) const { return lines()->value(row, QString::fromLatin1(field)).toString().trimmed(); }
    QString number(int row, const char *field) const { return decimalAt(lines(), row, field).toString(0); }
    QString counter(const char *field) const { return decimalAt(head(), 0, field).toString(0); }

    // Built on the host and not deleted by the tests; it has to be set anew whenever m_host is
    // replaced.
    thobjpr *m_tile = nullptr;
};

// The database file comes first, then its goods, recipes and customers, then the host that reads
// it, then the order and last the tile. A test that needs other goods inserts them before its
// first touch.
void TstProcessTile::init()
{
    m_site = tileSite();
    settingsOff(kSettings);
    setSetting("tile_cost_from_standard", "");
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(openNextFile("process", "process", &error), qPrintable(error));
    // Each price and cost of G01 differs, so a result tells which column it came from. listprice3
    // is 0 to force the fallback to the list price, and listprice6 is filled although level 6 must
    // not use it.
    insert({{"goods", {{"goodno", "G01"}, {"goodname", "可樂"}, {"gbarcode", "4710001"}, {"listprice", 100}, {"listprice1", 90},
                       {"listprice3", 0}, {"listprice5", 70}, {"listprice6", 60}, {"discrate", 90}, {"cost", 30}, {"scost", 25},
                       {"stax", 3}}},
            {"goods", {{"goodno", "G05"}, {"goodname", "冰塊"}, {"listprice", 5}}},
            {"goods", {{"goodno", "P01"}, {"goodname", "拿鐵"}, {"listprice", 120}, {"prmark", 1}, {"cost", 40}}},
            {"prbitem", {{"goodno", "P01"}, {"pkno", 11}, {"mkno", "K1"}, {"mkspec", "stored"}}},
            {"prbitem", {{"goodno", "P01"}, {"pkno", 12}, {"mkno", "K2"}}},
            {"prbitem", {{"goodno", "P01"}, {"pkno", 13}, {"mkno", "K3"}}},
            {"prbitem", {{"goodno", "G01"}, {"pkno", 99}, {"mkno", "K1"}}},
            {"makei", {{"mkno", "K1"}, {"mkname", "加冰 "}}},
            {"makei", {{"mkno", "K2"}, {"mkname", "少糖"}}},
            {"makei", {{"mkno", "K3"}, {"mkname", "去冰"}}},
            {"ctm", {{"ctmno", "C01"}, {"outside", 1}}},
            {"ctm", {{"ctmno", "C03"}, {"outside", 3}, {"discrate", 80}}},
            {"ctm", {{"ctmno", "C05"}, {"outside", 5}, {"discrate", 80}}},
            {"ctm", {{"ctmno", "C06"}, {"outside", 6}}}});
    // The second connection is the server's. It is empty here, so every test but serverLookups
    // works on the host file alone.
    m_host = std::make_unique<ClockHost>(m_db, QSqlDatabase(), 3, 3, 3);
    head()->setStartValue("T1");
    order({}, 0, 0);
    m_host->props().pshowpri = true;
    // Built after the order is read. The tests change settings later than this, so they also
    // require that the tile reads its settings at the pick and not when it is built.
    m_tile = new thobjpr(m_host.get(), m_host.get());
    m_tile->resize(120, 90);
}

void TstProcessTile::cleanup()
{
    // The pointer is dropped before the host goes in closeTest, so nothing can reach a tile that
    // no longer exists.
    m_tile = nullptr;
    closeTest();
}

void TstProcessTile::refresh_data()
{
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<bool>("prices");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<int>("price");
    // Shown: Slabel1, Image1, Shape1, Stextbox1, Shape2, Stextbox2.
    QTest::addColumn<QString>("shown");
    // With pictures off the name stands in Slabel1, with pictures on in Shape2 and Stextbox2. The
    // price band Shape1 follows the price switch, while the price box Stextbox1 needs a goods or a
    // price other than 0 as well.
    QTest::newRow("empty, pictures off, prices on: label and price band") << false << true << "" << 0 << "1 0 1 0 0 0";
    QTest::newRow("empty, pictures on: name band and box") << true << false << "" << 0 << "0 0 0 0 1 1";
    QTest::newRow("empty, a price left: its box too") << false << true << "" << 5 << "1 0 1 1 0 0";
    QTest::newRow("goods priced 0: the price box with 0") << false << true << "G01" << 0 << "1 0 1 1 0 0";
    // The tile has price 10, but prices are off: neither the band nor the box may show. Image1
    // shows because the picture file exists.
    QTest::newRow("goods, picture file, prices off") << true << false << "G01" << 10 << "0 1 0 0 1 1";
}

void TstProcessTile::refresh()
{
    QFETCH(bool, pictures);
    QFETCH(bool, prices);
    QFETCH(QString, goods);
    QFETCH(int, price);
    QFETCH(QString, shown);
    const QString picture = m_dir.filePath("tile.png");
    // A real image file is written, so that the goods row has a picture to load; the rows without
    // goods get an empty path.
    QImage(8, 8, QImage::Format_RGB32).save(picture);
    // isVisible is false for every child of a window that is not shown, so without this all six
    // digits would be 0.
    m_host->show();
    m_host->props().pshowpic = pictures;
    m_host->props().pshowpri = prices;
    m_tile->pgoodno = goods;
    m_tile->pgoodname = goods.isEmpty() ? "" : "可樂";
    m_tile->pprice = Decimal(price);
    m_tile->ppath = goods.isEmpty() ? QString() : picture;
    m_tile->Refresh();
    QStringList seen;
    // The casts give the braced list one element type; the order is that of the "shown" column.
    for (QWidget *w : {(QWidget *)m_tile->Slabel1(), (QWidget *)m_tile->Image1(), (QWidget *)m_tile->Shape1(),
                       (QWidget *)m_tile->Stextbox1(), (QWidget *)m_tile->Shape2(), (QWidget *)m_tile->Stextbox2()})
        seen << (w->isVisible() ? "1" : "0");
    QCOMPARE(seen.join(' '), shown);
    // Shape3 has to be visible in every state, since it is the widget that takes the touch.
    QVERIFY(m_tile->Shape3()->isVisible());
    // A touch on an empty slot writes nothing; on a goods it adds the goods.
    QTest::mouseClick(m_tile->Shape3(), Qt::LeftButton);
    QCOMPARE(lines()->rowCount(), goods.isEmpty() ? 0 : 1);
    // An untouched stextbox8 stays empty rather than "0": an empty slot must not even rewrite the
    // totals.
    QCOMPARE(box("stextbox8"), goods.isEmpty() ? QString() : QString("1"));
    QVERIFY(messages().isEmpty());
}

void TstProcessTile::price_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("price");
    QTest::newRow("rule 0: list price") << "0" << "C01" << "G01" << "100";
    QTest::newRow("rule 1, level 1") << "1" << "C01" << "G01" << "90";
    // C03 is at level 3 and G01's listprice3 is 0. A level price of 0 counts as not set, so the
    // goods is sold at 100 and not for nothing.
    QTest::newRow("rule 1, level 3 at 0: list price") << "1" << "C03" << "G01" << "100";
    // listprice6 is 60, yet the result is the list price: level 6 does not pick a level column.
    QTest::newRow("rule 1, level 6: list price") << "1" << "C06" << "G01" << "100";
    QTest::newRow("rule 1, unknown customer") << "1" << "C99" << "G01" << "100";
    // The goods factor works on the level price, not on the list price: 90 x 90 % = 81, where 100
    // x 90 % would give 90.
    QTest::newRow("rule 2, goods factor") << "2" << "C01" << "G01" << "81";
    // Level 5 gives 70, and the customer's factor of 80 makes it 70 x 80 % = 56.
    QTest::newRow("rule 3, customer factor") << "3" << "C05" << "G01" << "56";
    // 0 x 80 % is still 0, so the fallback has to apply to the result too; the factor is not then
    // taken off the list price, which would give 80.
    QTest::newRow("rule 3, level 3 at 0 x factor: list price") << "3" << "C03" << "G01" << "100";
    // C05 has both a level price and a factor, so 100 shows that a rule number outside the known
    // ones uses neither.
    QTest::newRow("rule 7: list price") << "7" << "C05" << "G01" << "100";
    // The barcode is looked up when no goods number matches, and the line still carries G01, as
    // the test checks.
    QTest::newRow("by barcode") << "1" << "C01" << "4710001" << "90";
}

void TstProcessTile::price()
{
    QFETCH(QString, rule);
    QFETCH(QString, customer);
    QFETCH(QString, code);
    QFETCH(QString, price);
    setSetting("thobjpr_price_rule", rule);
    m_host->setBoxText("fgetkey2", customer);
    QCOMPARE(touch(code), thobjpr::End::Added);
    QCOMPARE(text(0, "goodno"), QString("G01"));
    QCOMPARE(number(0, "saleprice"), price);
    // Both price fields of a new line start with the same price; with no accumulation and no
    // recipe nothing changes either of them.
    QCOMPARE(number(0, "saleprice2"), price);
    QCOMPARE(number(0, "cost"), QString("30"));
    QCOMPARE(number(0, "stax"), QString("3"));
    // The standard cost under tile_cost_from_standard "1".
    setSetting("tile_cost_from_standard", "1");
    // Accumulation is off, so the same goods makes a second line. Row 1 is that line, with the
    // standard cost 25 in place of 30.
    touch(code);
    QCOMPARE(number(1, "cost"), QString("25"));
}

void TstProcessTile::repeatedPick_data()
{
    QTest::addColumn<QString>("accumulate");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("want");      // goodno:tradeqty:okind:line_no:bpkno per line
    QTest::addColumn<QString>("qty");       // stextbox9
    QTest::addColumn<QString>("current");   // stextbox2 (line number)
    // The order: G01 (1 of it) with its component G05 (2 per G01), and a G05 component of
    // another goods written "Attach" by an English host.
    const QString start = "G01:1::1:1 G05:2:附:2:1 G05:1:Attach:3:1";
    QTest::newRow("accumulate: 2, components scaled")
        << "1" << "0" << "G01" << "G01:2::1:1 G05:4:附:2:1 G05:1:Attach:3:1" << "2" << "1";
    // imaxno 3 and bmaxno 1 give the new line number 4 and group 2. The quantity is 1 + 1 = 2,
    // again without the attached lines.
    QTest::newRow("off: a new line in a new group")
        << "0" << "0" << "G01" << start + " G01:1::4:2" << "2" << "4";
    // G05 is on the order twice, but only as a component. Adding to such a line would change the
    // contents of another goods, so the pick gets a line and group of its own.
    QTest::newRow("attached lines of the goods are no repeat: Chinese")
        << "1" << "0" << "G05" << start + " G05:1::4:2" << "2" << "4";
    // The mark 附 has to be known on an English host as well, since an order can hold lines written
    // under either language.
    QTest::newRow("attached lines of the goods are no repeat: English (附 too)")
        << "1" << "!" << "G05" << start + " G05:1::4:2" << "2" << "4";
}

void TstProcessTile::repeatedPick()
{
    QFETCH(QString, accumulate);
    QFETCH(QString, english);
    QFETCH(QString, code);
    QFETCH(QString, want);
    QFETCH(QString, qty);
    QFETCH(QString, current);
    order({{"opitem", {{"line_no", 1}, {"pkno", 1}, {"bpkno", 1}, {"goodno", "G01"}, {"tradeqty", 1}, {"saleprice", 100}}},
           {"opitem", {{"line_no", 2}, {"pkno", 2}, {"bpkno", 1}, {"goodno", "G05"}, {"tradeqty", 2}, {"okind", "附"},
                       {"prodno", "G01"}, {"gnote15", "        2.000"}}},
           {"opitem", {{"line_no", 3}, {"pkno", 3}, {"bpkno", 1}, {"goodno", "G05"}, {"tradeqty", 1}, {"okind", "Attach"},
                       {"prodno", "G09"}, {"gnote15", "1"}}}},
          3, 1);
    set({{"thobjpr_accumulate_quantity", accumulate}, {"english_ui", english}, {"thobjs_pole_display_mode", "1"}});
    // The tile reads the settings just set; the outcome is judged from the whole order below, so
    // its return value is not compared.
    touch(code);
    QStringList seen;
    for (int r = 0; r < lines()->rowCount(); ++r)
        seen << QStringList{text(r, "goodno"), number(r, "tradeqty"), text(r, "okind"), number(r, "line_no"), number(r, "bpkno")}.join(':');
    QCOMPARE(seen.join(' '), want);
    QCOMPARE(box("stextbox8"), QString::number(lines()->rowCount()));
    QCOMPARE(box("stextbox9"), qty);
    QCOMPARE(box("stextbox2"), current);
    // The counter starts at 3 and moves only when a line is added: 3 after an accumulated pick, 4
    // after a new line.
    QCOMPARE(counter("imaxno"), QString::number(lines()->rowCount()));
    // Goods that are not process goods end with the host's hook under thobjs_pole_display_mode "1".
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
    QVERIFY(messages().isEmpty());
}

// Follows two process picks through the form, the written lines, the counters and the boxes. The
// line numbers are closed up to 1, 2, 3 and so on, while pkno and bpkno go on from the header's
// counters and never reuse a number.
void TstProcessTile::recipeLines()
{
    // An order with a gap in its numbers; two process picks, never merged even with accumulation.
    order({{"opitem", {{"line_no", 5}, {"pkno", 7}, {"bpkno", 3}, {"goodno", "G01"}, {"tradeqty", 1}, {"saleprice", 100}}}}, 7, 3);
    set({{"thobjpr_accumulate_quantity", "1"}, {"thobjs_pole_display_mode", "1"}});
    QString tableFile;
    bool tableThere = false;
    QList<QVariantMap> offered;
    // The handler only looks on: returning nullopt lets the host go on to the queued answer. It
    // holds references to this function's locals and is taken off before the second pick.
    m_host->formHandler = [&](const QString &, const QVariantMap &args) -> std::optional<OutsideAnswer> {
        tableFile = args.value("table").toString();
        tableThere = QFile::exists(tableFile);
        for (const QVariant &r : args.value("rows").toList())
            offered << r.toMap();
        return std::nullopt;
    };
    // Answers are used in the order they are queued: the first pick gets the steps at places 1 and
    // 3, the second the step at place 2.
    m_host->queueAnswer(recipeAnswer(2, 150, {{1, " 大杯 "}, {3, "微糖"}}));
    m_host->queueAnswer(recipeAnswer(1, 120, {{2, ""}}));
    m_host->setBoxText("getkey11", "三聯");
    QCOMPARE(touch("P01"), thobjpr::End::Process);
    QCOMPARE(m_host->askedForms, QStringList{"prbom1"});
    const QVariantMap args = m_host->askedArguments.first();
    // The form starts from quantity 1 with price, result quantity and amount at 0; what the line
    // gets comes from the answer.
    QCOMPARE(args.value("lnTradeqty").toInt(), 1);
    QCOMPARE(args.value("lnSaleprice").toInt(), 0);
    QCOMPARE(args.value("lnPrtradeqty").toInt(), 0);
    QCOMPARE(args.value("lnPramount").toInt(), 0);
    QCOMPARE(args.value("lnCancelmk").toInt(), 0);
    // The form gets the name of the table beside its file, as it needs both to mark steps in it.
    QVERIFY(!args.value("cTaliasprbitem").toString().isEmpty());
    QVERIFY2(tableThere, "the recipe table is there while the form is open");
    // The recipe table: the goods' recipe rows in their order, step names, mkspec emptied.
    QCOMPARE(offered.size(), 3);
    // Three rows and not four: the recipe row 99 belongs to G01 and must not reach P01's form.
    QCOMPARE(toWhole(offered.at(0).value("pkno")), 11);
    QCOMPARE(offered.at(0).value("mkname").toString().trimmed(), QString("加冰"));
    // The recipe row has "stored" in mkspec. The form must start from an empty text, or an old
    // choice would end up on the new line.
    QCOMPARE(offered.at(0).value("mkspec").toString(), QString());
    QCOMPARE(toWhole(offered.at(0).value("chomk")), 0);
    for (const char *column : {"saleprice", "mkspec2", "pklist2", "pklist3"})
        QVERIFY2(offered.at(0).contains(column), column);
    QVERIFY2(!QFile::exists(tableFile), "the recipe table is erased after the pick");

    // G01, main line, two sub-lines, numbered 1 .. 4 without the gap.
    QCOMPARE(lines()->rowCount(), 4);
    // The old line had number 5 and becomes 1; the three new lines take 2 to 4.
    for (int r = 0; r < 4; ++r)
        QCOMPARE(number(r, "line_no"), QString::number(r + 1));
    QCOMPARE(text(1, "goodno"), QString("P01"));
    QCOMPARE(number(1, "tradeqty"), QString("2"));
    QCOMPARE(number(1, "saleprice"), QString("150"));
    QCOMPARE(number(1, "saleprice2"), QString("150"));
    // The next number after imaxno 7. pkno is not closed up like line_no, and the old line keeps
    // its 7.
    QCOMPARE(number(1, "pkno"), QString("8"));
    // bmaxno goes from 3 to 4 once for the whole pick; the sub-lines share the 4, which ties them
    // to their main line.
    QCOMPARE(number(1, "bpkno"), QString("4"));
    QCOMPARE(number(1, "cost"), QString("40"));
    // The pkno of the chosen steps, not their places, each followed by a comma: places 1 and 3
    // give "11,13,".
    QCOMPARE(text(1, "pklist1"), QString("11,13,"));
    QCOMPARE(text(1, "pklist2"), QString("L2"));
    QCOMPARE(text(1, "pklist3"), QString("L3"));
    QCOMPARE(text(1, "okind"), QString());
    // A sub-line's name is "-" and the step name without its trailing blank; its remark is the
    // step's text from the answer; its pkno follows the main line's 8.
    const QStringList subs[] = {{"-加冰", "大杯", "9"}, {"-去冰", "微糖", "10"}};
    for (int i = 0; i < 2; ++i) {
        const int r = 2 + i;
        QCOMPARE(text(r, "goodname2"), subs[i].at(0));
        QCOMPARE(text(r, "rem"), subs[i].at(1));
        QCOMPARE(number(r, "pkno"), subs[i].at(2));
        QCOMPARE(text(r, "okind"), QString("附"));
        // Sub-lines repeat the main line's quantity at price 0 and cost 0, so they add nothing to
        // the amount; their mark 附 keeps them out of the quantity.
        QCOMPARE(number(r, "tradeqty"), QString("2"));
        QCOMPARE(number(r, "saleprice"), QString("0"));
        QCOMPARE(number(r, "bpkno"), QString("4"));
        QCOMPARE(text(r, "pklist1"), QString("11,13,"));
        QCOMPARE(text(r, "goodno"), QString());
        QCOMPARE(number(r, "cost"), QString("0"));
    }
    // Three lines were written, so 7 + 3 = 10, while the group counter moved by one.
    QCOMPARE(counter("imaxno"), QString("10"));
    QCOMPARE(counter("bmaxno"), QString("4"));
    // Totals leave the sub-lines out of the quantity; the tax is the header's 5 %.
    QCOMPARE(box("stextbox8"), QString("4"));
    QCOMPARE(box("stextbox9"), QString("3"));
    // 1 x 100 + 2 x 150 = 400, 5 % of it is 20, and 420 is the sum with tax.
    QCOMPARE(box("getkey6"), QString("400"));
    QCOMPARE(box("getkey7"), QString("20"));
    QCOMPARE(box("stextbox3"), QString("420"));
    QCOMPARE(box("stextbox1"), QString("拿鐵"));
    QCOMPARE(box("stextbox2"), QString("2"));
    QCOMPARE(box("stextbox10"), QString("2"));
    // Rows count from 0, so this is the main line: the pick leaves that one current and not the
    // last sub-line.
    QCOMPARE(lines()->currentRow(), 1);
    // No hook after process goods.
    QVERIFY(m_host->touchedShapes.isEmpty());

    // The second pick: a group of its own after the first.
    m_host->formHandler = nullptr;
    QCOMPARE(touch("P01"), thobjpr::End::Process);
    QCOMPARE(lines()->rowCount(), 6);
    QCOMPARE(text(4, "goodno"), QString("P01"));
    QCOMPARE(number(4, "bpkno"), QString("5"));
    QCOMPARE(number(4, "line_no"), QString("5"));
    QCOMPARE(text(5, "goodname2"), QString("-少糖"));
    QCOMPARE(number(5, "line_no"), QString("6"));
    // One main line and one sub-line bring 10 to 12. The quantity goes from 3 to 4, for the main
    // line alone.
    QCOMPARE(counter("imaxno"), QString("12"));
    QCOMPARE(box("stextbox9"), QString("4"));
    QVERIFY(messages().isEmpty());
}

void TstProcessTile::recipeChoices_data()
{
    QTest::addColumn<QString>("form");         // thobjpr_bom_form
    QTest::addColumn<QString>("how");          // "answer", "table" (the form marks the table), "none", "cancel", "closed"
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("want");         // goodname2:rem of the lines; pklist1 of the main line after "|"
    QTest::addColumn<QString>("english");
    // ":" is a line with neither sub-line name nor remark, and nothing after "|" means an empty
    // pklist1: a recipe with no step chosen is still a sale.
    QTest::newRow("no step chosen: the main line alone") << "0" << "none" << "prbom1" << ":|" << "0";
    // Here the answer names no rows, so the step can only come from the mark the form left in the
    // table.
    QTest::newRow("prbom1k, steps marked in the table") << "1" << "table" << "prbom1k" << ": -少糖:半糖|12," << "0";
    QTest::newRow("English: sub-lines still 附, out of the quantity") << "0" << "table" << "prbom1" << ": -少糖:半糖|12," << "!";
    QTest::newRow("cancelled: nothing written") << "0" << "cancel" << "prbom1" << "" << "0";
    // Setting 2 asks the same form as 1. No answer is queued, which stands for a form closed
    // without one.
    QTest::newRow("form left: nothing written") << "2" << "closed" << "prbom1k" << "" << "0";
}

void TstProcessTile::recipeChoices()
{
    QFETCH(QString, form);
    QFETCH(QString, how);
    QFETCH(QString, asked);
    QFETCH(QString, want);
    QFETCH(QString, english);
    setSetting("thobjpr_bom_form", form);
    setSetting("english_ui", english);
    if (how == "table")
        m_host->formHandler = [](const QString &, const QVariantMap &args) -> std::optional<OutsideAnswer> {
            // The handler plays a form that writes to the recipe table itself, through a
            // connection of its own to the same SQLite file.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "theform");
            db.setDatabaseName(args.value("table").toString());
            // A collation is known only to the SQLite connection it was installed on, so this one
            // needs it before it touches the table.
            bool ok = db.open() && db::installBig5Collation(db);
            {
                // The query has to be gone before the connection is closed and removed, or Qt
                // warns that the connection is still in use; the same goes for the handle db,
                // reset below.
                QSqlQuery q(db);
                ok = ok && q.exec(QString("UPDATE \"%1\" SET chomk = 1, mkspec = '半糖' WHERE mkno = 'K2'")
                                      .arg(args.value("cTaliasprbitem").toString()));
            }
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase("theform");
            // A failed update must not pass for a confirmed form with no step chosen.
            if (!ok)
                return OutsideAnswer{};
            return recipeAnswer(1, 120, {});
        };
    else if (how == "none")
        m_host->queueAnswer(recipeAnswer(1, 120, {}));
    else if (how == "cancel")
        m_host->queueAnswer(recipeAnswer(1, 120, {{1, "x"}}, "a", "b", 0));
    // A value the tile would not write by itself: if it is still there after a cancelled pick, the
    // totals were not run.
    m_host->setBoxText("getkey7", "7");
    const thobjpr::End end = touch("P01");
    // Compared first, so that a failure in the table's path shows its message text instead of only
    // a wrong end.
    if (how == "table")
        QCOMPARE(messages(), QStringList());
    QCOMPARE(m_host->askedForms, QStringList{asked});
    if (want.isEmpty()) {
        QCOMPARE(end, thobjpr::End::Cancelled);
        QCOMPARE(lines()->rowCount(), 0);
        // A cancelled pick uses up no numbers; the next line would still be the first.
        QCOMPARE(counter("imaxno"), QString("0"));
        QCOMPARE(counter("bmaxno"), QString("0"));
        QCOMPARE(box("stextbox8"), QString());
        QCOMPARE(box("getkey7"), QString("7"));
    } else {
        QCOMPARE(end, thobjpr::End::Process);
        QStringList seen;
        for (int r = 0; r < lines()->rowCount(); ++r)
            seen << text(r, "goodname2") + ":" + text(r, "rem");
        QCOMPARE(seen.join(' ') + "|" + text(0, "pklist1"), want);
        for (int r = 1; r < lines()->rowCount(); ++r)
            QCOMPARE(text(r, "okind"), QString("附"));
        QCOMPARE(box("stextbox8"), QString::number(lines()->rowCount()));
        // With a step chosen there are two lines but one goods, so stextbox8 shows 2 and this box
        // 1, in English too.
        QCOMPARE(box("stextbox9"), QString("1"));
    }
    QVERIFY(messages().isEmpty());
}

void TstProcessTile::refusedRecipe_data()
{
    QTest::addColumn<OutsideAnswer>("answer");
    QTest::addColumn<QString>("field");
    // All answers in this table are confirmed ones, lnCancelmk 1, so it is their content that is
    // refused and not a cancel.
    QTest::newRow("quantity 0") << recipeAnswer(0, 120, {{1, "x"}}) << "lnPrtradeqty";
    QTest::newRow("quantity below 0") << recipeAnswer(-1, 120, {{1, "x"}}) << "lnPrtradeqty";
    QTest::newRow("quantity no number") << recipeAnswer("two", 120, {{1, "x"}}) << "lnPrtradeqty";
    // The two list texts are measured in bytes: 251 is one past the limit of 250.
    QTest::newRow("pklist2 251 bytes") << recipeAnswer(1, 120, {}, QString(251, 'a')) << "lcPklist2";
    // 126 characters look short enough, but each takes two bytes in Big5, 252 in all. A check on
    // the character count would let this through.
    QTest::newRow("pklist3 of 126 Chinese characters") << recipeAnswer(1, 120, {}, "a", QString(126, QChar(0x4E00))) << "lcPklist3";
    // 31 characters are 62 bytes in Big5. The step's own text is checked before any line is
    // written, so not even the main line stays behind.
    QTest::newRow("a step's mkspec wider than the line's remark")
        << recipeAnswer(1, 120, {{2, QString(31, QChar(0x4E00))}}) << "mkspec";
}

void TstProcessTile::refusedRecipe()
{
    QFETCH(OutsideAnswer, answer);
    QFETCH(QString, field);
    order({{"opitem", {{"line_no", 1}, {"pkno", 1}, {"bpkno", 1}, {"goodno", "G01"}, {"tradeqty", 1}, {"saleprice", 100}}}}, 1, 1);
    m_host->queueAnswer(answer);
    QCOMPARE(touch("P01"), thobjpr::End::Refused);
    QCOMPARE(messages().size(), 1);
    // The message has to name the field that was refused, so that the faulty part of the answer
    // can be found.
    QVERIFY2(messages().first().startsWith("S ") && messages().first().contains(field), qPrintable(messages().first()));
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(counter("imaxno"), QString("1"));
    QCOMPARE(counter("bmaxno"), QString("1"));
    // Equal values are not enough: a change left in a buffer would be written with the next save
    // of the order.
    QVERIFY(!lines()->hasChanges() && !head()->hasChanges());
}

void TstProcessTile::tax_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("overLines");
    QTest::addColumn<QString>("english");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QString>("tax");
    QTest::addColumn<QString>("base");      // taxamount
    QTest::addColumn<QString>("zero");      // taxamount0
    // Lines: G01 100 (taxable, special tax 3 not in the base: -3), F01 50 tax-free, Z01 40
    // zero-rated, X01 20 of goods no longer on file (taxable). Amount 210.
    QTest::newRow("whole amount at 5 %") << "三聯" << "0" << "0" << 5 << "11" << "210" << "0";   // 10.5
    // 210 - 50 tax-free - 3 special tax = 157. The zero-rated 40 stays in that base but bears no
    // tax: 117 x 5 % = 5.85, rounded to 6.
    QTest::newRow("taxable lines at 5 %") << "三聯" << "1" << "0" << 5 << "6" << "157" << "40";  // (157 - 40) x 5 %
    QTest::newRow("the header's 10 %") << "三聯" << "0" << "0" << 10 << "21" << "210" << "0";
    // The bases go to the header whatever the tax kind; only the tax box is left alone, here at
    // the 7 put there before the pick.
    QTest::newRow("another tax kind keeps the box") << "二聯" << "1" << "0" << 5 << "7" << "157" << "40";
    // The tax kind is compared with the text of the host's language, so the English host answers
    // to Plus_tax and, in the next row, not to 三聯.
    QTest::newRow("English: Plus_tax") << "Plus_tax" << "0" << "!" << 5 << "11" << "210" << "0";
    QTest::newRow("English: 三聯 is another kind") << "三聯" << "0" << "!" << 5 << "7" << "210" << "0";
}

void TstProcessTile::tax()
{
    QFETCH(QString, kind);
    QFETCH(QString, overLines);
    QFETCH(QString, english);
    QFETCH(int, rate);
    QFETCH(QString, tax);
    QFETCH(QString, base);
    QFETCH(QString, zero);
    // F01 and Z01 carry the tax marks. X01 is left out on purpose: its line has to count as
    // taxable although no goods row is found for it.
    insert({{"goods", {{"goodno", "F01"}, {"goodname", "免稅品"}, {"listprice", 50}, {"notaxmk", 1}}},
            {"goods", {{"goodno", "Z01"}, {"goodname", "零稅品"}, {"listprice", 40}, {"zmark", 1}}}});
    QSqlQuery q(m_db);
    // The mark takes effect together with G01's stax of 3, and gives the -3 in the base.
    QVERIFY(q.exec("UPDATE goods SET staxmk = 1 WHERE goodno = 'G01'"));
    order({{"opitem", {{"line_no", 1}, {"pkno", 1}, {"goodno", "F01"}, {"tradeqty", 1}, {"saleprice", 50}}},
           {"opitem", {{"line_no", 2}, {"pkno", 2}, {"goodno", "Z01"}, {"tradeqty", 1}, {"saleprice", 40}}},
           {"opitem", {{"line_no", 3}, {"pkno", 3}, {"goodno", "X01"}, {"tradeqty", 1}, {"saleprice", 20}}}},
          3, 3, rate);
    set({{"thobjpr_tax_on_taxable_lines", overLines}, {"english_ui", english}});
    m_host->setBoxText("getkey11", kind);
    // The old content of the tax box, seen again wherever the tax kind is not the one that is
    // computed.
    m_host->setBoxText("getkey7", "7");
    QCOMPARE(touch("G01"), thobjpr::End::Added);
    QCOMPARE(box("getkey6"), QString("210"));
    QCOMPARE(box("getkey7"), tax);
    // The sum takes what the tax box holds, so a kept 7 counts as well: 210 + 7 = 217.
    QCOMPARE(box("stextbox3"), QString::number(210 + tax.toInt()));
    QCOMPARE(decimalAt(head(), 0, "taxamount").toString(0), base);
    QCOMPARE(decimalAt(head(), 0, "taxamount0").toString(0), zero);
}

void TstProcessTile::unknownGoods_data()
{
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("message");
    QTest::newRow("Chinese") << "0" << "S 無此貨品,請重新輸入";
    QTest::newRow("English") << "!" << "S The absence of such goods, please re-enter";
}

void TstProcessTile::unknownGoods()
{
    QFETCH(QString, english);
    QFETCH(QString, message);
    // The quantity 3 makes line count and quantity differ, so the boxes below cannot be mixed up
    // unnoticed.
    order({{"opitem", {{"line_no", 1}, {"pkno", 1}, {"goodno", "G01"}, {"tradeqty", 3}, {"saleprice", 100}}}}, 1, 1);
    set({{"english_ui", english}, {"thobjs_pole_display_mode", "1"}});
    QCOMPARE(touch("NOPE"), thobjpr::End::Unknown);
    QCOMPARE(messages(), QStringList{message});
    QCOMPARE(lines()->rowCount(), 1);
    QCOMPARE(counter("imaxno"), QString("1"));
    // Totals and boxes from the unchanged order, the last line current; the hook still runs.
    QCOMPARE(box("stextbox8"), QString("1"));
    // 3 x 100 = 300: the totals are computed from the order even though the pick added nothing.
    QCOMPARE(box("stextbox9"), QString("3"));
    QCOMPARE(box("getkey6"), QString("300"));
    QCOMPARE(box("stextbox1"), QString("可樂"));
    QCOMPARE(m_host->touchedShapes, QStringList{"shape9"});
}

void TstProcessTile::poleDisplayOnPty_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("want");    // after the byte 12
    const QString w = QString(QChar(0x3000));
    // Each full-width row is 15 characters, 30 bytes in Big5: the name 2 + 13, the price row 1 + 4
    // + 1 + 6 + 3, the total 3 + 9 + 3. A wrong count of blanks would shift all that follows on
    // the display.
    auto blanks = [&](int n) { return w.repeated(n); };
    // 1 x 100 = 100, no tax kind: the total is 100.
    const QString line = "Ｘ" + blanks(4) + "１" + blanks(6) + "１００";
    const QString total = "小計：" + blanks(9) + "１００";
    QTest::newRow("full width, Chinese name") << "0" << "G01" << "可樂" + blanks(13) + line + total;
    // Half-width letters and the blank between the words become full-width ones: 5 + 1 + 3
    // characters and 6 blanks make 15 again.
    QTest::newRow("full width, English name") << "0" << "E01" << "Ｇｒｅｅｎ" + w + "ｔｅａ" + blanks(6) + line + total;
    // 6 + 11 + 3 = 20 bytes for each of the two rows, in plain half-width characters.
    const QString priceTotal = "PRICE:" + QString(11, ' ') + "100" + "TOTAL:" + QString(11, ' ') + "100";
    QTest::newRow("price and total, 20 bytes") << "1" << "G01" << priceTotal;
    QTest::newRow("price and total for any other model") << "7" << "E01" << priceTotal;
}

void TstProcessTile::poleDisplayOnPty()
{
    QFETCH(QString, model);
    QFETCH(QString, code);
    QFETCH(QString, want);
    insert({{"goods", {{"goodno", "E01"}, {"goodname", "Green tea"}, {"listprice", 100}}}});
    // The name carries m_files, so that each data row works with a pty of its own.
    PtyPair pole(m_dir.path(), QString("pole%1").arg(m_files));
    QVERIFY(pole.ready());
    // Port number 1 leads to the near end of the pair; pdispport picks that number, and the test
    // reads at the other end.
    QVERIFY(setSetting("pole_display_ports", "1=" + pole.nearEnd()));
    m_host->props().pdispport = 1;
    // Set to something unusual beforehand, to see after the click that the tile left the port
    // object as it found it.
    m_host->vmmscom().setFlowControl(QSerialPort::HardwareControl);
    set({{"thobjpr_pole_display", "1"}, {"thobjpr_pole_display_model", model}});
    touch(code);
    // The byte 12 comes before the text, and the text goes out as Big5, not as UTF-8.
    const QByteArray expected = QByteArray(1, '\x0c') + text::toBig5(want);
    const QByteArray got = pole.read(expected.size());
    // The decoded texts are compared first because a failure is then readable; the bytes after
    // that catch differences lost in decoding.
    QCOMPARE(text::fromBig5(got), text::fromBig5(expected));
    QCOMPARE(got, expected);
    // The port may not stay open after the click, or the next user of it could not open it.
    QVERIFY(!m_host->vmmscom().isOpen());
    QCOMPARE(m_host->vmmscom().flowControl(), QSerialPort::HardwareControl);
    // Off: nothing.
    setSetting("thobjpr_pole_display", "0");
    touch(code);
    // The pick itself still goes through; one byte at the far end would be enough to fail here.
    QCOMPARE(pole.read(1, 300), QByteArray());
    // Not one of kSettings, so it is emptied here, or later tests would still have a port
    // assigned.
    setSetting("pole_display_ports", "");
}

void TstProcessTile::serverLookups()
{
    // Without a local PostgreSQL the test counts as skipped, not as failed.
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    vm::test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    {
        QSqlDatabase server = connectServer(pg, "processserver", &error);
        QVERIFY2(server.isOpen(), qPrintable(error));
        QSqlQuery q(server);
        // The server's goods differ from the host file's: the prices show which side was read.
        QVERIFY(q.exec("INSERT INTO st_goods (goodno, goodname, gbarcode, listprice, listprice2, cost, notaxmk) VALUES "
                       "('G01', '可樂', '4710001', 200, 150, 60, 0), ('S01', '伺服器品', '880', 80, 0, 10, 1), "
                       "('B01', '條碼品', 'G01X', 70, 0, 10, 0)"));
        // Level 2 here against level 1 in the host file: 150 can only come from the server's
        // customer together with the server's goods.
        QVERIFY(q.exec("INSERT INTO st_ctm (ctmno, outside, discrate) VALUES ('C01', 2, 0)"));
        // This replaces the host of init and its tile, so the start value, the requery and the new
        // tile below repeat the end of init.
        m_host = std::make_unique<ClockHost>(m_db, server, 3, 3, 3);
        head()->setStartValue("T1");
        QVERIFY(head()->requery() && lines()->requery());
        // Switches the goods and customer lookups to the server; the order itself stays in the
        // host file.
        m_host->props().psqlquery = true;
        m_tile = new thobjpr(m_host.get(), m_host.get());

        struct Case
        {
            const char *code, *goodno, *price;
        };
        // Goods number, then barcode (the second statement), on the server's rows only; C01 is
        // level 2 on the server (level 1 in the host file).
        setSetting("thobjpr_price_rule", "1");
        setSetting("thobjpr_tax_on_taxable_lines", "1");
        m_host->setBoxText("fgetkey2", "C01");
        m_host->setBoxText("getkey11", "三聯");
        // G01 is found by number. 880 is S01's barcode, and its level 2 price of 0 falls back to
        // 80. G01X is B01's barcode and begins with another goods' number, so a match on the
        // beginning would find the wrong goods.
        const Case cases[] = {{"G01", "G01", "150"}, {"880", "S01", "80"}, {"G01X", "B01", "70"}};
        for (const Case &c : cases) {
            QCOMPARE(touch(c.code), thobjpr::End::Added);
            // Accumulation is off and each goods is new, so the last row is the line just added.
            const int r = lines()->rowCount() - 1;
            QCOMPARE(text(r, "goodno"), QString(c.goodno));
            QCOMPARE(number(r, "saleprice"), QString(c.price));
        }
        QCOMPARE(box("stextbox1"), QString("條碼品"));
        // The taxable base from the server's tax marks: S01 is tax-free.
        QCOMPARE(decimalAt(head(), 0, "taxamount").toString(0), QString("220"));
        // S01's 80 is left out of the base: 150 + 70 = 220, and 5 % of that is 11.
        QCOMPARE(box("getkey7"), QString("11"));
        // A goods only in the host file is unknown on the server.
        QCOMPARE(touch("G05"), thobjpr::End::Unknown);
        QCOMPARE(messages(), QStringList{"S 無此貨品,請重新輸入"});
        // Process goods on the server take their recipe from the host file.
        QVERIFY(q.exec("INSERT INTO st_goods (goodno, goodname, listprice, prmark) VALUES ('P01', '拿鐵', 120, 1)"));
        m_host->queueAnswer(recipeAnswer(1, 120, {{1, "大杯"}}));
        QCOMPARE(touch("P01"), thobjpr::End::Process);
        QCOMPARE(text(lines()->rowCount() - 1, "goodname2"), QString("-加冰"));
        // The recipe rows of P01 exist in the host file alone, so this sub-line proves that the
        // recipe was read there although the goods came from the server.
        QCOMPARE(text(lines()->rowCount() - 1, "rem"), QString("大杯"));

        // A statement of the taxable base that fails puts the pick back, and the totals with it.
        {
            // Five lines by now: three goods, the process goods and its step. No number was ever
            // skipped, so imaxno is 5 too and can be compared with the row count.
            const int before = lines()->rowCount();
            const QString amount = box("getkey6"), tax = box("getkey7");
            QVERIFY(q.exec("ALTER TABLE st_goods DROP COLUMN zmark"));
            QCOMPARE(touch("G01"), thobjpr::End::Failed);
            QCOMPARE(messages().last(), QString("S 無法建立通道,請重新進入系統"));
            QCOMPARE(lines()->rowCount(), before);
            // The counter goes back together with the line; otherwise the next pick would leave a
            // gap.
            QCOMPARE(counter("imaxno"), QString::number(before));
            QCOMPARE(box("stextbox8"), QString::number(before));
            QCOMPARE(box("getkey6"), amount);
            QCOMPARE(box("getkey7"), tax);
        }
        // A failed statement: the channel message, the click ends and the order is as it was.
        const int before = lines()->rowCount();
        // With the connection closed the lookup of the goods already fails, so this pick ends
        // before a line is written.
        server.close();
        QCOMPARE(touch("G01"), thobjpr::End::Failed);
        QCOMPARE(messages().last(), QString("S 無法建立通道,請重新進入系統"));
        QCOMPARE(lines()->rowCount(), before);
        QCOMPARE(counter("imaxno"), QString::number(before));
        // Tile and host go before the block ends, as the host was given the server connection and
        // would keep it in use.
        m_tile = nullptr;
        m_host.reset();
    }
    // Outside the block, where server and q no longer exist: Qt wants no handle or query left on a
    // connection that is removed.
    QSqlDatabase::removeDatabase("processserver");
}

// The class with Q_OBJECT is defined in this .cpp, so moc's output for it has to be included here,
// after the class.
QTEST_MAIN(TstProcessTile)
#include "tst_processtile.moc"
