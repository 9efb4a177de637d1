// The table map through real table buttons on the harness host: which commands each state
// accepts and how each touch ends, the order touch with its staff form, lock and order form, the
// change moving an order (and a change failing on purpose leaving every record as it was), the
// selections of clear and reserve, and the second-screen program started once.

#include "common/appcontext.h"
#include "common/settings.h"
#include "platform/db/dbfreader.h"
#include "platform/db/dbfwriter.h"
#include "promotionfixture.h"
#include "serverfixture.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"
#include "touch/customerdisplay.h"
#include "touch/simpletablebutton.h"
#include "touch/tablebutton.h"
#include "touch/touch.h"

#include <QProcess>
#include <QSqlError>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// The host with the table map of area A: A1 .. A4 (pkno 1 .. 4), the button of each.
class MapHost : public ClockHost
{
public:
    // The frame must carry the object name tablectn before add() runs, because add() and the tests
    // reach it through container("tablectn"). Area A is set here so that a touch finds the records
    // that table() writes with areano A.
    explicit MapHost(const QSqlDatabase &db, const QSqlDatabase &server = {}) : ClockHost(db, server, 3, 3, 3)
    {
        auto *map = new QFrame(this);
        map->setObjectName("tablectn");
        props().pnowareano = "A";
    }
    // Buttons are named Tablebtn plus the pkno, the same pattern under which the split test looks
    // up the buttons a split creates, such as Tablebtn31. No record is read here, so the state and
    // looks stay unset until button() loads them or a test sets them by hand.
    tablebtn *add(int pkno)
    {
        auto *b = new tablebtn(*this, container("tablectn"));
        b->setObjectName(QString("Tablebtn%1").arg(pkno));
        b->ppkno = pkno;
        b->pnowtableno = QString("A%1").arg(pkno);
        return b;
    }
    // The name is a plain field so that a test can turn the same host into another station between
    // two touches, as orderOnHeldTable() does with POS-2.
    QString machineName() const override { return name; }
    // The ordering lock is gone again once click() returns, so the only moment to see it is while
    // the order form is being asked for. The holder of A1 is read from the local data at that
    // point and kept in lockDuringOrder, which is empty if A1 has no record.
    OutsideAnswer outsideForm(const QString &form, const QVariantMap &arguments) override
    {
        if (form == "output4") {
            QSqlQuery q(localData());
            q.exec("SELECT opmark, opuser FROM tstable WHERE tableno = 'A1'");
            lockDuringOrder = q.next() ? q.value(1).toString() : QString();
        }
        return ClockHost::outsideForm(form, arguments);
    }
    QString name = "POS-1";
    QString lockDuringOrder;
};

// Any state other than the empty one brings a seating of 3 people since 11:40 with a 60 minute
// limit, while a vacant table leaves those columns unset. Entries of over are inserted last and
// replace the defaults: table(1, "用餐中", {{"intime", "11:00"}}) keeps the 3 people but starts at
// 11:00.
QVariantMap table(int pkno, const QString &state, const QVariantMap &over = {})
{
    QVariantMap row{{"areano", "A"}, {"pkno", pkno}, {"tableno", QString("A%1").arg(pkno)}, {"nowcond", state}};
    if (!state.isEmpty())
        row.insert({{"intime", "11:40"}, {"inpeople", 3}, {"tamount", 250}, {"usetime", 60}});
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Area and number together pick the record, since the same table number may exist in two areas.
// With no such record, or a failing query, the map is empty and its values then read as 0 or an
// empty string.
QVariantMap stored(const QSqlDatabase &db, const QString &area, const QString &no)
{
    QSqlQuery q(db);
    q.prepare("SELECT nowcond, intime, inpeople, tamount, btableno, prncond, savemark, opmark FROM tstable "
              "WHERE areano = ? AND tableno = ?");
    q.addBindValue(area);
    q.addBindValue(no);
    QVariantMap out;
    if (q.exec() && q.next())
        for (int i = 0; i < q.record().count(); ++i)
            out.insert(q.record().fieldName(i), q.value(i));
    return out;
}

// Runs one statement and tells only whether it succeeded. A test that declares its own QSqlQuery q
// hides this function, so it can be called only where no such local exists, as in simpleButton().
bool q(const QSqlDatabase &db, const char *sql)
{
    QSqlQuery query(db);
    return query.exec(QString::fromUtf8(sql));
}

} // namespace

// Every test function, and every data row of one, runs between its own init() and cleanup(), so
// each starts with an empty message list, a new database file and a new host. Tests place records
// first, touch buttons with click(), then compare the boxes shown, the host's properties and the
// stored records.
class TstTableMap : public QObject
{
    Q_OBJECT
private slots:
    // The settings are put back to one baseline before each run, because single tests change them:
    // orderTouch() switches on the staff number from the login and secondScreenProgramOnce() the
    // customer display.
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        setSetting("tablebtn_staff_from_login", "0");
        setSetting("tablebtn_open_form", "0");
        setSetting("tablebtn_lock_by_machine", "!");
        setSetting("pos_customer_display", "0");
        QVERIFY(m_dir.isValid());
        QString error;
        // The counter gives each run its own file and connection name, map1.db, then map2.db and
        // so on. m_dir lives as long as the test object, so reusing a name would bring back the
        // records of an earlier run. The two-station tests rebuild the current file name from this
        // counter.
        ++m_files;
        m_db = openHostFile(m_dir.filePath(QString("map%1.db").arg(m_files)), QString("map%1").arg(m_files), &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
        m_host = std::make_unique<MapHost>(m_db);
        // All elapsed times are measured against this fixed noon: a table seated at 11:40 has used
        // 20 minutes, one seated at 11:05 has used 55. Moving the clock changes the expected bar
        // widths and the warning light.
        m_host->clock = QDateTime(QDate(2026, 12, 26), QTime(12, 0));
    }
    // The order matters: removeDatabase() expects that no QSqlDatabase copy of the connection is
    // left. The host goes first since it was given the connection, then m_db is replaced by an
    // empty one, and the name has to be read before that because the empty one no longer knows it.
    void cleanup()
    {
        m_host.reset();
        const QString name = m_db.connectionName();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        m_site.reset();
    }

