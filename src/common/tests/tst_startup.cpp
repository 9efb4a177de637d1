// The start-up: the program code, the version check, the login branch, the application folders,
// the caption and the change-log archive.

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/settings.h"
#include "common/startup.h"
#include "common/xreport2.h"
#include "platform/text/big5.h"
#include "testsupport/tempsite.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

namespace {

// Stand-ins for the windows, counting what the start-up asked of them.
struct Windows {
    // Each counter goes up by one per call, so 0 proves that the start-up never asked for that
    // step.
    int updates = 0, mainWindows = 0, logins = 0, menus = 0, loops = 0, opens = 0;
    bool loginAnswer = true;
    QString caption;
    // The callbacks capture this object, so it has to outlive the StartupWindows it returns.
    // Several calls on one object share its counters. The data check is left unset; dataCheck()
    // supplies its own.
    StartupWindows make()
    {
        StartupWindows w;
        w.structureUpdate = [this] { ++updates; };
        w.openData = [this] { ++opens; return true; };
        w.showMainWindow = [this](const QString &c) { ++mainWindows; caption = c; };
        w.login = [this] { ++logins; return loginAnswer; };
        w.buildMenuAndMainForm = [this] { ++menus; };
        w.runEventLoop = [this] {
            ++loops;
            // A failure here is recorded, but returns only from this callback; the start-up itself
            // carries on.
            QVERIFY(app().started); // the environment holds during the loop
        };
        return w;
    }
};

// A site whose settings file holds the current version unless a test says otherwise.
std::unique_ptr<test::TempSite> site(const std::function<void(AppContext &)> &change = {})
{
    // The change runs after the version is set, so a test can replace the version too. With the
    // version equal to kVersion the start-up has no update to ask about.
    return std::make_unique<test::TempSite>([change](AppContext &c) {
        c._xoldverno = QString::fromLatin1(kVersion);
        if (change)
            change(c);
    });
}

// The settings file as the next start reads it.
void reload()
{
    // Mode 0 ends the running state and mode 1 reads the file again, so checks made after this see
    // what was stored and not what was left in memory.
    Init(0);
    QVERIFY(Init(1).ok);
}

void mark(AppContext &c, int pos, const QString &v)
{
    // Overwrites as many places as v has characters and leaves the rest of the marks where they
    // are. The tests pass single ASCII characters: place 105 switches the version check, place 40
    // the login.
    c._xsysmark = text::big5Replace(c._xsysmark, pos, v.size(), v);
}

// Fills the change log with `count` rows in one statement.
void fillLog(int count)
{
    // A connection name of its own keeps this apart from the connections the program uses. The
    // inner block ends the database object and the query before removeDatabase(), which needs the
    // connection to be out of use.
    const QString conn = QStringLiteral("fill-log");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(changeLogPath());
        QVERIFY(db.open());
        QStringList cols = changeLogColumns(), values;
        for (const QString &c : cols) {
            // The values are chosen for the CSV checks: a comma inside sysname together with the
            // row number, quotation marks inside rem, and a plain x elsewhere. Row 1 gets 房型資料,1.
            if (c == QLatin1String("sysname"))
                values << QStringLiteral("'房型資料,' || i");
            else if (c == QLatin1String("rem"))
                values << QStringLiteral("'say \"hi\"'");
            else
                values << QStringLiteral("'x'");
        }
        QSqlQuery q(db);
        // The recursive query counts from 1 to the wanted number and inserts one row per step. The
        // count fills %1 first; the table, the column list and the value list then fill %2 to %4
        // together.
        QVERIFY2(q.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                       "WHERE i < %1) INSERT INTO \"%2\" (%3) SELECT %4 FROM n")
                            .arg(count)
                            .arg(QString::fromLatin1(kChangeLogTable), cols.join(QLatin1Char(',')),
                                 values.join(QLatin1Char(',')))),
                 qPrintable(q.lastError().text()));
    }
    QSqlDatabase::removeDatabase(conn);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programCode_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<int>("end");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stored");
        // The stored code loses its ERP part and keeps its two leading characters, whatever they
        // are: 00VMERP_ORV60 becomes 00VM_ORV60. The run ends there and asks the user to start
        // again.
        QTest::newRow("older code converted") << "00VMERP_ORV60" << int(StartupEnd::ProgramConverted)
                                              << QStringList{"S版本調整設定完成,請重新進入系統"}
                                              << "00VM_ORV60";
        // The blanks after the old code are dropped by the conversion. A current code with
        // trailing blanks, two rows further down, passes and is stored unchanged.
        QTest::newRow("older code, other lead") << "ABVMERP_ORV60  " << int(StartupEnd::ProgramConverted)
                                                << QStringList{"S版本調整設定完成,請重新進入系統"}
                                                << "ABVM_ORV60";
        QTest::newRow("current code") << "00VM_ORV60" << int(StartupEnd::Shutdown) << QStringList{}
                                      << "00VM_ORV60";
        QTest::newRow("trailing blanks") << "00VM_ORV60   " << int(StartupEnd::Shutdown)
                                         << QStringList{} << "00VM_ORV60   ";
        QTest::newRow("another program") << "00VM_ORV61" << int(StartupEnd::WrongProgram)
                                         << QStringList{"W版本不符,無法使用"} << "00VM_ORV61";
        QTest::newRow("code without its lead") << "VM_ORV60" << int(StartupEnd::WrongProgram)
                                               << QStringList{"W版本不符,無法使用"} << "VM_ORV60";
    }
    void programCode()
    {
        QFETCH(QString, program);
        QFETCH(int, end);
        QFETCH(QStringList, texts);
        QFETCH(QString, stored);
        auto s = site([program](AppContext &c) { c._xprogram = program; });
        Windows w;
        QCOMPARE(int(runStartup(w.make())), end);
        QCOMPARE(s->messenger().texts(), texts);
        // Runs that end early end at once: no window, no shutdown.
        const bool through = end == int(StartupEnd::Shutdown);
        QCOMPARE(w.mainWindows, through ? 1 : 0);
        QCOMPARE(w.loops, through ? 1 : 0);
        // The environment is still up after an early end, because Init mode 0 is reached only by a
        // run that goes through.
        QCOMPARE(app().started, !through);
        reload();
        QCOMPARE(app()._xprogram, stored);
        if (end == int(StartupEnd::ProgramConverted)) {
            // The next start passes.
            s->messenger().clear();
            // Fresh counters and an emptied message list, so that only the second start is judged.
            // It finds the converted code and says nothing.
            Windows again;
            QCOMPARE(runStartup(again.make()), StartupEnd::Shutdown);
            QVERIFY(s->messenger().texts().isEmpty());
        }
    }

    void versionCheck_data()
    {
        // Only a 0 in this switch turns the check on; 1 and a blank both leave it off, even with
        // another version stored. An answer of 0 stands for a row in which no question is
        // expected.
        QTest::addColumn<QString>("skip");
        QTest::addColumn<QString>("oldverno");
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("updates");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QString>("stored");
        const QString ask = QStringLiteral("Y請確認已先作備份及所有使用者已離線,是否繼續");
        QTest::newRow("version changed, Yes")
            << "0" << "06.00.0027" << int(BoxYes) << int(StartupEnd::Shutdown) << 1
            << QStringList{ask, "S版本已更新為06.00.0028"} << "06.00.0028";
        // An empty stored version counts as a different one, so the question comes here too.
        QTest::newRow("never recorded, Yes")
            << "0" << "" << int(BoxYes) << int(StartupEnd::Shutdown) << 1
            << QStringList{ask, "S版本已更新為06.00.0028"} << "06.00.0028";
        // The refusal leaves the old version in the file and runs no structure update. The rows
        // spell the current version out, so they have to follow a change of kVersion.
        QTest::newRow("version changed, No")
            << "0" << "06.00.0027" << int(BoxNo) << int(StartupEnd::UpdateRefused) << 0
            << QStringList{ask, "S請重新確認後再執行本系統!"} << "06.00.0027";
        QTest::newRow("same version") << "0" << "06.00.0028" << 0 << int(StartupEnd::Shutdown) << 0
                                      << QStringList{} << "06.00.0028";
        QTest::newRow("check switched off") << "1" << "06.00.0027" << 0 << int(StartupEnd::Shutdown)
                                            << 0 << QStringList{} << "06.00.0027";
        QTest::newRow("switch blank") << " " << "" << 0 << int(StartupEnd::Shutdown) << 0
                                      << QStringList{} << "";
    }
    void versionCheck()
    {
        QFETCH(QString, skip);
        QFETCH(QString, oldverno);
        QFETCH(int, answer);
        QFETCH(int, end);
        QFETCH(int, updates);
        QFETCH(QStringList, texts);
        QFETCH(QString, stored);
        auto s = site([&](AppContext &c) {
            c._xoldverno = oldverno;
            mark(c, 105, skip);
        });
        // Queued before the start, because the question is asked while runStartup() is running.
        if (answer)
            s->messenger().answer(answer);
        Windows w;
        QCOMPARE(int(runStartup(w.make())), end);
        QCOMPARE(w.updates, updates);
        QCOMPARE(s->messenger().texts(), texts);
        QCOMPARE(w.mainWindows, end == int(StartupEnd::Shutdown) ? 1 : 0);
        reload();
        QCOMPARE(app()._xoldverno, stored);
    }

    // The data check comes before anything opens the store: refused, nothing opens it; a restore
    // finished with its settings file makes the run read that file.
    void dataCheck()
    {
        auto s = site();
        Windows w;
        StartupWindows refused = w.make();
        refused.checkData = [] { return DataCheck::Refused; };
        QCOMPARE(runStartup(refused), StartupEnd::DataUnavailable);
        // Counters never go down, so a sum of 0 means that none of the three was called.
        QCOMPARE(w.opens + w.updates + w.mainWindows, 0);

        StartupWindows restored = w.make();
        restored.checkData = [] {
            // The copy is changed and written to the file while the context in memory keeps its
            // old value. The new text can reach openData only if the start-up reads the file
            // again.
            AppContext other = app();
            other._xtel = QStringLiteral("restored");
            saveSettingsFile(settingsFilePath(), other);
            return DataCheck::SettingsRestored;
        };
        QString telWhenOpened;
        // Replaces the counting callback and notes the value at the moment the store is opened,
        // which shows that the reading comes before the opening.
        restored.openData = [&telWhenOpened] {
            telWhenOpened = app()._xtel.trimmed();
            return true;
        };
        QCOMPARE(runStartup(restored), StartupEnd::Shutdown);
        QCOMPARE(telWhenOpened, QStringLiteral("restored"));
    }

    // A new site records the running version with its first settings file: nothing to update.
    void newSite()
    {
        test::TempSite s;
        // TempSite has already written a settings file. Removing it and leaving the environment
        // puts the start-up before a site with no settings at all. This differs from an existing
        // file with an empty version, where the update question is asked.
        QVERIFY(QFile::remove(settingsFilePath()));
        Init(0);
        Windows w;
        QCOMPARE(runStartup(w.make()), StartupEnd::Shutdown);
        QCOMPARE(w.updates, 0);
        QVERIFY(s.messenger().texts().isEmpty());
        reload();
        QCOMPARE(app()._xoldverno, QString::fromLatin1(kVersion));
        // The new site's report folder holds the shipped layouts.
        QVERIFY(QFile::exists(QDir(reportFolder()).filePath(QStringLiteral("rpsample.json"))));
    }

    void login_data()
    {
        // Only 1 asks for the login; 0 and a blank go straight on. The rows without login carry a
        // false answer, which must have no effect because nobody asks.
        QTest::addColumn<QString>("required");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<int>("logins");
        QTest::addColumn<int>("loops");
        QTest::newRow("login cancelled") << "1" << false << 1 << 0;
        QTest::newRow("logged in") << "1" << true << 1 << 1;
        QTest::newRow("login off") << "0" << false << 0 << 1;
        QTest::newRow("login blank") << " " << false << 0 << 1;
    }
    void login()
    {
        QFETCH(QString, required);
        QFETCH(bool, answer);
        QFETCH(int, logins);
        QFETCH(int, loops);
        auto s = site([&](AppContext &c) { mark(c, 40, required); });
        Windows w;
        w.loginAnswer = answer;
        // A cancelled login is an ordinary end as well. Only the event loop is left out.
        QCOMPARE(runStartup(w.make()), StartupEnd::Shutdown);
        QCOMPARE(w.logins, logins);
        // The menu bar and the main form are built whatever the login said.
        QCOMPARE(w.menus, 1);
        QCOMPARE(w.loops, loops);
        QVERIFY(!app().started); // Init mode 0 ran
    }

    void runVariables()
    {
        auto s = site([](AppContext &c) {
            // The first mark switches the number on, and the number itself sits in five places
            // from 43, here with a blank on either side. It is expected trimmed, as 123.
            c._xsysmark5 = text::big5Replace(c._xsysmark5, 1, 1, QStringLiteral("1"));
            c._xsysmark5 = text::big5Replace(c._xsysmark5, 43, 5, QStringLiteral(" 123 "));
            // The caption drops the blank inside the name as well as those around it.
            c._xtitle = QStringLiteral(" 示範 民宿 ");
        });
        Windows w;
        QCOMPARE(runStartup(w.make()), StartupEnd::Shutdown);
        QCOMPARE(w.caption, QStringLiteral("訂房管理系統 公司名稱:示範民宿   軟體版本:V06.00.0028"));
        // The finished run has left the environment, so it is entered again before
        // declareRunVariables() is called directly.
        QVERIFY(Init(1).ok);
        declareRunVariables();
        QCOMPARE(app()._xtelidno, QStringLiteral("123"));
        QCOMPARE(app()._xverno, QStringLiteral("06.00.0028"));
        // With the switch off the number must become empty. The value of the call before must not
        // linger.
        app()._xsysmark5 = text::big5Replace(app()._xsysmark5, 1, 1, QStringLiteral("0"));
        declareRunVariables();
        QCOMPARE(app()._xtelidno, QString());
    }

    void folders_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("folders");
        // The limit is a length of 12 after trimming: data;jpg;rp has 11 characters and gives
        // these defaults, data;jpg;rpt has 12 and is taken as it stands. A stored list is not
        // completed, not even with the data folder.
        const QStringList defaults{"data", "jpg", "scr", "rpt", "frm", "upt", "lib"};
        QTest::newRow("empty") << "" << defaults;
        QTest::newRow("11 characters") << "data;jpg;rp" << defaults;
        QTest::newRow("11 within blanks") << "  data;jpg;rp  " << defaults;
        QTest::newRow("12 characters") << "data;jpg;rpt" << QStringList{"data", "jpg", "rpt"};
        QTest::newRow("12 without data") << "mine;jpg;rpt" << QStringList{"mine", "jpg", "rpt"};
    }
    void folders()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, folders);
        auto s = site();
        app()._xsyspath = stored;
        buildSearchPath();
        QCOMPARE(applicationFolders(), folders);
        // The program folder comes ahead of the listed folders, hence one entry more than the
        // list.
        QCOMPARE(searchPath().first(), app().programFolder());
        QCOMPARE(searchPath().size(), folders.size() + 1);
    }

    void bareNames()
    {
        auto s = site();
        // An empty list selects the default folders, in which data comes before rpt.
        app()._xsyspath.clear();
        buildSearchPath();
        QDir site(app().programFolder());
        QVERIFY(site.mkpath(QStringLiteral("rpt")));
        QVERIFY(site.mkpath(QStringLiteral("data")));
        auto touch = [&](const QString &rel) {
            QFile f(site.filePath(rel));
            QVERIFY(f.open(QIODevice::WriteOnly));
        };
        // The same name in two folders, differing in case. The result below carries the spelling
        // found on disk and not the one asked for.
        touch(QStringLiteral("rpt/RPGOODS.json"));
        touch(QStringLiteral("data/rpgoods.json"));
        touch(QStringLiteral("rpt/rphouse.json"));
        // The earlier folder wins; names compare without case; a name with a folder is taken as is.
        QCOMPARE(findOnSearchPath(QStringLiteral("RPGoods.json")), site.filePath(QStringLiteral("data/rpgoods.json")));
        QCOMPARE(findOnSearchPath(QStringLiteral("rphouse.json")), site.filePath(QStringLiteral("rpt/rphouse.json")));
        QCOMPARE(findOnSearchPath(QStringLiteral("rpt/RPGOODS.json")),
                 QFileInfo(site.filePath(QStringLiteral("rpt/RPGOODS.json"))).absoluteFilePath());
        QVERIFY(findOnSearchPath(QStringLiteral("nothing.json")).isEmpty());
        QVERIFY(findOnSearchPath(QStringLiteral("  ")).isEmpty());
    }

    void archive_data()
    {
        QTest::addColumn<QString>("logChanges");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("archived");
        // The limit itself is still allowed; one row more starts the archive.
        QTest::newRow("10000 rows stay") << "1" << 10000 << false;
        QTest::newRow("10001 rows archived") << "1" << 10001 << true;
        QTest::newRow("log off") << "0" << 10001 << false;
    }
    void archive()
    {
        QFETCH(QString, logChanges);
        QFETCH(int, rows);
        QFETCH(bool, archived);
        auto s = site();
        QVERIFY(ensureChangeLogTable());
        fillLog(rows);
        setSetting(QStringLiteral("log_changes"), logChanges);
        // The setting has to be in the file for the start-up to find it. The messages so far are
        // then dropped, so that the list below holds the start-up's own.
        QVERIFY(writeSettings());
        s->messenger().clear();
        Windows w;
        QCOMPARE(runStartup(w.make()), StartupEnd::Shutdown);
        QVERIFY(Init(1).ok);
        const QString file = archiveFileName();
        // The name carries eight digits for the date and two more after the underscore. Archives
        // that get the same name go into the same file.
        QVERIFY(QRegularExpression(QStringLiteral("/upd/vmlog\\d{8}_\\d{2}\\.csv$")).match(file).hasMatch());
        QVERIFY(file.contains(app()._xtoday.toString(QStringLiteral("yyyyMMdd"))));
        QCOMPARE(QFile::exists(file), archived);
        QCOMPARE(changeLogRowCount(), archived ? 0 : rows);
        QCOMPARE(s->messenger().texts(),
                 archived ? QStringList{"C封存異動記錄檔中,請稍後........."} : QStringList{});
        if (!archived)
            return;
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // One header line and one line per row, so 10001 rows make 10002 lines.
        QCOMPARE(lines.size(), rows + 1);
        QCOMPARE(lines.first(), changeLogColumns().join(QLatin1Char(',')));
        // A value with a comma is enclosed in quotation marks, and marks inside a value are
        // doubled, so that a CSV reader gets the original text back.
        QVERIFY2(lines.at(1).contains(QStringLiteral("\"房型資料,1\"")), qPrintable(lines.at(1)));
        QVERIFY(lines.at(1).contains(QStringLiteral("\"say \"\"hi\"\"\"")));
        QVERIFY(lines.last().contains(QStringLiteral("\"房型資料,10001\"")));

        // The next start has nothing to archive; one more archive within the hour adds its rows.
        Init(0);
        s->messenger().clear();
        QCOMPARE(runStartup(w.make()), StartupEnd::Shutdown);
        QVERIFY(s->messenger().texts().isEmpty());
        QVERIFY(Init(1).ok);
        fillLog(10001);
        QCOMPARE(archiveChangeLog(), ArchiveResult::Archived);
        f.close();
        // Opened again to read from the start. The second archive adds its rows without a second
        // header: 2 * 10001 + 1 = 20003 lines.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                 2 * rows + 1);
    }

    // Another station writing the log: Yes keeps every row for the next start; No waits.
    void archiveInUse()
    {
        auto s = site();
        setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));
        QVERIFY(ensureChangeLogTable());
        fillLog(20);
        const QString conn = QStringLiteral("other-station");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            other.setDatabaseName(changeLogPath());
            QVERIFY(other.open());
            QSqlQuery hold(other);
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without any row being written,
            // and holds it until the rollback.
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));
            s->messenger().clear();
            // No waits and tries again, which brings the same question a second time; Yes then
            // puts the archive off. The question is therefore expected twice, the progress message
            // once.
            s->messenger().answer({BoxNo, BoxYes});
            // The argument lowers the limit to 10, so 20 rows are enough to be archived.
            QCOMPARE(archiveChangeLog(10), ArchiveResult::Postponed);
            const QString ask = QStringLiteral("Y異動記錄檔使用中無法封存,下次封存(是)或要等待(否)");
            QCOMPARE(s->messenger().texts(),
                     (QStringList{"C封存異動記錄檔中,請稍後.........", ask, ask}));
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
            // Putting it off leaves no trace: all rows are still in the log and no file has been
            // created.
            QCOMPARE(changeLogRowCount(), 20);
            QVERIFY(!QFile::exists(archiveFileName()));
            // Once the other station is done the archive goes through.
            QCOMPARE(archiveChangeLog(10), ArchiveResult::Archived);
            QCOMPARE(changeLogRowCount(), 0);
        }
        // The database object and its query ended with the block above, which removeDatabase()
        // requires.
        QSqlDatabase::removeDatabase(conn);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
