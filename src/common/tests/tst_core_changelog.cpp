/*
 * Tests the change log: what insertlog writes in each field, when it writes nothing, and what Init
 * does with a log file of an older layout or of another program. Each test builds its own
 * TempSite, which already has an empty log, writes with insertlog or with plain SQL, and reads
 * back through readChangeLog. A test that puts its own file in place removes the site's log first
 * and closes its connection before Init runs.
 */
#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/settings.h"
#include "testsupport/tempsite.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

class TestCoreChangelog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttons_data();
    void buttons();
    void rowCutsAndFields();
    void noRow_data();
    void noRow();
    void crtvmlogReplacesTheTable();
    void startRenewsOldLayoutKeepingRows();
    void foreignFileRefusesStart_data();
    void foreignFileRefusesStart();
    void archiveReadAndEmpty();
    void remoteKind();
};

// Button names become captions in the language of the setting; anything without a caption is
// stored as it came.
void TestCoreChangelog::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("stored");
    QTest::newRow("abortbtn") << "abortbtn" << false << "放棄";
    // closebtn has no caption and stays as it is, unlike abortbtn beside it.
    QTest::newRow("closebtn unchanged") << "closebtn" << false << "closebtn";
    QTest::newRow("savebtn en") << "savebtn" << true << "Save";
    // Blanks are trimmed and case is ignored before the lookup, so "  NewBtn " counts as newbtn.
    QTest::newRow("blanks and case") << "  NewBtn " << false << "新增";
    QTest::newRow("seabtn en") << "SEABTN" << true << "Inquiry";
    QTest::newRow("editbtn") << "editbtn" << false << "修改";
    QTest::newRow("delbtn en") << "delbtn" << true << "Delete";
    QTest::newRow("prnbtn") << "prnbtn" << false << "列印";
    QTest::newRow("showbtn en") << "showbtn" << true << "Adjustment";
    QTest::newRow("abortbtn en") << "abortbtn" << true << "Abort";
    QTest::newRow("form object name") << "ctm" << true << "ctm";
}

void TestCoreChangelog::buttons()
{
    QFETCH(QString, button);
    QFETCH(bool, english);
    QFETCH(QString, stored);
    test::TempSite site;
    // Has to be set before insertlog, which stores the caption itself and not the button's name.
    setSetting("english_ui", english ? "!" : "0");
    insertlog("客戶資料", "", button, "", "", "");
    const QList<ChangeLogRow> rows = readChangeLog();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).cmdname, stored);
}

void TestCoreChangelog::rowCutsAndFields()
{
    test::TempSite site;
    app()._xnowuser = "clerk01";
    // A fixed day in the past tells the two dates apart: transnote must carry 20200229, while
    // datadate holds the current date.
    app()._xtoday = QDate(2020, 2, 29);               // the working date differs from the computer's
    const QString caption = QStringLiteral("訂房資料維護作業處理程式");  // 24 bytes
    // Each text is longer than its column: 23 characters for 20 in the second argument, 20 for 15
    // in the fourth.
    insertlog(caption, "A1234567890123456789XYZ", "SAVEBTN", "COMMIT_AND_MORE_TEXT", "", "");
    insertlog(QStringLiteral("a訂房資料維護作業處理"), "", "", "", "n1", "", "DBF", QStringLiteral("備註"));
    const QList<ChangeLogRow> rows = readChangeLog();
    QCOMPARE(rows.size(), 2);
    const ChangeLogRow &r = rows.at(0);
    QCOMPARE(r.sysname, QStringLiteral("訂房資料維護作業處理"));   // cut to 20 bytes
    QCOMPARE(r.tradeno, QStringLiteral("A1234567890123456789"));
    QCOMPARE(r.okmark, QStringLiteral("COMMIT_AND_MORE"));        // 15
    QCOMPARE(r.cmdname, QStringLiteral("存檔"));
    QCOMPARE(r.datadate, QDate::currentDate());                   // the computer's date
    QVERIFY(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(r.starttime).hasMatch());
    QCOMPARE(r.dbuser, QStringLiteral("clerk01"));
    QCOMPARE(r.hostid, QSysInfo::machineHostName().left(20));
    // Eight digits of the working date, the slash and a run id of ten characters make 19, so
    // nothing is cut here.
    QCOMPARE(r.transnote, "20200229/" + app()._xsysrunid);       // 19 characters
    QCOMPARE(r.transnote.size(), 19);
    QCOMPARE(r.rem, QString());                                   // six arguments: empty remark
    // a cut never splits a character: 1 + 9 x 2 = 19 bytes, the tenth character would make 21
    QCOMPARE(rows.at(1).sysname, QStringLiteral("a訂房資料維護作業處"));
    // With "n1" in between, the text is 8 + 1 + 2 + 10 = 21 characters, so the last character of
    // the run id is cut off.
    QCOMPARE(rows.at(1).transnote, ("20200229/n1" + app()._xsysrunid).left(20));
    QCOMPARE(rows.at(1).rem, QStringLiteral("備註"));
}