    void acceptance_data();
    void acceptance();
    void orderTouch();
    void orderOnHeldTable();
    void orderShowsMergeGroup();
    void twoStationsOrder();
    void checkoutLockOnServer();
    void change();
    void changeFailingLeavesRecords();
    void selections();
    void secondScreenProgramOnce();
    void layoutMode();
    void splitAndRestore();
    void splitRefused_data();
    void splitRefused();
    void twoStationsSplit();
    void simpleButton_data();
    void simpleButton();

private:
    // Places a record and returns a button showing it. The record is read back from the store
    // instead of using the given map, so the button also sees columns the map left out.
    tablebtn *button(const QVariantMap &record)
    {
        // QVERIFY leaves its function with a plain return, which does not compile in a function
        // returning a pointer, hence the lambda. A failed insert marks the test as failed but
        // leaves just the lambda.
        [&] { QVERIFY(insertRow(m_db, "tstable", record)); }();
        tablebtn *b = m_host->add(record.value("pkno").toInt());
        b->ptablebind = record.value("tablebind").toInt();
        // The record is found by pkno alone, not by area. A record of another area with the same
        // pkno therefore has to be inserted after the button is made, which is the order change()
        // follows.
        const ReadResult r = readRecords(*m_host, "SELECT * FROM {tstable} WHERE pkno = ?", {record.value("pkno")});
        b->setLooks(r.rows.first());
        b->showRecord(r.rows.first());
        return b;
    }
    // The boxes shown so far in this run, oldest first, unless a test cleared the messenger in
    // between. The first letter of each text belongs to the comparison, as in "Y確定換桌至A1?".
    QStringList texts() const { return m_site->messenger().texts(); }

    std::unique_ptr<vm::test::TempSite> m_site;
    QTemporaryDir m_dir;
    int m_files = 0;
    QSqlDatabase m_db;
    std::unique_ptr<MapHost> m_host;
};

// Each row is a single touch on A1 in the given state. The last two columns tell how the touch
// ended: which command is still active and whether the timer runs again.
void TstTableMap::acceptance_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("second");        // second touch: a change's target, a merge's joining table
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("message");    // the first box; empty: accepted without one
    QTest::addColumn<int>("commandAfter");
    QTest::addColumn<bool>("timer");
    struct Row
    {
        const char *name;
        int command;
        bool second;
        const char *state;
        const char *message;
        int after;
        bool timer;
    };
    // A touch that ends the work has the timer running, one that waits for more has it stopped. A
    // change started on a dining table keeps command 3 with the timer stopped, while one refused
    // on a reserved table falls back to 0 with the timer on. Merging differs: a refused master
    // keeps command 5 with the timer on, and a refused joining table keeps 5 with the timer
    // stopped.
    const Row rows[] = {
        {"order vacant", 0, false, "", "", 0, true},
        {"order reserved", 0, false, "保留中", "W本桌保留中,無法執行點餐作業!", 0, true},
        {"order dining", 0, false, "用餐中", "", 0, true},
        {"order awaiting", 0, false, "待結帳", "", 0, true},
        {"order paid", 0, false, "已結帳", "S  請先清桌後,再行點餐!", 0, true},
        {"clear paid", 1, false, "已結帳", "", 1, false},
        {"clear reserved", 1, false, "保留中", "", 1, false},
        {"reserve dining", 2, false, "用餐中", "", 2, false},
        {"reserve paid", 2, false, "已結帳", "S  請先清桌後,再行點餐!", 2, true},
        {"change first, vacant without order", 3, false, "", "W本桌無點餐資料,不須執行換桌作業!", 0, true},
        {"change first, dining", 3, false, "用餐中", "", 3, false},
        {"change first, reserved", 3, false, "保留中", "W本桌保留中,無法執行換桌作業!", 0, true},
        {"change first, awaiting", 3, false, "待結帳", "W本桌待結帳,無法執行換桌作業!", 0, true},
        {"change second, vacant", 3, true, "", "Y確定換桌至A1?", 0, true},
        {"change second, dining", 3, true, "用餐中", "W本桌不是空桌,無法執行換桌作業,請重新點選", 0, true},
        {"merge master, dining", 5, false, "用餐中", "", 5, false},
        {"merge master, reserved", 5, false, "保留中", "W本桌保留中無法執行併桌作業,請重新選擇", 5, true},
        {"merge joining, dining", 5, true, "用餐中", "W本桌用餐中無法執行併桌作業,請重新選擇", 5, false},
        {"merge joining, awaiting", 5, true, "待結帳", "", 5, false},
        {"checkout joining, dining", 6, true, "用餐中", "", 6, false},
        {"checkout joining, reserved", 6, true, "保留中", "W本桌保留中無法執行併桌作業,請重新選擇", 6, false},
    };
    // The texts are UTF-8 literals in plain char pointers, so they go through fromUtf8() to match
    // the QString columns.
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.command << r.second << QString::fromUtf8(r.state) << QString::fromUtf8(r.message)
                              << r.after << r.timer;
}

void TstTableMap::acceptance()
{
    QFETCH(int, command);
    QFETCH(bool, second);
    QFETCH(QString, state);
    QFETCH(QString, message);
    QFETCH(int, commandAfter);
    QFETCH(bool, timer);
    tablebtn *b = button(table(1, state));
    // A9 is the other table of a second touch: the table a change comes from, or the one already
    // chosen for a merge or a checkout.
    QVERIFY(insertRow(m_db, "tstable", table(9, "用餐中")));
    // A change can start only from a table with an order, so the one row expected to pass gets an
    // order record for A1. The vacant row goes without and expects the message about missing order
    // data.
    if (command == 3 && !second && state == "用餐中")
        QVERIFY(insertRow(m_db, "toutp", {{"tradeno", "T1"}, {"deskno", "A1"}}));
    HostProperties &p = m_host->props();
    p.pcmdtype = command;
    // The first touch is not played but its result is written straight into the properties. The
    // question is answered with no, so the vacant target row stops at "Y確定換桌至A1?" and falls back
    // to command 0 without moving anything.
    if (second && command == 3) {
        p.poldpkno = 9;
        p.poldtableno = "A9";
        p.poldtradeno = "T9";
        m_site->messenger().answer(vm::BoxNo);
    }
    if (second && command >= 5)
        p.paddtableno = "A9";
    m_host->queueAnswer({true, {{"staff", "S01"}}});
    // The timer is switched on before the touch, so finding it off afterwards shows that the touch
    // itself stopped it.
    m_host->setTimerEnabled(true);
    b->click();
    // value(0) gives an empty string when no box was shown, so an empty expected message also
    // checks that the touch was accepted silently.
    QCOMPARE(texts().value(0), message);
    QCOMPARE(p.pcmdtype, commandAfter);
    QCOMPARE(m_host->timerEnabled(), timer);
    const bool opened = m_host->askedForms.contains("output4");
    // The order form must open exactly when the command is 0 and no box appeared, so this also
    // catches a form opened under another command or after a refusal.
    QCOMPARE(opened, command == 0 && message.isEmpty());
}

