// The booking and stay reads when a table cannot be read (renamed away in the site's file): each
// says which table and why, instead of giving what a room, customer or good not on file gives.

#include "bookingfixture.h"

#include "booking/bookingrules.h"
#include "booking/counter.h"
#include "booking/occupancy.h"
#include "booking/stayrules.h"
#include "booking/todaylists.h"
#include "common/readfailure.h"
#include "common/shorthand.h"
#include "framework/reportwindow.h"
#include "framework/shapes.h"
#include "masterdata/masterdata.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "shell/menuitems.h"
#include "shell/pusermark.h"
#include "shell/settingspanel.h"
#include "testsupport/scriptedmessenger.h"

#include <functional>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

using Read = std::function<QString(const QSqlDatabase &)>;
Q_DECLARE_METATYPE(Read)

namespace {

const QDate kDay(2026, 12, 21);

QString failureOf(const db::QueryResult &r)
{
    return r.ok ? QString() : r.error;
}

// How the warning of a failed read of table begins, before the engine's reason.
QString warningFor(const char *table)
{
    return readFailureText(L(table), db::QueryResult::failed(QString())).chopped(1);
}

} // namespace

class TestFailedReads : public QObject
{
    Q_OBJECT

private slots:
    void failedReadSaysWhy_data()
    {
        QTest::addColumn<QString>("table");   // renamed away
        QTest::addColumn<Read>("read");       // the failure it gives, empty when none
        QTest::addColumn<bool>("warning");    // the failure is the warning shown, not only the reason

        const auto prices = [](const QSqlDatabase &db) { return roomPrices(db, L("101"), L("1")).failure; };
        QTest::newRow("room prices, rooms") << "house" << Read(prices) << true;
        QTest::newRow("room prices, types") << "housetype" << Read(prices) << true;
        const auto facts = [](const QSqlDatabase &db) { return roomFacts(db, L("101")).failure; };
        QTest::newRow("room facts, rooms") << "house" << Read(facts) << true;
        QTest::newRow("room facts, types") << "housetype" << Read(facts) << true;
        QTest::newRow("type price") << "housetype" << Read([](const QSqlDatabase &db) {
            Decimal p;
            return failureOf(typePrice(db, L("T1"), L("listprice"), &p));
        }) << false;
        QTest::newRow("looked-up text") << "goods" << Read([](const QSqlDatabase &db) {
            return failureOf(lookupRow(db, L("goods"), L("goodno"), L("G1"), L("goodname")));
        }) << false;
        QTest::newRow("guest data") << "ctm" << Read([](const QSqlDatabase &db) {
            QVariantHash guest;
            return failureOf(stayCustomer(db, L("C1"), &guest));
        }) << false;
        QTest::newRow("goods list price") << "goods" << Read([](const QSqlDatabase &db) {
            Decimal p;
            return failureOf(goodsListPrice(db, L("G1"), &p));
        }) << false;
        QTest::newRow("booking's customer copy") << "ctm" << Read([](const QSqlDatabase &db) {
            QVariantHash copied;
            return failureOf(customerCopy(db, L("C1"), &copied));
        }) << false;
        QTest::newRow("customer on file") << "ctm" << Read([](const QSqlDatabase &db) {
            return failureOf(customerOnFile(db, L("C1")));
        }) << false;
        QTest::newRow("stay of a booking line") << "stay" << Read([](const QSqlDatabase &db) {
            return failureOf(stayOfLine(db, L("B1"), 1));
        }) << false;
        QTest::newRow("goods defaults of a line") << "goods" << Read([](const QSqlDatabase &db) {
            db::BufferedView goods(db::BufferedView::tableView(*db::SchemaRegistry::instance().table(L("orsitemg"))), db);
            return goods.requery() && goods.rowCount() == 1 ? applyGoodsDefaults(db, &goods, 0) : L("no goods line");
        }) << true;
        const auto copy = [](const QSqlDatabase &db) { return bookingLineCopy(db, L("B1"), 1).failure; };
        QTest::newRow("line copy, lines") << "orsitem" << Read(copy) << true;
        QTest::newRow("line copy, booking") << "orsalc" << Read(copy) << true;
        QTest::newRow("line copy, customer") << "ctm" << Read(copy) << true;
        QTest::newRow("line copy, goods") << "orsitemg" << Read(copy) << true;
        // A stay or booking whose naming documents cannot be read is not taken for one without any.
        QTest::newRow("stay's settlements") << "orcashtra" << Read([](const QSqlDatabase &db) {
            QStringList paid;
            return failureOf(settlementsOfStay(db, L("S1"), Decimal(), Decimal(), &paid));
        }) << false;
        QTest::newRow("stays of a line") << "stay" << Read([](const QSqlDatabase &db) {
            QStringList stays;
            return failureOf(staysNamingLine(db, L("B1"), 1, QString(), &stays));
        }) << false;
        const auto naming = [](const QSqlDatabase &db) { return documentsNaming(db, L("B1")).failure; };
        for (const char *t : {"orprepay", "revoke", "orcashtra", "stay"})
            QTest::addRow("documents naming a booking, %s", t) << QString::fromLatin1(t) << Read(naming) << true;
        QTest::newRow("free today, rooms") << "house" << Read([](const QSqlDatabase &db) { return todayFree(db, kDay).failure; }) << true;
        QTest::newRow("in house, stays") << "stay" << Read([](const QSqlDatabase &db) { return todayIn(db, kDay).failure; }) << true;
        QTest::newRow("not arrived, lines")
            << "orsitem" << Read([](const QSqlDatabase &db) { return todayUnarrived(db, kDay).failure; }) << true;
        // The front-desk calendar's day lines come from the occupancy unit, its notes from the rest days.
        const auto dayLines = [](const QSqlDatabase &db) { return failureOf(Occupancy(db).dayLines({kDay, kDay})); };
        QTest::newRow("calendar's day lines, lines") << "orsitem" << Read(dayLines) << false;
        QTest::newRow("calendar's day lines, bookings") << "orsalc" << Read(dayLines) << false;
        // Nor are its free rooms none when the rooms, lines or stays cannot be read.
        const auto freeRooms = [](const QSqlDatabase &db) {
            QString error;
            const bool none = Occupancy(db).freeRooms({kDay.addDays(30), kDay.addDays(31)}, &error).isEmpty();
            return error.isEmpty() && none ? L("no free room") : error;
        };
        for (const char *t : {"house", "orsitem", "orsalc", "stay"})
            QTest::addRow("free rooms, %s", t) << QString::fromLatin1(t) << Read(freeRooms) << false;
        QTest::newRow("calendar's rest-day notes")
            << "rstitem" << Read([](const QSqlDatabase &db) { return restNotes(db, kDay, 7).failure; }) << true;
        // A combo's code list that cannot be read is not an empty list.
        QTest::newRow("code list") << "house" << Read([](const QSqlDatabase &db) {
            return readCodeList(db, L("house"), L("hsno"), {L("hsname")}, {L("hsno")}, true).failure;
        }) << true;
        QTest::newRow("function list") << "menuitem" << Read([](const QSqlDatabase &db) {
            QString failure;
            const QList<MenuItemRow> rows = readMenuItems(db, &failure);
            return failure.isEmpty() && rows.isEmpty() ? L("no function") : failure;
        }) << true;
        // A query window whose rows cannot be read says why and stays open with what was typed.
        QTest::newRow("query window's rows") << "orsalc" << Read([](const QSqlDatabase &) {
            ScriptedMessenger said;
            auto *w = qobject_cast<querywindow *>(FormFactory::instance().create(L("orsalcsfmt")));
            w->open({QString()}, L("orsalcsfmt"));
            w->show();
            typeText(w->condition(1), L("無此人"));
            w->ok();
            const bool closed = w->isReleased();
            w->release();
            delete w;
            return said.texts().join(L("|")) + (closed && !said.texts().isEmpty() ? L(" (closed)") : QString());
        }) << true;
        // A report window over a table: its rows that cannot be read are not "no data".
        QTest::newRow("report window's table rows") << "house" << Read([](const QSqlDatabase &) {
            ScriptedMessenger said;
            ReportDecl d;
            d.name = L("houseprint");
            d.title = "客房資料列印";
            d.table = L("house");
            d.order = {L("hsno")};
            if (!FormFactory::instance().has(d.name) && !registerReport(d))
                return L("not registered");
            auto *w = qobject_cast<reportwindow *>(FormFactory::instance().create(d.name));
            w->open({}, d.name);
            const QList<QVariantMap> rows = w->reportRows();
            w->release();
            delete w;
            return said.texts().isEmpty() && rows.size() != 1 ? L("not one room") : said.texts().join(L("|"));
        }) << true;
        // The print hooks of the users and the goods windows: rows that cannot be read are not
        // "no data".
        const auto hookRows = [](const QString &window, const QVariantList &args,
                                 const std::function<reportwindow *()> &make) {
            ScriptedMessenger said;
            reportwindow *w = make();
            w->open(args, window);
            const QList<QVariantMap> rows = w->reportRows();
            w->release();
            delete w;
            return said.texts().isEmpty() && rows.size() != 1 ? L("not one row") : said.texts().join(L("|"));
        };
        QTest::newRow("users' print rows") << "useritem" << Read([hookRows](const QSqlDatabase &) {
            return hookRows(L("pusermark"), {L("U1")}, [] { return new pusermark; });
        }) << true;
        QTest::newRow("goods print rows") << "goods" << Read([hookRows](const QSqlDatabase &) {
            if (!FormFactory::instance().has(L("pgoods")))
                registerMasterdata();
            return hookRows(L("pgoods"), {}, [] {
                return qobject_cast<reportwindow *>(FormFactory::instance().create(L("pgoods")));
            });
        }) << true;
        // The goods form says, as it opens, that its kinds cannot be read (not an empty list).
        QTest::newRow("goods form's kinds") << "kind" << Read([](const QSqlDatabase &) {
            if (!FormFactory::instance().has(L("goods")))
                registerMasterdata();
            ScriptedMessenger said;
            auto *w = qobject_cast<masterform *>(FormFactory::instance().create(L("goods")));
            if (!w)
                return L("no goods form");
            w->open({}, L("goods"));
            w->release();
            delete w;
            return said.texts().join(L("|"));
        }) << true;
        // The counter box of the settings windows says why it shows nothing; its write stops there
        // instead of adding a second row to the one-row table.
        QTest::newRow("settings counter") << "seqno" << Read([](const QSqlDatabase &) {
            ScriptedMessenger said;
            QWidget page;
            CounterBox counter(&page, L("收支單號"), L("seqno"), L("casseqno"));
            counter.box()->setText(L("A00002"));
            const bool written = counter.commit();
            return said.texts().isEmpty() && written ? QString() : said.texts().join(L("|"));
        }) << true;
    }

