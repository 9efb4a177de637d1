// The ordering screen's buttons and the option forms' buttons driven through the harness: one
// paging table over the three pagers, the goods touch's cases, the menu and kind fills, the
// option item rules, the quantity form's answers, failures, and one scenario on local tables
// and on a PostgreSQL server giving the same lines.

#include "common/settings.h"
#include "harnesshost.h"
#include "platform/db/values.h"
#include "serverfixture.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"
#include "touch/goodstouch.h"
#include "touch/optionbuttons.h"
#include "touch/orderscreen.h"
#include "touch/paging.h"
#include "touch/touch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// Prices are built from text, so an expected value such as 12.6 is exact and does not pass through
// a double.
Decimal D(const char *t)
{
    return Decimal::fromString(QString::fromLatin1(t));
}

// A row into a table of the host's file (values as the field's type) or of the server.
bool put(const QSqlDatabase &db, const QString &table, const QVariantMap &values, bool server = false)
{
    // The table definition decides how each value is bound, so a table unknown to touchTableDef
    // fails here before any SQL is built.
    const db::TableDef *def = touchTableDef(table);
    if (!def)
        return false;
    QStringList names, marks;
    QVariantList bound;
    // Names, marks and bound values grow in the same pass over the map, so position i means the
    // same column in all three lists.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        const db::FieldDef *f = def->field(it.key());
        QVariant v = it.value();
        // A test may write a numeric field as an int or as text such as "33.5"; both go through
        // text into a Decimal. A column without a definition keeps its value as given.
        if (f && f->type == db::FieldType::Numeric && v.metaType() != QMetaType::fromType<Decimal>())
            v = QVariant::fromValue(Decimal::fromString(v.toString()));
        // The server takes a decimal as its text, while the host's file needs the field's storage
        // form. options() shows that form for addprice, where 5 is stored as 50000.
        if (server)
            bound << (v.metaType() == QMetaType::fromType<Decimal>() ? QVariant(v.value<Decimal>().toString()) : v);
        else
            bound << (f ? db::toStorage(*f, v) : v);
    }
    QSqlQuery q(db);
    // Only the table and column names are put into the statement text; the values are bound by
    // position below. On the server, sourceName gives the table name to use.
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(server ? sourceName(table, true) : table, names.join(','), marks.join(',')));
    for (int i = 0; i < bound.size(); ++i)
        q.bindValue(i, bound.at(i));
    if (!q.exec()) {
        // The callers check only the returned bool, so the table and the database's error text are
        // written to the log here.
        qWarning() << table << q.lastError().text();
        return false;
    }
    return true;
}

// Two digits keep made-up numbers and captions the same width: 7 gives "07", 12 stays "12".
QString two(int i)
{
    return QString::number(i).rightJustified(2, QLatin1Char('0'));
}

// The captions of the visible slots of a container, joined by "|", and whether the pager shows.
QString shown(HarnessHost &host, const QString &container, int n)
{
    QStringList out;
    // isVisibleTo(&host) asks whether the slot would show if the host did, so this works although
    // most tests never show the window. Slots of another class and hidden slots are skipped. A
    // visible slot with an empty caption still counts and leaves an empty part between the bars.
    for (int i = 1; i <= n; ++i)
        if (auto *b = qobject_cast<TouchButton *>(host.slot(container, i)); b && b->isVisibleTo(&host))
            out << b->gname->text();
    // With captions and a pager the result is "G01|G02 +pager"; with no visible slot and a hidden
    // pager it is the empty string.
    return out.join('|') + (host.pager(container)->isVisibleTo(&host) ? QStringLiteral(" +pager") : QString());
}

int whole(const QVariant &v)
{
    return int(toWhole(v));
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, so each row starts with a new site and
// a new database file, and nothing but the row's own setup is in the tables. The helpers below
// build either an ordering host with order T1 or an option form on goods M1/1/1; the tests press
// buttons on these and then read the cursors, boxes and selection.
class TstOrderButtons : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The site is set up first because the tests write settings and read the messenger's texts
        // through it.
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        m_db = openHostFile(m_dir->filePath("touch.db"), QStringLiteral("touchhost"), &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
    }
    void cleanup()
    {
        // The extension is set for the whole program, so one left by extensionRefusal() would
        // change the prices and refusals of the tests after it.
        setGoodsTouchExtension(nullptr);
        m_db.close();
        // The member must let go of the connection before removeDatabase, otherwise Qt warns that
        // the connection is still in use. The directory goes last, when the file in it is closed.
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("touchhost"));
        m_dir.reset();
        m_site.reset();
    }

    void pageRule();
    void pagers_data();
    void pagers();
    void goodsTouch_data();
    void goodsTouch();
    void setMealComponents();
    void taxAndCounters_data();
    void taxAndCounters();
    void fills_data();
    void fills();
    void options_data();
    void options();
    void setMealPrices_data();
    void setMealPrices();
    void quantityAnswers_data();
    void quantityAnswers();
    void groupPager();
    void sizes();
    void failedReadKeepsSelection();
    void failuresLeaveOrder();
    void extensionRefusal();
    void localAndServer();
    void bothLanguages();

private:
    // An ordering host with the screen's own classes and an open order T1.
    std::unique_ptr<HarnessHost> screen(int goods = 6, const QSqlDatabase &server = {})
    {
        // The slot and pager factories passed here make the containers hold the screen's real
        // classes, which is why the tests can cast slots to mmenubtn, kmenubtn and gmenubtn. The
        // server connection is invalid unless a test passes one.
        auto h = std::make_unique<HarnessHost>(m_db, server, 4, 4, goods, nullptr, touchSlot, touchPager);
        order(*h);
        return h;
    }
    // Gives the host an empty order T1 with known counters. A failed check in this helper, as in
    // items() and goodsRows(), returns from the helper only; the test is marked as failed but runs
    // on.
    void order(HarnessHost &h)
    {
        QSqlQuery q(h.localData());
        // Tests that build a second screen on the same file would otherwise find the lines and the
        // header of the first one.
        q.exec("DELETE FROM outp");
        q.exec("DELETE FROM opitem");
        // The counters hold the last numbers used: from imaxno 3 and bmaxno 2 the first new line
        // gets pkno 4 and bpkno 3. The tax rate of 10 is what taxAndCounters() expects when the
        // rate comes from the order.
        QVERIFY(put(h.localData(), "outp", {{"tradeno", "T1"}, {"imaxno", 3}, {"bmaxno", 2}, {"taxrate", 10}}));
        db::BufferedView *head = h.cursor("outp_v");
        // The start value selects the order, so it has to be set before the requery that loads the
        // header.
        head->setStartValue("T1");
        QVERIFY(head->requery());
        QVERIFY(h.cursor("opitem_v")->requery());
    }
    // The form stands on goods 1 of kind 1 in menu M1. Rows a test adds to the goods' own lists
    // need tsmno M1, kpkno 1 and gpkno 1 to belong to it.
    std::unique_ptr<HarnessOptionForm> optionForm(int items = 6)
    {
        HostProperties p;
        p.pmtotbtns = 4;
        p.pmtotbtno = 4;
        // One slot fewer than this number holds items: with the default 6 a page shows five.
        p.pmtotbtnoi = items;
        p.pmtotbtnp = 4;
        p.pmtotbtnpi = items;
        p.ptsmenuno = "M1";
        p.ptskno = 1;
        p.ptsgno = 1;
        return std::make_unique<HarnessOptionForm>(m_db, QSqlDatabase(), p);
    }
    // Loads a group into the item slots through a group button.
    bool loadGroup(HarnessOptionForm &f, OptionFamily family, const QString &group)
    {
        // The first group slot is given the wanted group by hand and clicked, so a test needs no
        // filled group list. Calling this again with another group replaces the items shown but
        // keeps the selection, which setMealPrices() relies on.
        auto *b = qobject_cast<OptionGroupButton *>(f.slot(family == OptionFamily::Seasoning ? "menuctno" : "menuctnp", 1));
        b->ptsgsno = group;
        return b->click();
    }
    gmenubtns *item(HarnessOptionForm &f, OptionFamily family, int n)
    {
        // The result is null when the slot is not a gmenubtns; the callers use it without a check.
        return qobject_cast<gmenubtns *>(f.slot(family == OptionFamily::Seasoning ? "menuctnoi" : "menuctnpi", n));
    }
    // Adds count items to a group, numbered and ordered from 1 and named after the group, so item
    // 3 of SG is "SG03". Entries of extra are set on every row and replace a default of the same
    // name.
    void items(const QString &table, const QString &group, int count, const QVariantMap &extra = {})
    {
        for (int i = 1; i <= count; ++i) {
            QVariantMap row{{"gtstno", group}, {"pkno", i}, {"line_no", i},
                            {table == "tststm" ? "tstname" : "pkgoodname", group + two(i)}};
            for (auto it = extra.begin(); it != extra.end(); ++it)
                row.insert(it.key(), it.value());
            QVERIFY(put(m_db, table, row));
        }
    }
    // Adds named goods to kind 1 of M1 without any goods record, so a price can only come from the
    // menu row's 10.
    void goodsRows(int count)
    {
        for (int i = 1; i <= count; ++i)
            QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", i}, {"goodno", "G" + two(i)},
                                        {"goodname2", "G" + two(i)}, {"line_no", i}, {"listprice", 10}}));
    }
    int lines(HarnessHost &h) { return h.cursor("opitem_v")->rowCount(); }
    QVariant line(HarnessHost &h, int row, const char *field) { return h.cursor("opitem_v")->value(row, QString::fromLatin1(field)); }
    // The counter is read from the header's cursor and not from the table, so it includes changes
    // the touch has made but not written.
    int counter(HarnessHost &h, const char *field) { return whole(h.cursor("outp_v")->value(QString::fromLatin1(field))); }

    std::unique_ptr<vm::test::TempSite> m_site;
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
};