void TstTableMap::orderTouch()
{
    tablebtn *b = button(table(1, ""));
    m_host->props().paddmode = true;
    // The blanks around S01 are deliberate: the order form must receive the number trimmed. The
    // code C7 from the same answer is expected in _xSchno.
    m_host->queueAnswer({true, {{"staff", " S01 "}, {"code", "C7"}}});
    b->click();
    QCOMPARE(m_host->askedForms, (QStringList{"class2", "output4"}));
    // The staff form is asked first and the order form second, so the last offered arguments are
    // those of output4.
    const QVariantMap args = m_host->offered.last();
    QCOMPARE(args.value("table").toString(), QString("A1"));
    QCOMPARE(args.value("time").toString(), QString("12:00"));
    QCOMPARE(args.value("area").toString(), QString("A"));
    QCOMPARE(args.value("staff").toString(), QString("S01"));
    QCOMPARE(args.value("addmode").toBool(), true);
    // Both ends of the lock are checked: POS-1 held the table while the order form was open, and
    // opmark is 0 again after the touch.
    QCOMPARE(m_host->lockDuringOrder, QString("POS-1"));
    QCOMPARE(stored(m_db, "A", "A1").value("opmark").toInt(), 0);
    QCOMPARE(m_host->publics()._xSchno, QString("C7"));
    // The add mode serves one order only: it was handed to the form as true and must be cleared
    // afterwards, or the next touch would inherit it.
    QVERIFY(!m_host->props().paddmode);
    QVERIFY(m_host->timerEnabled());
    QVERIFY(texts().isEmpty());
    // The order form left the table dining: the button shows it.
    QSqlQuery q(m_db);
    // The harness form writes nothing, so the test stores what an order would have left. The
    // second touch must take these values from the record, since the button still shows a vacant
    // table.
    QVERIFY(q.exec("UPDATE tstable SET nowcond = '用餐中', intime = '11:05', inpeople = 4, usetime = 60 WHERE pkno = 1"));
    setSetting("tablebtn_staff_from_login", "1");
    // With the login setting on, the staff number comes from the psusermark record of the current
    // user: admin leads to S02.
    QVERIFY(insertRow(m_db, "psusermark", {{"logno", "admin"}, {"salesno", "S02"}}));
    app()._xnowuser = "admin";
    b->click();
    QCOMPARE(m_host->offered.last().value("staff").toString(), QString("S02"));
    QCOMPARE(b->tbnowcond()->text(), QString("用餐中"));
    QCOMPARE(b->tbinpno()->text(), QString("4人"));
    QVERIFY(b->notelight()->isVisibleTo(b));         // 55 of 60 minutes
}

// An empty staff number shows its box but does not end the touch, which goes on to the lock check
// and shows a second box. The refused station must leave the lock of POS-2 in place, so opmark
// stays 1.
void TstTableMap::orderOnHeldTable()
{
    tablebtn *b = button(table(1, "用餐中", {{"opmark", 1}, {"opuser", "POS-2"}}));
    m_host->queueAnswer({true, {{"staff", ""}}});
    b->click();
    QCOMPARE(texts(), (QStringList{"S 請輸入正確的資訊", "S 目前此桌POS-2已在點餐中"}));
    QVERIFY(!m_host->askedForms.contains("output4"));
    QCOMPARE(stored(m_db, "A", "A1").value("opmark").toInt(), 1);
    QVERIFY(m_host->timerEnabled());
    // The same machine holding it passes, neither taking nor releasing it.
    m_host->name = "POS-2";
    m_host->queueAnswer({true, {{"staff", "S01"}}});
    b->click();
    QVERIFY(m_host->askedForms.contains("output4"));
    QCOMPARE(stored(m_db, "A", "A1").value("opmark").toInt(), 1);
}

void TstTableMap::orderShowsMergeGroup()
{
    // The shared tablebind makes the two tables a group, and the member names its master in
    // btableno. The member starts vacant, so everything it shows afterwards must have come from
    // the master's touch, both in its record and on its button.
    tablebtn *master = button(table(1, "用餐中", {{"tablebind", 1}, {"intime", "11:00"}, {"usetime", 100}}));
    tablebtn *member = button(table(2, "", {{"tablebind", 1}, {"btableno", "A1"}}));
    m_host->queueAnswer({true, {{"staff", "S01"}}});
    master->click();
    const QVariantMap m = stored(m_db, "A", "A2");
    QCOMPARE(m.value("nowcond").toString(), QString("用餐中"));
    QCOMPARE(m.value("intime").toString(), QString("11:00"));
    QCOMPARE(m.value("inpeople").toInt(), 3);
    QCOMPARE(member->tbnowcond()->text(), QString("用餐中"));
    QCOMPARE(member->tbinpno()->text(), QString("3人"));
    // The member's bar follows the master's: 60 of 100 minutes.
    QCOMPARE(member->timebar()->width(), master->timebar()->width());
    // From 11:00 to noon is 60 of 100 minutes, and 72 is that share of a full bar of 120.
    // simpleButton() meets the same scale with 60 for half the time.
    QCOMPARE(master->timebar()->width(), 72);
}

