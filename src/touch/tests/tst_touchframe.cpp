// The ordering frame: slot looks, font strings, colours and comparisons; the host's set-up
// check; the records built into the host's file and on a PostgreSQL server; one first fill on
// local and server tables giving the same slots; a statement failed on purpose.

#include "common/appcontext.h"
#include "common/remotedb.h"
#include "common/settings.h"
#include "harnesshost.h"
#include "serverfixture.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"
#include "framework/controls.h"
#include "touch/outsideforms.h"
#include "touch/touch.h"
#include "touch/touchsettings.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;

namespace {

// A small menu list: three menus, one without colours and font.
const QList<QVariantList> kMenus{
    {"M1", "飲料", 255, 65280, "Noto Sans CJK TC,18,"},
    {"M2", "主餐", 0, 0, ""},
    {"M3", "甜點", 16711680, 0, ",20,"},
};

// Puts the same rows into either side's menu table, so later differences can only come from
// reading. It stops at the first failed insert and leaves the earlier rows in place.
bool fillMenus(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    for (const QVariantList &m : kMenus) {
        // The table name goes in as text because SQL placeholders can stand only for values. The
        // column order must match the order inside each kMenus row.
        q.prepare(QStringLiteral("INSERT INTO %1 (tsmno, tsmname, tsmcolor, tsmbcolor, tsmfont) VALUES (?, ?, ?, ?, ?)").arg(table));
        for (int i = 0; i < m.size(); ++i)
            q.bindValue(i, m.at(i));
        if (!q.exec()) {
            qWarning() << q.lastError().text();
            return false;
        }
    }
    return true;
}

// What a cashier would see of one slot, plus its key, copied out so it can be compared after the
// host is gone.
struct SlotView
{
    bool visible;
    QString caption, key;
    QColor back, fore;
    QString family;
    int size;
    // Compares member by member, which lets QCOMPARE check whole lists; a field added here joins
    // the comparison by itself.
    bool operator==(const SlotView &) const = default;
};

// Reads a counter held as a Decimal and drops the decimals, so tests can compare it with a plain
// int.
int count(const db::BufferedView *v, const char *field)
{
    return v->value(QString::fromLatin1(field)).value<text::Decimal>().toString(0).toInt();
}

// Slots are numbered from 1 to n, and all of them must exist, since the pointer is used without a
// check.
QList<SlotView> slotsOf(HarnessHost &host, const QString &container, int n)
{
    QList<SlotView> out;
    for (int i = 1; i <= n; ++i) {
        auto *s = static_cast<HarnessSlot *>(host.slot(container, i));
        // isVisibleTo is asked instead of isVisible because the host window itself is not shown in
        // these tests, which would make every slot count as hidden. The background comes from the
        // slot, the text colour and font from its label.
        out << SlotView{s->isVisibleTo(&host), s->gname->text(), s->ptsmenuno, s->palette().color(QPalette::Window),
                        s->gname->palette().color(QPalette::WindowText), s->gname->font().family(),
                        s->gname->font().pointSize()};
    }
    return out;
}

} // namespace

// Runs the ordering frame through a HarnessHost on a temporary site. The early slots check plain
// functions, and the later ones open a host file, fill the host and look at its slots, views and
// messages. Each test makes its own host file and host, so the order of the slots does not matter
// to them.
class TstTouchFrame : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
    }
    void cleanup() { m_site.reset(); }

    void fontStrings_data();
    void fontStrings();
    void colours();
    void texts();
    void looks_data();
    void looks();
    void hostCheck_data();
    void hostCheck();
    void localRecords();
    void firstFillLocalAndServer();
    void failedStatementKeepsOrder();
    void harnessInBothLanguages();
    void englishNames_data();
    void englishNames();
    void temporaryTablesLeaveNothing();
    void outsideFormsAnswerByCall();
    void picturesAndPagerTexts();

private:
    void fillOnBothSides();
    // The connection name is fixed, so a test should have one host file open at a time. The folder
    // must outlive the returned connection's use.
    QSqlDatabase hostFile(QTemporaryDir &dir)
    {
        QString error;
        const QSqlDatabase db = openHostFile(dir.filePath("touch.db"), QStringLiteral("touchhost"), &error);
        // QVERIFY2 returns from the function it stands in without a value, which this non-void
        // method cannot do. Inside the lambda a failure is recorded, and the unopened connection
        // is still returned.
        [&] { QVERIFY2(db.isOpen(), qPrintable(error)); }();
        return db;
    }
    std::unique_ptr<vm::test::TempSite> m_site;
};