void TstOrderButtons::pageRule()
{
    // No rows means no page at all, not one empty page.
    QCOMPARE(pageCount(0, 6), 0);
    // Six slots give five items to a page, so five rows still fit on one and the sixth row opens a
    // second: 12 rows need 5 + 5 + 2, three pages.
    QCOMPARE(pageCount(5, 6), 1);
    QCOMPARE(pageCount(6, 6), 2);
    QCOMPARE(pageCount(12, 6), 3);
    // With two slots each page has room for one item, so three rows need three pages.
    QCOMPARE(pageCount(3, 2), 3);
    // Next stops at the last page, and with no pages it stays at 0 and does not move to 1.
    QCOMPARE(pageAfterNext(3, 3), 3);
    QCOMPARE(pageAfterNext(0, 0), 0);
    // Back stops at page 1, the lower end of the range.
    QCOMPARE(pageAfterBack(1), 1);
    QCOMPARE(pageAfterBack(2), 1);
}

void TstOrderButtons::pagers_data()
{
    QTest::addColumn<QString>("list");      // goods, seasoning, setmeal
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("mode");          // the pager's mode; 0: never set
    QTest::addColumn<QString>("presses");   // N next, B back
    QTest::addColumn<QStringList>("pages"); // what shows first and after each press
    const QStringList five{"01|02|03|04|05"};
    for (const char *list : {"goods", "seasoning", "setmeal"}) {
        const QString l = QString::fromLatin1(list);
        const QString p = l == "goods" ? "G" : l == "seasoning" ? "SG" : "PG";
        // Builds the text shown() returns for a page, so an expected page is given as item
        // numbers. The prefix matches the names made by goodsRows() and items().
        auto names = [&](QList<int> ids, bool pager) {
            QStringList n;
            for (int i : ids)
                n << p + two(i);
            return n.join('|') + (pager ? " +pager" : "");
        };
        QTest::newRow(qPrintable(l + ": 5 rows, one page")) << l << 5 << 0 << "" << QStringList{names({1, 2, 3, 4, 5}, false)};
        // The second Next is pressed on the last page and must show the same page again.
        QTest::newRow(qPrintable(l + ": 6 rows, two pages")) << l << 6 << 3 << "NN"
            << QStringList{names({1, 2, 3, 4, 5}, true), names({6}, true), names({6}, true)};
        // Three presses each way go one past both ends: 1, 2, 3, 3 and then 2, 1, 1.
        QTest::newRow(qPrintable(l + ": 12 rows, three pages")) << l << 12 << 3 << "NNNBBB"
            << QStringList{names({1, 2, 3, 4, 5}, true), names({6, 7, 8, 9, 10}, true), names({11, 12}, true),
                           names({11, 12}, true), names({6, 7, 8, 9, 10}, true), names({1, 2, 3, 4, 5}, true),
                           names({1, 2, 3, 4, 5}, true)};
        // With mode 0 the press succeeds but page 1 stays, although 12 rows have more pages.
        QTest::newRow(qPrintable(l + ": mode 0 only refreshes")) << l << 12 << 0 << "N"
            << QStringList{names({1, 2, 3, 4, 5}, true), names({1, 2, 3, 4, 5}, true)};
    }
}

// Runs the same presses over the goods list and the two option lists. The three differ in setup
// and pager class, but the page contents and limits have to be equal.
void TstOrderButtons::pagers()
{
    QFETCH(QString, list);
    QFETCH(int, rows);
    QFETCH(int, mode);
    QFETCH(QString, presses);
    QFETCH(QStringList, pages);
    std::unique_ptr<HarnessHost> host;
    std::unique_ptr<HarnessOptionForm> form;
    HarnessHost *h = nullptr;
    QString container;
    if (list == "goods") {
        // The rows must be in the table before the first page is filled, since the page count is
        // taken at that point.
        goodsRows(rows);
        host = screen(6);
        host->props().ptsmenuno = "M1";
        host->props().ptskno = 1;
        QVERIFY(fillFirstPage(*host, 3));
        h = host.get();
        container = "goodctn";
        QCOMPARE(host->props().ptsgpage, pageCount(rows, 6));
        QCOMPARE(host->props().ptsgno, 1);
    } else {
        // Both option lists use the same form; the family decides the item table, the group name
        // and the container.
        const bool seasoning = list == "seasoning";
        items(seasoning ? "tststm" : "tststgi", seasoning ? "SG" : "PG", rows);
        form = optionForm(6);
        QVERIFY(loadGroup(*form, seasoning ? OptionFamily::Seasoning : OptionFamily::SetMeal, seasoning ? "SG" : "PG"));
        h = form.get();
        container = seasoning ? "menuctnoi" : "menuctnpi";
        QCOMPARE(form->props().ptsgxno, 1);
    }
    QWidget *pager = h->pager(container);
    // The goods list has a pointbtn and the option lists an OptionPager, so each use tries both
    // casts. Only rows with mode 0 write the mode; the others keep what the fill or the load left
    // in the pager.
    if (auto *p = qobject_cast<pointbtn *>(pager)) {
        if (mode == 0)
            p->ppmode = 0;
    } else if (auto *o = qobject_cast<OptionPager *>(pager)) {
        if (mode == 0)
            o->ppmode = 0;
    }
    // The list of pages has one entry more than there are presses: entry 0 is the state before the
    // first press, entry i + 1 the state after press i.
    QCOMPARE(shown(*h, container, 6), pages.at(0));
    for (int i = 0; i < presses.size(); ++i) {
        const bool next = presses.at(i) == 'N';
        if (auto *p = qobject_cast<pointbtn *>(pager))
            QVERIFY(next ? p->next() : p->back());
        else if (auto *o = qobject_cast<OptionPager *>(pager))
            QVERIFY(next ? o->next() : o->back());
        QCOMPARE(shown(*h, container, 6), pages.at(i + 1));
    }
}

