// Remote database helpers against a real PostgreSQL 15 server started for the test.

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/remotedb.h"
#include "common/settings.h"
#include "platform/text/decimal.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"

#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

// One server serves the whole run, while init gives each test a new site and a new connection.
// Tables stay on the server between tests, so tests drop what they are about to create.
class tst_remotedb : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void connectsWithTheLoginCredentials();
    void statementsBindTheirValues();
    void lookups_data();
    void lookups();
    void lookupNamesAreChecked();
    void manualTransactions();
    void remoteChangeLog();
    void remoteSettingsTable();
    void boundedLookupOnDeadServer();
    void lostServerRetries();   // stops the server: keep it last

private:
    // getcnt takes host and port as one string, host:port.
    QString server() const { return QStringLiteral("%1:%2").arg(m_pg.host()).arg(m_pg.port()); }
    // For setup statements that have to succeed. A failure is recorded, but QVERIFY2 returns from
    // this helper only, so the calling test goes on to its next line.
    void exec(const QString &sql)
    {
        QVERIFY2(sqlrun(sql), qPrintable(sql));
    }

    vm::test::PgServer m_pg;
    std::unique_ptr<vm::test::TempSite> m_site;
    // Handles from getcnt are positive, a failed connection gives a negative value.
    int m_handle = -1;
};

void tst_remotedb::initTestCase()
{
    // A skip here skips the tests of the class, so a machine without PostgreSQL reports skipped,
    // not failed.
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 (initdb, pg_ctl) is not installed");
    QString error;
    QVERIFY2(m_pg.start(&error), qPrintable(error));
}

void tst_remotedb::init()
{
    m_site = std::make_unique<vm::test::TempSite>();
    QVERIFY(m_site->isValid());
    // The login is set before getcnt, which takes no user or password and reads them from app().
    // Setting it again for each test also undoes what a test changed, such as the user name in
    // remoteChangeLog.
    app()._xnowuser = m_pg.user();
    app()._xnowpwd = m_pg.password();
    m_handle = getcnt(server(), m_pg.database());
    QVERIFY(m_handle > 0);
    // sqlrun and the lookups take no handle. They work on the connection recorded here.
    app()._xconnectionid = m_handle;
}

// app() outlives the test, so the recorded handle is cleared along with the connection it stood
// for.
void tst_remotedb::cleanup()
{
    closeRemoteConnection(m_handle);
    app()._xconnectionid.reset();
    m_site.reset();
}

void tst_remotedb::cleanupTestCase()
{
    // After lostServerRetries the server is already stopped, and this is then a second stop.
    m_pg.stop();
}

void tst_remotedb::connectsWithTheLoginCredentials()
{
    app()._xnowpwd = QStringLiteral("wrong");
    QVERIFY(getcnt(server(), m_pg.database()) < 0);
    app()._xnowpwd = m_pg.password();
    const int h = getcnt(server(), m_pg.database());
    // Logging in again opens a further connection with its own handle and leaves the one from init
    // alone.
    QVERIFY(h > 0 && h != m_handle);
    QVERIFY(remoteConnection(h).isOpen());
    closeRemoteConnection(h);
    // A closed handle is forgotten, not merely closed: looking it up gives an invalid connection.
    QVERIFY(!remoteConnection(h).isValid());
    // The login is right here, so the negative result comes from the database name alone.
    QVERIFY(getcnt(server(), QStringLiteral("nosuchdatabase")) < 0);
}

void tst_remotedb::statementsBindTheirValues()
{
    exec("DROP TABLE IF EXISTS bindtest");
    exec("CREATE TABLE bindtest (k text, n numeric(14,4))");
    // Pasted into the statement, the quote would end the literal and the rest would run as SQL. As
    // a bound value it is plain text and comes back unchanged.
    const QString evil = QStringLiteral("x'); DROP TABLE bindtest; --");
    QVERIFY(sqlrun("INSERT INTO bindtest (k, n) VALUES (?, ?)", {evil, QStringLiteral("1234.5678")}));
    QList<QSqlRecord> rows;
    QVERIFY(sqlrun("SELECT k, n FROM bindtest WHERE k = ?", {evil}, &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("k").toString(), evil);
    // Read as text, numeric(14,4) keeps its four decimals exactly, without a detour through
    // floating point.
    QCOMPARE(rows.first().value("n").toString(), QStringLiteral("1234.5678"));
    QVERIFY(m_site->messenger().texts().isEmpty());
    // A failing statement returns false and leaves one message. The check before this line makes
    // sure that the message belongs to this statement.
    QVERIFY(!sqlrun("SELECT * FROM nosuchtable"));
    QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("W通道無法建立,請重新進入")});
}