void TstTouchFrame::fontStrings_data()
{
    QTest::addColumn<QString>("fontString");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("size");
    QTest::newRow("name and size") << "Noto Serif CJK TC,20," << "Noto Serif CJK TC" << 20;
    QTest::newRow("after second comma ignored") << "Noto Serif CJK TC,16,B,I" << "Noto Serif CJK TC" << 16;
    // The name counts only when a comma follows it; a real family name alone leaves the base font
    // untouched.
    QTest::newRow("no comma: nothing") << "Noto Serif CJK TC" << "Base" << 11;
    // A blank name also discards the size: the 20 is not applied and 11 stays.
    QTest::newRow("blank name: nothing") << " ,20," << "Base" << 11;
    QTest::newRow("leading comma: nothing") << ",20," << "Base" << 11;
    // Name and size are judged apart once the name is good, so a missing or unreadable size still
    // lets the family change.
    QTest::newRow("no size keeps size") << "Noto Serif CJK TC,," << "Noto Serif CJK TC" << 11;
    QTest::newRow("size not a number keeps size") << "Noto Serif CJK TC,big," << "Noto Serif CJK TC" << 11;
    QTest::newRow("no second comma") << "Noto Serif CJK TC,14" << "Noto Serif CJK TC" << 14;
    QTest::newRow("empty") << "" << "Base" << 11;
}

void TstTouchFrame::fontStrings()
{
    QFETCH(QString, fontString);
    QFETCH(QString, family);
    QFETCH(int, size);
    // A family and size that no row asks for, so an unchanged font is easy to tell from a changed
    // one.
    QFont base(QStringLiteral("Base"), 11);
    const QFont f = applyFontString(base, fontString);
    QCOMPARE(f.family(), family);
    QCOMPARE(f.pointSize(), size);
}

void TstTouchFrame::colours()
{
    // Red sits in the lowest byte, green in the next and blue above it, the reverse of the usual
    // RRGGBB order.
    QCOMPARE(colourOf(255), QColor(255, 0, 0));
    QCOMPARE(colourOf(256 * 128), QColor(0, 128, 0));
    // 200 times 65536 plus 10 times 256 plus 1 is 13109761, which splits back into red 1, green 10
    // and blue 200.
    QCOMPARE(colourOf(65536 * 200 + 256 * 10 + 1), QColor(1, 10, 200));
    // Zero stands for no colour, so a stored 0 cannot mean black. Callers see an invalid QColor
    // and fall back to a default.
    QVERIFY(!colourOf(0).isValid());
    QVERIFY(!colourOf(-5).isValid());
    QCOMPARE(colourValue(QColor(1, 10, 200)), 65536 * 200 + 256 * 10 + 1);
    QCOMPARE(colourValue(QColor()), 0);
}

void TstTouchFrame::texts()
{
    // Blanks at the end are ignored, as in fixed-width fields, but a leading blank or a longer
    // text makes the two differ.
    QVERIFY(sameText("附  ", "附"));
    QVERIFY(!sameText("附加", "附"));
    QVERIFY(!sameText(" 附", "附"));
    QVERIFY(sameText("三聯   ", "三聯"));
    QVERIFY(holdsCode(",T01,T02", "T02"));
    QVERIFY(!holdsCode(",T01", "T02"));
    // Keys have a fixed width of 10: short numbers are padded on the right and longer ones are
    // cut, so two numbers alike in their first ten characters give the same key.
    QCOMPARE(menuKey("M1"), QString("M1        "));
    QCOMPARE(menuKey("M1234567890X"), QString("M123456789"));
    QCOMPARE(itemKey("G1", 7).size(), 30);
    // The group is cut to 20 characters, which drops the X, and the number is right-aligned in the
    // next 10, giving the 30 checked above.
    QCOMPARE(itemKey("GROUP-NUMBER-TWENTY-X", 12345), QString("GROUP-NUMBER-TWENTY-") + "     12345");
}

