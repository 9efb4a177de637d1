// The store's maintenance: the station presence lock, the structure update (sources, backups,
// conversions, refusals, a second station, a run killed before its swap) and the maintenance
// run, over real store files in a temporary folder.

#include "platform/db/maintenance.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"
#include "platform/db/structureupdate.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"
#include "schema/maintenancelist.h"
#include "schema/schema.h"

#include <QDir>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vm::db;
using vm::text::Decimal;

namespace {

// The registry is a single object for the whole process, so a definition that one test replaces
// stays in force for the update and for later tests until it is put back.
SchemaRegistry &reg() { return SchemaRegistry::instance(); }

// Text values put the number before the field name, so that a narrow field still tells the rows
// apart after the cut: row 1 of a field "hsno" three bytes wide holds "1hs".
QVariant sample(const FieldDef &f, int i)
{
    switch (f.type) {
    case FieldType::Char: return vm::text::big5Left(QString::number(i) + f.name, f.width);
    // insertRow takes numbers as Decimal, while the tests that read a row back with plain SQL see
    // the stored integer, which counts in units of the last decimal place.
    case FieldType::Numeric: return QVariant::fromValue(Decimal(i));
    case FieldType::Date: return QDate(2024, 1, 31);
    case FieldType::Memo: return QStringLiteral("memo %1").arg(i);
    case FieldType::Integer: return i;
    case FieldType::Logical: return true;
    }
    return {};
}

// Fills each field with its sample and then lets the entries of over replace samples of the same
// name. A failed insert is printed with the table name and returned as false, so the caller's
// QVERIFY stops on it.
bool addRow(const QSqlDatabase &db, const TableDef &t, int i, QVariantHash over = {})
{
    QVariantHash v;
    for (const FieldDef &f : t.fields)
        v.insert(f.name, sample(f, i));
    for (auto it = over.constBegin(); it != over.constEnd(); ++it)
        v.insert(it.key(), it.value());
    StoreError msg;
    // A negative result means that the insert failed and that msg holds the reason; zero and above
    // count as success.
    if (insertRow(db, t, v, &msg) < 0) {
        qWarning("%s: %s", qPrintable(t.name), qPrintable(msg.text));
        return false;
    }
    return true;
}

// A failed query gives -1 and not 0, so a table that is missing cannot pass for an empty one in
// the comparisons below.
qint64 countIn(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table)) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

// Column 1 of table_info is the column name. A table that does not exist yields no rows and so an
// empty list, which is why a test for a dropped column should also look for one that must be
// there.
QStringList columnsOf(const QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
    while (q.next())
        out << q.value(1).toString();
    return out;
}

// A program folder with data/vmerp.db built and one row in every table (three customers).
struct Site {
    // Declared before the store, so it is destroyed after it: the store goes first and the folder
    // is removed afterwards.
    QTemporaryDir dir;
    QString program;
    QString data;
    std::unique_ptr<Store> store;

    Site()
    {
        vm::schema::registerAll();
        program = dir.path();
        data = QDir(program).filePath(QStringLiteral("data"));
        // bak exists but is empty at the start. The refusal tests rely on this when they compare
        // its listing with an empty list to show that nothing was copied.
        QDir().mkpath(QDir(program).filePath(QStringLiteral("bak")));
        reopen();
        QSqlDatabase db = store->connection();
        // The rows of all tables go in under one transaction, and the fixture is usable only once
        // the commit at the end has succeeded.
        WriteTransaction tx(db);
        for (const TableDef *t : reg().tables())
            QVERIFY(addRow(db, *t, 1));
        // This row carries the values that the newer layout has to convert. The name takes ten
        // Big5 bytes and must be cut to five, and the age of 42 gains two places or, in a
        // one-digit field, does not fit. Being the second row, it also fixes the row number in the
        // error message.
        QVERIFY(addRow(db, *reg().table("ctm"), 2, {{"ctmname", QStringLiteral("客戶王小明")}, {"age", QVariant::fromValue(Decimal(42))}}));
        QVERIFY(addRow(db, *reg().table("ctm"), 3));
        QVERIFY(tx.commit());
    }

