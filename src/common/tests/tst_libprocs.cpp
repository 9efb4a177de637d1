// The library procedures: identity checks, cost codes, the text splitter, the Chinese conversions
// over a real store, the desktop entry checked by the desktop's validator, the fax hand-off to a
// recording stand-in and to the real client, the ODBC server list and the edit popup.

#include "common/chinese.h"
#include "common/desktopentry.h"
#include "common/editpopup.h"
#include "common/fax.h"
#include "common/idcheck.h"
#include "common/libsettings.h"
#include "common/settings.h"
#include "common/smtpmail.h"
#include "common/sqlservers.h"
#include "common/tablehelpers.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;

// One store and one temporary home serve all the tests, so a test that changes a setting or the
// ctm table has to put it back or clear it first. The slots run in the order declared here.
class tst_libprocs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void chkidCases_data();
    void chkidCases();
    void ntopCases_data();
    void ntopCases();
    void carrayCases_data();
    void carrayCases();

    void conversions_data();
    void conversions();
    void conversionBytes();
    void setdbCodeConvertsInOneTransaction();
    void setdbCodeRefusesOpenTableAndKeepsRowsOnFailure();

    void desktopEntryValidates();
    void operatingSystemName();
    void editPopupBothLanguages();

    void faxHandsOverToProgram();
    void faxRealClientClosedPort();
    void faxMissingArguments();

    void serverListWithoutDrivers();
    void browsedServerNames();

private:
    static QString writeScript(const QString &folder, const QString &name, const QString &body);
    static quint16 closedPort();
    // Held by pointer because the site may be built only after initTestCase has redirected the
    // home folder.
    std::unique_ptr<vm::test::StoreSite> m_site;
    QTemporaryDir m_home;
};

void tst_libprocs::initTestCase()
{
    // The desktop folder and the ODBC configuration live in a temporary home.
    QVERIFY(m_home.isValid());
    // The environment comes before the site and before any lookup of a standard folder, as those
    // read it when asked. XDG_DESKTOP_DIR is removed so that it cannot point the desktop back
    // outside the temporary home.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
    qunsetenv("XDG_DESKTOP_DIR");
    m_site = std::make_unique<vm::test::StoreSite>();
    QVERIFY(m_site->ok);
    registerLibrarySettings();
}

// Runs before every test and every data row. It undoes a switch to English and drops old messages,
// so each comparison with texts() sees just the messages of its own row.
void tst_libprocs::init()
{
    setSetting("english_ui", "0");
    m_site->messenger().clear();
}

// ---------------------------------------------------------------- identity numbers

void tst_libprocs::chkidCases_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("valid");
    // Business numbers.
    QTest::newRow("C sum multiple of ten") << "C" << "04595257" << true;
    // With the weights 1 2 1 2 1 2 4 1 and the digits of each product added, 04595257 gives
    // 0+8+5+9+5+4+2+7 = 40. One more in the last digit gives 41.
    QTest::newRow("C last digit changed") << "C" << "04595258" << false;
    // The seventh digit 7 gives 28, so 10, and the whole sum is 29; the extra one makes it 30. In
    // the next row the sums are 28 and 29, and neither will do.
    QTest::newRow("C seventh 7, sum+1 rule") << "C" << "10458574" << true;
    QTest::newRow("C seventh 7, neither") << "C" << "10458573" << false;
    QTest::newRow("C blanks around") << "C" << "  04595257 " << true;
    QTest::newRow("C seven characters") << "C" << "0459525" << false;
    QTest::newRow("C nine characters") << "C" << "045952570" << false;
    // A character that is no digit counts as 0.
    QTest::newRow("C letter in place of a zero") << "C" << "O4595257" << true;
    // The fifth digit 5 now counts 0, so the sum of 40 drops to 35. The letter in the row above
    // stands where a 0 was and changes nothing.
    QTest::newRow("C blank in place of a five") << "C" << "0459 257" << false;
    // Personal IDs.
    QTest::newRow("P valid") << "P" << "A123456789" << true;
    // A stands for 10 and adds 1, the digits 1 to 8 with weights 8 down to 1 add 120, and the last
    // 9 makes 130. A last digit of 8 leaves 129.
    QTest::newRow("P lower-case letter") << "P" << "a123456789" << true;
    QTest::newRow("P last digit changed") << "P" << "A123456788" << false;
    QTest::newRow("P other letter code") << "P" << "F131104093" << true;
    QTest::newRow("P starts with a digit") << "P" << "1123456789" << false;
    // No length test: characters 2 to 9 and then the last one count, a missing one as 0.
    QTest::newRow("P nine characters, last counted twice") << "P" << "B12345674" << true;
    QTest::newRow("P nine characters") << "P" << "A12345678" << false;
    // Characters 2 to 9 are 1 to 8, the 0 after them is ignored and the last 9 completes 130. With
    // 90 at the end the last digit is 0 and the sum stays at 121.
    QTest::newRow("P eleven characters, tenth passed over") << "P" << "A1234567809" << true;
    QTest::newRow("P eleven characters") << "P" << "A1234567890" << false;
    QTest::newRow("P letter alone") << "P" << "J" << false;
    QTest::newRow("P non-digit last") << "P" << "A12345678X" << false;
    // X in the ninth place takes away 8, and the last digit 7 brings the sum to 1 + 112 + 7 = 120.
    QTest::newRow("P non-digit inside counts 0") << "P" << "A1234567X7" << true;
    QTest::newRow("P blanks around") << "P" << " A123456789 " << true;
    // Both numbers in these two rows are valid in themselves, so the refusal comes from the kind,
    // which is matched with its case.
    QTest::newRow("other kind") << "X" << "A123456789" << false;
    QTest::newRow("lower-case kind") << "c" << "04595257" << false;
}