void TstTouchFrame::looks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("mark");      // lcFont_Default_mark, or the switches for the other kinds
    QTest::addColumn<qint64>("back");
    QTest::addColumn<qint64>("fore");
    QTest::addColumn<QString>("font");
    QTest::addColumn<qint64>("kindFore");
    QTest::addColumn<QString>("kindFont");
    QTest::addColumn<QColor>("wantBack");
    QTest::addColumn<QColor>("wantFore");
    QTest::addColumn<QString>("wantFamily");
    QTest::addColumn<int>("wantSize");
    // The same colours as the packed defaults set in looks(), for example 200 * 65536 for the blue
    // of the menus. Change both together.
    const QColor menuDefault(0, 0, 200), goodsDefault(0, 200, 0), black(Qt::black);
    QTest::newRow("menu, looks on") << int(SlotKind::Menu) << "1" << qint64(255) << qint64(65280) << "RowFont,18,"
                                    << qint64(0) << "" << QColor(255, 0, 0) << QColor(0, 255, 0) << "RowFont" << 18;
    // Zeros and a blank font fall through to the defaults. With looks on, the font then comes from
    // lcFont_Default_String, not from the name and size pair.
    QTest::newRow("menu, zeros and blank font") << int(SlotKind::Menu) << "1" << qint64(0) << qint64(0) << ""
                                                << qint64(0) << "" << menuDefault << black << "DefString" << 16;
    // With looks off the default font string is skipped too, so DefName at 12 applies.
    QTest::newRow("menu, looks off") << int(SlotKind::Menu) << "0" << qint64(255) << qint64(65280) << "RowFont,18,"
                                     << qint64(0) << "" << menuDefault << black << "DefName" << 12;
    // The goods row has no text colour or font, so those of its kind step in: 255 is red and the
    // size is 9. The background has no such middle step and goes straight to the goods default.
    QTest::newRow("goods, kind's colour and font") << int(SlotKind::Goods) << "1" << qint64(0) << qint64(0) << ""
                                                   << qint64(255) << "KindFont,9," << goodsDefault << QColor(255, 0, 0)
                                                   << "KindFont" << 9;
    // 16711680 is 255 times 65536, pure blue. The row's own values win over the red and the
    // KindFont of the kind.
    QTest::newRow("goods, own over kind's") << int(SlotKind::Goods) << "1" << qint64(0) << qint64(16711680) << "Own,10,"
                                            << qint64(255) << "KindFont,9," << goodsDefault << QColor(0, 0, 255)
                                            << "Own" << 10;
    QTest::newRow("option item, switch off") << int(SlotKind::OptionItem) << "0" << qint64(255) << qint64(255)
                                             << "RowFont,18," << qint64(0) << "" << QColor(9, 9, 9) << black
                                             << "DefName" << 12;
    QTest::newRow("option item, switch on") << int(SlotKind::OptionItem) << "1" << qint64(255) << qint64(0)
                                            << "RowFont,18," << qint64(0) << "" << QColor(255, 0, 0) << black
                                            << "RowFont" << 18;
    // The switch governs only the colours for this kind; the row's font string is used either way.
    QTest::newRow("simple menu, looks off keeps font string") << int(SlotKind::SimpleMenu) << "0" << qint64(255)
                                                              << qint64(255) << "RowFont,18," << qint64(0) << ""
                                                              << menuDefault << black << "RowFont" << 18;
}

void TstTouchFrame::looks()
{
    QFETCH(int, kind);
    QFETCH(QString, mark);
    QFETCH(qint64, back);
    QFETCH(qint64, fore);
    QFETCH(QString, font);
    QFETCH(qint64, kindFore);
    QFETCH(QString, kindFont);
    QFETCH(QColor, wantBack);
    QFETCH(QColor, wantFore);
    QFETCH(QString, wantFamily);
    QFETCH(int, wantSize);
    HostVariables v;
    v.lcFont_Default_name = "DefName";
    v.lnFont_Default_size = 12;
    v.lcFont_Default_String = "DefString,16,";
    v.lcFont_Default_mark = mark;
    v.lnTmbtn_default_color = 200 * 65536;
    v.lnTkbtn_default_color = 200 * 65536;
    v.lnTgbtn_default_color = 200 * 256;
    v.lnTsmbtn_default_color = 9 + 9 * 256 + 9 * 65536;
    // The mark and both settings get the same value, so a row shows the on or off result but not
    // which of the three switches the kind listens to.
    setSetting("order_button_colors", mark);
    setSetting("menu_colors", mark);
    // The braces fill the row's look by position: back, fore, font, then the kind's fore and font.
    const SlotLook l = fillLook(SlotKind(kind), v, {back, fore, font, kindFore, kindFont});
    QCOMPARE(l.back, wantBack);
    QCOMPARE(l.fore, wantFore);
    QCOMPARE(l.font.family(), wantFamily);
    QCOMPARE(l.font.pointSize(), wantSize);
    // A reset always shows the default look.
    const SlotLook r = resetLook(SlotKind(kind), v);
    // Holds for every row above, also where fillLook gave a row font or the default font string.
    QCOMPARE(r.fore, QColor(Qt::black));
    QCOMPARE(r.font.family(), QString("DefName"));
}