// Each row changes one thing against a plain goods G7. An empty message means that the text is not
// checked, not that nothing was said.
void TstOrderButtons::goodsTouch_data()
{
    QTest::addColumn<QVariantMap>("row");        // the menu row's fields over a plain goods
    QTest::addColumn<QString>("recordPrice");    // the goods record's list price; empty: no record
    QTest::addColumn<QString>("slotPrice");
    QTest::addColumn<QVariantMap>("answer");     // the option form's answer; "accepted" false: left
    QTest::addColumn<QString>("discount");       // customer's discrate; empty: discount setting off
    QTest::addColumn<int>("added");              // lines added
    QTest::addColumn<QString>("price2");         // saleprice2 and saleprice of the goods' line
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("message");
    const QVariantMap none;
    // A slot price of 0 counts as no price, so the record's 12 is used.
    QTest::newRow("plain, record's price") << none << "12" << "0" << none << "" << 1 << "12" << "12" << "";
    // Without a goods record and without a slot price the line is still added, at price 0.
    QTest::newRow("no record: 0") << none << "" << "0" << none << "" << 1 << "0" << "0" << "";
    QTest::newRow("slot price wins") << none << "12" << "15" << none << "" << 1 << "15" << "15" << "";
    QTest::newRow("stopped") << QVariantMap{{"stopmark", 1}} << "12" << "0" << none << "" << 0 << "" << ""
                             << "S 此商品已停售";
    // Leaving the option form gives up the whole touch, while confirming it without a choice, as
    // in the next row, adds the goods at its list price.
    QTest::newRow("options left: nothing") << QVariantMap{{"sizeqty", 2}} << "12" << "0"
                                           << QVariantMap{{"accepted", false}} << "" << 0 << "" << "" << "";
    QTest::newRow("options confirmed empty: list price") << QVariantMap{{"sizeqty", 2}} << "12" << "0"
                                                         << QVariantMap{{"accepted", true}} << "" << 1 << "12" << "12" << "";
    // The size's 20 replaces the list price of 12 and stands alone in saleprice2; saleprice also
    // takes the options' 5, giving 25.
    QTest::newRow("size price and add price") << QVariantMap{{"sizeqty", 2}} << "12" << "0"
        << QVariantMap{{"accepted", true}, {"smemo", "         2"}, {"smemon", "大"}, {"sizeprice", "20"},
                       {"omemo", ",x"}, {"omemon", "辣(+5)"}, {"oaddprice", "5"}}
        << "" << 1 << "20" << "25" << "";
    // A size with price 0 is a size without a price of its own, so the list price of 12 stays.
    QTest::newRow("size price 0 keeps list price") << QVariantMap{{"sizeqty", 2}} << "12" << "0"
        << QVariantMap{{"accepted", true}, {"smemo", "         2"}, {"smemon", "中"}, {"sizeprice", "0"}}
        << "" << 1 << "12" << "12" << "";
    // A goods marked as a set meal but with no groups to choose from adds nothing, and no option
    // answer is prepared for it.
    QTest::newRow("set meal without groups: nothing") << QVariantMap{{"pakmark", 1}, {"pakqty", 0}} << "12" << "0"
                                                      << none << "" << 0 << "" << "" << "";
    // 12.5 * 90 % = 11.25, which is rounded to 11. saleprice2 keeps the price before the discount.
    QTest::newRow("discount 90") << none << "12.5" << "0" << none << "90" << 1 << "12.5" << "11" << "";
    // The mark on the menu row keeps the customer's rate of 90 from being applied.
    QTest::newRow("discount, no discount goods") << QVariantMap{{"notdis", 1}} << "12.5" << "0" << none << "90" << 1
                                                 << "12.5" << "12.5" << "";
    // A rate of 0 means no discount; taken as a percentage it would make the goods free.
    QTest::newRow("discount, rate 0") << none << "12.5" << "0" << none << "0" << 1 << "12.5" << "12.5" << "";
}

// Touches goods G7 once on an order whose counters are 3 and 2, then checks the result, the
// message, the counters and, when a line was added, the line's fields and the boxes.
void TstOrderButtons::goodsTouch()
{
    QFETCH(QVariantMap, row);
    QFETCH(QString, recordPrice);
    QFETCH(QString, slotPrice);
    QFETCH(QVariantMap, answer);
    QFETCH(QString, discount);
    QFETCH(int, added);
    QFETCH(QString, price2);
    QFETCH(QString, price);
    QFETCH(QString, message);
    // The menu row costs 3 and the goods record below costs 4, so the line's cost tells which of
    // the two was used.
    QVariantMap r{{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 7}, {"goodno", "G7"}, {"goodname2", "咖啡"}, {"line_no", 1},
                  {"cost", 3}};
    // The row's own fields are inserted over the plain ones, replacing any of the same name.
    for (auto it = row.begin(); it != row.end(); ++it)
        r.insert(it.key(), it.value());
    QVERIFY(put(m_db, "tsmmg", r));
    if (!recordPrice.isEmpty())
        QVERIFY(put(m_db, "goods", {{"goodno", "G7"}, {"listprice", recordPrice}, {"cost", 4}}));
    // This is on for every row, so the discount row with notdis set differs from the others in its
    // data alone.
    setSetting("gmenubtn_read_no_discount", "1");
    // The customer number is put in the box in every case, but without this setting there is
    // neither a discount to read nor a customer record.
    if (!discount.isEmpty()) {
        setSetting("gmenubtn_customer_discount", "1");
        QVERIFY(put(m_db, "ctm", {{"ctmno", "C1"}, {"discrate", discount}}));
    }
    auto host = screen();
    host->setBoxText("fgetkey2", "C1");
    // The answer must be waiting before the touch runs, because the touch opens the option form
    // and uses its answer in the same call.
    if (!answer.isEmpty())
        host->queueAnswer({answer.value("accepted").toBool(), answer});
    GoodsTouch touch(*host, {"G7", "咖啡", D(qPrintable(slotPrice)), "M1", 1, 7});
    // run() returns true only when the order got a line, so a stopped goods and an option form
    // that was left both give false.
    QCOMPARE(touch.run(), added > 0);
    QCOMPARE(lines(*host), added);
    if (!message.isEmpty())
        QCOMPARE(m_site->messenger().texts().last(), message);
    QCOMPARE(counter(*host, "imaxno"), added ? 4 : 3);    // nothing added: no counter moved
    QCOMPARE(counter(*host, "bmaxno"), added ? 3 : 2);
    // Without a new line, row 0 does not exist and the field checks below have nothing to read.
    if (!added)
        return;
    QCOMPARE(line(*host, 0, "saleprice2").value<Decimal>(), D(qPrintable(price2)));
    QCOMPARE(line(*host, 0, "saleprice").value<Decimal>(), D(qPrintable(price)));
    QCOMPARE(line(*host, 0, "cost").value<Decimal>(), D("3"));            // the menu row's cost wins
    // line_no counts from the lines in the order and starts at 1, while pkno and bpkno continue
    // the header's counters: 3 + 1 and 2 + 1.
    QCOMPARE(whole(line(*host, 0, "line_no")), 1);
    QCOMPARE(whole(line(*host, 0, "pkno")), 4);
    QCOMPARE(whole(line(*host, 0, "bpkno")), 3);
    QCOMPARE(line(*host, 0, "goodno").toString().trimmed(), QString("G7"));
    QCOMPARE(host->boxText("stextbox1"), QString("咖啡"));
    QCOMPARE(host->boxText("stextbox8"), QString("1"));
    // The line's remark joins the size name and the option names with a slash. This row is the one
    // whose answer carries both.
    if (answer.value("smemon").toString() == "大")
        QCOMPARE(line(*host, 0, "rem").toString(), QString("大/辣(+5)"));
}