// Two real processes work on the same database file, since one process could not show that the
// lock holds between stations. Which of them wins is left open, so the checks sort the outputs by
// who printed ORDER.
void TstTableMap::twoStationsOrder()
{
    QVERIFY(insertRow(m_db, "tstable", table(1, "")));
    const QString station = QCoreApplication::applicationDirPath() + "/table_station";
    const QString start = m_dir.filePath("go");
    QProcess one, two;
    for (auto [p, name] : {std::pair{&one, "POS-1"}, std::pair{&two, "POS-2"}})
        p->start(station, {m_dir.filePath(QString("map%1.db").arg(m_files)), name, start, "1500"});
    QVERIFY(one.waitForStarted(10000) && two.waitForStarted(10000));
    // Both processes get time to come up before the go file, whose path they were given, is
    // created. Creating it earlier could let one station finish before the other is ready, and the
    // two would not compete.
    QTest::qWait(1500);
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(start).open(QIODevice::WriteOnly);
    QVERIFY(one.waitForFinished(30000) && two.waitForFinished(30000));
    const QStringList outs{QString::fromUtf8(one.readAllStandardOutput()), QString::fromUtf8(two.readAllStandardOutput())};
    // One opened the order form; the other was told who holds the table.
    QCOMPARE(int(outs.filter("ORDER").size()), 1);
    const QString other = outs.at(0).contains("ORDER") ? outs.at(1) : outs.at(0);
    const QString holder = outs.at(0).contains("ORDER") ? "POS-1" : "POS-2";
    QCOMPARE(other.trimmed(), "S 目前此桌" + holder + "已在點餐中");
    // Whoever won must have released the table by the time both processes have ended.
    QCOMPARE(stored(m_db, "A", "A1").value("opmark").toInt(), 0);
}

// The checkout lock paylock and the ordering lock opmark are separate columns of the server's
// table record, and four touches go through them in turn. The test is skipped where no PostgreSQL
// is available. The inner block ends the life of the connection, the query and the host before
// removeDatabase() is called.
void TstTableMap::checkoutLockOnServer()
{
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    vm::test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    {
        QSqlDatabase server = connectServer(pg, "mapserver", &error);
        QVERIFY2(server.isOpen(), qPrintable(error));
        QSqlQuery q(server);
        QVERIFY(q.exec("INSERT INTO st_tstable (areano, pkno, tableno, nowcond, opmark, opuser, paylock) "
                       "VALUES ('A', 1, 'A1', '用餐中', 0, '', 0)"));
        MapHost host(m_db, server);
        host.props().psqlquery = true;
        tablebtn *b = host.add(1);
        // The record lives on the server, so button() with its local insert cannot be used and the
        // state is set by hand.
        b->pnowcond = "用餐中";
        // Packs both locks into one number, paylock times ten plus opmark: 10 means locked for
        // checkout with no order open, 0 means both free. A failing query or a missing record
        // gives -1, which matches no expected value.
        auto paylock = [&] {
            QSqlQuery r(server);
            return r.exec("SELECT paylock, opmark FROM st_tstable WHERE tableno = 'A1'") && r.next()
                       ? r.value(0).toInt() * 10 + r.value(1).toInt()
                       : -1;
        };
        // Lock handling on an unlocked table: the staff form first, then the table is locked.
        host.setBoxText("stextbox1", "鎖定處理");
        // Lock handling is asked for by the box text and this flag, and both must be cleared by
        // the touch. Otherwise the next touch would be taken as lock handling again instead of an
        // ordinary order.
        host.props().paddlock = true;
        host.queueAnswer({true, {{"staff", "S01"}}});
        b->click();
        QCOMPARE(host.askedForms, QStringList{"class2"});
        QCOMPARE(texts(), QStringList{"S A1用餐結帳鎖定,目前無法再加點餐!"});
        QCOMPARE(paylock(), 10);
        QCOMPARE(host.boxText("stextbox1"), QString());
        QVERIFY(!host.props().paddlock);
        // A locked table takes no order outside lock handling.
        host.queueAnswer({true, {{"staff", "S01"}}});
        b->click();
        QCOMPARE(texts().last(), QString("S A1目前此桌用餐結帳鎖定,無法加點餐!"));
        QVERIFY(!host.askedForms.contains("output4"));
        // Lock handling again unlocks it and opens the order form in the same touch, the
        // ordering lock taken on the server meanwhile and released after.
        host.setBoxText("stextbox1", "鎖定處理");
        // This time the box text alone asks for lock handling, as the flag was cleared by the
        // first touch and is not set again.
        host.queueAnswer({true, {{"staff", "S01"}}});
        b->click();
        QCOMPARE(texts().last(), QString("S A1用餐結帳鎖定已解鎖,目前可再加點餐!"));
        QVERIFY(host.askedForms.contains("output4"));
        QCOMPARE(paylock(), 0);
        // Another station holding the ordering lock.
        QVERIFY(q.exec("UPDATE st_tstable SET opmark = 1, opuser = 'POS-7' WHERE tableno = 'A1'"));
        // The checkout lock is off by now, so the touch gets as far as the ordering lock and names
        // POS-7 as its holder.
        host.queueAnswer({true, {{"staff", "S01"}}});
        b->click();
        QCOMPARE(texts().last(), QString("S 目前此桌POS-7已在點餐中"));
    }
    QSqlDatabase::removeDatabase("mapserver");
}