void TstTouchFrame::hostCheck_data()
{
    QTest::addColumn<int>("menus");
    QTest::addColumn<int>("kinds");
    QTest::addColumn<QString>("removeSlot");
    QTest::addColumn<QString>("message");
    QTest::newRow("fit") << 4 << 3 << "" << "";
    // The message carries the container and the counter property with its value, so whoever sets
    // up the host can find the wrong number.
    QTest::newRow("one slot") << 1 << 3 << "" << "W容器menuctn的按鈕數(pmtotbtn=1)至少要2個";
    QTest::newRow("no slot") << 4 << 0 << "" << "W容器kindctn的按鈕數(pktotbtn=0)至少要2個";
    // The count is still 3 here. The check therefore has to look for each button by name and not
    // just trust the number.
    QTest::newRow("missing slot") << 4 << 3 << "kbtn2" << "W容器kindctn缺少按鈕kbtn2";
}

void TstTouchFrame::hostCheck()
{
    QFETCH(int, menus);
    QFETCH(int, kinds);
    QFETCH(QString, removeSlot);
    QFETCH(QString, message);
    // Declared before the host so that the folder is removed only after the host is destroyed.
    QTemporaryDir dir;
    HarnessHost host(hostFile(dir), {}, menus, kinds, 4);
    // Removes the widget but leaves the host's count as it was, which produces the mismatch the
    // last row describes.
    if (!removeSlot.isEmpty())
        delete host.member(removeSlot);
    QCOMPARE(checkHost(host), message);
    // The refused host fills nothing and shows no slot.
    QCOMPARE(host.firstFill(), message.isEmpty());
    if (!message.isEmpty()) {
        QCOMPARE(host.lastError(), message);
        // The null test comes first, so a host without that slot passes instead of crashing.
        QVERIFY(!host.slot("menuctn", 1) || !host.slot("menuctn", 1)->isVisibleTo(&host));
    }
}

void TstTouchFrame::localRecords()
{
    QTemporaryDir dir;
    QSqlDatabase db = hostFile(dir);
    const QStringList tables = db.tables();
    for (const TouchTable &t : touchTables()) {
        // Checked in both directions: a table kept only on the server must be absent from the host
        // file, and every other one must be present.
        QCOMPARE(tables.contains(t.def.name), t.keep != Keep::ServerOnly);
    }
    // The host's goods and ctm keep the fields the site's own tables lack.
    QSqlQuery q(db);
    // The tables need no rows for this: a SELECT that names a missing field fails in exec, so
    // success proves the fields exist.
    QVERIFY(q.exec("SELECT goodno, gbarcode, listprice9, maxqty10, mprice10, peoplemk, unitp FROM goods"));
    QVERIFY(q.exec("SELECT ctmno, outside, discrate FROM ctm"));
    QVERIFY(q.exec("SELECT ttime30, tmqty30, tamo30, tabcolor30 FROM tstablea"));
    QVERIFY(q.exec("SELECT tsmno, pkno, goodname, saleprice FROM tststg2"));
    // Opened again the file is kept as it is.
    QVERIFY(q.exec("INSERT INTO tsmenu (tsmno, tsmname) VALUES ('M1', 'x')"));
    db.close();
    QString error;
    // Same path and connection name as before. The row inserted above has to survive, which shows
    // that opening does not rebuild the tables.
    db = openHostFile(dir.filePath("touch.db"), QStringLiteral("touchhost"), &error);
    QVERIFY2(db.isOpen(), qPrintable(error));
    // This local name hides the count() helper for the rest of the function.
    QSqlQuery count("SELECT count(*) FROM tsmenu", db);
    QVERIFY(count.next());
    QCOMPARE(count.value(0).toInt(), 1);
    // Names on either side.
    QCOMPARE(sourceName("tsmenu", true), QString("ts_tsmenu"));
    // The server name is not always a prefix put before the local one: psusermark loses its ps and
    // tstablea its final a. A new table needs its pair checked here.
    QCOMPARE(sourceName("psusermark", true), QString("ts_usermark"));
    QCOMPARE(sourceName("tstablea", true), QString("ts_tstable"));
    QCOMPARE(sourceName("goods", true), QString("st_goods"));
    QCOMPARE(sourceName("holitem", true), QString("sa_holitem"));
    // tsfset has no renamed twin, so it keeps its name even when the server is asked.
    QCOMPARE(sourceName("tsfset", true), QString("tsfset"));
    QCOMPARE(sourceName("goods", false), QString("goods"));
}