// Touches a set meal on an order that already has a line and checks where the component lines go
// and which numbers they get.
void TstOrderButtons::setMealComponents()
{
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 7}, {"goodno", "S7"}, {"goodname2", "套餐"},
                                {"pakmark", 1}, {"pakqty", 1}, {"listprice", 100}}));
    // gtstno ties the goods to its group: this row hangs group PG on goods 7, and the three items
    // below belong to the same group.
    QVERIFY(put(m_db, "tsmmgp", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 7}, {"gtstno", "PG"}, {"pkname", "主菜"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tststgi", {{"gtstno", "PG"}, {"pkno", 1}, {"pkgoodname", "雞腿"}, {"goodno", "C1"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tststgi", {{"gtstno", "PG"}, {"pkno", 2}, {"pkgoodname", "排骨"}, {"goodno", "C2"}, {"line_no", 2}}));
    QVERIFY(put(m_db, "tststgi", {{"gtstno", "PG"}, {"pkno", 3}, {"pkgoodname", "魚"}, {"goodno", "C3"}, {"line_no", 3}}));
    auto host = screen();
    // An order line without an id before the touch gets one at its end.
    QVERIFY(host->cursor("opitem_v")->appendValues({{"tradeno", "T1"}, {"line_no", QVariant::fromValue(Decimal(5))},
                                                    {"goodname2", "舊"}}) >= 0);
    // The set-meal form run for real: two items taken, the first with the quantity 0.
    host->formHandler = [&](const QString &name, const QVariantMap &) -> std::optional<OutsideAnswer> {
        // This handler answers for the set-meal form alone; for another form name it returns no
        // answer.
        if (name != "tsbomadd2")
            return std::nullopt;
        auto form = optionForm(6);
        if (!loadGroup(*form, OptionFamily::SetMeal, "PG"))
            return OutsideAnswer{};
        // Item 3 is put in before item 2 is clicked, so the taking order is the reverse of the
        // list order the lines must follow.
        form->selection().putSetMeal(itemKey("PG", 3), 0);
        item(*form, OptionFamily::SetMeal, 2)->click();
        // The form ends with this call, so the selection is handed over as an answer and nothing
        // points back into the form.
        return form->selection().answer();
    };
    GoodsTouch touch(*host, {"S7", "套餐", Decimal(), "M1", 1, 7});
    QVERIFY(touch.run());
    QCOMPARE(lines(*host), 4);
    // The old line, the goods' line, then the components in the list's order.
    QCOMPARE(line(*host, 1, "goodname2").toString(), QString("套餐"));
    QCOMPARE(whole(line(*host, 1, "line_no")), 6);
    // A component's name gets a leading "-", which sets it apart from the goods it belongs to.
    QCOMPARE(line(*host, 2, "goodname2").toString(), QString("-排骨"));
    QCOMPARE(line(*host, 3, "goodname2").toString(), QString("-魚"));
    QCOMPARE(line(*host, 3, "tradeqty").value<Decimal>(), Decimal(1));   // quantity 0 -> 1
    QCOMPARE(line(*host, 2, "okind").toString(), QString("附"));
    // The component keeps the key of its item, made of group and item number, so it can be traced
    // back to the set-meal list.
    QCOMPARE(line(*host, 2, "pmemo").toString(), itemKey("PG", 2));
    QCOMPARE(whole(line(*host, 2, "line_no")), 7);
    QCOMPARE(whole(line(*host, 3, "line_no")), 8);
    // The goods and its components share one bpkno, which ties them together; it is raised once
    // for the touch, from 2 to 3.
    for (int r = 1; r <= 3; ++r)
        QCOMPARE(whole(line(*host, r, "bpkno")), 3);
    QList<int> ids;
    for (int r = 0; r < 4; ++r)
        ids << whole(line(*host, r, "pkno"));
    QCOMPARE(ids, (QList<int>{5, 4, 6, 7}));   // goods 4; the old line and the components after
    QCOMPARE(host->boxText("stextbox5"), QString("1"));  // components are not counted
}

void TstOrderButtons::taxAndCounters_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("rateSetting");
    QTest::addColumn<QString>("shownTax");
    QTest::addColumn<QString>("withTax");
    QTest::newRow("三聯, 5 %") << "三聯" << "0" << "7" << "262";        // 250 * 5 % = 12.5 -> 13
    // order() sets the tax rate to 10, so 250 * 10 % = 25 is added to 250.
    QTest::newRow("三聯, order's rate") << "三聯" << "!" << "7" << "275";
    // With this invoice kind the rate plays no part: the 7 shown in getkey7 is added as it is, 250
    // + 7 = 257.
    QTest::newRow("二聯: the shown tax") << "二聯" << "!" << "7" << "257";
}

void TstOrderButtons::taxAndCounters()
{
    QFETCH(QString, invoice);
    QFETCH(QString, rateSetting);
    QFETCH(QString, shownTax);
    QFETCH(QString, withTax);
    setSetting("gmenubtn_tax_rate_from_order", rateSetting);
    // The menu row has no price; the 125 comes from the slot's price given to each touch.
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G1"}, {"goodname2", "茶"}}));
    auto host = screen();
    host->setBoxText("getkey11", invoice);
    host->setBoxText("getkey7", shownTax);
    // The same goods touched twice gives two lines and not one with a quantity of 2: the total is
    // 2 * 125 = 250 and the second line has line_no 2.
    for (int i = 0; i < 2; ++i)
        QVERIFY(GoodsTouch(*host, {"G1", "茶", Decimal(125), "M1", 1, 1}).run());
    QCOMPARE(host->boxText("getkey6"), QString("250"));
    QCOMPARE(host->boxText("stextbox3"), withTax == "262" ? QString("263") : withTax);
    QCOMPARE(host->boxText("getkey7"), shownTax);     // never written
    // Each touch raises the counter once, from 3 over 4 to 5.
    QCOMPARE(counter(*host, "imaxno"), 5);
    QCOMPARE(whole(line(*host, 1, "line_no")), 2);
}

void TstOrderButtons::fills_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("kinds");      // the kinds' slots after the menu touch
    QTest::addColumn<QString>("goods");      // the goods' slots
    QTest::addColumn<int>("kindAfter");      // ptskno
    QTest::addColumn<int>("goodsPages");
    QTest::addColumn<QString>("prices");     // the visible goods' price texts
    // The three prices show the rule for a slot: G01 has a record price of 30, which beats the
    // menu row's 10; G02 has no record and falls back to the row's 10; the third has a record
    // price of 0 and falls back to the row's 8.
    QTest::newRow("menu with kinds") << "M1" << "飯類|麵類" << "G01|G02|空" << 1 << 2 << "NT$30|NT$10|NT$8";
    // With no kinds there is nothing to select, so ptskno keeps the 9 set before the touch.
    QTest::newRow("menu without kinds") << "M2" << "" << "" << 9 << 0 << "";
    // The menu's first kind, 5, is selected although it has no goods, and the goods list is left
    // with no pages.
    QTest::newRow("kind without goods") << "M3" << "湯" << "" << 5 << 0 << "";
}