// An invalid key2 selects the lookup by one key, a valid one the lookup by two. The expected value
// is a QVariant because its type is checked as well.
void tst_remotedb::lookups_data()
{
    QTest::addColumn<QVariant>("key1");
    QTest::addColumn<QVariant>("key2");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("text") << QVariant("C1") << QVariant() << "name" << QVariant("王小明");
    QTest::newRow("number exact") << QVariant("C1") << QVariant() << "amount" << QVariant::fromValue(Decimal::fromString("1234.5678"));
    QTest::newRow("date") << QVariant("C1") << QVariant() << "born" << QVariant(QDate(1980, 2, 29));
    // Customer C2 has a row but no name. A null text gives a single blank, the same as when no row
    // is found.
    QTest::newRow("null value: typed empty") << QVariant("C2") << QVariant() << "name" << QVariant(" ");
    QTest::newRow("no row: text") << QVariant("C9") << QVariant() << "name" << QVariant(" ");
    QTest::newRow("no row: number") << QVariant("C9") << QVariant() << "amount" << QVariant::fromValue(Decimal());
    // Without a row the empty value still follows the type of the column: 0 for an integer, false
    // for a logical field, an invalid date for a date.
    QTest::newRow("no row: integer") << QVariant("C9") << QVariant() << "qty" << QVariant(0);
    QTest::newRow("no row: date") << QVariant("C9") << QVariant() << "born" << QVariant(QDate());
    QTest::newRow("no row: logical") << QVariant("C9") << QVariant() << "vip" << QVariant(false);
    // A null key finds nothing and gives the empty value, without an error.
    QTest::newRow("null key") << QVariant() << QVariant() << "name" << QVariant(" ");
    // Both C1 rows share ctmno, so the integer key lineno = 2 has to pick the second.
    QTest::newRow("numeric second key") << QVariant("C1") << QVariant(2) << "name" << QVariant("第二行");
    QTest::newRow("numeric second key, no row") << QVariant("C1") << QVariant(3) << "name" << QVariant(" ");
}