void TstTableMap::change()
{
    // The print mark prncond is set to 1 so that its arrival at A2 can be told from a value that
    // was there before.
    tablebtn *from = button(table(1, "用餐中", {{"btableno", ""}, {"prncond", 1}}));
    tablebtn *to = button(table(2, ""));
    // The same number in another area stays as it is.
    QVERIFY(insertRow(m_db, "tstable", {{"areano", "B"}, {"pkno", 1}, {"tableno", "A2"}, {"nowcond", "保留中"}}));
    QVERIFY(insertRow(m_db, "toutp", {{"tradeno", "T1"}, {"deskno", "A1"}}));
    m_host->props().pcmdtype = 3;
    from->click();
    // The first touch only remembers the source and marks it with a border of 3. Nothing is moved
    // until the second touch has been confirmed.
    QCOMPARE(m_host->props().poldpkno, 1);
    QCOMPARE(from->execbtn()->borderWidth(), 3);
    // The answer has to be given before the click, because the question is asked and answered
    // inside it.
    m_site->messenger().answer(vm::BoxYes);
    to->click();
    QCOMPARE(texts(), (QStringList{"Y確定換桌至A2?", "S換桌完成!"}));
    QCOMPARE(stored(m_db, "A", "A2").value("nowcond").toString(), QString("用餐中"));
    QCOMPARE(stored(m_db, "A", "A2").value("intime").toString(), QString("11:40"));
    QCOMPARE(stored(m_db, "A", "A2").value("prncond").toInt(), 1);
    QCOMPARE(stored(m_db, "A", "A1").value("nowcond").toString(), QString());
    QCOMPARE(stored(m_db, "A", "A1").value("inpeople").toInt(), 0);
    QCOMPARE(stored(m_db, "B", "A2").value("nowcond").toString(), QString("保留中"));
    QSqlQuery q(m_db);
    // The order itself moves through deskno of its toutp record. Without this the table would look
    // occupied at A2 while its order still belonged to A1.
    QVERIFY(q.exec("SELECT deskno FROM toutp WHERE tradeno = 'T1'") && q.next());
    QCOMPARE(q.value(0).toString(), QString("A2"));
    QCOMPARE(from->execbtn()->borderWidth(), 0);
    QCOMPARE(from->timebar()->width(), 0);
    QCOMPARE(m_host->props().pcmdtype, 0);
    QCOMPARE(m_host->props().poldpkno, 0);
    // A table another station orders on is refused on either touch.
    QVERIFY(q.exec("UPDATE tstable SET opmark = 1, opuser = 'POS-9' WHERE areano = 'A' AND tableno = 'A2'"));
    m_host->props().pcmdtype = 3;
    // The button is set to dining by hand so that its state is fit for a change and the lock of
    // POS-9 is the reason for the refusal. The source then stays unset, with poldpkno at 0.
    to->pnowcond = "用餐中";
    to->click();
    QCOMPARE(texts().last(), QString("S 目前此桌POS-9已在點餐中"));
    QCOMPARE(m_host->props().poldpkno, 0);
}

void TstTableMap::changeFailingLeavesRecords()
{
    tablebtn *from = button(table(1, "用餐中"));
    tablebtn *to = button(table(2, ""));
    QVERIFY(insertRow(m_db, "toutp", {{"tradeno", "T1"}, {"deskno", "A1"}}));
    QSqlQuery q(m_db);
    // The trigger lets every write through except one that sets nowcond of A2, so the change fails
    // part way, at its target.
    QVERIFY(q.exec("CREATE TRIGGER refuse_move BEFORE UPDATE OF nowcond ON tstable WHEN NEW.tableno = 'A2' "
                   "BEGIN SELECT RAISE(ABORT, 'refused on purpose'); END"));
    // Whole records are kept for the comparison, so a single column left changed in either table
    // fails the test.
    const QVariantMap before1 = stored(m_db, "A", "A1"), before2 = stored(m_db, "A", "A2");
    m_host->props().pcmdtype = 3;
    from->click();
    m_site->messenger().answer(vm::BoxYes);
    to->click();
    QCOMPARE(texts(), (QStringList{"Y確定換桌至A2?", "W通道無法建立,請重新進入"}));
    QCOMPARE(stored(m_db, "A", "A1"), before1);
    QCOMPARE(stored(m_db, "A", "A2"), before2);
    QVERIFY(q.exec("SELECT deskno FROM toutp WHERE tradeno = 'T1'") && q.next());
    // The order must still stand at A1, whichever order the change writes its records in, which
    // holds only if all its writes are undone together.
    QCOMPARE(q.value(0).toString(), QString("A1"));
    QCOMPARE(m_host->props().pcmdtype, 0);
}

void TstTableMap::selections()
{
    tablebtn *master = button(table(1, "用餐中", {{"tablebind", 1}}));
    tablebtn *member = button(table(2, "用餐中", {{"tablebind", 1}, {"btableno", "A1"}}));
    button(table(3, "用餐中", {{"tablebind", 1}, {"btableno", "A1"}}));
    tablebtn *alone = button(table(4, ""));
    HostProperties &p = m_host->props();
    p.pcmdtype = 1;
    // Touching the master selects its whole group. Each key is added with a comma in front, which
    // gives ",1,2,3", and the members are marked on their own buttons too.
    master->click();
    QCOMPARE(p.ppklist, QString(",1,2,3"));
    QCOMPARE(member->execbtn()->borderColour(), QColor(0, 0, 255));
    master->click();
    QCOMPARE(texts(), QStringList{"W本桌已選入,不必重覆選取"});
    QCOMPARE(p.ppklist, QString(",1,2,3"));
    // Reserve lists a table touched twice twice.
    p.ppklist.clear();
    p.pcmdtype = 2;
    alone->click();
    alone->click();
    QCOMPARE(p.ppklist, QString(",4,4"));
    // Keys are compared whole: 4 is found at the end of ",12,4" without a closing comma, while 1
    // is not found although 12 begins with it.
    QVERIFY(inSelection(",12,4", 4));
    QVERIFY(!inSelection(",12,4", 1));
    // A merge master and a table joining it.
    p.ppklist.clear();
    p.pcmdtype = 5;
    // The first table touched under command 5 becomes the master and is kept by number and key.
    // The next touch is judged as a joining table, where a dining one is refused.
    alone->click();
    QCOMPARE(p.paddtableno, QString("A4"));
    QCOMPARE(p.paddtablepk, 4);
    member->click();
    QCOMPARE(texts().last(), QString("W本桌用餐中無法執行併桌作業,請重新選擇"));
}