void TstOrderButtons::fills()
{
    QFETCH(QString, menu);
    QFETCH(QString, kinds);
    QFETCH(QString, goods);
    QFETCH(int, kindAfter);
    QFETCH(int, goodsPages);
    QFETCH(QString, prices);
    // M1: two named kinds and one without a name; kind 1 has goods with a record price, a
    // missing record and a record price 0, and rows with a null and a blank name.
    QVERIFY(put(m_db, "tsmmk", {{"tsmno", "M1"}, {"pkno", 1}, {"mkdname", "飯類"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tsmmk", {{"tsmno", "M1"}, {"pkno", 2}, {"mkdname", "麵類"}, {"line_no", 2}}));
    QVERIFY(QSqlQuery(m_db).exec("INSERT INTO tsmmk (tsmno, pkno, line_no) VALUES ('M1', 3, 3)"));
    QVERIFY(put(m_db, "tsmmk", {{"tsmno", "M3"}, {"pkno", 5}, {"mkdname", "湯"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G01"}, {"goodname2", "G01"}, {"line_no", 1}, {"listprice", 10}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 2}, {"goodno", "NOREC"}, {"goodname2", "G02"}, {"line_no", 2}, {"listprice", 10}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 3}, {"goodno", "G03"}, {"goodname2", "空"}, {"line_no", 3}, {"listprice", 8}}));
    // This row and the next have line_no 0, so they would come first in the list if rows without a
    // name were not dropped.
    QVERIFY(QSqlQuery(m_db).exec("INSERT INTO tsmmg (tsmno, kpkno, pkno, line_no) VALUES ('M1', 1, 4, 0)"));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 5}, {"goodname2", " "}, {"line_no", 0}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 6}, {"goodname2", "G06"}, {"line_no", 6}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 7}, {"goodname2", "G07"}, {"line_no", 7}}));
    QVERIFY(put(m_db, "goods", {{"goodno", "G01"}, {"listprice", 30}}));
    QVERIFY(put(m_db, "goods", {{"goodno", "G03"}, {"listprice", 0}}));
    auto host = screen(4);
    // 9 belongs to no kind or goods in the tables, so a value that is still 9 afterwards was not
    // written by the touch.
    host->props().ptskno = 9;
    host->props().ptsgno = 9;
    auto *m = qobject_cast<mmenubtn *>(host->slot("menuctn", 1));
    m->ptsmenuno = menu;
    QVERIFY(m->touch());
    QCOMPARE(shown(*host, "kindctn", 4), kinds);
    QCOMPARE(host->props().ptskno, kindAfter);
    QCOMPARE(host->props().ptsgpage, goodsPages);
    QCOMPARE(host->props().ptsgpagen, 1);
    // The two menus that end without goods are done here; what follows needs the goods of M1.
    if (menu != "M1") {
        QCOMPARE(shown(*host, "goodctn", 4), goods);
        QCOMPARE(host->props().ptsgno, 9);    // unchanged
        return;
    }
    // Five named goods in four slots: two pages, the rows without a name left out.
    QCOMPARE(host->props().ptsgpage, 2);
    QCOMPARE(shown(*host, "goodctn", 4), goods + " +pager");
    // The prices are read from the slots themselves, so this checks what the user sees and not the
    // rows behind it.
    QStringList p;
    for (int i = 1; i <= 3; ++i)
        p << qobject_cast<gmenubtn *>(host->slot("goodctn", i))->gprice->text();
    QCOMPARE(p.join('|'), prices);
    // The pager prices a page by the same rule; Back to page 1 shows the same prices.
    auto *pager = qobject_cast<pointbtn *>(host->pager("goodctn"));
    QCOMPARE(pager->ppmode, 3);
    QVERIFY(pager->next());
    // Four slots show three goods, so the second page holds the remaining two and its third slot
    // is hidden.
    QCOMPARE(shown(*host, "goodctn", 4), QString("G06|G07 +pager"));
    QVERIFY(pager->back());
    QStringList again;
    for (int i = 1; i <= 3; ++i)
        again << qobject_cast<gmenubtn *>(host->slot("goodctn", i))->gprice->text();
    QCOMPARE(again.join('|'), prices);
    // After paging, another kind shows its page 1.
    QVERIFY(pager->next());
    auto *k = qobject_cast<kmenubtn *>(host->slot("kindctn", 2));
    QVERIFY(k->touch());
    QCOMPARE(host->props().ptskno, 2);
    QCOMPARE(host->props().ptsgpagen, 1);
    // The second kind has no goods: the slots of the first kind must be hidden, and the pager with
    // them.
    QCOMPARE(shown(*host, "goodctn", 4), QString());
    // The goods slot's name touch only sinks it.
    auto *g = qobject_cast<gmenubtn *>(host->slot("goodctn", 1));
    g->touchName();
    QCOMPARE(g->frameShadow(), QFrame::Sunken);
}

void TstOrderButtons::options_data()
{
    QTest::addColumn<QVariantMap>("flags");    // oneflag / maxflag of the group's items
    QTest::addColumn<QList<int>>("clicks");    // items clicked in order (items 6 to 8 are on page 2)
    QTest::addColumn<QString>("taken");        // the items of the selection, in the string's order
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");
    const QVariantMap free;
    QTest::newRow("two taken, add prices") << free << QList<int>{1, 2} << "1,2" << "SG01,SG02(+5)" << "5" << "";
    // A click on a taken item takes it away, together with its name and its price.
    QTest::newRow("taken again: away") << free << QList<int>{1, 2, 2} << "1" << "SG01" << "0" << "";
    // The caption rounds 12.6 to 13, but the total adds the exact price, so roundings do not pile
    // up.
    QTest::newRow("rounded name, exact price") << free << QList<int>{3} << "3" << "SG03(+13)" << "12.6" << "";
    // With oneflag a new item replaces the taken one, even when that one sits on the other page.
    // Of the clicks 6, 1 and 2 the last remains.
    QTest::newRow("one only, across pages") << QVariantMap{{"oneflag", 1}} << QList<int>{6, 1, 2} << "2"
                                            << "SG02(+5)" << "5" << "";
    // The third click is refused with a message and the first two stay. The keys keep the order of
    // taking, 6 then 1, while the names follow the list's order.
    QTest::newRow("maximum, across pages") << QVariantMap{{"maxflag", 2}} << QList<int>{6, 1, 2} << "6,1"
                                           << "SG01,SG06" << "0" << "S 最多只能選2項";
    // Taking item 2 away frees a place, so item 3 fits under the maximum of 2 and no message is
    // expected.
    QTest::newRow("maximum, a taken one away") << QVariantMap{{"maxflag", 2}} << QList<int>{1, 2, 2, 3} << "1,3"
                                               << "SG01,SG03(+13)" << "12.6" << "";
}

void TstOrderButtons::options()
{
    QFETCH(QVariantMap, flags);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, taken);
    QFETCH(QString, names);
    QFETCH(QString, total);
    QFETCH(QString, message);
    // The items' own colours play no part in this test; groupPager() covers them.
    setSetting("order_button_colors", "0");
    items("tststm", "SG", 8, flags);
    // Add prices: item 2 5, item 3 12.6.
    QSqlQuery q(m_db);
    // The file holds addprice in ten-thousandths, and direct SQL bypasses the conversion in put():
    // 5 is written as 50000 and 12.6 as 126000.
    QVERIFY(q.exec("UPDATE tststm SET addprice = 50000 WHERE pkno = 2"));
    QVERIFY(q.exec("UPDATE tststm SET addprice = 126000 WHERE pkno = 3"));
    // The names and the total are worked out from the goods' own list of groups, so SG has to be
    // listed for goods 1; loading the group by hand is not enough.
    QVERIFY(put(m_db, "tsmmgt", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"gtstno", "SG"}, {"line_no", 1}}));
    auto form = optionForm(6);
    form->vars().cPridec = "1";
    QVERIFY(loadGroup(*form, OptionFamily::Seasoning, "SG"));
    auto *pager = qobject_cast<OptionPager *>(form->pager("menuctnoi"));
    // Finds the slot that shows an item now. A slot's place says nothing about its item, since
    // item 6 sits in the first slot of page 2. Hidden slots are passed over because they may still
    // hold an old number.
    auto slotOf = [&](int pkno) {
        for (int i = 1; i <= 5; ++i)
            if (gmenubtns *b = item(*form, OptionFamily::Seasoning, i); b->isVisibleTo(form.get()) && b->ppkno == pkno)
                return b;
        return static_cast<gmenubtns *>(nullptr);
    };
    // There are two pages and the pager stops at both ends, so one press always lands on the
    // wanted page, wherever the list was before.
    for (int pkno : clicks) {
        // The item's page: 1 .. 5 on page 1, the others on page 2.
        QVERIFY(pkno > 5 ? pager->next() : pager->back());
        gmenubtns *b = slotOf(pkno);
        QVERIFY2(b, qPrintable(QString::number(pkno)));
        // The result is not checked here, because the click past the maximum is meant to be
        // refused.
        b->click();
    }
    QStringList keys;
    // The item number starts at position 20 of a key, after the group's part.
    for (const QString &k : form->selection().seasoningKeysOf("SG"))
        keys << QString::number(k.mid(20).trimmed().toInt());
    QCOMPARE(keys.join(','), taken);
    QCOMPARE(form->selection().omemon, names);
    QCOMPARE(form->selection().oaddPrice, D(qPrintable(total)));
    QCOMPARE(form->boxText("stextbox2"), names);
    if (!message.isEmpty())
        QCOMPARE(m_site->messenger().texts().last(), message);
    // Every slot on the page shows the selection.
    for (int i = 1; i <= 5; ++i) {
        // The boxes must agree with the selection also after a replaced or refused item, when the
        // clicked slot is not the only one whose state matters.
        gmenubtns *b = item(*form, OptionFamily::Seasoning, i);
        if (b->isVisibleTo(form.get()))
            QCOMPARE(b->Chkbox1->isChecked(), form->selection().holdsSeasoning(itemKey("SG", b->ppkno)));
    }
}