void tst_libprocs::chkidCases()
{
    QFETCH(QString, kind);
    QFETCH(QString, number);
    QFETCH(bool, valid);
    QCOMPARE(chkid(kind, number), valid);
}

// ---------------------------------------------------------------- cost codes

void tst_libprocs::ntopCases_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("alphabet");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("result");
    // Positions 1 to 10 stand for the digits 0 to 9, then come the point, plus and minus. So -12.5
    // reads Z B C X F.
    const QString letters = QStringLiteral("ABCDEFGHIJXYZ");
    QTest::newRow("negative with a decimal") << "-12.5" << letters << "1" << "ZBCXF";
    QTest::newRow("integer") << "1205" << letters << "0" << "BCAF";
    // 2.25 becomes 2.3 with one decimal, hence C X D. In the next row the decimals cannot be read
    // and count as 0, so 7.6 becomes 8, which is I.
    QTest::newRow("rounded half away") << "2.25" << letters << "1" << "CXD";
    QTest::newRow("decimals not a number") << "7.6" << letters << "x" << "I";
    QTest::newRow("long alphabet cut") << "10" << QStringLiteral("ABCDEFGHIJXYZQQQ") << "0" << "BA";
    // A short alphabet is padded with blanks: the point becomes a blank.
    QTest::newRow("short alphabet") << "3.5" << QStringLiteral("ABCDEFGHIJ") << "1" << "D F";
    // Digits in the alphabet are met again by the later replacements: 0->1, then every 1->2 ...
    QTest::newRow("chained digits") << "0" << QStringLiteral("1234567890.+-") << "0" << "0";
}

void tst_libprocs::ntopCases()
{
    QFETCH(QString, amount);
    QFETCH(QString, alphabet);
    QFETCH(QString, decimals);
    QFETCH(QString, result);
    QCOMPARE(ntop(text::Decimal::fromString(amount), alphabet, decimals), result);
}

// ---------------------------------------------------------------- splitter

void tst_libprocs::carrayCases_data()
{
    // The count fixes the length of the result: missing pieces are filled with empty strings and
    // surplus ones dropped.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("two separators in a row") << "a.pdf;;b.pdf" << ";" << 5
                                             << QStringList{"a.pdf", "", "b.pdf", "", ""};
    QTest::newRow("fewer elements than pieces") << "a;b;c" << ";" << 2 << QStringList{"a", "b"};
    QTest::newRow("separator trimmed") << "a;b" << " ; " << 3 << QStringList{"a", "b", ""};
    // Trimming would leave nothing of this separator; it then works as a single blank and still
    // splits "x y".
    QTest::newRow("blank separator") << "x y" << "  " << 2 << QStringList{"x", "y"};
    QTest::newRow("trailing separator") << "a;" << ";" << 3 << QStringList{"a", "", ""};
    QTest::newRow("long separator") << "a--b--c" << "--" << 3 << QStringList{"a", "b", "c"};
    QTest::newRow("empty text") << "" << ";" << 2 << QStringList{"", ""};
}