void TstTouchFrame::firstFillLocalAndServer()
{
    fillOnBothSides();
    // Runs after fillOnBothSides has returned, when its QSqlDatabase and QSqlQuery objects are
    // gone. Qt warns about a connection still in use if it is removed while copies of it live.
    QSqlDatabase::removeDatabase("touchserver");
}

// Kept apart from its caller because a skip or a failed check returns early from here, and the
// caller then still removes the connection.
void TstTouchFrame::fillOnBothSides()
{
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    // Declared before the connections and hosts, so it is destroyed after them.
    vm::test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    QSqlDatabase server = connectServer(pg, "touchserver", &error);
    QVERIFY2(server.isOpen(), qPrintable(error));
    QVERIFY(server.tables().contains("ts_tsmenu"));
    QVERIFY(server.tables().contains("st_goods2"));
    QVERIFY(server.tables().contains("ts_usermark"));
    QVERIFY(!server.tables().contains("tsfset"));
    QVERIFY2(buildServerTables(server, &error), qPrintable(error));   // existing tables are kept

    QTemporaryDir dir;
    const QSqlDatabase local = hostFile(dir);
    QVERIFY(fillMenus(local, "tsmenu"));
    QVERIFY(fillMenus(server, "ts_tsmenu"));

    QList<SlotView> seen[2];
    for (int side = 0; side < 2; ++side) {
        // The host gets both connections on each pass, so the psqlquery switch below is the one
        // thing that differs between the two fills.
        HarnessHost host(local, server, 3, 3, 3);
        host.props().psqlquery = side == 1;
        host.vars().lcFont_Default_mark = "1";
        host.vars().lcFont_Default_String = "Noto Sans CJK TC,14,";
        host.vars().lnTmbtn_default_color = 200 * 65536;
        QVERIFY2(host.firstFill(), qPrintable(host.lastError()));
        // Three menus fit three slots, so there is one page and the pager stays hidden.
        QCOMPARE(host.props().ptsmpage, 1);
        QCOMPARE(host.props().ptsmpagen, 1);
        QVERIFY(!host.pager("menuctn")->isVisibleTo(&host));
        // Copied now because the host and its slots are destroyed at the end of this pass.
        seen[side] = slotsOf(host, "menuctn", 3);
    }
    QCOMPARE(seen[0], seen[1]);
    QCOMPARE(seen[0].at(0).caption, QString("飲料"));
    QCOMPARE(seen[0].at(0).key, QString("M1        "));
    QCOMPARE(seen[0].at(1).back, QColor(0, 0, 200));   // no colour of its own: the default
    QCOMPARE(seen[0].at(1).fore, QColor(Qt::black));
    QCOMPARE(seen[0].at(1).size, 14);                  // blank font string: lcFont_Default_String
    QCOMPARE(seen[0].at(2).size, 12);                  // a blank name changes nothing: the default font

    // Money reads the same from either side (the host file keeps it scaled).
    QSqlQuery money(server);
    QVERIFY(money.exec("INSERT INTO st_goods (goodno, listprice, gw) VALUES ('G1', 12.5, 0.25)"));
    // The file holds whole numbers: 12.5 is stored as 125000, four decimals, and 0.25 as 250,
    // three decimals. The scale thus depends on the field.
    QVERIFY(QSqlQuery(local).exec("INSERT INTO goods (goodno, listprice, gw) VALUES ('G1', 125000, 250)"));
    QList<QVariantMap> prices;
    for (bool fromServer : {false, true}) {
        HarnessHost h(local, server, 3, 3, 3);
        h.props().psqlquery = fromServer;
        // The name in braces is replaced by the table's name on the side being read, goods or
        // st_goods, so one statement serves both.
        const ReadResult g = readRecords(h, "SELECT listprice, gw, goodname FROM {goods} WHERE goodno = ?", {"G1"});
        QVERIFY2(g.ok, qPrintable(g.error));
        // A missing row would give an empty map, and two empty maps would be equal. The check for
        // 12.5 below rules that out.
        prices << g.rows.value(0);
    }
    QCOMPARE(prices.at(0), prices.at(1));
    QCOMPARE(prices.at(0).value("listprice").value<text::Decimal>(), text::Decimal::fromString("12.5"));

    // A null value on the server reads empty.
    QSqlQuery q(server);
    // Only the key is given, so the name and colour stay null on the server.
    QVERIFY(q.exec("INSERT INTO ts_tsmenu (tsmno) VALUES ('M4')"));
    HarnessHost host(local, server, 3, 3, 3);
    host.props().psqlquery = true;
    const ReadResult r = readRecords(host, "SELECT tsmname, tsmcolor FROM {tsmenu} WHERE tsmno = ?", {"M4"});
    QVERIFY(r.ok);
    QCOMPARE(r.rows.size(), 1);
    // An empty text and not an invalid QVariant, so callers need no separate test for null.
    QCOMPARE(r.rows.first().value("tsmname"), QVariant(QString()));
    QCOMPARE(toWhole(r.rows.first().value("tsmcolor")), 0);
    // The number keeps its Decimal type even when null, so code that unpacks a Decimal works on
    // such rows too.
    QCOMPARE(r.rows.first().value("tsmcolor").metaType(), QMetaType::fromType<text::Decimal>());
    // Four menus in three slots: pages of two with the pager last.
    QVERIFY(host.firstFill());
    // The pager takes the third place, which leaves two menus a page, and four menus make two
    // pages.
    QCOMPARE(host.props().ptsmpage, 2);
    QVERIFY(host.pager("menuctn")->isVisibleTo(&host));
    QVERIFY(!host.slot("menuctn", 3)->isVisibleTo(&host));

    // A broken connection: the read names its table.
    server.close();
    // The host's copy shares its connection with the one just closed, so this read fails as well.
    // The error shows the resolved server name, not the name in braces.
    const ReadResult broken = readRecords(host, "SELECT tsmname FROM {tsmenu}");
    QVERIFY(!broken.ok);
    QVERIFY2(broken.error.contains("ts_tsmenu"), qPrintable(broken.error));
}