void TstOrderButtons::setMealPrices_data()
{
    QTest::addColumn<int>("addmark");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QString>("qty");         // the quantity form's answer for item 1 (qtyflag 1)
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("note");
    // In add mode 0 the item's 10 counts once whatever the quantity: 10 + 7 = 17.
    QTest::newRow("add mode 0") << 0 << "0" << "3" << "PG01(+10),OG01(+7)" << "17" << "X3";
    // In add mode 1 the price is multiplied by the quantity: 3 * 10 = 30, and 30 + 7 = 37.
    QTest::newRow("add mode 1") << 1 << "0" << "3" << "PG01(+30),OG01(+7)" << "37" << "X3";
    // The group's fixed price of 50 takes the place of its items' prices in the total, 50 + 7 =
    // 57, while the name still shows the item's own +10.
    QTest::newRow("fixed 50") << 0 << "50" << "2" << "PG01(+10),OG01(+7)" << "57" << "X2";
}

void TstOrderButtons::setMealPrices()
{
    QFETCH(int, addmark);
    QFETCH(QString, fixed);
    QFETCH(QString, qty);
    QFETCH(QString, names);
    QFETCH(QString, total);
    QFETCH(QString, note);
    // Two groups of the goods: PG with the mode under test, OG (add mode 0, no fixed price) whose
    // item is taken first: each group prices its own items.
    items("tststgi", "PG", 2, {{"addprice", 10}, {"qtyflag", 1}});
    items("tststgi", "OG", 1, {{"addprice", 7}});
    QVERIFY(put(m_db, "tststg", {{"gtstno", "PG"}, {"addmark", addmark}, {"taddpri", fixed}}));
    QVERIFY(put(m_db, "tststg", {{"gtstno", "OG"}, {"addmark", 0}, {"taddpri", 0}}));
    // line_no puts PG before OG, which is why the names start with PG01 although OG01 is taken
    // first.
    QVERIFY(put(m_db, "tsmmgp", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"gtstno", "PG"}, {"pkname", "主"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tsmmgp", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"gtstno", "OG"}, {"pkname", "副"}, {"line_no", 2}}));
    auto form = optionForm(6);
    QVERIFY(loadGroup(*form, OptionFamily::SetMeal, "OG"));
    QVERIFY(item(*form, OptionFamily::SetMeal, 1)->click());
    QCOMPARE(item(*form, OptionFamily::SetMeal, 1)->gnote->text(), QString("X1"));   // no quantity asked
    // Loading PG puts its items into the slots that showed OG; the OG item stays in the selection
    // and in the total.
    QVERIFY(loadGroup(*form, OptionFamily::SetMeal, "PG"));
    // The click opens the quantity form at once, so its answer has to be queued before.
    form->queueAnswer({true, {{"qty", qty}}});
    gmenubtns *b = nullptr;
    // The item is looked up by its number, so the test does not depend on the slot it was put in.
    // If it is not found, b stays null and the check below fails.
    for (int i = 1; i <= 2; ++i)
        if (item(*form, OptionFamily::SetMeal, i)->ppkno == 1)
            b = item(*form, OptionFamily::SetMeal, i);
    QVERIFY(b && b->click());
    QCOMPARE(form->askedForms.last(), QString("tqtyadd"));
    QCOMPARE(b->gnote->text(), note);
    QCOMPARE(form->selection().pmemon, names);
    QCOMPARE(form->selection().paddPrice, D(qPrintable(total)));
    // The box shows the total without decimals, while the selection keeps it as a Decimal.
    QCOMPARE(form->boxText("stextbox3"), D(qPrintable(total)).toString(0));
    QCOMPARE(form->selection().setMealQuantity(itemKey("PG", 1)), qty.toInt());
}

// A quantity is taken when it is a whole number from 0 to 99999; the rows stand on both sides of
// each limit.
void TstOrderButtons::quantityAnswers_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<bool>("taken");
    QTest::newRow("whole") << true << "4" << true;
    // 0 is a valid answer and still takes the item; setMealComponents() shows that the order line
    // then gets the quantity 1.
    QTest::newRow("zero") << true << "0" << true;
    QTest::newRow("largest") << true << "99999" << true;
    // The selection string has five places for the quantity, and 100000 needs six.
    QTest::newRow("too large") << true << "100000" << false;
    QTest::newRow("fraction") << true << "1.5" << false;
    QTest::newRow("negative") << true << "-1" << false;
    QTest::newRow("text") << true << "abc" << false;
    // The quantity itself would do, so this row shows that a cancelled form is not read.
    QTest::newRow("cancelled") << false << "4" << false;
}

void TstOrderButtons::quantityAnswers()
{
    QFETCH(bool, accepted);
    QFETCH(QString, qty);
    QFETCH(bool, taken);
    items("tststgi", "PG", 1, {{"qtyflag", 1}});
    auto form = optionForm(6);
    QVERIFY(loadGroup(*form, OptionFamily::SetMeal, "PG"));
    form->queueAnswer({accepted, {{"qty", qty}}});
    gmenubtns *b = item(*form, OptionFamily::SetMeal, 1);
    // A refused answer must leave three things alike: the click's result, the slot's own state and
    // the selection.
    QCOMPARE(b->click(), taken);
    QCOMPARE(b->pselect, taken);
    QCOMPARE(form->selection().holdsSetMeal(itemKey("PG", 1)), taken);
    if (taken)
        QCOMPARE(form->selection().pmemo, "," + itemKey("PG", 1) + qty.rightJustified(5, ' '));
    else
        QVERIFY(form->selection().pmemo.isEmpty());
}

void TstOrderButtons::groupPager()
{
    // With this setting on, slots take colours and fonts from their rows, which the checks on the
    // looks need.
    setSetting("order_button_colors", "1");
    // Five seasoning groups of the goods in four group slots; the fourth has no name.
    for (int i = 1; i <= 5; ++i) {
        // The goods lists group 4 like the others, but tstst gets no row for it, so its slot
        // exists without a caption.
        QVERIFY(put(m_db, "tsmmgt", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"gtstno", "T" + two(i)}, {"line_no", i}}));
        if (i != 4)
            QVERIFY(put(m_db, "tstst", {{"gtstno", "T" + two(i)}, {"gtstname", "群" + two(i)}}));
    }
    // Colours are numbers with red in the lowest byte, then green, then blue: 255 is pure red and
    // 65280, which is 255 * 256, pure green. The font text holds family and size, separated by
    // commas.
    items("tststm", "T01", 2, {{"bbackcolor", 255}, {"gfontcolor", 65280}, {"gfontname", "Noto Serif CJK TC,12,"}});
    auto form = optionForm(6);
    // 200 * 65536 is a blue of 200. The second default is a different colour, so a group slot
    // painted with the wrong one of the two would be noticed.
    form->vars().lnTkbtn_default_color = 200 * 65536;
    form->vars().lnTsmbtn_default_color = 100;
    QVERIFY(fillOptionGroups(*form, OptionFamily::Seasoning));
    // Four group slots show three groups, so five groups need two pages.
    QCOMPARE(form->props().ptsmpageo, 2);
    QCOMPARE(shown(*form, "menuctno", 4), QString("群01|群02|群03 +pager"));
    // A group's items take their rows' looks.
    auto *g1 = qobject_cast<OptionGroupButton *>(form->slot("menuctno", 1));
    QVERIFY(g1->click());
    QCOMPARE(form->props().ptsgsno, QString("T01"));
    gmenubtns *it = item(*form, OptionFamily::Seasoning, 1);
    QCOMPARE(it->look().back, QColor(255, 0, 0));
    QCOMPARE(it->look().fore, QColor(0, 255, 0));
    QCOMPARE(it->look().font.family(), QString("Noto Serif CJK TC"));
    QCOMPARE(it->look().font.pointSize(), 12);
    // A group slot given a look of its own: Back keeps it, Next gives the default.
    SlotLook own = g1->look();
    own.back = QColor(1, 2, 3);
    g1->applyLook(own);
    auto *pager = qobject_cast<OptionPager *>(form->pager("menuctno"));
    QCOMPARE(pager->ppmode, 2);
    // Back on page 1 stays on page 1, so only the handling of the looks is seen here.
    QVERIFY(pager->back());
    QCOMPARE(g1->look().back, QColor(1, 2, 3));
    QVERIFY(pager->next());
    // The text starts with the bar because the first slot is visible with an empty caption,
    // followed by group 5.
    QCOMPARE(shown(*form, "menuctno", 4), QString("|群05 +pager"));    // a group missing from tstst: no caption
    QCOMPARE(g1->look().back, QColor(0, 0, 200));
    QCOMPARE(g1->look().fore, QColor(Qt::black));
}