void tst_libprocs::carrayCases()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(int, count);
    QFETCH(QStringList, pieces);
    QCOMPARE(M_Carray(text, separator, count), pieces);
}

// ---------------------------------------------------------------- Chinese

void tst_libprocs::conversions_data()
{
    QTest::addColumn<QString>("traditional");
    QTest::addColumn<QString>("simplified");
    QTest::newRow("words") << "臺灣的軟體資料庫" << "台湾的软体资料库";
    QTest::newRow("mixed with ASCII") << "訂房 No.12 (雙人房)" << "订房 No.12 (双人房)";
    QTest::newRow("nothing to map") << "ABC 123" << "ABC 123";
    QTest::newRow("empty") << "" << "";
}

void tst_libprocs::conversions()
{
    // Checked first, so that a machine without the character tables fails with this hint and not
    // with a puzzling text difference.
    QVERIFY2(chineseTablesAvailable(), "the OpenCC character tables are installed by scripts/deps.sh");
    QFETCH(QString, traditional);
    QFETCH(QString, simplified);
    const QString gb = big2gb(traditional, true);
    QCOMPARE(gb, simplified);
    // The mapping goes character by character: 軟體 becomes 软体 and no other word is put in its
    // place, so the length cannot change in either direction.
    QCOMPARE(gb.size(), traditional.size());
    QCOMPARE(big2gb(traditional, false), traditional);   // the code page alone: the same Unicode text
    QCOMPARE(gb2big(simplified).size(), simplified.size());
    if (traditional != QStringLiteral("臺灣的軟體資料庫"))   // 臺 and 台 both become 台
        QCOMPARE(gb2big(simplified), traditional);
}

void tst_libprocs::conversionBytes()
{
    QStringEncoder big5("Big5");
    QStringEncoder gbk("GBK");
    const QByteArray inBig5 = big5.encode(QStringLiteral("資料庫"));
    QCOMPARE(big2gbBytes(inBig5, true), gbk.encode(QStringLiteral("资料库")));
    // GBK has the traditional characters too, so without the mapping the same text is merely
    // encoded anew.
    QCOMPARE(big2gbBytes(inBig5, false), gbk.encode(QStringLiteral("資料庫")));
    QCOMPARE(gb2bigBytes(gbk.encode(QStringLiteral("资料库"))), inBig5);
}

void tst_libprocs::setdbCodeConvertsInOneTransaction()
{
    QVERIFY(chineseTablesAvailable());
    // The store is shared with the other tests, and rows() compares the whole table.
    QSqlQuery(m_site->db()).exec("DELETE FROM ctm");
    QVERIFY(m_site->add("ctm", {{"ctmno", "C001"}, {"ctmname", "陳大華"}, {"rem", "訂房資料"}}) > 0);
    QVERIFY(m_site->add("ctm", {{"ctmno", "C002"}, {"ctmname", "ABC"}, {"addressc", "臺北市"}}) > 0);
    // Reads the store directly, not through the table set, so it shows what was really written. A
    // field that was never filled appears as an empty part: C001|陳大華||訂房資料.
    auto rows = [this] {
        QStringList out;
        QSqlQuery q(m_site->db());
        q.exec("SELECT ctmno, ctmname, addressc, rem FROM ctm ORDER BY ctmno");
        while (q.next())
            out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                               q.value(3).toString()}.join('|');
        return out;
    };
    const QStringList before = rows();

    TableSet set(m_site->db());
    // Another target, and "GB2" (code page only), change nothing.
    QVERIFY(setdb_code(set, "ctm", "UTF8"));
    QVERIFY(setdb_code(set, "ctm", "gb2"));
    QCOMPARE(rows(), before);
    QVERIFY(!set.table("ctm"));   // closed again

    QVERIFY(setdb_code(set, "ctm", "gb"));   // any case
    QCOMPARE(rows(), (QStringList{"C001|陈大华||订房资料", "C002|ABC|台北市|"}));
    QVERIFY(setdb_code(set, "ctm", "Big"));
    QCOMPARE(rows(), (QStringList{"C001|陳大華||訂房資料", "C002|ABC|臺北市|"}));   // the Taiwan standard form
    QCOMPARE(m_site->messenger().texts(), QStringList());
}