// Plays a touch that breaks half-way: an order with one line is changed in memory, a read fails,
// and the order must look as it did before the touch.
void TstTouchFrame::failedStatementKeepsOrder()
{
    QTemporaryDir dir;
    const QSqlDatabase local = hostFile(dir);
    QSqlQuery q(local);
    QVERIFY(q.exec("INSERT INTO outp (tradeno, imaxno, bmaxno) VALUES ('T1', 1, 1)"));
    QVERIFY(q.exec("INSERT INTO opitem (tradeno, line_no, pkno, goodno, goodname2) VALUES ('T1', 1, 1, 'G1', '咖啡')"));
    HarnessHost host(local, {}, 3, 3, 3);
    db::BufferedView *head = host.cursor("outp_v");
    db::BufferedView *lines = host.cursor("opitem_v");
    QVERIFY(head && lines);
    // Selects the order before the first requery; the views hold nothing of T1 until then.
    head->setStartValue("T1");
    QVERIFY(head->requery());
    QVERIFY(lines->requery());
    QCOMPARE(lines->rowCount(), 1);
    QCOMPARE(count(head, "imaxno"), 1);

    {
        // The braces limit the run's life, so the checks after them see the state left once the
        // run has failed and been destroyed.
        TouchRun run(host);
        // The touch gets as far as a new line, the counters and a page state, then a read fails.
        QVERIFY(head->setValue("imaxno", QVariant::fromValue(text::Decimal::fromString("2"))));
        QVERIFY(head->setValue("bmaxno", QVariant::fromValue(text::Decimal::fromString("2"))));
        // append gives back the index of the new row, so a negative value means no row was added.
        QVERIFY(lines->append() >= 0);
        lines->setValue("goodname2", "-奶精");
        host.props().ptsmpagen = 2;
        // The field does not exist, which makes the statement fail while the connection stays
        // good.
        const ReadResult r = readRecords(host, "SELECT nosuchfield FROM {tsmmg}");
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains("tsmmg"));
        // The failed read by itself undoes nothing: the new values and the second line still stand
        // until the run is told to fail.
        QCOMPARE(count(head, "imaxno"), 2);
        QCOMPARE(lines->rowCount(), 2);
        // fail() gives false here even though the order is put back, so the result cannot be read
        // as whether the restoring worked.
        QVERIFY(!run.fail());
    }
    QCOMPARE(m_site->messenger().texts().last(), QString("S 無法建立通道,請重新進入系統"));
    QCOMPARE(lines->rowCount(), 1);
    // With the added line gone, the view is back on the original one.
    QCOMPARE(lines->value("goodname2").toString(), QString("咖啡"));
    QCOMPARE(count(head, "imaxno"), 1);
    QCOMPARE(count(head, "bmaxno"), 1);
    QCOMPARE(host.props().ptsmpagen, 2);   // what the touch set stays
}