    // Sets a short busy timeout before opening, so that a lock held elsewhere shows up quickly as
    // an error instead of holding up the test.
    void reopen()
    {
        store = std::make_unique<Store>(Store::fileIn(data));
        store->setBusyTimeout(50);
        QString error;
        QVERIFY2(store->open(&error), qPrintable(error));
    }

    // Runs the update on the open store with a fixed clock, from which the name of the dated copy
    // follows: 2024-01-31 14:25:30 gives 20240131_142530.
    UpdateResult update(const QString &text, std::function<void()> beforeSwap = {})
    {
        UpdateRequest r;
        r.programFolder = program;
        r.text = text;
        r.list = vm::schema::maintenanceList();
        r.beforeSwap = std::move(beforeSwap);
        r.now = QDateTime(QDate(2024, 1, 31), QTime(14, 25, 30));
        return updateStructure(*store, r);
    }

    // Asks the store at each call, so the handle belongs to the current store even after reopen()
    // has replaced the object.
    QSqlDatabase db() { return store->connection(); }
    QString bak(const QString &rel = QString()) const { return QDir(QDir(program).filePath(QStringLiteral("bak"))).filePath(rel); }
};

// The customer table of a newer version: "attention" dropped, "newfld" added, the name cut to
// five bytes, the age with two places.
struct NewerCtm {
    // A full copy and not a pointer, because addTable puts another definition under the same name
    // and the destructor needs the old one to restore it.
    TableDef saved;
    // Must be created after the Site, which builds its store from the registered layout; the other
    // way round the file would have the new columns already and the update would convert nothing.
    // As the later local it is also destroyed first.
    explicit NewerCtm(int ageWidth = 6)
    {
        saved = *reg().table("ctm");
        TableDef t = saved;
        t.fields.removeIf([](const FieldDef &f) { return f.name == QLatin1String("attention"); });
        for (FieldDef &f : t.fields) {
            if (f.name == QLatin1String("ctmname"))
                f.width = 5;
            if (f.name == QLatin1String("age")) {
                f.width = ageWidth;
                // The default width gives age N(6,2), where 42 is stored as 4200. A width of 1
                // gives N(1,0), too narrow for 42.
                f.decimals = ageWidth > 3 ? 2 : 0;
            }
        }
        t.fields.append({QStringLiteral("newfld"), FieldType::Char, 8, 0});
        reg().addTable(t);
    }
    ~NewerCtm() { reg().addTable(saved); }
};

// The helper program must lie beside the test program. It takes a mode, "hold" or "update", and a
// folder, and writes one line to its output once it has reached the state the test waits for.
QString stationProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/maint_station");
}

} // namespace

// Tests that need a filled store build their own Site, so files and rows do not pass from one to
// the next. What they do share is the registry, which NewerCtm restores in its destructor.
class tst_structureupdate : public QObject
{
    Q_OBJECT

private slots:
    // Needed by the tests that build no Site. Each Site registers again, so registerAll must stand
    // being called repeatedly.
    void initTestCase() { vm::schema::registerAll(); }

    // Checks one direction only: a listed name that is not registered fails here, but a registered
    // table that the list leaves out goes unnoticed. The total of 54 is also the base for the
    // missing tables counted in updateFromFolderLackingTables.
    void listNamesRegisteredTables()
    {
        const MaintenanceList &list = vm::schema::maintenanceList();
        QCOMPARE(tableCount(list), 54);
        QCOMPARE(list.first().name, QStringLiteral("CR"));
        for (const QString &t : allTables(list))
            QVERIFY2(reg().table(t), qPrintable(t));
    }