void tst_libprocs::setdbCodeRefusesOpenTableAndKeepsRowsOnFailure()
{
    QSqlQuery(m_site->db()).exec("DELETE FROM ctm");
    // Three rows, so that two have been converted by the time the third is refused.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(m_site->add("ctm", {{"ctmno", QString("C%1").arg(i)}, {"ctmname", "資料"}}) > 0);

    TableSet set(m_site->db());
    // setdb_code will not touch a table that is already open in the same set; it reports the name
    // and returns false.
    QVERIFY(openfile(set, "ctm"));
    QVERIFY(!setdb_code(set, "ctm", "GB"));
    QCOMPARE(m_site->messenger().texts(), QStringList{"W檔案使用中(ctm)"});
    // Without this the next call would stop at the same refusal and never reach the trigger.
    set.close("ctm");

    // The store refuses the write of the third row: nothing of the first two is kept.
    QSqlQuery q(m_site->db());
    // ABORT undoes the failing statement but leaves the transaction open. Rows written by earlier
    // statements therefore vanish only if setdb_code rolls back itself.
    QVERIFY(q.exec("CREATE TEMP TRIGGER refuse_c3 BEFORE UPDATE ON ctm WHEN old.ctmno = 'C3' "
                   "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    m_site->messenger().clear();
    QVERIFY(!setdb_code(set, "ctm", "GB"));
    QCOMPARE(m_site->messenger().count('W'), 1);
    QVERIFY(m_site->messenger().texts().constFirst().contains("refused by the test"));
    QVERIFY(q.exec("DROP TRIGGER refuse_c3"));
    // Converted rows would hold 资料, so a count of 3 proves that each row still has its old text.
    // The table must also be closed again after a failure.
    QVERIFY(q.exec("SELECT count(*) FROM ctm WHERE ctmname = '資料'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 3);
    QVERIFY(!set.table("ctm"));
}

// ---------------------------------------------------------------- desktop

void tst_libprocs::desktopEntryValidates()
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    QVERIFY2(!validator.isEmpty(), "desktop-file-validate (desktop-file-utils) comes from scripts/deps.sh");
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // A guard before the first write: the entry must land in the temporary home and not on the
    // desktop of whoever runs the test.
    QVERIFY(desktop.startsWith(m_home.path()));

    // Blanks, Chinese characters and a percent sign in one path. In an Exec line the path has to
    // be quoted and the percent doubled, as a single one starts a field code.
    const QString target = m_home.filePath("程式 資料夾/vm 100%.sh");
    // Both rounds write the same file name, so the second also shows that an existing entry is
    // replaced.
    for (bool english : {false, true}) {
        setSetting("english_ui", english ? "!" : "0");
        const QString path = genlnk("  民宿系統 ", target, "/usr/share/icons/vm.png", m_home.filePath("work dir"));
        QCOMPARE(path, desktop + "/民宿系統.desktop");
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.contains("Exec=\"" + m_home.path() + "/程式 資料夾/vm 100%%.sh\"\n"));
        QVERIFY(text.contains("Path=" + m_home.filePath("work dir") + "\n"));
        QVERIFY(text.contains("Icon=/usr/share/icons/vm.png\n"));
        QVERIFY(text.contains(english ? "Comment=Guest house booking system 2005.05.10"
                                      : "Comment=民宿訂房管理系統 2005.05.10"));
        QVERIFY(QFileInfo(path).isExecutable());
        QProcess v;
        v.start(validator, {path});
        QVERIFY(v.waitForFinished(20000));
        QCOMPARE(v.exitCode(), 0);
        const QString said = QString::fromUtf8(v.readAllStandardOutput() + v.readAllStandardError());
        // The validator can print warnings and still exit with 0, so its output has to be empty as
        // well.
        QVERIFY2(said.trimmed().isEmpty(), qPrintable(said));
    }
    // A name that would lead out of the desktop folder is refused with an empty result, and so is
    // a blank one.
    QCOMPARE(genlnk("../elsewhere", target, {}, {}), QString());
    QCOMPARE(genlnk("   ", target, {}, {}), QString());
}

void tst_libprocs::operatingSystemName()
{
    const QString os = getOS();
    QVERIFY(os.endsWith(" (64-bit)") || os.endsWith(" (32-bit)"));
    // The suffix has nine characters, so more than ten means that a system name of at least two
    // stands before it.
    QVERIFY(os.size() > 10);
    if (QSysInfo::currentCpuArchitecture() == "x86_64")
        QVERIFY(os.endsWith(" (64-bit)"));
}

void tst_libprocs::editPopupBothLanguages()
{
    QCOMPARE(toolMenuCaptions(), (QStringList{"剪  下", "覆  製", "貼 上", "全 選"}));
    setSetting("english_ui", "!");
    QCOMPARE(toolMenuCaptions(), (QStringList{"Cut", "Copy", "Paste", "Select All"}));

    QLineEdit edit;
    edit.setText("hello world");
    QMenu *menu = editPopup(&edit, toolMenuCaptions());
    // The entries are found by object name, which does not change with the language of the
    // captions.
    auto action = [menu](const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); };
    QCOMPARE(action("cut")->text(), QString("Cut"));
    // The order matters: copy and cut need the selection made here, and paste needs what cut has
    // left on the clipboard.
    action("selectAll")->trigger();
    QCOMPARE(edit.selectedText(), QString("hello world"));
    action("copy")->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("hello world"));
    action("cut")->trigger();
    QCOMPARE(edit.text(), QString());
    action("paste")->trigger();
    QCOMPARE(edit.text(), QString("hello world"));
    delete menu;

    QWidget plain;   // no edit slots: the entries are disabled
    QMenu *none = editPopup(&plain, toolMenuCaptions());
    for (QAction *a : none->actions())
        QVERIFY(!a->isEnabled());
    delete none;
}