void TstTouchFrame::harnessInBothLanguages()
{
    QTemporaryDir dir;
    const QSqlDatabase local = hostFile(dir);
    QVERIFY(fillMenus(local, "tsmenu"));
    // Any start value but the exclamation mark would do for Chinese here; 0 is the one these tests
    // use.
    for (const char *lang : {"0", "!"}) {
        setSetting("english_ui", lang);
        // A single menu button is below the minimum of two, which forces the refusal whose wording
        // is compared.
        HarnessHost host(local, {}, 1, 3, 3);
        // A refused set-up names the container in the interface's language.
        QCOMPARE(checkHost(host), englishUi() ? QString("WContainer menuctn needs at least 2 buttons (pmtotbtn=1)")
                                              : QString("W容器menuctn的按鈕數(pmtotbtn=1)至少要2個"));
    }
    // The setting is still English from the last pass. The captions stay Chinese all the same,
    // since menu names are data from the table and not interface texts.
    HarnessHost host(local, {}, 4, 4, 8);
    host.vars().lcFont_Default_mark = "1";
    QVERIFY(host.firstFill());
    host.resize(800, 600);
    host.show();
    // Waits until the window system has really shown the window, so that a picture taken below has
    // contents.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // When the variable holds a path, the window is saved there as an image for looking at by eye;
    // otherwise nothing is written.
    const QString shot = qEnvironmentVariable("VMERP_TOUCH_SHOT");
    if (!shot.isEmpty())
        host.grab().save(shot);
    QCOMPARE(static_cast<HarnessSlot *>(host.slot("menuctn", 1))->gname->text(), QString("飲料"));
}

void TstTouchFrame::englishNames_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<int>("who");
    QTest::addColumn<QString>("attached");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<QString>("service");
    QTest::newRow("chinese") << "0" << int(LineNames::Simpler) << "附" << "折" << "服務費";
    // Only this combination takes all three names from the host's public variables.
    QTest::newRow("english simpler: host's names") << "!" << int(LineNames::Simpler) << "Add-on" << "Disc." << "Svc";
    // Tiles use fixed English words for two of the names but keep the Chinese one for the service
    // charge.
    QTest::newRow("english tiles") << "!" << int(LineNames::Tiles) << "Attach" << "dis" << "服務費";
    QTest::newRow("english other classes") << "!" << int(LineNames::Other) << "附" << "折" << "服務費";
}

void TstTouchFrame::englishNames()
{
    QFETCH(QString, lang);
    QFETCH(int, who);
    QFETCH(QString, attached);
    QFETCH(QString, discount);
    QFETCH(QString, service);
    setSetting("english_ui", lang);
    QTemporaryDir dir;
    HarnessHost host(hostFile(dir), {}, 3, 3, 3);
    // Set for every row, including those that must ignore them, so a name taken from here by
    // mistake would show up.
    host.publics()._xAttachname = "Add-on";
    host.publics()._xDiscountname = "Disc.";
    host.publics()._xService = "Svc";
    QCOMPARE(attachedLineName(host, LineNames(who)), attached);
    QCOMPARE(discountLineName(host, LineNames(who)), discount);
    QCOMPARE(serviceLineName(host, LineNames(who)), service);
    // When the second argument is true the tax word follows the interface language, so each
    // language accepts its own word and refuses the other's.
    QCOMPARE(addsTax("三聯  ", true), lang != "!");
    QCOMPARE(addsTax("Plus_tax", true), lang == "!");
    // With false the Chinese word counts in both languages. It must match in full: the longer 三聯式
    // does not add tax.
    QVERIFY(addsTax("三聯", false));
    QVERIFY(!addsTax("三聯式", false));
}