    // Two presence objects on one folder stand for two stations, so the lock has to tell holders
    // apart even within one process.
    void presenceLock()
    {
        QTemporaryDir dir;
        StationPresence a(dir.path()), b(dir.path());
        QVERIFY(a.holdShared());
        QVERIFY(b.holdShared());
        QVERIFY(!a.tryExclusive());          // b is present
        // A refused attempt must leave the shared hold in place, or the station would go on
        // working without being seen by the others.
        QVERIFY(a.isShared());
        b.release();
        QVERIFY(a.tryExclusive());
        QVERIFY(!b.holdShared());            // nobody comes in during maintenance
        // The store is refused while a holds the folder exclusively, and the user gets the
        // maintenance message instead of a general open error.
        Store s(Store::fileIn(dir.path()));
        QString error;
        QVERIFY(!s.open(&error));
        QVERIFY(error.startsWith(QStringLiteral("資料庫維護中")));
        // Ending maintenance steps down to the shared hold and does not let go altogether. The
        // same Store object, refused a moment ago, can then be opened beside it.
        a.endExclusive();
        QVERIFY(a.isShared());
        QVERIFY(s.open(&error));
    }

    // Values are given as the file stores them: numbers as integers scaled by their places, dates
    // as ISO text, logicals as 1 or 0. 42 is therefore 42 under N(3,0) and 4200 under N(6,2).
    void conversions_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QVariant>("expected");   // invalid: refused
        // The first three characters take six bytes. A cut at five would split the third, so only
        // two characters, four bytes, remain.
        QTest::newRow("text cut, no half character") << "C(10)" << "C(5)" << QVariant(QStringLiteral("客戶王小明")) << QVariant(QStringLiteral("客戶"));
        QTest::newRow("text widened") << "C(5)" << "C(10)" << QVariant(QStringLiteral("ab")) << QVariant(QStringLiteral("ab"));
        QTest::newRow("places added") << "N(3,0)" << "N(6,2)" << QVariant(qlonglong(42)) << QVariant(qlonglong(4200));
        // -1250 with two places is -12.50; the half is rounded away from zero, which gives -13.
        QTest::newRow("places dropped, rounded") << "N(8,2)" << "N(6,0)" << QVariant(qlonglong(-1250)) << QVariant(qlonglong(-13));
        QTest::newRow("number too wide") << "N(6,0)" << "N(2,0)" << QVariant(qlonglong(420)) << QVariant();
        // The sign takes up one position of the width, so -10 needs three and N(2,0) has two.
        // Counting digits alone would let it through.
        QTest::newRow("negative too wide") << "N(3,0)" << "N(2,0)" << QVariant(qlonglong(-10)) << QVariant();
        QTest::newRow("text to number") << "C(10)" << "N(8,2)" << QVariant(QStringLiteral(" 12.5 ")) << QVariant(qlonglong(1250));
        QTest::newRow("no number") << "C(10)" << "N(8,2)" << QVariant(QStringLiteral("12a")) << QVariant();
        QTest::newRow("number to text") << "N(8,2)" << "C(10)" << QVariant(qlonglong(1250)) << QVariant(QStringLiteral("12.50"));
        QTest::newRow("text date") << "C(8)" << "D" << QVariant(QStringLiteral("20240229")) << QVariant(QStringLiteral("2024-02-29"));
        // The expected value is an empty string inside a valid QVariant, so the conversion must
        // succeed and store no date. A bare QVariant() would ask for a refusal instead.
        QTest::newRow("blank date") << "C(8)" << "D" << QVariant(QStringLiteral("  ")) << QVariant(QString());
        QTest::newRow("bad date") << "C(10)" << "D" << QVariant(QStringLiteral("2023-02-29")) << QVariant();
        // The layout is the same on both sides, yet the value is still checked: month 13 is
        // refused and not copied over.
        QTest::newRow("stored bad date") << "D" << "D" << QVariant(QStringLiteral("2023-13-01")) << QVariant();
        QTest::newRow("logical from text") << "C(1)" << "L" << QVariant(QStringLiteral("T")) << QVariant(qlonglong(1));
        // 3000000000 fits twelve digits but lies above 2147483647, the largest signed 32-bit
        // integer.
        QTest::newRow("integer range") << "N(12,0)" << "I" << QVariant(qlonglong(3000000000LL)) << QVariant();
    }

    // Results are compared as text, so it does not matter which integer type the conversion
    // returns. A refusal must also give a reason.
    void conversions()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, expected);
        FieldDef f, t;
        QVERIFY(parseLayoutMark(from, &f));
        QVERIFY(parseLayoutMark(to, &t));
        QVariant out;
        QString why;
        const bool ok = convertStored(f, t, stored, &out, &why);
        QCOMPARE(ok, expected.isValid());
        if (ok)
            QCOMPARE(out.toString(), expected.toString());
        else
            QVERIFY(!why.isEmpty());
    }

    // Letter case and the kind of slash make no difference for bak. NEW names no source: the
    // tables come out empty, and bak itself is left as it was.
    void update_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("intoBak");
        QTest::addColumn<bool>("rowsBack");
        QTest::newRow("BAK\\") << "BAK\\" << true << true;
        QTest::newRow("bak\\") << "bak\\" << true << true;
        QTest::newRow("bak/") << "bak/" << true << true;
        QTest::newRow("NEW") << "NEW" << false << false;
    }

    void update()
    {
        QFETCH(QString, text);
        QFETCH(bool, intoBak);
        QFETCH(bool, rowsBack);
        Site site;
        // A file that is not a store, placed in the data folder to show that the copies take the
        // folder's other files too.
        QFile extra(QDir(site.data).filePath(QStringLiteral("notes.txt")));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        extra.write("kept");
        extra.close();
        QFile old(site.bak(QStringLiteral("gone.txt")));   // a file of an earlier copy
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();

        NewerCtm newer;
        const UpdateResult res = site.update(text);
        QVERIFY2(res.ok(), qPrintable(res.message));
        QCOMPARE(res.message, QStringLiteral("S資料結構更新完成"));

        QSqlDatabase db = site.db();
        const QStringList cols = columnsOf(db, QStringLiteral("ctm"));
        QVERIFY(cols.contains(QStringLiteral("newfld")));
        QVERIFY(!cols.contains(QStringLiteral("attention")));
        // With rows brought back, ctm has its three customers and each other listed table its
        // single row; with NEW each count is 0.
        for (const QString &t : allTables(vm::schema::maintenanceList()))
            QCOMPARE(countIn(db, t), rowsBack ? (t == QLatin1String("ctm") ? 3 : 1) : 0);
        QCOMPARE(countIn(db, QStringLiteral("chiseqno")), rowsBack ? 1 : 0);
        if (rowsBack) {
            QSqlQuery q(db);
            // Ordered by _id the rows come as they were added, so the second next() stands on the
            // customer with the long name and the age of 42.
            QVERIFY(q.exec(QStringLiteral("SELECT ctmname, age, newfld FROM ctm ORDER BY _id")));
            QVERIFY(q.next());
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("客戶"));
            QCOMPARE(q.value(1).toLongLong(), 4200);
            QCOMPARE(q.value(2).toString(), QString());
        }
        // The copies: the dated one always, bak itself only with "BAK\"; both in the old layout.
        QCOMPARE(QFileInfo(res.datedFolder).fileName(), QStringLiteral("20240131_142530"));
        QVERIFY(QFileInfo::exists(QDir(res.datedFolder).filePath(QStringLiteral("notes.txt"))));
        QSqlDatabase copy = openOwnConnection(QDir(res.datedFolder).filePath(QStringLiteral("vmerp.db")), true);
        QVERIFY(copy.isOpen());
        QCOMPARE(countIn(copy, QStringLiteral("ctm")), 3);
        QVERIFY(columnsOf(copy, QStringLiteral("ctm")).contains(QStringLiteral("attention")));
        closeOwnConnection(copy);
        // With bak as the target its old contents are replaced, so gone.txt disappears and the
        // store and notes.txt arrive. With NEW it is the reverse on all three counts.
        QCOMPARE(QFileInfo::exists(site.bak(QStringLiteral("vmerp.db"))), intoBak);
        QCOMPARE(QFileInfo::exists(site.bak(QStringLiteral("gone.txt"))), !intoBak);
        QCOMPARE(QFileInfo::exists(site.bak(QStringLiteral("notes.txt"))), intoBak);
        // The new file is built under this name beside the store; none may remain after a
        // successful swap.
        QVERIFY(!QFileInfo::exists(site.store->filePath() + QStringLiteral(".update")));
        // The store works on after the swap.
        QVERIFY(addRow(db, *reg().table("ctm"), 9));
    }

    // The first two rows name the folder beside data with either kind of slash. The third differs
    // in letter case from the folder on disk.
    void updateFromFolderLackingTables_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folder");   // below the program folder
        QTest::newRow("slashes") << "../old/" << "old";
        QTest::newRow("backslashes") << "..\\old\\" << "old";
        QTest::newRow("sample folder") << "Smp\\" << "smp";
    }

    // The source holds only house, with two rows. The other tables come out empty and are
    // reported, and the rows the current store had in them are not kept.
    void updateFromFolderLackingTables()
    {
        QFETCH(QString, text);
        QFETCH(QString, folder);
        Site site;
        const QString oldFolder = QDir(site.program).filePath(folder);
        QVERIFY(QDir().mkpath(oldFolder));
        {
            // A plain connection is used because opening a Store creates the registered tables, as
            // Site relies on, and the source would then lack nothing.
            QSqlDatabase o = openOwnConnection(Store::fileIn(oldFolder), false);
            QSqlQuery q(o);
            QVERIFY(q.exec(createTableSql(*reg().table("house"))));
            QVERIFY(addRow(o, *reg().table("house"), 7));
            QVERIFY(addRow(o, *reg().table("house"), 8));
            closeOwnConnection(o);
        }
        const UpdateResult res = site.update(text);
        QVERIFY2(res.ok(), qPrintable(res.message));
        QCOMPARE(countIn(site.db(), QStringLiteral("house")), 2);
        QCOMPARE(countIn(site.db(), QStringLiteral("ctm")), 0);
        // 54 listed tables less the one that the source has.
        QCOMPARE(res.missingTables.size(), 53);
        QVERIFY(res.message.contains(QStringLiteral("crseqno")));
        QVERIFY(!QFileInfo::exists(site.bak(QStringLiteral("vmerp.db"))));
        QVERIFY(QFileInfo::exists(QDir(res.datedFolder).filePath(QStringLiteral("vmerp.db"))));
    }

    void refusedBeforeAnything_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "   " << "W暫存目錄空白";
        QTest::newRow("missing folder") << "nosuch\\" << "W資料來源目錄不存在";
        QTest::newRow("SMP missing") << "smp\\" << "W資料來源目錄不存在";
        QTest::newRow("no store there") << "../empty/" << "W資料來源目錄中沒有任何資料表";
    }

    // Refusals must come before the first copy: the customers are still there and bak is still
    // empty. Messages are compared by their beginning only.
    void refusedBeforeAnything()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        Site site;
        // This folder exists but holds no store, which sets its message apart from the one for a
        // folder that does not exist.
        QDir().mkpath(QDir(site.program).filePath(QStringLiteral("empty")));
        const UpdateResult res = site.update(text);
        QCOMPARE(res.outcome, UpdateResult::Outcome::Refused);
        QVERIFY2(res.message.startsWith(message), qPrintable(res.message));
        QCOMPARE(countIn(site.db(), QStringLiteral("ctm")), 3);
        QCOMPARE(QDir(site.bak()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // The first customer's age of 1 fits the single digit and the second's 42 does not, so the
    // message names ctm.age and row 2, counted from 1. The outcome is Failed and not Refused,
    // since the run had already begun to convert.
    void badRowStopsBeforeTheSwap()
    {
        Site site;
        NewerCtm newer(1);   // age N(1,0): the second customer's 42 does not fit
        const UpdateResult res = site.update(QStringLiteral("BAK\\"));
        QCOMPARE(res.outcome, UpdateResult::Outcome::Failed);
        QVERIFY2(res.message.startsWith(QStringLiteral("W資料無法轉換,結構更新未執行:ctm.age 第2筆")), qPrintable(res.message));
        QVERIFY(columnsOf(site.db(), QStringLiteral("ctm")).contains(QStringLiteral("attention")));
        QCOMPARE(countIn(site.db(), QStringLiteral("ctm")), 3);
        QVERIFY(!QFileInfo::exists(site.store->filePath() + QStringLiteral(".update")));
    }

    // The other station is a real process. The test waits for its "ready" line before updating,
    // since an update started earlier could run before the other station holds the folder.
    void secondStationKeepsEverything()
    {
        Site site;
        QProcess other;
        other.start(stationProgram(), {QStringLiteral("hold"), site.data});
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));

        NewerCtm newer;
        const UpdateResult res = site.update(QStringLiteral("BAK\\"));
        QCOMPARE(res.outcome, UpdateResult::Outcome::Refused);
        QVERIFY(res.inUse);
        QCOMPARE(res.message, QStringLiteral("W資料庫:CR使用中,請離線後,確認無使用者正在使用"));
        QCOMPARE(QDir(site.bak()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QVERIFY(columnsOf(site.db(), QStringLiteral("ctm")).contains(QStringLiteral("attention")));

        // Closing the helper's input lets it end and give up its presence; after that the same
        // update must go through.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000));
        QVERIFY(site.update(QStringLiteral("BAK\\")).ok());
    }

    void killedBeforeTheSwap()
    {
        Site site;
        const QString file = site.store->filePath();
        site.store.reset();   // the other process is the only station
        QProcess other;
        other.start(stationProgram(), {QStringLiteral("update"), site.program});
        QVERIFY(other.waitForStarted());
        QVERIFY(other.waitForReadyRead(60000));
        // "built" comes when the new file is complete but not yet swapped in, so killing the
        // process here hits the moment at which both files exist and the process gets no chance to
        // clean up.
        QCOMPARE(other.readLine().trimmed(), QByteArray("built"));
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".update")));
        other.kill();
        QVERIFY(other.waitForFinished(10000));

        site.reopen();
        QSqlQuery q(site.db());
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));
        // Ends the statement, so that no open read on the store is in the way of the update
        // further down.
        q.finish();
        QCOMPARE(countIn(site.db(), QStringLiteral("ctm")), 3);
        // The next update starts over and leaves no half-made file.
        QVERIFY(site.update(QStringLiteral("BAK\\")).ok());
        QCOMPARE(countIn(site.db(), QStringLiteral("ctm")), 3);
        QVERIFY(!QFileInfo::exists(file + QStringLiteral(".update")));
    }

    // The three tables show three cases: ctm is emptied, house is emptied and then checked, and
    // goods is kept although its name is given in capitals. The callback counts rows as each table
    // comes up, so "ctm0" shows that it runs after the emptying.
    void maintainRun()
    {
        Site site;
        QSqlDatabase db = site.db();
        MaintainRequest r;
        r.tables = {QStringLiteral("ctm"), QStringLiteral("house"), QStringLiteral("goods")};
        r.zapAll = true;
        r.keepOnZap = {QStringLiteral("GOODS")};
        r.opTable = QStringLiteral("house");
        r.tableOp = MaintOp::Check;
        QStringList seen;
        QList<int> progress;
        r.eachTable = [&](const QString &t) { seen << t + QString::number(countIn(db, t)); };
        r.progress = [&](int n, int count) { QCOMPARE(count, 3); progress << n; };
        const MaintResult res = maintainTables(db, r);
        QVERIFY2(res.ok, qPrintable(res.error));
        QVERIFY(res.findings.isEmpty());
        QCOMPARE(seen, QStringList({"ctm0", "house0", "goods1"}));
        QCOMPARE(progress, QList<int>({1, 2, 3}));
        QCOMPARE(countIn(db, QStringLiteral("goods")), 1);
        QVERIFY(runMaintOp(db, MaintOp::Reindex, r.tables).ok);
        // Names are matched without regard to case or surrounding blanks. Other text gives no
        // operation at all, so a string of SQL cannot be passed on as one.
        QVERIFY(maintOpNamed(QStringLiteral(" reindex ")) == MaintOp::Reindex);
        QVERIFY(!maintOpNamed(QStringLiteral("DROP TABLE ctm")));
    }
};

QTEST_GUILESS_MAIN(tst_structureupdate)
#include "tst_structureupdate.moc"