void TstTableMap::secondScreenProgramOnce()
{
    const QString record = m_dir.filePath("started.txt");
    const QString program = m_dir.filePath("screen2.sh");
    {
        QFile f(program);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each start adds one line to the record file, so its content counts the starts.
        f.write(("#!/bin/sh\necho started >> '" + record + "'\n").toUtf8());
    }
    // The script is run as a program, so it needs the execute permission, which a newly written
    // file does not have.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_host->vars().secondScreenProgram = program;
    setSetting("pos_customer_display", "2");
    tablebtn *b = button(table(1, ""));
    for (int i = 0; i < 2; ++i) {
        m_host->queueAnswer({true, {{"staff", "S01"}}});
        b->click();
    }
    QTRY_VERIFY(QFile::exists(record));
    // A wrong second start could come a little later than the first line, so the test waits before
    // it counts.
    QTest::qWait(300);
    QFile f(record);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("started\n"));
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT Autoexit FROM scr2_data") && q.next());
    // Autoexit 1 stands both in the local table scr2_data and in the DBF file checked next.
    QCOMPARE(q.value(0).toInt(), 1);
    const QString file = secondScreenFile(*m_host);
    db::DbfTable screen;
    QVERIFY(screen.read(file));
    QCOMPARE(screen.recordCount(), 1);
    QCOMPARE(screen.value(0, screen.fieldIndex("Autoexit")), QVariant(1));
    QCOMPARE(screen.value(0, screen.fieldIndex("ItemCount")), QVariant(0));

    // The program, when it ends, leaves Autoexit -1 in its file: the next order touch starts it
    // again.
    QVariantList row;
    // writeDbf() is given all columns and rows of the file, so the whole record is copied and only
    // Autoexit is replaced. The columns are rebuilt from the fields just read, which keeps the
    // layout the same.
    for (int i = 0; i < screen.fields().size(); ++i)
        row << screen.value(0, i);
    row[screen.fieldIndex("Autoexit")] = -1;
    QList<db::DbfColumn> columns;
    for (const db::DbfField &f : screen.fields())
        columns << db::DbfColumn{f.name, f.type, f.length, f.decimals};
    QVERIFY(db::writeDbf(file, columns, {row}));
    m_host->queueAnswer({true, {{"staff", "S01"}}});
    b->click();
    // "started\n" is 8 bytes, so the file must grow to 16 for two starts. The program runs on its
    // own, so the size is polled rather than read once.
    QTRY_VERIFY(QFile(record).size() == qint64(strlen("started\n") * 2));
    QVERIFY(screen.read(file));
    QCOMPARE(screen.value(0, screen.fieldIndex("Autoexit")), QVariant(1));
}

// In run mode 1 a touch selects the table for layout work and opens no order. A paid table is
// still refused with the order message and gets no border. While ptablemove is set a touch selects
// nothing; once it is cleared, the same touch draws the red border and puts the key into pprepkno.
void TstTableMap::layoutMode()
{
    tablebtn *paid = button(table(1, "已結帳"));
    tablebtn *other = button(table(2, ""));
    paid->prunmode = 1;
    other->prunmode = 1;
    paid->click();
    QCOMPARE(texts(), QStringList{"S  請先清桌後,再行點餐!"});
    QCOMPARE(paid->execbtn()->borderWidth(), 0);
    m_host->props().ptablemove = true;
    other->click();
    QCOMPARE(other->execbtn()->borderWidth(), 0);
    m_host->props().ptablemove = false;
    other->click();
    QCOMPARE(other->execbtn()->borderColour(), QColor(255, 0, 0));
    QCOMPARE(other->execbtn()->borderWidth(), 2);
    QCOMPARE(m_host->props().pprepkno, 2);
}

namespace {

// One row as the split form hands it back. The top comes before the left: part("A1-1", 0, 70) lies
// at top 0 and left 70, so its button is expected at QRect(70, 0, 60, 40).
QVariantMap part(const char *no, int top, int left, int width = 60, int height = 40)
{
    return {{"tableno", QString::fromUtf8(no)}, {"tbtop", top}, {"tbleft", left}, {"tbwidth", width},
            {"tbheight", height}, {"tbpamt", 0}, {"usetime", 60}, {"prncond", 0}};
}

} // namespace

