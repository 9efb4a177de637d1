// The seven-day backup over a temporary site and a temporary backup disk: the weekday folders,
// the blank folder setting, the staged copy that keeps the previous one when a copy fails, and
// the refusals before the copy stage.

#include "common/appcontext.h"
#include "common/backup7.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/scriptedmessenger.h"
#include "testsupport/tempsite.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;

namespace {

// Makes the parent folders first, so a test can name a nested file directly. QVERIFY returns from
// this helper only: a failed open marks the test failed, but the caller runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// A file that can't be opened reads as an empty array, the same as an empty file, so the tests
// compare against content that is not empty.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The two ends of the weekday numbering: the Sunday must land in folder 7 and the Monday in folder
// 1.
const QDate kSunday(2024, 2, 4);
const QDate kMonday(2024, 2, 5);

} // namespace

// Each test gets a new site and store from init, while the disk is one temporary folder shared by
// the whole run and emptied by cleanup. The tests then run the backup with scripted answers and
// look at the last message and at what lies on the disk.
class tst_backup7 : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::TempSite> site;
    // Declared after site, so it is also destroyed before it: the store's file lies in the site's
    // folder.
    std::unique_ptr<db::Store> store;
    QTemporaryDir disk;

private slots:
    // The site comes first because the store's path is taken from it. One customer row and one
    // small file in each source folder are enough to recognise a copy later.
    void init()
    {
        schema::registerAll();
        site = std::make_unique<test::TempSite>();
        store = std::make_unique<db::Store>(db::Store::fileIn(site->filePath(QStringLiteral("data"))));
        QVERIFY(store->open());
        QSqlQuery q(store->connection());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO ctm (ctmno, ctmname) VALUES ('C1', '王小明')")));
        writeFile(site->filePath(QStringLiteral("rpt/list.json")), "{}");
        // One level below rpt, so that weekdayFolders can check that subfolders are left out of
        // the copy.
        writeFile(site->filePath(QStringLiteral("rpt/sub/inner.json")), "{}");
        writeFile(site->filePath(QStringLiteral("scr/Scr_ctm.js")), "1;");
        writeFile(site->filePath(QStringLiteral("data/notes.txt")), "n");
        // Defaults for each test: weekdayFolders puts other values in the folder setting, and
        // stopsBeforeTheCopy points the disk at a path that does not exist.
        app()._xbkdisk = disk.path();
        app()._xbkdir = QStringLiteral("VM_BACK");
    }

    // Closes the store before its folder is deleted with the site. The disk folder is emptied and
    // made again at the same path, because the next test uses the same QTemporaryDir and
    // stopsBeforeTheCopy expects to find it empty.
    void cleanup()
    {
        store.reset();
        site.reset();
        QDir(disk.path()).removeRecursively();
        QDir().mkpath(disk.path());
    }

    void weekdayFolders_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("bkdir");
        QTest::addColumn<QString>("target");    // below the disk
        QTest::addColumn<QString>("root");      // made on the first run, with 1 to 7
        QTest::newRow("sunday") << kSunday << "VM_BACK" << "VM_BACK/VM_ORV60/7" << "VM_BACK/VM_ORV60";
        QTest::newRow("monday, trailing backslash") << kMonday << " VM_BACK\\ " << "VM_BACK/VM_ORV60/1" << "VM_BACK/VM_ORV60";
        // With a blank setting the copy goes to folder 7 directly on the disk, while the seven
        // empty day folders are still made under VM_ORV60. That is why target and root are
        // separate columns.
        QTest::newRow("blank folder") << kSunday << "  " << "7" << "VM_ORV60";
    }

    // The scripted Yes answers the question about making the missing root folder. The checks then
    // cover the message, the copied files, what must be left out, and the setting as the run
    // leaves it.
    void weekdayFolders()
    {
        QFETCH(QDate, day);
        QFETCH(QString, bkdir);
        QFETCH(QString, target);
        QFETCH(QString, root);
        app()._xbkdir = bkdir;
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(day));
        const QDir t(QDir(disk.path()).filePath(target));
        QCOMPARE(site->messenger().texts().last(), QStringLiteral("S備份完成,請離開系統,重新進入!"));
        QCOMPARE(readFile(t.filePath(QStringLiteral("rpt/list.json"))), QByteArray("{}"));
        QVERIFY(!QFileInfo::exists(t.filePath(QStringLiteral("rpt/sub"))));
        QCOMPARE(readFile(t.filePath(QStringLiteral("scr/Scr_ctm.js"))), QByteArray("1;"));
        QCOMPARE(readFile(t.filePath(QStringLiteral("data/notes.txt"))), QByteArray("n"));
        QVERIFY(QFileInfo::exists(t.filePath(QStringLiteral("sysinit.ovl"))));
        // The store's lock file must not travel with the copy, although it belongs to the data
        // folder.
        QVERIFY(!QFileInfo::exists(t.filePath(QStringLiteral("data/vmerp.lck"))));
        QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        // Opening the copied store on a connection of its own and reading the row back shows that
        // it is a usable database, which a check for the file alone would not.
        copy.setDatabaseName(t.filePath(QStringLiteral("data/vmerp.db")));
        QVERIFY(copy.open());
        {
            // The query lives in an inner block so that it is gone before the connection is closed
            // and removed.
            QSqlQuery q(copy);
            QVERIFY(q.exec(QStringLiteral("SELECT ctmname FROM ctm")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("王小明"));
        }
        copy.close();
        // Drops the last handle on the connection; removeDatabase warns of a connection still in
        // use otherwise.
        copy = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("copy"));
        for (int n = 1; n <= 7; ++n)
            QVERIFY(QFileInfo(QDir(disk.path()).filePath(root + QStringLiteral("/%1").arg(n))).isDir());
        QCOMPARE(app()._xbkdir, bkdir.trimmed().remove(QLatin1Char('\\')));
    }

    void stageTexts()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(kSunday));
        QStringList stages;
        for (const QString &t : site->messenger().texts())
            if (t.startsWith(QStringLiteral("C資料整理中")))
                stages << t;
        // One text before the first step and one after each of the seven. The index equals the
        // number of ">>" marks: text 0 has none, text 4 has four and stops at "5--", text 7 has
        // all seven.
        QCOMPARE(stages.size(), 8);
        QCOMPARE(stages.first(), QStringLiteral("C資料整理中>1--2--3--4--5--6--7--OK"));
        QCOMPARE(stages.at(4), QStringLiteral("C資料整理中>1>>2>>3>>4>>5--6--7--OK"));
        QCOMPARE(stages.last(), QStringLiteral("C資料整理中>1>>2>>3>>4>>5>>6>>7>>OK"));
    }

    // The day's folder is replaced as a whole, not merged: a file deleted from the source between
    // two runs must also be gone from the second copy.
    void secondRunReplacesTheDay()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(kSunday));
        QFile::remove(site->filePath(QStringLiteral("rpt/list.json")));
        writeFile(site->filePath(QStringLiteral("rpt/new.json")), "[]");
        QVERIFY(backup7(kSunday));   // the root exists now: no question
        const QDir t(QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60/7")));
        QVERIFY(!QFileInfo::exists(t.filePath(QStringLiteral("rpt/list.json"))));
        QVERIFY(QFileInfo::exists(t.filePath(QStringLiteral("rpt/new.json"))));
    }

    void failingCopyKeepsThePreviousOne()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(kMonday));
        QDir(site->filePath(QStringLiteral("scr"))).removeRecursively();   // a source folder gone
        writeFile(site->filePath(QStringLiteral("rpt/list.json")), "changed");
        // A copy that fails still returns true and is told only by the message; false is the
        // answer when the run stops before the copy, as in stopsBeforeTheCopy.
        QVERIFY(backup7(kMonday));
        const QString root = QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60"));
        QCOMPARE(site->messenger().texts().last(),
                 QStringLiteral("S ") + root + QStringLiteral("資料被暫用或是檔案不存在，請確定其他人都退出系統或檢查目錄"));
        const QDir t(QDir(root).filePath(QStringLiteral("1")));
        // "{}" is the content of the first run. The source says "changed" by now, so finding the
        // old text shows that nothing of the failed copy was swapped in.
        QCOMPARE(readFile(t.filePath(QStringLiteral("rpt/list.json"))), QByteArray("{}"));
        QVERIFY(QFileInfo::exists(t.filePath(QStringLiteral("scr/Scr_ctm.js"))));
        // Hidden entries are counted too, so a staging folder or set-aside copy left behind would
        // make more than the seven day folders.
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 7);
    }

    // Links planted in place of the staging folder, the old copy's folder or the day's folder,
    // pointing at a folder of someone else's: removed, never followed; the backup complete.
    void plantedLinks_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("staging") << ".7.new";
        QTest::newRow("old copy") << ".7.old";
        QTest::newRow("day folder") << "7";
    }

    void plantedLinks()
    {
        QFETCH(QString, planted);
        site->messenger().answer(BoxYes);
        // The first run makes the root and the day folders, so the link can be planted among them
        // before the second run.
        QVERIFY(backup7(kSunday));
        const QDir root(QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60")));
        QTemporaryDir victim;
        writeFile(QDir(victim.path()).filePath(QStringLiteral("keep.txt")), "mine");
        const QString link = root.filePath(planted);
        // The first run left a real folder 7, which has to go before a link can take its name; the
        // other two names are free.
        if (planted == QLatin1String("7"))
            QVERIFY(QDir(link).removeRecursively());
        QVERIFY(QFile::link(victim.path(), link));
        QVERIFY(backup7(kSunday));
        QCOMPARE(site->messenger().texts().last(), QStringLiteral("S備份完成,請離開系統,重新進入!"));
        // The folder behind the link must hold its one file and nothing more: neither emptied by
        // the clearing of old folders nor filled by the copy.
        QCOMPARE(QDir(victim.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep.txt")});
        QCOMPARE(readFile(QDir(victim.path()).filePath(QStringLiteral("keep.txt"))), QByteArray("mine"));
        const QFileInfo day(root.filePath(QStringLiteral("7")));
        QVERIFY(day.isDir() && !day.isSymLink());
        QCOMPARE(readFile(root.filePath(QStringLiteral("7/rpt/list.json"))), QByteArray("{}"));
        QVERIFY(QFileInfo::exists(root.filePath(QStringLiteral("7/data/vmerp.db"))));
        // QDir::System also lists links whose target is gone, so a leftover link of that kind
        // would be counted.
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 7);
    }

    // The staging folder renamed away during the copy and a link to another folder (holding
    // another store) put at its name: the copy goes on in the folder it made, nothing is written
    // through the link, and only the folder the copy was made in could be swapped in: here it is
    // not there any more, so the previous copy stays.
    void stagingSwappedDuringTheCopy()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(kSunday));
        const QDir root(QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60")));
        QTemporaryDir victim;
        writeFile(QDir(victim.path()).filePath(QStringLiteral("data/vmerp.db")), "another store");
        writeFile(site->filePath(QStringLiteral("rpt/list.json")), "changed");
        // Status boxes come up while the copy is running, so a hook on them lets the test change
        // the disk in the middle of backup7.
        struct Swapping : test::ScriptedMessenger
        {
            std::function<void(const QString &)> onStatus;
            void status(const BoxRequest &r) override
            {
                ScriptedMessenger::status(r);
                onStatus(r.original);
            }
        } swapping;
        QString moved;
        swapping.onStatus = [&](const QString &text) {
            // Matches one stage text only, the one with five marks: "1>>2>>3>>4>>5>>6--7--OK". The
            // swap therefore happens once, at a known point.
            if (!text.contains(QStringLiteral(">>5>>6--")))
                return;   // before the data folder is copied
            // The staging folder's name has a changing part after ".7.new.", so it is looked up by
            // pattern.
            const QStringList staging = root.entryList({QStringLiteral(".7.new.*")}, QDir::Dirs | QDir::Hidden);
            QCOMPARE(staging.size(), 1);
            moved = root.filePath(QStringLiteral("moved"));
            QVERIFY(QDir().rename(root.filePath(staging.first()), moved));
            QVERIFY(QFile::link(victim.path(), root.filePath(staging.first())));
        };
        QVERIFY(backup7(kSunday));
        // A failed check inside the hook leaves only the hook; this line also catches a hook that
        // never reached the swap.
        QVERIFY(!moved.isEmpty());
        QVERIFY(swapping.texts().last().contains(QStringLiteral("資料被暫用或是檔案不存在")));
        QCOMPARE(readFile(QDir(victim.path()).filePath(QStringLiteral("data/vmerp.db"))), QByteArray("another store"));
        QCOMPARE(QDir(victim.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("data")});
        // The store was copied after the rename, so finding it in the moved folder shows that the
        // copy kept to the folder it had made and did not look it up by name again.
        QVERIFY(QFileInfo::exists(QDir(moved).filePath(QStringLiteral("data/vmerp.db"))));
        const QFileInfo day(root.filePath(QStringLiteral("7")));
        QVERIFY(day.isDir() && !day.isSymLink());
        QCOMPARE(readFile(root.filePath(QStringLiteral("7/rpt/list.json"))), QByteArray("{}"));
    }

    // A run cut off between setting the previous copy aside and renaming the new one in: the
    // next run puts the previous copy back, so a copy that then fails still leaves it.
    void previousCopySetAside()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backup7(kMonday));
        const QDir root(QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60")));
        // Imitates the interrupted state: no folder 1, and the previous copy under a hidden name
        // of the set-aside kind with a suffix.
        QVERIFY(QDir().rename(root.filePath(QStringLiteral("1")), root.filePath(QStringLiteral(".1.old.a1b2c3"))));
        QDir(site->filePath(QStringLiteral("scr"))).removeRecursively();   // this run's copy fails
        QVERIFY(backup7(kMonday));
        QVERIFY(site->messenger().texts().last().contains(QStringLiteral("資料被暫用或是檔案不存在")));
        // The source no longer has scr, so this file can only come from the copy that was put
        // back.
        QCOMPARE(readFile(root.filePath(QStringLiteral("1/scr/Scr_ctm.js"))), QByteArray("1;"));
        QCOMPARE(root.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(), 7);
    }

    void stopsBeforeTheCopy_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("diskThere");
        // Only the beginning of the last message, since a path may follow the text.
        QTest::addColumn<QString>("last");
        QTest::newRow("no disk") << false << false << "S 設定備份磁碟不存在,請檢查設定";
        QTest::newRow("no disk, English") << true << false << "S Setting the backup disk does not exist, check the settings";
        QTest::newRow("root not wanted") << false << true << "Y備份目錄不存,產生備份目錄";
        QTest::newRow("root not wanted, English") << true << true << "YBackup directory not exist, generate backup directory";
    }

    void stopsBeforeTheCopy()
    {
        QFETCH(bool, english);
        QFETCH(bool, diskThere);
        QFETCH(QString, last);
        // "!" switches the English texts on and "0" switches them off.
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        if (!diskThere)
            app()._xbkdisk = QDir(disk.path()).filePath(QStringLiteral("nosuch"));
        else
            site->messenger().answer(BoxNo);
        QVERIFY(!backup7(kSunday));
        QVERIFY2(site->messenger().texts().last().startsWith(last), qPrintable(site->messenger().texts().last()));
        // A refused run must leave the disk untouched: not even the root folder may be made.
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        // The store stays open for the main screen.
        QSqlQuery q(store->connection());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM ctm")) && q.next());
    }

    // Runs backupcld in place of backup7: its question carries the full root path in square
    // brackets after the text.
    void bracketedPaths()
    {
        site->messenger().answer(BoxYes);
        QVERIFY(backupcld(kSunday));
        const QString root = QDir(disk.path()).filePath(QStringLiteral("VM_BACK/VM_ORV60"));
        QVERIFY(site->messenger().texts().contains(QStringLiteral("Y備份目錄不存,產生備份目錄[") + root + QLatin1Char(']')));
    }
};

QTEST_MAIN(tst_backup7)
#include "tst_backup7.moc"