void tst_remotedb::lookups()
{
    QFETCH(QVariant, key1);
    QFETCH(QVariant, key2);
    QFETCH(QString, result);
    QFETCH(QVariant, expected);
    exec("DROP TABLE IF EXISTS ctm");
    exec("CREATE TABLE ctm (ctmno text, lineno int, name text, amount numeric(14,4), qty int, born date, vip boolean)");
    QVERIFY(sqlrun("INSERT INTO ctm VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {"C1", 1, QStringLiteral("王小明"), QStringLiteral("1234.5678"), 3, QDate(1980, 2, 29), true}));
    QVERIFY(sqlrun("INSERT INTO ctm VALUES (?, ?, ?, ?, ?, ?, ?)",
                   {"C1", 2, QStringLiteral("第二行"), QStringLiteral("1"), 1, QDate(1990, 1, 1), false}));
    // The columns left out are null, which the null value case relies on.
    QVERIFY(sqlrun("INSERT INTO ctm (ctmno, lineno) VALUES (?, ?)", {"C2", 1}));
    const QVariant got = key2.isValid() ? get2sqlname(key1, key2, "ctm", "ctmno", "lineno", "*", result)
                                        : getsqlname(key1, "ctm", "ctmno", "*", result);
    // The type is compared first because QVariant treats numbers of different types as equal when
    // their values match: 0 and false would pass the value check alone.
    QCOMPARE(got.metaType(), expected.metaType());
    QCOMPARE(got, expected);
    // The lookup by three keys runs along with the one-key cases. Its third condition repeats
    // ctmno = C1, so C1 finds its first row, C9 finds none, and C2 fails that third condition. The
    // last two give a blank.
    if (!key2.isValid() && key1.isValid())
        QCOMPARE(get3sqlname(key1, 1, "C1", "ctm", "ctmno", "lineno", "ctmno", "ctmno,name", "name"),
                 key1 == QVariant("C1") ? QVariant(QStringLiteral("王小明")) : QVariant(" "));
    // Finding no row is a normal result and must not bother the user with a message.
    QVERIFY(m_site->messenger().texts().isEmpty());
}

void tst_remotedb::lookupNamesAreChecked()
{
    exec("DROP TABLE IF EXISTS ctm");
    exec("CREATE TABLE ctm (ctmno text, name text)");
    QVERIFY(sqlrun("INSERT INTO ctm VALUES ('C1', 'A')"));
    // Table, key field and column list become part of the statement and cannot be bound. Anything
    // but plain names is refused with the empty text value, in each of the three places in turn.
    QCOMPARE(getsqlname("C1", "ctm; DROP TABLE ctm", "ctmno", "*", "name"), QVariant(" "));
    QCOMPARE(getsqlname("C1", "ctm", "ctmno = ctmno OR 1", "*", "name"), QVariant(" "));
    QCOMPARE(getsqlname("C1", "ctm", "ctmno", "name, (SELECT 1)", "name"), QVariant(" "));
    // Names with a schema, in capitals or with a blank after the comma are still accepted. That A
    // is found also shows that the table survived the calls above.
    QCOMPARE(getsqlname("C1", "public.ctm", "CTMNO", "ctmno, NAME", "name"), QVariant("A"));
}

void tst_remotedb::manualTransactions()
{
    exec("DROP TABLE IF EXISTS tx");
    exec("CREATE TABLE tx (k text)");
    const int other = getcnt(server(), m_pg.database());
    // Counts through the second connection, which sees committed rows only. -1 means that the
    // query itself failed, so it cannot be mistaken for an empty table.
    auto seenByOther = [&] {
        QSqlQuery q(remoteConnection(other));
        q.exec("SELECT count(*) FROM tx");
        return q.next() ? q.value(0).toInt() : -1;
    };
    // Mode 2 is manual: statements wait for sqlsetcomi. Mode 1 is automatic.
    QCOMPARE(sqlsettrans(m_handle, 2), 1);
    QVERIFY(sqlrun("INSERT INTO tx VALUES (?)", {"a"}));
    QCOMPARE(seenByOther(), 0);
    QCOMPARE(sqlsetcomi(m_handle), 1);
    QCOMPARE(seenByOther(), 1);
    // Still manual: what follows is not kept when manual mode ends without a commit.
    QVERIFY(sqlrun("INSERT INTO tx VALUES (?)", {"b"}));
    // Going back to automatic discards the uncommitted b, so the other connection still counts one
    // row.
    QCOMPARE(sqlsettrans(m_handle, 1), 1);
    QCOMPARE(seenByOther(), 1);
    // Automatic mode: each statement stands by itself.
    QVERIFY(sqlrun("INSERT INTO tx VALUES (?)", {"c"}));
    // Rows a and c: the insert was visible without a commit.
    QCOMPARE(seenByOther(), 2);
    QVERIFY(m_site->messenger().texts().isEmpty());
    closeRemoteConnection(other);
}

void tst_remotedb::remoteChangeLog()
{
    for (const char *t : {"sysvmlog_abc", "sysvmlog_h1"}) {
        exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(t));
        exec(QStringLiteral("CREATE TABLE %1 (datadate varchar(8), sysname varchar(20), tradeno varchar(20), "
                            "starttime varchar(15), cmdname varchar(15), hostid varchar(20), osuser varchar(20), "
                            "dbuser varchar(20), okmark varchar(15), transnote varchar(20))").arg(t));
    }
    // An empty name means the plain table. Otherwise the name is trimmed, put in lower case and
    // added as a suffix, so " ABC " gives sysvmlog_abc. A name unfit for a table gives an empty
    // string.
    QCOMPARE(remoteChangeLogTable(""), QStringLiteral("sysvmlog"));
    QCOMPARE(remoteChangeLogTable(" ABC "), QStringLiteral("sysvmlog_abc"));
    QCOMPARE(remoteChangeLogTable("x; drop"), QString());
    // insertlog reaches the remote tables through the writer installed here, so this comes before
    // the first entry.
    installRemoteChangeLog();
    setSetting("log_changes", "1");
    // The connection is already open under the server's user. This name shows up in the dbuser
    // column, which therefore follows app() and not the database login.
    app()._xnowuser = QStringLiteral("clerk1");
    insertlog(QStringLiteral("訂房作業"), QStringLiteral("B00001"), QStringLiteral("SAVEBTN"), "", "", "abc", "SQL");
    app()._xlog_head = QStringLiteral("H1");
    // The blank table name falls back to _xlog_head: H1 leads to sysvmlog_h1. The entry before
    // named abc itself.
    insertlog(QStringLiteral("住宿作業"), QStringLiteral("S00001"), QStringLiteral("EXIT"), "", "", " ", "SQL");
    QList<QSqlRecord> rows;
    QVERIFY(sqlrun("SELECT datadate, sysname, tradeno, dbuser FROM sysvmlog_abc", {}, &rows));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value("datadate").toString(), QDate::currentDate().toString("yyyyMMdd"));
    QCOMPARE(rows.first().value("sysname").toString(), QStringLiteral("訂房作業"));
    QCOMPARE(rows.first().value("dbuser").toString(), QStringLiteral("clerk1"));
    QVERIFY(sqlrun("SELECT tradeno FROM sysvmlog_h1", {}, &rows));
    QCOMPARE(rows.size(), 1);
    QVERIFY(m_site->messenger().texts().isEmpty());
    // A log table that is missing: both messages, and the work goes on.
    insertlog(QStringLiteral("訂房作業"), QStringLiteral("B00002"), QStringLiteral("SAVEBTN"), "", "", "nosuch", "SQL");
    // The first text is the one sqlrun gives for any failed statement, the second comes from the
    // log. Their order is part of the check.
    QCOMPARE(m_site->messenger().texts(), (QStringList{"W通道無法建立,請重新進入", "WLOG通道無法建立"}));
    // The writer and _xlog_head are global and would otherwise carry over into the following
    // tests.
    setRemoteChangeLogWriter({});
    app()._xlog_head.clear();
}