void TstTouchFrame::temporaryTablesLeaveNothing()
{
    QTemporaryDir dir;
    HarnessHost host(hostFile(dir), {}, 3, 3, 3);
    const QDir temp(app().tempFolder());
    // Other files may already lie in the folder, so the test compares with this list and does not
    // expect an empty folder.
    const QStringList before = temp.entryList(QDir::Files);
    {
        TouchRun run(host);
        // The path comes without an extension; the files made below add their own to it.
        const QString path = run.temporaryTable();
        // Either spelling of the folder is accepted, since the path may be built from the raw or
        // the cleaned form.
        QVERIFY(path.startsWith(QDir::cleanPath(app().tempFolder())) || path.startsWith(app().tempFolder()));
        for (const char *ext : {".db", ".idx"}) {
            QFile f(path + ext);
            // The QFile closes at the end of each turn, so both files exist, empty and not held
            // open, when the run ends.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(temp.entryList(QDir::Files).size(), before.size() + 2);
    }
    // The run's destructor has to remove the .db and the .idx file and leave everything that was
    // there before.
    QCOMPARE(temp.entryList(QDir::Files), before);
}

void TstTouchFrame::outsideFormsAnswerByCall()
{
    QTemporaryDir dir;
    HarnessHost host(hostFile(dir), {}, 3, 3, 3);
    // The answer is queued before the call because the question is asked and answered within it.
    // Values are given as text, and the call turns them into typed fields.
    host.queueAnswer({true, {{"smemo", "S1"}, {"smemon", "大杯"}, {"sizeprice", "10"}, {"omemo", ",O1"},
                             {"omemon", "少冰"}, {"oaddprice", "5.5"}}});
    const SizeSeasoningChoice c = askSizesAndSeasonings(host, 2, 7, "M1", "1");
    QVERIFY(c.confirmed);
    QCOMPARE(c.smemon, QString("大杯"));
    QCOMPARE(c.oaddPrice, text::Decimal::fromString("5.5"));
    // The handheld station gets its own forms; a form left without an answer keeps the start.
    host.publics()._xMobilemark = 1;
    // No answer is queued, so the start quantity of 2 comes back unchanged.
    QCOMPARE(askItemQuantity(host, text::Decimal::fromString("2")), text::Decimal::fromString("2"));
    host.queueAnswer({true, {{"staff", "S01"}, {"code", "9"}}});
    const StaffAnswer staff = askStaff(host, false);
    QCOMPARE(staff.staff, QString("S01"));
    QCOMPARE(staff.code, QString("9"));
    // Lists the forms in the order asked. The first was asked before the mobile mark was set, the
    // other two after it.
    QCOMPARE(host.askedForms, (QStringList{"tsbomadd1", "mtqtyadd", "class2"}));
    // A bundle answer names rows by their place among the rows offered.
    host.queueAnswer({true, {{"taken", QVariantList{QVariantMap{{"row", 1}, {"selqty", "2"}}, QVariantMap{{"row", 9}}}}}});
    BundleRow a, b;
    a.goodname2 = "薯條";
    b.goodname2 = "可樂";
    const QList<BundleRow> taken = offerBundle(host, "漢堡", {a, b});
    QCOMPARE(taken.size(), 1);
    QCOMPARE(taken.first().goodname2, QString("可樂"));
    // The quantity comes from the answer and is put into the returned copy of the row.
    QCOMPARE(taken.first().selqty, text::Decimal::fromString("2"));
}

void TstTouchFrame::picturesAndPagerTexts()
{
    for (const char *name : {"vmback.bmp", "vmnext.bmp", "tselect.png", "emplogo.bmp"}) {
        const QString file = pictureFile(QString::fromLatin1(name));
        QVERIFY2(!file.isEmpty(), name);
        // Finding the path is not enough: a file that Qt cannot decode gives a null image.
        QVERIFY2(!QImage(file).isNull(), name);
    }
    // Has to run before the language is switched below, as it expects the Chinese captions.
    QCOMPARE(pagerCaptions(true), (QStringList{"上頁", "下頁"}));
    setSetting("english_ui", "!");
    QCOMPARE(pagerCaptions(true), (QStringList{"PgUp", "PgDn"}));
    // With false the captions ignore the English setting.
    QCOMPARE(pagerCaptions(false), (QStringList{"上頁", "下頁"}));
    // Relies on the English setting made above: family and weight change, while the size of 12 is
    // kept.
    const QFont f = interfaceFont(QFont("Noto Sans CJK TC", 12), true);
    QCOMPARE(f.family(), QString("Arial"));
    QVERIFY(f.bold());
    QCOMPARE(f.pointSize(), 12);
    // A tile that always reads local tables does so whatever the host says.
    QTemporaryDir dir;
    HarnessHost host(hostFile(dir), {}, 3, 3, 3);
    // The host was given an empty server connection, so a read that follows this switch has to
    // fail.
    host.props().psqlquery = true;
    QVERIFY(!readRecords(host, "SELECT goodno FROM {goods}").ok);
    // The same statement works once the source is forced, which shows that the argument overrides
    // the host's switch.
    QVERIFY(readRecords(host, "SELECT goodno FROM {goods}", {}, Source::Local).ok);
}

// Creates the application object that the widgets need before any slot runs. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TstTouchFrame)
#include "tst_touchframe.moc"