// ---------------------------------------------------------------- fax

QString tst_libprocs::writeScript(const QString &folder, const QString &name, const QString &body)
{
    const QString path = QDir(folder).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write("#!/bin/sh\n" + body.toUtf8());
    // Closed before the script is started: the system may refuse to run a file that is still open
    // for writing.
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    return path;
}

quint16 tst_libprocs::closedPort()
{
    QTcpServer s;
    // Port 0 lets the system choose a free port. Once the server is closed nobody listens there,
    // so a connection is refused at once.
    s.listen(QHostAddress::LocalHost, 0);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

void tst_libprocs::faxHandsOverToProgram()
{
    QTemporaryDir dir;
    const QString log = dir.filePath("args.txt");
    const QString faxstat = writeScript(dir.path(), "faxstat", "echo \"HylaFAX scheduler on $2: Running\"\n");
    // Writes each argument on a line of its own, which shows where one ends and the next begins.
    // The answer it prints is where the job number 42 comes from.
    const QString sendfax = writeScript(dir.path(), "sendfax",
        QString("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                "echo 'request id is 42 (group id 42) for host faxhost (1 file)'\n").arg(log));
    QVERIFY(setSetting("fax_faxstat_program", faxstat));
    QVERIFY(setSetting("fax_sendfax_program", sendfax));
    const QString doc = dir.filePath("報價單.ps");
    QFile d(doc);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write("%!PS\n");
    d.close();

    FaxSession fax;
    MSFaxon(fax, "faxhost second-word");
    // npassokmark keeps the last step reached: 1 connected, 2 document set, 3 sent. A step that
    // fails leaves its number negative. Of the server text just the first word is used.
    QCOMPARE(fax.npassokmark, 1);
    QCOMPARE(fax.server, QString("faxhost"));
    MSFaxSetdoc(fax, doc);
    QCOMPARE(fax.npassokmark, 2);
    // The @ in the name becomes a blank, because -d joins name and number with @. The sender's
    // "-x" stays inside its argument and is not taken as an option.
    MSFaxsend(fax, "王@小明", "02-2345 6789", "櫃檯 -x", "02-1111");
    QCOMPARE(fax.npassokmark, 3);
    QCOMPARE(fax.njobno, 42);
    QFile l(log);
    QVERIFY(l.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(l.readAll()).split('\n', Qt::SkipEmptyParts),
             (QStringList{"-n", "-h", "faxhost", "-f", "櫃檯 -x", "-d", "王 小明@02-2345 6789", doc}));
    MSFaxoff(fax);
    QVERIFY(fax.document.isEmpty());

    // A number that is no dial string is not handed over.
    MSFaxon(fax, "faxhost");
    MSFaxSetdoc(fax, doc);
    MSFaxsend(fax, "x", "123; rm -rf /");
    QCOMPARE(fax.npassokmark, -3);
    QCOMPARE(m_site->messenger().texts(), QStringList());
    // The scripts vanish with the folder at the end of this test, so the settings are emptied; the
    // next test needs the real programs.
    setSetting("fax_faxstat_program", "");
    setSetting("fax_sendfax_program", "");
}

void tst_libprocs::faxRealClientClosedPort()
{
    if (QStandardPaths::findExecutable("faxstat").isEmpty() || QStandardPaths::findExecutable("sendfax").isEmpty())
        QFAIL("faxstat and sendfax (hylafax-client) come from scripts/deps.sh");
    QTemporaryDir dir;
    // The real faxstat cannot reach this port, so the session already fails at the first step with
    // -1.
    const QString server = QString("127.0.0.1:%1").arg(closedPort());
    FaxSession fax;
    MSFaxon(fax, server);
    QCOMPARE(fax.npassokmark, -1);

    // Connected through a stand-in, the real sendfax meets the closed port.
    const QString faxstat = writeScript(dir.path(), "faxstat", "exit 0\n");
    QVERIFY(setSetting("fax_faxstat_program", faxstat));
    MSFaxon(fax, server);
    QCOMPARE(fax.npassokmark, 1);
    const QString doc = dir.filePath("doc.txt");
    QFile d(doc);
    QVERIFY(d.open(QIODevice::WriteOnly));
    d.write("fax text\n");
    d.close();
    MSFaxSetdoc(fax, doc);
    QCOMPARE(fax.npassokmark, 2);
    MSFaxsend(fax, "joe", "123456");
    QCOMPARE(fax.npassokmark, -3);
    setSetting("fax_faxstat_program", "");
}

void tst_libprocs::faxMissingArguments()
{
    QTemporaryDir dir;
    QVERIFY(setSetting("fax_faxstat_program", writeScript(dir.path(), "faxstat", "exit 0\n")));
    FaxSession fax;
    MSFaxon(fax);
    // Without a server argument the session takes the name of this machine.
    QCOMPARE(fax.server, QSysInfo::machineHostName());
    MSFaxSetdoc(fax, "  ");
    QCOMPARE(fax.npassokmark, -2);
    MSFaxSetdoc(fax, dir.filePath("missing.ps"));
    QCOMPARE(fax.npassokmark, -2);
    // Both attempts above failed, so the document is set by hand; otherwise the missing number
    // would not be the reason for the refusal. The refused send leaves it in place.
    fax.document = "/kept/by/the/test";
    MSFaxsend(fax, "only a name");
    QCOMPARE(fax.npassokmark, -3);
    QCOMPARE(fax.document, QString("/kept/by/the/test"));
    QCOMPARE(m_site->messenger().texts(), (QStringList{"W未設定傳真文件檔!", "W未設定傳真號碼!"}));
    setSetting("fax_faxstat_program", "");
}

// ---------------------------------------------------------------- ODBC

void tst_libprocs::serverListWithoutDrivers()
{
    QTemporaryDir odbc;
    // Opening for writing creates the files empty. With the two variables below the driver manager
    // reads these and not the machine's own configuration, so the result does not depend on
    // installed drivers.
    for (const char *f : {"odbcinst.ini", "odbc.ini"}) {
        QFile ini(odbc.filePath(f));
        QVERIFY(ini.open(QIODevice::WriteOnly));
    }
    qputenv("ODBCSYSINI", QFile::encodeName(odbc.path()));
    qputenv("ODBCINI", QFile::encodeName(odbc.filePath("odbc.ini")));
    // The list is not empty but has one blank entry, the same start that browsedServerNames uses.
    QCOMPARE(GetSQLServersList(), QStringList{QString()});
    QCOMPARE(m_site->messenger().texts(), QStringList{"C 尋找可用的 SQL 伺服器 ... 請稍待"});
}

void tst_libprocs::browsedServerNames()
{
    QStringList list{QString()};
    // Names are taken from between the braces and trimmed, (LOCAL) is replaced by the machine name
    // given, and the UID part is ignored. The blank starting entry disappears once there are real
    // names.
    addBrowsedServers(list, "SERVER:Server={db2, (LOCAL),alpha};UID:Login ID=?;", "frontdesk");
    QCOMPARE(list, (QStringList{"db2", "frontdesk", "alpha"}));
    // ALPHA is already known in lower case and keeps its first spelling, so just beta is added at
    // the end. A text without a list then leaves all four as they are.
    addBrowsedServers(list, "SERVER:Server={ALPHA,beta}", "frontdesk");
    QCOMPARE(list, (QStringList{"db2", "frontdesk", "alpha", "beta"}));
    addBrowsedServers(list, "no list here", "frontdesk");
    QCOMPARE(list.size(), 4);
}

QTEST_MAIN(tst_libprocs)
#include "tst_libprocs.moc"