// A row count of -1 stands for a missing table, as distinct from 0 for an empty one. The third
// case shows that a value other than "0" or "1" still logs.
void TestCoreChangelog::noRow_data()
{
    QTest::addColumn<QString>("logChanges");
    QTest::addColumn<bool>("tableThere");
    QTest::addColumn<int>("rows");
    QTest::newRow("log off, table there") << "0" << true << 0;
    QTest::newRow("log on, table missing") << "1" << false << -1;
    QTest::newRow("other value, table there") << "2" << true << 1;
    QTest::newRow("blank, table missing") << " " << false << -1;
}

void TestCoreChangelog::noRow()
{
    QFETCH(QString, logChanges);
    QFETCH(bool, tableThere);
    QFETCH(int, rows);
    test::TempSite site;
    // The site comes with the table already made, so the cases without one have to delete the
    // file.
    QVERIFY(changeLogExists());
    if (!tableThere)
        QVERIFY(QFile::remove(changeLogPath()));
    setSetting("log_changes", logChanges);
    insertlog("客戶資料", "進入處理", "ctm", "", "", "");
    QCOMPARE(changeLogExists(), tableThere);     // insertlog never creates the table
    QCOMPARE(changeLogRowCount(), rows);
    QVERIFY(site.messenger().texts().isEmpty()); // and reports nothing
}

void TestCoreChangelog::crtvmlogReplacesTheTable()
{
    test::TempSite site;
    insertlog("a", "b", "c", "", "", "");
    QCOMPARE(changeLogRowCount(), 1);
    // Called while the table holds a row: it must succeed over an existing table and leave it
    // empty.
    QVERIFY(Crtvmlog());
    QCOMPARE(changeLogRowCount(), 0);
    // The order counts as well as the names. The old layout in the next test is this list without
    // rem.
    QCOMPARE(changeLogColumns(), (QStringList{"datadate", "sysname", "tradeno", "starttime", "cmdname",
                                              "hostid", "osuser", "dbuser", "okmark", "rem", "transnote"}));
    // no connection is left open on the file
    for (const QString &name : QSqlDatabase::connectionNames())
        QVERIFY2(!name.startsWith("vm_changelog"), qPrintable(name));
}

void TestCoreChangelog::startRenewsOldLayoutKeepingRows()
{
    test::TempSite site;
    QVERIFY(QFile::remove(changeLogPath()));
    {
        // The connection and its query stay inside the block, so that both are gone when
        // removeDatabase is called and Init finds the file closed.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(changeLogPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        // Ten columns, with rem missing between okmark and transnote: this is what Init has to
        // notice and renew.
        QVERIFY(q.exec("CREATE TABLE sysvmlog (datadate TEXT, sysname TEXT, tradeno TEXT, starttime TEXT, "
                       "cmdname TEXT, hostid TEXT, osuser TEXT, dbuser TEXT, okmark TEXT, transnote TEXT)"));
        QVERIFY(q.exec("INSERT INTO sysvmlog VALUES ('2023-05-01', '客戶資料', '進入處理', '08:00:00', "
                       "'ctm', 'pc1', 'u', 'clerk', '', '20230501/_ABCDEFGHI')"));
    }
    QSqlDatabase::removeDatabase("old");
    QVERIFY(Init(1).ok);                          // log_changes "1": renewed at start
    const QList<ChangeLogRow> rows = readChangeLog();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).sysname, QStringLiteral("客戶資料"));
    QCOMPARE(rows.at(0).datadate, QDate(2023, 5, 1));
    // Goes through only if the renewed table really has the rem column; the rows kept from before
    // do not show that.
    insertlog("x", "", "", "", "", "", "DBF", "rem now fits");
    QCOMPARE(readChangeLog().last().rem, QStringLiteral("rem now fits"));
}