    // On file the reads give their values without a failure; with the table gone each names it
    // and the engine's reason.
    void failedReadSaysWhy()
    {
        QFETCH(QString, table);
        QFETCH(Read, read);
        QFETCH(bool, warning);
        BookingSite s;
        QVERIFY(s.ok);
        s.add(L("housetype"), {{L("hstno"), L("T1")}, {L("listprice"), QVariant::fromValue(Decimal(2000))}});
        s.add(L("house"), {{L("hsno"), L("101")}, {L("hstno"), L("T1")}});
        s.add(L("ctm"), {{L("ctmno"), L("C1")}, {L("ctmname"), L("王")}});
        s.add(L("goods"), {{L("goodno"), L("G1")}, {L("goodname"), L("早餐")}});
        s.add(L("orsalc"), {{L("salcno"), L("B1")}, {L("ctmno"), L("C1")}});
        s.add(L("orsitem"), {{L("salcno"), L("B1")}, {L("pkno"), 1}, {L("hsno"), L("101")}, {L("stdate"), kDay},
                             {L("enddate"), kDay}});
        s.add(L("orsitemg"), {{L("salcno"), L("B1")}, {L("hsno"), L("101")}, {L("goodno"), L("G1")}});
        s.add(L("stay"), {{L("stayno"), L("S1")}, {L("hsno"), L("101")}, {L("stdate"), kDay}, {L("enddate"), kDay}});
        s.add(L("rstitem"), {{L("rstno"), L("R1")}, {L("holdate"), kDay}, {L("holdnote"), L("冬至")}});
        s.add(L("seqno"), {{L("casseqno"), L("A00001")}});
        s.add(L("useritem"), {{L("logno"), L("U1")}, {L("funno"), L("01-05")}});
        QVERIFY(ensureMenuItems(s.db()));
        QCOMPARE(read(s.db()), QString());

        QVERIFY(s.exec(QStringLiteral("ALTER TABLE %1 RENAME TO gone").arg(table)));
        const QString failure = read(s.db());
        QVERIFY2(failure.contains(QStringLiteral("no such table"), Qt::CaseInsensitive), qPrintable(failure));
        QVERIFY2(failure.contains(table), qPrintable(failure));
        if (warning)
            QVERIFY2(failure.startsWith(warningFor(qPrintable(table))), qPrintable(failure));
    }