// Takes, replaces and gives up a size. At most one size is taken, and name, price and number
// change together.
void TstOrderButtons::sizes()
{
    // The name is stored with blanks around it, to check that the selection holds it trimmed.
    QVERIFY(put(m_db, "tsmmgs", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"pkno", 1}, {"sizename", " 中杯 "}, {"listprice", 20}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tsmmgs", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 1}, {"pkno", 2}, {"sizename", "大杯"}, {"listprice", 30}, {"line_no", 2}}));
    auto form = optionForm(6);
    QList<gmenubtns *> b;
    // The size slots are filled by hand: number i and price 10 * (i + 1), so 20 and 30 as in the
    // table. Refresh() then puts the price on the slot.
    for (int i = 1; i <= 2; ++i) {
        b << qobject_cast<gmenubtns *>(form->slot("menuctns", i));
        b.last()->ppkno = i;
        b.last()->pprice = Decimal(10 * (i + 1));
        b.last()->Refresh();
    }
    QCOMPARE(b.at(0)->gprice->text(), QString("NT$20"));
    QVERIFY(b.at(0)->click());
    QVERIFY(b.at(1)->click());     // B while A is taken: only B
    OptionSelection &sel = form->selection();
    // The size number is set to the right in ten places.
    QCOMPARE(sel.smemo, QString("         2"));
    QCOMPARE(sel.smemon, QString("大杯"));
    QCOMPARE(sel.sizePrice, Decimal(30));
    QCOMPARE(form->boxText("stextbox3"), QString("30"));
    QVERIFY(!b.at(0)->pselect && b.at(1)->pselect);
    QVERIFY(b.at(1)->click());     // the taken size again: none
    QVERIFY(sel.smemo.isEmpty() && sel.smemon.isEmpty());
    // Giving up the size also clears its price, so the shown amount goes back to 0 and does not
    // keep the 30.
    QCOMPARE(sel.sizePrice, Decimal());
    QCOMPARE(form->boxText("stextbox3"), QString("0"));
    QVERIFY(!b.at(1)->Chkbox1->isChecked());
    QVERIFY(b.at(0)->click());
    QCOMPARE(sel.smemon, QString("中杯"));   // trimmed
}

// A click whose read fails must change nothing: neither the selection string, nor the slot's
// state, nor its check box.
void TstOrderButtons::failedReadKeepsSelection()
{
    items("tststm", "SG", 3);
    auto form = optionForm(6);
    QVERIFY(loadGroup(*form, OptionFamily::Seasoning, "SG"));
    // The goods' seasoning list can no longer be read.
    QVERIFY(QSqlQuery(m_db).exec("ALTER TABLE tsmmgt RENAME TO tsmmgt_gone"));
    gmenubtns *b = item(*form, OptionFamily::Seasoning, 1);
    QVERIFY(!b->click());
    QCOMPARE(m_site->messenger().texts().last(), QString("S 無法建立通道,請重新進入系統"));
    QVERIFY(form->selection().omemo.isEmpty());
    QVERIFY(!b->pselect);
    QVERIFY(!b->Chkbox1->isChecked());
    // Sizes: a failed read leaves the size not taken.
    QVERIFY(QSqlQuery(m_db).exec("ALTER TABLE tsmmgs RENAME TO tsmmgs_gone"));
    auto *size = qobject_cast<gmenubtns *>(form->slot("menuctns", 1));
    size->ppkno = 2;
    size->pmode = 0;
    // The size path reads another table, so its failure is checked apart from the seasonings'.
    QVERIFY(!size->click());
    QVERIFY(form->selection().smemo.isEmpty());
    QVERIFY(!size->pselect);
}

// A touch that cannot read what it needs ends before the order is changed. The checks look at the
// lines, the counter and the wording of the message.
void TstOrderButtons::failuresLeaveOrder()
{
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G1"}, {"goodname2", "茶"}}));
    // Without this setting the customer table would not be needed, and renaming it would have no
    // effect.
    setSetting("gmenubtn_customer_discount", "1");
    auto host = screen();
    // The customer's discount cannot be read: the message, the order as before.
    QVERIFY(QSqlQuery(m_db).exec("ALTER TABLE ctm RENAME TO ctm_gone"));
    GoodsTouch touch(*host, {"G1", "茶", Decimal(10), "M1", 1, 1});
    QVERIFY(!touch.run());
    QCOMPARE(touch.end(), GoodsTouch::End::Failed);
    QCOMPARE(m_site->messenger().texts().last(), QString("S 無法建立通道,請重新進入系統"));
    QCOMPARE(lines(*host), 0);
    // The failure comes before the counter is raised, unlike a refusal by the extension, which
    // leaves it raised.
    QCOMPARE(counter(*host, "imaxno"), 3);
    // The flags' read failing has its own wording.
    QVERIFY(QSqlQuery(m_db).exec("ALTER TABLE tsmmg RENAME TO tsmmg_gone"));
    // ctm is still renamed here, so getting the other wording shows that the goods' flags are read
    // before the customer's discount.
    QVERIFY(!GoodsTouch(*host, {"G1", "茶", Decimal(10), "M1", 1, 1}).run());
    QCOMPARE(m_site->messenger().texts().last(), QString("S 通道無法建立,請重新進入系統"));
    // A blank slot does nothing at all.
    const int said = int(m_site->messenger().texts().size());
    GoodsTouch blank(*host, {"G1", "  ", Decimal(10), "M1", 1, 1});
    QVERIFY(!blank.run());
    QCOMPARE(blank.end(), GoodsTouch::End::Blank);
    QCOMPARE(int(m_site->messenger().texts().size()), said);
}

namespace {

// A promotion stand-in: refuses goods G9, otherwise re-prices the line and adds one line.
class TestPromotions : public GoodsTouchExtension
{
public:
    PromotionOutcome promote(TouchHost &host, const GoodsLineInput &in) override
    {
        // A refusal hands its message back to the touch, which shows it and takes the line out of
        // the order.
        if (in.keys.goodno == "G9")
            return {true, {}, true, QStringLiteral("S 不能點"), 0};
        db::BufferedView *lines = host.cursor("opitem_v");
        // The line is already in the cursor at in.row when this is called, so it is changed in
        // place. The new price is 1 plus the options' add prices.
        lines->setValue(in.row, "saleprice", QVariant::fromValue(Decimal(1) + in.addPrices));
        lines->setValue(in.row, "okind", QStringLiteral("促"));
        // An empty outcome lets the line stand as it was changed above.
        return {};
    }
    // Records the row and the amount of each call, so the test can count how often the display was
    // used.
    void showOnDisplay(TouchHost &, int row, Decimal amount, Decimal) override { shown << qMakePair(row, amount); }
    QList<QPair<int, Decimal>> shown;
};

} // namespace

void TstOrderButtons::extensionRefusal()
{
    // The test keeps its own shared pointer, so it can read the recorded calls after the touches.
    auto ext = std::make_shared<TestPromotions>();
    setGoodsTouchExtension(ext);
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G1"}, {"goodname2", "茶"}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 9}, {"goodno", "G9"}, {"goodname2", "酒"}}));
    auto host = screen();
    QVERIFY(GoodsTouch(*host, {"G1", "茶", Decimal(10), "M1", 1, 1}).run());
    QCOMPARE(line(*host, 0, "saleprice").value<Decimal>(), Decimal(1));
    // The refused goods follows one that was accepted, so the checks also show that the first line
    // stays.
    GoodsTouch refused(*host, {"G9", "酒", Decimal(10), "M1", 1, 9});
    QVERIFY(!refused.run());
    QCOMPARE(refused.end(), GoodsTouch::End::Refused);
    QCOMPARE(m_site->messenger().texts().last(), QString("S 不能點"));
    QCOMPARE(lines(*host), 1);
    // Two touches raise imaxno from 3 to 5 and bmaxno from 2 to 4, although one line remains.
    // Numbers may have gaps but are not given twice.
    QCOMPARE(counter(*host, "imaxno"), 5);    // kept raised by the refused line
    QCOMPARE(counter(*host, "bmaxno"), 4);
    QCOMPARE(ext->shown.size(), 2);           // the display after every touch
    // The total is that of the remaining line at its promotion price, not the 10 of the slot.
    QCOMPARE(host->boxText("getkey6"), QString("1"));
}

// Enters the same data in the host's file and on a server, runs the same touches against each and
// compares what was shown and what was ordered. The first run is then checked against fixed
// values, so two runs that are wrong alike do not pass.
void TstOrderButtons::localAndServer()
{
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    vm::test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    {
        // The connection lives in this inner block so that every handle on it is gone when
        // removeDatabase is called after the block.
        QSqlDatabase server = connectServer(pg, "touchserver", &error);
        QVERIFY2(server.isOpen(), qPrintable(error));
        for (bool remote : {false, true}) {
            const QSqlDatabase db = remote ? server : m_db;
            QVERIFY(put(db, "tsmmk", {{"tsmno", "M1"}, {"pkno", 1}, {"mkdname", "飯類"}, {"line_no", 1}}, remote));
            for (int i = 1; i <= 7; ++i)
                QVERIFY(put(db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", i}, {"goodno", "G" + two(i)},
                                          {"goodname2", "飯" + two(i)}, {"line_no", i}, {"listprice", 10 + i},
                                          {"sizeqty", i == 6 ? 1 : 0}, {"cost", 2}},
                            remote));
            QVERIFY(put(db, "goods", {{"goodno", "G02"}, {"listprice", "33.5"}}, remote));
            QVERIFY(put(db, "tsmmgs", {{"tsmno", "M1"}, {"kpkno", 1}, {"gpkno", 6}, {"pkno", 2}, {"sizename", "大"},
                                       {"listprice", 40}, {"line_no", 1}}, remote));
        }
        QList<QStringList> seen;
        for (bool remote : {false, true}) {
            // Both runs get the server connection; psqlquery alone decides where the tables are
            // read. The order itself starts empty in each run.
            auto host = screen(4, server);
            host->props().psqlquery = remote;
            // One decimal place keeps the 33.5 visible on the slot; rounded to a whole number, a
            // difference between the two sources could be hidden.
            host->vars().cPridec = "1";
            // The size form run for real: size 2 taken.
            host->formHandler = [&](const QString &name, const QVariantMap &) -> std::optional<OutsideAnswer> {
                if (name != "tsbomadd1")
                    return std::nullopt;
                HostProperties p;
                p.psqlquery = remote;
                p.pmtotbtns = 2;
                p.pmtotbtno = 2;
                p.pmtotbtnoi = 2;
                p.pmtotbtnp = 2;
                p.pmtotbtnpi = 2;
                p.ptsmenuno = "M1";
                p.ptskno = 1;
                p.ptsgno = 6;
                HarnessOptionForm form(m_db, server, p);
                auto *size = qobject_cast<gmenubtns *>(form.slot("menuctns", 1));
                size->ppkno = 2;
                size->click();
                form.selection().confirmed = true;
                return form.selection().answer();
            };
            auto *m = qobject_cast<mmenubtn *>(host->slot("menuctn", 1));
            m->ptsmenuno = "M1";
            QVERIFY(m->touch());
            // The list holds the first page, its three prices, the last page and then one entry
            // per order line. The fixed checks below use these positions: 0, 2, 4 and from 5 on.
            QStringList out{shown(*host, "goodctn", 4)};
            for (int i = 1; i <= 3; ++i)
                out << qobject_cast<gmenubtn *>(host->slot("goodctn", i))->gprice->text();
            auto *pager = qobject_cast<pointbtn *>(host->pager("goodctn"));
            // Seven goods at three to a page make three pages, so two presses reach the last one,
            // which shows goods 7 alone.
            QVERIFY(pager->next());
            QVERIFY(pager->next());
            out << shown(*host, "goodctn", 4);
            for (int i = 1; i <= 3; ++i) {
                auto *g = qobject_cast<gmenubtn *>(host->slot("goodctn", i));
                // The last page is not full, and a hidden slot must not be clicked.
                if (g->isVisibleTo(host.get()))
                    QVERIFY(g->click());
            }
            // Two presses back reach page 1 again, where the second slot is goods 2.
            QVERIFY(pager->back());
            QVERIFY(pager->back());
            QVERIFY(qobject_cast<gmenubtn *>(host->slot("goodctn", 2))->click());
            // Names, prices, size remarks and ids are joined into one text per line, so a
            // difference between the two runs is readable in the failure output.
            for (int r = 0; r < lines(*host); ++r)
                out << QStringList{line(*host, r, "goodname2").toString(), line(*host, r, "saleprice").value<Decimal>().toString(),
                                   line(*host, r, "sizerem").toString(), QString::number(whole(line(*host, r, "pkno")))}
                           .join('/');
            seen << out;
        }
        QCOMPARE(seen.at(1), seen.at(0));
        QCOMPARE(seen.at(0).at(0), QString("飯01|飯02|飯03 +pager"));
        QCOMPARE(seen.at(0).at(2), QString("NT$33.5"));
        QCOMPARE(seen.at(0).at(4), QString("飯07 +pager"));
        // The two adjacent literals join to one text with an empty size remark between the
        // slashes. Goods 7 costs 10 + 7 = 17 from its menu row, goods 2 costs 33.5 from its
        // record, and the ids 4 and 5 follow the header's 3.
        QCOMPARE(seen.at(0).mid(5), (QStringList{"飯07/17/""/4", "飯02/33.5//5"}));
        server.close();
    }
    // This stands outside the block on purpose: Qt needs every copy of the connection gone before
    // its name is removed.
    QSqlDatabase::removeDatabase("touchserver");
}