// A change-log file that is not one of this program is never made anew: the start is refused
// naming it, and the file stays as it was.
void TestCoreChangelog::foreignFileRefusesStart_data()
{
    // An empty junk value selects the second way of making the file, by running the SQL in the
    // other column.
    QTest::addColumn<QByteArray>("junk");
    QTest::addColumn<QString>("table");
    QTest::newRow("junk bytes") << QByteArray(4096, 'x') << QString();
    QTest::newRow("a database of other tables") << QByteArray() << QStringLiteral("CREATE TABLE ledger (x TEXT)");
}

void TestCoreChangelog::foreignFileRefusesStart()
{
    QFETCH(QByteArray, junk);
    QFETCH(QString, table);
    test::TempSite site;
    QVERIFY(QFile::remove(changeLogPath()));
    if (!junk.isEmpty()) {
        QFile f(changeLogPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    } else {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "other");
            db.setDatabaseName(changeLogPath());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(table));
        }
        QSqlDatabase::removeDatabase("other");
    }
    QFile f(changeLogPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The whole content is kept in memory, so the check after Init compares byte for byte and not
    // just the size.
    const QByteArray before = f.readAll();
    f.close();
    // Clears what building the site may have shown, so the last message below belongs to Init.
    site.messenger().clear();
    const InitResult r = Init(1);
    QVERIFY(!r.ok);
    QVERIFY(site.messenger().shown().last().contains(QStringLiteral("sysvmlog.db")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TestCoreChangelog::archiveReadAndEmpty()
{
    test::TempSite site;
    for (int i = 0; i < 3; ++i)
        insertlog(QStringLiteral("表單%1").arg(i), "", "closebtn", "", "", "");
    const QList<ChangeLogRow> rows = readChangeLog();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(2).sysname, QStringLiteral("表單2")); // in the order written
    // Emptying deletes the rows but keeps the table, so logging can go on at once.
    QVERIFY(emptyChangeLog());
    QCOMPARE(changeLogRowCount(), 0);
    QVERIFY(changeLogExists());
    QFile::remove(changeLogPath());
    QString error;
    // With the file gone, an empty list alone would look like an empty log; the error text tells
    // the two apart. emptyChangeLog likewise returns false and does not pass a missing file off as
    // emptied.
    QVERIFY(readChangeLog(&error).isEmpty());
    QVERIFY(!error.isEmpty());
    QVERIFY(!emptyChangeLog());
}

void TestCoreChangelog::remoteKind()
{
    test::TempSite site;
    QString suffix;
    ChangeLogRow got;
    // Stands in for the remote side: the lambda keeps the row and the suffix it is given in local
    // variables.
    setRemoteChangeLogWriter([&](const ChangeLogRow &r, const QString &s) { got = r; suffix = s; });
    insertlog("客戶資料", "進入處理", "editbtn", "", "", "_or", "SQL");
    // The writer holds references to this function's locals, so it is taken out before they go out
    // of scope.
    setRemoteChangeLogWriter({});
    // The caption is looked up before the row is handed over, so a remote row carries the same
    // text as a local one.
    QCOMPARE(got.cmdname, QStringLiteral("修改"));
    QCOMPARE(suffix, QStringLiteral("_or"));
    QCOMPARE(changeLogRowCount(), 0);           // not in the local table
}

QTEST_GUILESS_MAIN(TestCoreChangelog)
#include "tst_core_changelog.moc"