void TstTableMap::splitAndRestore()
{
    // New parts take their keys from the area's counter: starting at 30, two parts get 31 and 32
    // and leave the counter at 32. The area record must exist before the split.
    QVERIFY(insertRow(m_db, "tsarea", {{"areano", "A"}, {"imaxno", 30}}));
    tablebtn *a1 = button(table(1, "用餐中", {{"line_no", 12}, {"tbwidth", 120}, {"tbheight", 90}, {"tbtop", 5},
                                            {"tbleft", 7}, {"tablename", "窗邊"}}));
    HostProperties &p = m_host->props();
    p.pcmdtype = 4;
    // The list includes a row for the master itself, which keeps its own record and key. Without
    // that row the split is abandoned, as splitRefused() checks.
    m_host->queueAnswer({true, {{"parts", QVariantList{part("A1", 0, 0), part("A1-1", 0, 70), part("A1-2", 50, 0)}}}});
    a1->click();
    QCOMPARE(texts(), QStringList{"WA1拆桌作業完成!"});
    QCOMPARE(p.pcmdtype, 0);
    QVERIFY(m_host->timerEnabled());
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT tableno, pkno, line_no, mpkno, mtableno, sonmark, vmmark, tablebind, inpeople FROM tstable "
                   "WHERE areano = 'A' ORDER BY pkno"));
    QStringList rows;
    while (q.next())
        rows << QString("%1 %2 %3 %4 %5 %6%7%8 %9").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                    .arg(q.value(3).toInt()).arg(q.value(4).toString()).arg(q.value(5).toInt()).arg(q.value(6).toInt())
                    .arg(q.value(7).toInt()).arg(q.value(8).toInt());
    // line_no keeps one decimal in the store.
    QCOMPARE(rows, (QStringList{"A1 1 120 1 A1 012 3", "A1-1 31 130 1 A1 112 0", "A1-2 32 140 1 A1 112 0"}));
    QVERIFY(q.exec("SELECT imaxno FROM tsarea WHERE areano = 'A'") && q.next());
    QCOMPARE(q.value(0).toInt(), 32);
    tablebtn *b31 = m_host->container("tablectn")->findChild<tablebtn *>("Tablebtn31");
    QVERIFY(b31);
    QVERIFY(m_host->container("tablectn")->findChild<tablebtn *>("Tablebtn32"));
    QCOMPARE(b31->tbname()->text(), QString("A1-1"));
    QCOMPARE(b31->geometry(), QRect(70, 0, 60, 40));
    QCOMPARE(a1->tbinpno()->text(), QString("3人"));
    // A part touched for a restore: the master must be touched; the command stays.
    m_site->messenger().clear();
    // The split has set the command back to 0, so it must be chosen again. Touching a table that
    // is already split under the same command asks for the restore.
    p.pcmdtype = 4;
    b31->click();
    QCOMPARE(texts(), QStringList{"W還原拆桌請點選主桌,請重新選擇"});
    QCOMPARE(p.pcmdtype, 4);
    // A dining part keeps the group.
    QVERIFY(q.exec("UPDATE tstable SET nowcond = '' WHERE tableno = 'A1'"));
    QVERIFY(q.exec("UPDATE tstable SET nowcond = '待結帳' WHERE tableno = 'A1-2'"));
    // The restore would be confirmed, yet it must be refused because A1-2 awaits its checkout. A1
    // was made vacant before, so the part is the only obstacle, and all three records must remain.
    m_site->messenger().answer(vm::BoxYes);
    a1->click();
    QCOMPARE(texts().last(), QString("W桌位A1-2待結帳無法取消拆桌!"));
    QVERIFY(q.exec("SELECT COUNT(*) FROM tstable") && q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    // The restore.
    QVERIFY(q.exec("UPDATE tstable SET nowcond = '' WHERE tableno = 'A1-2'"));
    p.pcmdtype = 4;
    m_site->messenger().answer(vm::BoxYes);
    a1->click();
    QCOMPARE(texts().mid(texts().size() - 2), (QStringList{"Y確定執行還原拆桌處理?", "S桌位併桌已取消完成!"}));
    // Unlike a finished split, a finished restore leaves command 4 active.
    QCOMPARE(p.pcmdtype, 4);
    QVERIFY(q.exec("SELECT tableno, tablebind, vmmark, mpkno, mtableno, acttop FROM tstable"));
    QVERIFY(q.next());
    // The group marks tablebind and vmmark are back at 0 while the master still names itself in
    // mpkno and mtableno. The next check makes sure that the part records are gone.
    QCOMPARE(QString("%1 %2%3 %4 %5 %6").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                 .arg(q.value(3).toInt()).arg(q.value(4).toString()).arg(q.value(5).toInt()),
             QString("A1 00 1 A1 0"));
    QVERIFY(!q.next());
    // The check is repeated while events are processed, so a button whose deletion waits for the
    // event loop still counts as removed.
    QTRY_VERIFY(!m_host->container("tablectn")->findChild<tablebtn *>("Tablebtn31"));
    QCOMPARE(a1->tbname()->text(), QString("A1窗邊"));
    QCOMPARE(a1->tbinpno()->text(), QString("0人"));
    // The master takes its own size and place from its record again, left 7 and top 5 at 120 by
    // 90, after lying at 60 by 40 during the split.
    QCOMPARE(a1->geometry(), QRect(7, 5, 120, 90));
    QVERIFY(m_host->timerEnabled());
}

// Two kinds of refusal: the split counts as abandoned when the form is left or its rows lack the
// master, and as bad data when a number repeats or a size is negative.
void TstTableMap::splitRefused_data()
{
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariantList>("parts");
    QTest::addColumn<QString>("message");
    const QString abandoned = "W放棄拆桌作業";
    const QString bad = "W拆桌資料不正確(桌號重複或大小為負),未執行拆桌作業";
    QTest::newRow("form left") << false << QVariantList{} << abandoned;
    QTest::newRow("no rows") << true << QVariantList{} << abandoned;
    QTest::newRow("without the master's row") << true << QVariantList{part("A1-1", 0, 0)} << abandoned;
    QTest::newRow("repeated number") << true << QVariantList{part("A1", 0, 0), part("A1-1", 0, 0), part("A1-1", 9, 9)} << bad;
    QTest::newRow("negative size") << true << QVariantList{part("A1", 0, 0), part("A1-1", 0, 0, -5)} << bad;
}

// A refused split must write nothing: one record without group marks and the counter still at 30.
// The command returns to 0 and the timer runs again, so the map is ready for the next touch.
void TstTableMap::splitRefused()
{
    QFETCH(bool, accepted);
    QFETCH(QVariantList, parts);
    QFETCH(QString, message);
    QVERIFY(insertRow(m_db, "tsarea", {{"areano", "A"}, {"imaxno", 30}}));
    tablebtn *a1 = button(table(1, ""));
    m_host->props().pcmdtype = 4;
    m_host->queueAnswer({accepted, {{"parts", parts}}});
    a1->click();
    QCOMPARE(texts(), QStringList{message});
    QCOMPARE(m_host->props().pcmdtype, 0);
    QVERIFY(m_host->timerEnabled());
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT COUNT(*), MAX(tablebind), MAX(vmmark) FROM tstable") && q.next());
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(q.value(1).toInt(), 0);
    QCOMPARE(q.value(2).toInt(), 0);
    QVERIFY(q.exec("SELECT imaxno FROM tsarea") && q.next());
    QCOMPARE(q.value(0).toInt(), 30);
}

// Two hosts in one process share the file through separate connections, and the touches follow one
// another. A1 takes 31 and 32, so A2 must get 33; a counter value remembered from before the first
// split would give 31 twice.
void TstTableMap::twoStationsSplit()
{
    QString error;
    QSqlDatabase other = openHostFile(m_dir.filePath(QString("map%1.db").arg(m_files)), "otherstation", &error);
    QVERIFY2(other.isOpen(), qPrintable(error));
    {
        MapHost second(other);
        QVERIFY(insertRow(m_db, "tsarea", {{"areano", "A"}, {"imaxno", 30}}));
        tablebtn *a1 = button(table(1, ""));
        QVERIFY(insertRow(m_db, "tstable", table(2, "")));
        tablebtn *a2 = second.add(2);
        m_host->props().pcmdtype = 4;
        second.props().pcmdtype = 4;
        m_host->queueAnswer({true, {{"parts", QVariantList{part("A1", 0, 0), part("A1-1", 0, 70), part("A1-2", 0, 140)}}}});
        second.queueAnswer({true, {{"parts", QVariantList{part("A2", 0, 0), part("A2-1", 0, 70)}}}});
        // Each station reads and raises the area's counter inside its own write.
        a1->click();
        a2->click();
        QSqlQuery q(m_db);
        QVERIFY(q.exec("SELECT pkno FROM tstable ORDER BY pkno"));
        QList<int> keys;
        while (q.next())
            keys << q.value(0).toInt();
        QCOMPARE(keys, (QList<int>{1, 2, 31, 32, 33}));
        QVERIFY(q.exec("SELECT imaxno FROM tsarea") && q.next());
        QCOMPARE(q.value(0).toInt(), 33);
    }
    // The second host has ended with the block above, and this last copy of the connection is
    // dropped before it is removed by name.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase("otherstation");
}