// Runs the same checks with the language setting off and on. The pager captions, the message for a
// stopped goods and the price text have to be the same in both.
void TstOrderButtons::bothLanguages()
{
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G1"}, {"goodname2", "茶"},
                                {"stopmark", 1}, {"line_no", 1}, {"listprice", 30}}));
    QVERIFY(put(m_db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 2}, {"goodno", "G2"}, {"goodname2", "紅茶拿鐵"},
                                {"line_no", 2}, {"listprice", 55}, {"tsgbcolor", 200 * 256}}));
    QVERIFY(put(m_db, "tsmmk", {{"tsmno", "M1"}, {"pkno", 1}, {"mkdname", "飲料"}, {"line_no", 1}}));
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M1"}, {"tsmname", "午餐"}}));
    for (const char *lang : {"0", "!"}) {
        // The setting is written before the host and the form are built, so whatever they read
        // while being made already sees it.
        setSetting("english_ui", lang);
        auto host = screen();
        auto *pager = qobject_cast<pointbtn *>(host->pager("goodctn"));
        QCOMPARE(pager->backbtn->text(), QString("上頁"));
        QCOMPARE(pager->nextbtn->text(), QString("下頁"));
        auto form = optionForm();
        QCOMPARE(qobject_cast<OptionPager *>(form->pager("menuctnoi"))->nextbtn->text(), QString("下頁"));
        // Goods 1 is stopped, so this touch gives a message to compare and adds no line.
        QVERIFY(!GoodsTouch(*host, {"G1", "茶", Decimal(10), "M1", 1, 1}).run());
        QCOMPARE(m_site->messenger().texts().last(), QString("S 此商品已停售"));
        host->vars().lcFont_Default_mark = "1";
        QVERIFY(fillFirstPage(*host, 1));
        // The test puts no menu number on the slot here, unlike fills(); the 55 on the second
        // goods slot shows that the touch opened M1.
        QVERIFY(qobject_cast<mmenubtn *>(host->slot("menuctn", 1))->touch());
        QCOMPARE(qobject_cast<gmenubtn *>(host->slot("goodctn", 2))->gprice->text(), QString("NT$55"));
        host->resize(700, 500);
        host->show();
        // The window has to be on the screen before it is grabbed, and showing it also runs the
        // real painting once for each language.
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        // Pictures are saved only when this variable is set. Its value is the start of the path,
        // and the setting's character is added, so the two runs do not overwrite each other.
        const QString shot = qEnvironmentVariable("VMERP_TOUCH_SHOT");
        if (!shot.isEmpty())
            host->grab().save(shot + lang[0] + ".png");
    }
}

// The macro makes the application object that the widgets need and runs the slots. The moc include
// after it is required because the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TstOrderButtons)
#include "tst_orderbuttons.moc"