void tst_remotedb::remoteSettingsTable()
{
    exec("DROP TABLE IF EXISTS sysinit");
    QStringList cols{"prgname varchar(20)", "sysmark varchar(500)", "sysmark1 varchar(500)"};
    for (const char *c : {"2", "3", "4", "5", "6", "7", "8", "9", "0", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j"})
        cols << QStringLiteral("sysmark%1 varchar(500)").arg(c);
    exec(QStringLiteral("CREATE TABLE sysinit (%1)").arg(cols.join(", ")));

    // 2 + 10 = 12 characters, far short of the column, so that the padding to 500 can be seen
    // after saving.
    app()._xsysmark5 = QStringLiteral("15") + QString(10, QLatin1Char('0'));
    QCOMPARE(savesqlmark("VM_ORV60", "sysmark5"), 1);
    QList<QSqlRecord> rows;
    QVERIFY(sqlrun("SELECT sysmark, sysmark5 FROM sysinit WHERE prgname = ?", {"VM_ORV60"}, &rows));
    QCOMPARE(rows.size(), 1);
    // Saving writes just the named field. The others of the new row stay null and are not filled
    // from app().
    QVERIFY(rows.first().isNull("sysmark"));
    QCOMPARE(rows.first().value("sysmark5").toString().size(), 500);
    QVERIFY(rows.first().value("sysmark5").toString().startsWith("15000"));
    app()._xsysmark = QStringLiteral("設定一");
    // The field name may be in capitals, and the second save updates the existing row, as the
    // count of 1 below shows.
    QCOMPARE(savesqlmark("VM_ORV60", "SYSMARK"), 1);
    QVERIFY(sqlrun("SELECT count(*) FROM sysinit", {}, &rows));
    QCOMPARE(rows.first().value(0).toInt(), 1);
    // sysmark1 is refused although the table has such a column, with the same code as sysmarkz,
    // which does not exist.
    QCOMPARE(savesqlmark("VM_ORV60", "sysmark1"), -4);
    QCOMPARE(savesqlmark("VM_ORV60", "sysmarkz"), -4);

    // Emptied so that the values checked after getsqlmark can only come from the table.
    app()._xsysmark5.clear();
    app()._xsysmark.clear();
    // Set to something else first, to show that loading replaces it even where the table holds
    // null.
    app()._xsysmarkc = QStringLiteral("x");
    QCOMPARE(getsqlmark("VM_ORV60"), 1);
    QVERIFY(app()._xsysmark5.startsWith("15000"));
    QVERIFY(app()._xsysmark.startsWith(QStringLiteral("設定一")));
    QCOMPARE(app()._xsysmarkc, QString(500, QLatin1Char('0')));   // no text stored: 500 zeros
    // -2 means that the program has no row. -1, further down, means that the table could not be
    // used at all.
    QCOMPARE(getsqlmark("OTHER"), -2);
    exec("DROP TABLE sysinit");
    QCOMPARE(savesqlmark("VM_ORV60", "sysmark5"), -1);
    QCOMPARE(getsqlmark("VM_ORV60"), -1);
}

// A lookup on a connection of the caller's whose server is gone (a port nobody listens on):
// its attempts end at the bound in count, and at the bound in time when the setting sets none.
void tst_remotedb::boundedLookupOnDeadServer()
{
    // Listening briefly lets the system pick a free port. Once closed, nobody answers there and
    // connecting fails at once instead of waiting for a timeout.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    {
        // The block ends the life of this QSqlDatabase before removeDatabase is called, which must
        // not happen while a copy of the connection is still in use.
        QSqlDatabase dead = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("dead"));
        dead.setHostName(QStringLiteral("127.0.0.1"));
        dead.setPort(port);
        dead.setDatabaseName(m_pg.database());
        dead.setUserName(m_pg.user());
        QVERIFY(!dead.open());
        setSetting("sql_lookup_retries", "000");
        auto &m = m_site->messenger();
        // The setting 000 leaves the number of attempts open, so the bound {3, 0} decides: three
        // attempts, three messages, then the empty text value.
        QCOMPARE(getsqlnameOn(dead, "C1", "ctm", "ctmno", "*", "name", {3, 0}), QVariant(" "));
        QCOMPARE(m.texts(), QStringList(3, QStringLiteral("C遠端存取中.........#3")));
        m.clear();
        // Now only time limits the lookup. How many attempts fit depends on the machine, so the
        // test asks for at least one message and for the same kind throughout.
        QCOMPARE(getsqlnameOn(dead, "C1", "ctm", "ctmno", "*", "name", {0, 300}), QVariant(" "));
        QVERIFY(!m.texts().isEmpty());
        QCOMPARE(m.texts().filter(QStringLiteral("#3")), m.texts());
        // The setting allows 2 attempts and the caller 5, and the lookup stops after 2.
        setSetting("sql_lookup_retries", "002");
        m.clear();
        QCOMPARE(getsqlnameOn(dead, "C1", "ctm", "ctmno", "*", "name", {5, 0}), QVariant(" "));
        QCOMPARE(m.texts().size(), 2);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("dead"));
}