void TstTableMap::simpleButton_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("chinese") << false;
    QTest::newRow("english") << true;
}

// This button works on tstablea, which holds one record per area with numbered columns for its
// tables: table A3 uses ttime3 and tmqty3 of the record for area A. Letter and number of the table
// thus decide which record and which columns a touch reads and writes.
void TstTableMap::simpleButton()
{
    QFETCH(bool, english);
    setSetting("english_ui", english ? "!" : " ");
    const QString dining = english ? "Dine In" : "用餐中";
    QVERIFY(insertRow(m_db, "tstablea", {{"areano", "A"}, {"usetime", 60}, {"ttime3", "11:30"}, {"tmqty3", 2},
                                         {"tamo3", 0}, {"tabcolor1", 0}}));
    QVERIFY(insertRow(m_db, "tstablea", {{"areano", "B"}, {"usetime", 60}, {"tabcolor1", 255}}));
    QVERIFY(insertRow(m_db, "toutp", {{"tradeno", "T3"}, {"deskno", "A3"}}));
    auto make = [&](const char *no, int n) {
        auto *b = new vmtablebtn(*m_host, m_host->container("tablectn"));
        b->setObjectName(QString("Tablebtn%1").arg(n));
        b->ppkno = n;
        b->pnowtableno = QString::fromLatin1(no);
        return b;
    };
    vmtablebtn *a3 = make("A3", 3);
    vmtablebtn *b1 = make("B1", 1);
    HostProperties &p = m_host->props();
    // The order opens at once, then shows the table from its area's record.
    app()._xnowuser = "clerk";
    p.pnowareano = "A";
    a3->click();
    QCOMPARE(m_host->askedForms, QStringList{"output4"});
    // No staff form is asked here; the order form receives the login name itself.
    QCOMPARE(m_host->offered.last().value("staff").toString(), QString("clerk"));
    QCOMPARE(a3->tbnowcond()->text(), dining);
    QCOMPARE(a3->tbinpno()->text(), QString("2人"));
    // From 11:30 to noon is 30 of 60 minutes, half of a bar 120 wide.
    QCOMPARE(a3->timebar()->width(), 60);
    // Reserve and the other commands do nothing and leave the timer stopped.
    p.pcmdtype = 2;
    a3->click();
    QVERIFY(!m_host->timerEnabled());
    // A3 to B1: the three columns move from area A's record to area B's.
    p.pcmdtype = 3;
    a3->click();
    QCOMPARE(p.poldpkno, 3);
    // A target that is not vacant refuses the change and sets the command back to 0.
    b1->pnowcond = dining;
    b1->click();
    QCOMPARE(texts().last(), english ? QString("WThis table not empty table,can not perform,please choice another")
                                     : QString("W本桌不是空桌,無法執行換桌作業,請重新點選"));
    QCOMPARE(p.pcmdtype, 0);
    // The source A3 is still remembered after the refusal, so with command 3 set again the next
    // touch on B1 counts as the second one and asks its question at once.
    p.pcmdtype = 3;
    b1->pnowcond.clear();
    m_site->messenger().answer(vm::BoxYes);
    b1->click();
    const QStringList moved = english ? QStringList{"YChange table to B1?", "SIn other tables to complete!"}
                                      : QStringList{"Y確定換桌至B1?", "S換桌完成!"};
    QCOMPARE(texts().mid(texts().size() - 2), moved);
    const ReadResult b = readRecords(*m_host, "SELECT * FROM {tstablea} ORDER BY areano");
    QCOMPARE(b.rows.at(0).value("ttime3").toString(), QString());
    // The values arrive under another column number: ttime3 and tmqty3 of area A become ttime1 and
    // tmqty1 of area B. The colour 255 already stored for B1 stays as it was.
    QCOMPARE(b.rows.at(1).value("ttime1").toString(), QString("11:30"));
    QCOMPARE(toWhole(b.rows.at(1).value("tmqty1")), 2);
    QCOMPARE(toWhole(b.rows.at(1).value("tabcolor1")), 255);
    QCOMPARE(a3->pnowcond, dining);      // another area's button is left as it was
    // A target in an area without a record: refused, nothing moves.
    vmtablebtn *c2 = make("C2", 2);
    QVERIFY(q(m_db, "UPDATE toutp SET deskno = 'B1'"));
    p.pcmdtype = 3;
    b1->pnowcond = dining;
    b1->click();
    c2->click();
    QCOMPARE(texts().last(), english ? QString("WThe area C has no table record,can not change table!")
                                     : QString("W區域C沒有桌位資料,無法執行換桌作業!"));
    // The refusal for area C comes before anything is written, so both the seating time and the
    // order are still at B1.
    QCOMPARE(readRecords(*m_host, "SELECT ttime1 FROM {tstablea} WHERE areano = 'B'").rows.first().value("ttime1").toString(),
             QString("11:30"));
    QCOMPARE(readRecords(*m_host, "SELECT deskno FROM {toutp}").rows.first().value("deskno").toString(), QString("B1"));
    // A number that names no column is refused before any statement.
    vmtablebtn *far = make("A99", 99);
    p.pcmdtype = 3;
    far->click();
    QCOMPARE(texts().last(), english ? QString("WThe table number is out of range,can not change table!")
                                     : QString("W桌號超出範圍,無法執行換桌作業!"));
}

// The moc output is included below because the class with Q_OBJECT is defined in this source and
// not in a header.
QTEST_MAIN(TstTableMap)
#include "tst_tablemap.moc"