    // A form's master is read a page at a time: a page that can no longer be read (its table
    // renamed away after the form opened) is said so in the system's words, and its records do
    // not pass for empty ones.
    void masterPageThatCannotBeRead()
    {
        BookingSite s;
        QVERIFY(s.ok);
        for (int i = 0; i < 40; ++i)
            s.add(L("house"), {{L("hsno"), QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'))}});
        if (!FormFactory::instance().has(L("house")))
            registerMasterdata();
        ScriptedMessenger said;
        auto *w = qobject_cast<masterform *>(FormFactory::instance().create(L("house")));
        QVERIFY(w);
        w->open({}, L("house"));
        QVERIFY(w->master() && w->master()->rowCount() == 40);
        QVERIFY(s.exec(QStringLiteral("ALTER TABLE house RENAME TO gone")));
        QVERIFY(w->master()->goTo(39));
        QVERIFY(w->master()->value(L("hsno")).toString().isEmpty());
        QTRY_VERIFY(!said.texts().isEmpty());
        QVERIFY2(said.texts().last().startsWith(warningFor("house")) && said.texts().last().contains(L("no such table")),
                 qPrintable(said.texts().join(L("|"))));
        QVERIFY(w->master()->readFailedAt(39));
        QVERIFY(!w->master()->setValue(L("hsno"), L("R99")));
        w->release();
        delete w;
    }

    // Re-pricing reads every price before a line changes: a type file that cannot be read leaves
    // the lines' prices as they were.
    void repricingThatCannotReadChangesNothing()
    {
        BookingSite s;
        QVERIFY(s.ok);
        s.add(L("housetype"), {{L("hstno"), L("T1")}, {L("listprice"), QVariant::fromValue(Decimal(2000))}});
        s.add(L("house"), {{L("hsno"), L("101")}, {L("hstno"), L("T1")}});
        s.add(L("orsitem"), {{L("salcno"), L("B1")}, {L("hsno"), L("101")}, {L("hprice"), QVariant::fromValue(Decimal(1500))}});
        db::BufferedView rooms(db::BufferedView::tableView(*db::SchemaRegistry::instance().table(L("orsitem"))), s.db());
        QVERIFY(rooms.requery());
        QCOMPARE(rooms.rowCount(), 1);
        QVERIFY(s.exec(QStringLiteral("ALTER TABLE housetype RENAME TO gone")));
        const QString failure = repriceRooms(s.db(), &rooms, QString(), Decimal(100), 0);
        QVERIFY2(failure.startsWith(warningFor("housetype")) && failure.contains(L("no such table")), qPrintable(failure));
        QCOMPARE(rooms.value(0, L("hprice")).value<Decimal>(), Decimal(1500));
    }
};

QTEST_MAIN(TestFailedReads)
#include "tst_failedreads.moc"