void tst_remotedb::lostServerRetries()
{
    setSetting("sql_lookup_retries", "003");
    setSetting("sql_retry_count", "000");
    exec("DROP TABLE IF EXISTS ctm");
    exec("CREATE TABLE ctm (ctmno text, name text)");
    // Manual mode with an insert pending, so that the commit below has open work when the server
    // is gone.
    QCOMPARE(sqlsettrans(m_handle, 2), 1);
    QVERIFY(sqlrun("INSERT INTO ctm VALUES (?, ?)", {"C1", "A"}));
    m_pg.stop();
    auto &m = m_site->messenger();

    // A lost server looks to the caller like a missing row: the blank comes back after the three
    // attempts from the setting.
    QCOMPARE(getsqlname("C1", "ctm", "ctmno", "*", "name"), QVariant(" "));
    QCOMPARE(m.texts(), QStringList(3, QStringLiteral("C遠端存取中.........#3")));

    m.clear();
    QCOMPARE(sqlsetcomi(m_handle), -1);
    QStringList expected;
    // The messages count from 2, since the first attempt is made without one. With the setting at
    // 000 they run up to 20, which makes 19 of them, the number set right in five places.
    for (int n = 2; n <= 20; ++n)
        expected << QStringLiteral("C通道品質不良,請檢查通道<commimt error>...#") + QString::number(n).rightJustified(5);
    expected << QStringLiteral("W存檔通道連結不成功(Set Commit. Error),請重存");
    QCOMPARE(m.texts(), expected);

    m.clear();
    setSetting("sql_retry_count", "002");
    // With the setting at 002 there is one repeat, announced as number 2, and then the final
    // message.
    const QStringList transFailed{QStringLiteral("C通道品質不良,請檢查通道<trans error>.....#    2"),
                                  QStringLiteral("W通道連結不成功(Set Trans. Error),請重存")};
    QCOMPARE(sqlsettrans(m_handle, 1), -1);
    QCOMPARE(m.texts(), transFailed);
    m.clear();
    // Switching to manual fails just like switching to automatic, with the same messages, whatever
    // the mode was before.
    QCOMPARE(sqlsettrans(m_handle, 2), -1);
    QCOMPARE(m.texts(), transFailed);
    QVERIFY(!sqlrun("SELECT 1"));
}

QTEST_MAIN(tst_remotedb)
#include "tst_remotedb.moc"
