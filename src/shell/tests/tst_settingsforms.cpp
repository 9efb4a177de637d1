// The settings writes, the console's keys, the company title, backup and restore, the phrase
// list and the about window, driven through their widgets on temporary sites.

#include "common/appcontext.h"
#include "common/init.h"
#include "common/mail.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/phrasepicker.h"
#include "framework/showgrid.h"
#include "framework/cmdmenu2.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/stationlock.h"
#include "platform/desktop/opener.h"
#include "platform/text/big5.h"
#include "shell/datacopy.h"
#include "shell/datacopyforms.h"
#include "shell/mmenu.h"
#include "shell/phraseform.h"
#include "shell/settitle.h"
#include "shell/shellforms.h"
#include "shell/versview.h"
#include "shell/vmtool.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/tempsite.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QAccessible>
#include <QtTest>

using namespace vm;

namespace {

// A second program holding a flock on a file (shared or exclusive) until it is ended.
class LockHolder
{
public:
    // Starts python3, which opens the file, takes the flock and then sleeps for the given seconds.
    // Mode 'a' creates the file if needed and leaves its content alone.
    LockHolder(const QString &file, bool shared, int seconds = 60)
    {
        m_p.start(QStringLiteral("python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'a')\nfcntl.flock(f,%1)\n"
                                  "print('held',flush=True)\ntime.sleep(%2)")
                       .arg(shared ? QStringLiteral("fcntl.LOCK_SH") : QStringLiteral("fcntl.LOCK_EX"))
                       .arg(seconds),
                   file});
        // The program prints after flock() has returned, so the arrival of output means the lock
        // is taken. Without this wait a test could go on before the lock exists.
        m_p.waitForReadyRead(10000);
    }
    // Ends the program with the object, so the lock does not outlast the block that declares it.
    ~LockHolder() { stop(); }
    // The system drops the flock when the process ends, and the wait makes sure of that before
    // returning. A program that has already ended is left alone, so calling it again from the
    // destructor does nothing.
    void stop()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished();
        }
    }
    // False if python3 could not be started or its sleep is already over. Tests check it first, so
    // a missing lock is not mistaken for a wrong result.
    bool held() const { return m_p.state() == QProcess::Running; }

private:
    QProcess m_p;
};

// What another station writes: one variable's line of the settings file changed by a program
// of its own.
bool otherStationWrites(const QString &file, const QString &variable, const QString &value)
{
    // Replaces the line that starts with the variable's name and a tab by name, type C and value,
    // and writes the other lines back as they were. It does not take the settings lock. A name
    // that is not in the file changes nothing, and the result is still true.
    QProcess p;
    p.start(QStringLiteral("python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys\np,n,v=sys.argv[1:4]\nls=open(p,encoding='utf-8').read().split('\\n')\n"
                            "ls=[(n+'\\tC\\t'+v) if l.startswith(n+'\\t') else l for l in ls]\n"
                            "open(p,'w',encoding='utf-8').write('\\n'.join(ls))"),
             file, variable, value});
    return p.waitForFinished() && p.exitCode() == 0;
}

// The next start: the settings as the file holds them.
bool reload()
{
    // Both calls are needed in this order; the result of the second one tells whether the file
    // could be taken in.
    Init(0);
    return Init(1).ok;
}

// Gives an empty string for a file that cannot be opened, so a test can poll a file that another
// program has yet to write.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Replaces the whole file. The check inside fails the test but returns from this helper alone, and
// the caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A program that writes its arguments, one a line, into `out`.
QString recorder(const QTemporaryDir &dir, const QString &out)
{
    const QString path = dir.filePath(QStringLiteral("record.sh"));
    // "$@" in quotes keeps an argument with blanks in one piece, so one line in the output is one
    // argument. The output is replaced on each run and holds the last call.
    writeFile(path, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(out).toUtf8());
    // The script is started as a program, so it needs the right to execute.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeUser);
    return path;
}

} // namespace

// Each test works on a temporary site of its own: TempSite where settings are enough, StoreSite
// where rows are needed. Windows are driven through their boxes and buttons, and results are read
// back from the message log, the settings file or the store. reload() stands between a save and a
// look at app(), so that the values compared come from the file and not from memory.
class tst_settingsforms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerShellForms(); }

    // The picture buttons show no caption: each has its name as tooltip and for screen readers,
    // and the modal windows tell screen readers they are dialogs.
    void pictureButtonsNamed_data()
    {
        // One row per window, with the buttons and their expected names in matching order.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("names");
        const QStringList settings{QStringLiteral("okbtn"), QStringLiteral("quitbtn")};
        const QStringList copy{QStringLiteral("okbtn"), QStringLiteral("closebtn")};
        QTest::newRow("system settings") << QStringLiteral("setmark") << settings << QStringList{"確定", "離開"};
        QTest::newRow("module settings") << QStringLiteral("advmark") << settings << QStringList{"確定", "離開"};
        QTest::newRow("backup") << QStringLiteral("pbackup") << copy << QStringList{"確定", "關閉"};
        QTest::newRow("restore") << QStringLiteral("preduce") << copy << QStringList{"確定", "關閉"};
        // The adjust button is hidden on a site without sysinit.set, but findChild() finds hidden
        // children too, so its name is checked all the same.
        QTest::newRow("about") << QStringLiteral("versview") << QStringList{"exitbtn", "adjbtn"}
                               << QStringList{"關閉", "調整"};
    }
    void pictureButtonsNamed()
    {
        QFETCH(QString, form);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, names);
        test::StoreSite site;
        // The guarded pointer turns null if the window deletes itself on release, and the delete
        // at the end is then harmless.
        QPointer<stdforms> w = FormFactory::instance().create(form);
        QVERIFY(w);
        w->open();
        for (int i = 0; i < buttons.size(); ++i) {
            auto *b = w->findChild<QAbstractButton *>(buttons.at(i));
            QVERIFY2(b, qPrintable(buttons.at(i)));
            QCOMPARE(b->toolTip(), names.at(i));
            // Tooltip and accessible name are checked separately, because a picture button has no
            // caption from which a screen reader could take a name.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), names.at(i));
        }
        // A modal window is a dialog; the module settings open inside the main window.
        QAccessibleInterface *window = QAccessible::queryAccessibleInterface(w.data());
        QVERIFY(window);
        // Compared as two truth values, so it fails both ways: a modal window that is no dialog,
        // and a window inside the main one that claims to be a dialog.
        QCOMPARE(window->role() == QAccessible::Dialog, w->isModalWindow());
        w->release();
        delete w.data();
    }

    // The maintenance pad's bars and the module settings bar reach these windows.
    void menuBars()
    {
        test::TempSite site;
        // Collects the forms of bars that open a window directly, have no submenu and are enabled.
        // The two pads may hold further bars; the check asks that the seven named forms are among
        // them.
        QStringList enabled;
        for (int pad : {6, 7})
            for (const MenuBarItem &i : menuPad(pad))
                if (i.kind == MenuBarItem::Window && !i.submenu && menuBarEnabled(i))
                    enabled << i.form;
        for (const char *form : {"advmark", "phrase", "setmark", "settitle", "pbackup", "preduce", "versview"})
            QVERIFY2(enabled.contains(QLatin1String(form)), form);
    }

    // A write changes only its own values: what another station wrote since stays; the lock
    // makes a writer wait for the other's write.
    void writesKeepOtherStations()
    {
        test::TempSite site;
        const QString file = settingsFilePath();
        // Both writes happen after the site was set up, so the file is now ahead of what this
        // program holds in app().
        QVERIFY(otherStationWrites(file, QStringLiteral("_xtel"), QStringLiteral("02-1234")));
        // 50 zeros, a 1 and 449 zeros make 500 characters, with the 1 at position 51.
        QVERIFY(otherStationWrites(file, QStringLiteral("_xsysmark5"),
                                   QString(50, QLatin1Char('0')) + QStringLiteral("1") + QString(449, QLatin1Char('0'))));
        {
            // An exclusive lock on the .lck file beside the settings file, the one a settings
            // writer has to take.
            LockHolder other(file + QStringLiteral(".lck"), false, 1);   // lets go after a second
            QVERIFY(other.held());
            app()._xtitle = QStringLiteral("新名稱");
            // Changes byte 1 in memory; the file does not know of it until updateSettings() runs.
            app()._xsysmark5 = text::big5Replace(app()._xsysmark5, 1, 1, QStringLiteral("1"));
            QString error;
            QElapsedTimer t;
            t.start();
            // Two kinds of change in one write: the whole variable _xtitle, and one byte at
            // position 1 of string 5.
            QVERIFY2(updateSettings({{QStringLiteral("_xtitle")}, stringChange(QStringLiteral("5"), 1, 1)}, &error),
                     qPrintable(error));
            // The holder's second started before the timer did, so the wait measured here is
            // shorter than 1000 ms; half of it is enough to show that the write did not go
            // straight through.
            QVERIFY(t.elapsed() >= 500); // waited for the other writer
        }
        QVERIFY(reload());
        QCOMPARE(app()._xtitle, QStringLiteral("新名稱"));
        QCOMPARE(app()._xtel, QStringLiteral("02-1234"));
        // Byte 1 from this station and byte 51 from the other end up in the same string, so the
        // change was laid into the file's string and did not replace it as a whole.
        QCOMPARE(getNmark(QStringLiteral("5"), 1, 1), QStringLiteral("1"));   // own byte
        QCOMPARE(getNmark(QStringLiteral("5"), 51, 1), QStringLiteral("1"));  // the other station's

        // A run of the reduced start keeps the backup folder the file holds.
        QVERIFY(otherStationWrites(file, QStringLiteral("_xbkdir"), QStringLiteral("FILEBACK")));
        // Set after the reload, so the program is otherwise fully started. The write below names
        // _xtitle alone.
        app().reducedStart = true;
        QVERIFY(updateSettings({{QStringLiteral("_xtitle")}}));
        // Read from the file itself, because app() could hold another folder than the file does.
        QVERIFY(fileText(file).contains(QStringLiteral("_xbkdir\tC\tFILEBACK")));
    }

    // A file that cannot be read is never written over.
    void brokenFileRefused()
    {
        test::TempSite site;
        // The header and one variable are well formed but the end line is missing, as in a file
        // cut short. The error must name that line, and the bytes must be the same afterwards.
        writeFile(settingsFilePath(), "VMSETTINGS 1\n_xtitle\tC\tx\n");
        QString error;
        QVERIFY(!updateSettings({{QStringLiteral("_xtitle")}}, &error));
        QVERIFY(error.contains(QStringLiteral("結尾行")));
        QCOMPARE(fileText(settingsFilePath()), QStringLiteral("VMSETTINGS 1\n_xtitle\tC\tx\n"));
    }

    void consoleKeys_data()
    {
        // Answers are typed one after the other, and texts holds how each expected message begins.
        // The first row also shows that the key and the variable name may come in either case and
        // that the value loses its outer blanks.
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("B text") << QStringList{"b", "_XBKDIR", "  MYBACK  "} << QStringList{"S變數設定完成"};
        QTest::newRow("B unknown") << QStringList{"B", "_xnothing"} << QStringList{"W沒有這個設定變數:_xnothing"};
        QTest::newRow("B number") << QStringList{"B", "_xformrgb"} << QStringList{"W這個設定變數不是文字:_xformrgb"};
        QTest::newRow("C ok, empty back") << QStringList{"C", "ooKey.caption = 'x'", ""} << QStringList{};
        QTest::newRow("C error") << QStringList{"C", "nosuch()"} << QStringList{"W"};
        // No server is expected to answer on this machine, so the attempt ends with the failure
        // message. The password carries a semicolon and a brace, the characters that need care in
        // a connect string.
        QTest::newRow("J closed port") << QStringList{"J", "127.0.0.1", "VMERP", "sa", "p;w}"}
                                       << QStringList{"C連結登入SQL SERVER 中...........", "S通道無法建立,測試失敗"};
    }
    void consoleKeys()
    {
        QFETCH(QStringList, answers);
        QFETCH(QStringList, texts);
        // The driver "SQL SERVER" is FreeTDS, registered in a configuration of the test's own.
        QTemporaryDir odbc;
        // The section name is the driver name the connect string asks for, so the driver manager
        // resolves it from this file.
        writeFile(odbc.filePath(QStringLiteral("odbcinst.ini")),
                  "[SQL SERVER]\nDriver=/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so\n");
        writeFile(odbc.filePath(QStringLiteral("odbc.ini")), "");
        // ODBCSYSINI sends unixODBC to the temporary folder for its two files. It has to be set
        // before the console makes its first connection, and it is removed at the end of the test.
        qputenv("ODBCSYSINI", QFile::encodeName(odbc.path()));
        test::TempSite site;
        vmtool t;
        t.open();
        // Each answer goes to whatever prompt stands at that moment, so the rows have to follow
        // the console's order of questions.
        for (const QString &a : answers)
            t.answer(a);
        const QStringList shown = site.messenger().texts();
        // The number must match exactly, so an extra message fails too. Only the beginning of each
        // text is compared, since some go on with details.
        QCOMPARE(shown.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QVERIFY2(shown.at(i).startsWith(texts.at(i)), qPrintable(shown.at(i)));
        if (QTest::currentDataTag() == QLatin1String("B text")) {
            QVERIFY(reload());
            // Typed as "  MYBACK  ", read back from the file as "MYBACK".
            QCOMPARE(app()._xbkdir, QStringLiteral("MYBACK"));
        } else if (QTest::currentDataTag() == QLatin1String("C error")) {
            QVERIFY(shown.first().contains(QStringLiteral("nosuch")));
            QCOMPARE(t.prompt(), QStringLiteral("指令:")); // asked again
        } else if (QTest::currentDataTag() == QLatin1String("C ok, empty back")) {
            // The command changed the caption of ooKey, and the window's title follows. The empty
            // answer after it leads back to the choice of function.
            QCOMPARE(t.windowTitle(), QStringLiteral("x"));
            QCOMPARE(t.prompt(), QStringLiteral("功能選擇<0->K>:"));
        }
        t.release();
        qunsetenv("ODBCSYSINI");
    }

    void consoleEnds_data()
    {
        // An empty name ends key B at once. Key J still asks for the remaining values when the
        // server is left empty.
        QTest::addColumn<QStringList>("answers");
        QTest::newRow("B empty name") << QStringList{"B", ""};
        QTest::newRow("J empty server") << QStringList{"J", "", "VMERP", "", ""};
    }
    void consoleEnds()
    {
        QFETCH(QStringList, answers);
        test::TempSite site;
        vmtool t;
        t.open();
        for (int i = 0; i < answers.size(); ++i) {
            // Checked before each answer: in the J row the console must still be there after the
            // empty server and end with the fifth answer.
            QVERIFY(!t.isReleased());
            t.answer(answers.at(i));
        }
        QVERIFY(t.isReleased());
        // No message at all, so no connection was tried either.
        QVERIFY(site.messenger().texts().isEmpty());
    }

    void odbcValues()
    {
        // The server loses its blanks. The password stands in braces so that its semicolon does
        // not end the value, and a closing brace inside is doubled: a;b}c becomes {a;b}}c}.
        QCOMPARE(vmtool::sqlServerConnectString(QStringLiteral(" srv "), QStringLiteral("VMERP"),
                                                QStringLiteral("sa"), QStringLiteral("a;b}c")),
                 QStringLiteral("DRIVER={SQL SERVER};SERVER=srv;UID=sa;PWD={a;b}}c};DATABASE=VMERP"));
    }

    // The nine company texts stored at their widths, untrimmed; "放棄" changes nothing.
    void companyTitle()
    {
        test::TempSite site;
        {
            settitle w;
            w.open();
            QLineEdit *name = w.box(QStringLiteral("_xtitle"));
            // The box shows the stored text with its trailing blanks, which fill it to 60 bytes.
            QCOMPARE(text::big5Width(name->text()), 60);
            name->setText(QStringLiteral("示 範  民宿") + QString(40, QChar(0x4e00)));   // wider than 60 bytes
            // The name is 11 bytes wide: four characters of 2 and three blanks. 24 more characters
            // bring it to 59, and a 25th would reach 61, so the box stops one byte short of 60.
            QCOMPARE(text::big5Width(name->text()), 59);   // no character split
            w.box(QStringLiteral("_xtel"))->setText(QStringLiteral(" 02-555"));
            QVERIFY(w.save());
            // A successful save closes the window by itself.
            QVERIFY(w.isReleased());
        }
        QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S更新完成")});
        QVERIFY(reload());
        QVERIFY(app()._xtitle.startsWith(QStringLiteral("示 範  民宿")));
        // 59 bytes of text and one blank: the value is filled up to its width again when stored.
        QCOMPARE(text::big5Width(app()._xtitle), 60);
        // The leading blank is part of the text and stays; the rest is blanks up to 30 bytes.
        QCOMPARE(app()._xtel, text::big5PadRight(QStringLiteral(" 02-555"), 30));
        const QString before = fileText(settingsFilePath());
        settitle w;
        w.open();
        w.box(QStringLiteral("_xtitle"))->setText(QStringLiteral("別的"));
        // Leaves through the button with a changed box. The file is compared as a whole, so any
        // write at all would show.
        test::click(w.findChild<QPushButton *>(QStringLiteral("quitbtn")));
        QVERIFY(w.isReleased());
        QCOMPARE(fileText(settingsFilePath()), before);
    }

    // Backup, then restore over changed data: the rows of the backup come back through the
    // reopened store, the replaced data is kept under bak, no settings file in the data folder.
    void backupThenRestore()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        // The row that must come back at the end; a positive result means it was stored.
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", "早餐"}}) > 0);
        const QString data = QDir(s.site.path()).filePath(QStringLiteral("data"));
        const QString bak = QDir(s.site.path()).filePath(QStringLiteral("bak"));
        QDir().mkpath(bak);
        // A file of the user's in the backup folder, to show that a backup replaces its own files
        // and not the folder's whole content.
        writeFile(QDir(bak).filePath(QStringLiteral("mine.txt")), "not a backup's");
        DataCopyRequest rq{data, bak + QStringLiteral("\\"), s.site.path(), s.store.get(), 0, {}, {}, {}};
        rq.target = bak;
        DataCopyResult r = backupData(rq);
        QVERIFY2(r.ok, qPrintable(r.detail));
        QCOMPARE(r.message, QStringLiteral("S 資料庫備份完成，請重新進入系統"));
        QVERIFY(QFile::exists(QDir(bak).filePath(QStringLiteral("vmerp.db"))));
        // The settings file is backed up beside the store, although it does not live in the data
        // folder.
        QVERIFY(QFile::exists(QDir(bak).filePath(QStringLiteral("sysinit.ovl"))));
        QVERIFY(QFile::exists(QDir(bak).filePath(QStringLiteral("mine.txt"))));   // not a backup's file
        // No working entry of the copy may be left behind. Hidden entries have to be asked for,
        // since these names start with a dot.
        QVERIFY(QDir(bak).entryList({QStringLiteral(".vmcopy.new*")}, QDir::AllEntries | QDir::Hidden).isEmpty());

        // The data now differs from the backup in both directions: the old row is gone and a new
        // one is there.
        QVERIFY(s.exec(QStringLiteral("DELETE FROM phrase")));
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00009"}, {"phrasename", "晚餐"}}) > 0);
        // Changes the settings inside the backup, so that the restored settings can be told from
        // the ones the site already has.
        QVERIFY(otherStationWrites(QDir(bak).filePath(QStringLiteral("sysinit.ovl")), QStringLiteral("_xtel"),
                                   QStringLiteral("restored")));
        // The same request with source and target exchanged. The store handed over is the open
        // one, which has to be closed for the copy and opened again.
        DataCopyRequest back{bak, data, s.site.path(), s.store.get(), 0, {}, {}, {}};
        r = restoreData(back);
        QVERIFY2(r.ok, qPrintable(r.detail));
        QCOMPARE(r.message, QStringLiteral("W 資料庫還原成功，請重新進入系統"));
        // Asked through the same store object as before: the early row is back and the later one
        // is gone, so the data was replaced and not merged.
        QCOMPARE(s.column(QStringLiteral("SELECT phrasename FROM phrase")), QStringList{QStringLiteral("早餐")});
        QVERIFY(!QFile::exists(QDir(data).filePath(QStringLiteral("sysinit.ovl"))));
        // The settings go back to the place from which the program reads them, not to the data
        // folder.
        QVERIFY(fileText(settingsFilePath()).contains(QStringLiteral("_xtel\tC\trestored")));
        const QStringList kept = QDir(bak).entryList({QStringLiteral("restore_*")}, QDir::Dirs);
        QCOMPARE(kept.size(), 1);
        // The store that was replaced is kept in a restore_ folder under the backup folder, so the
        // later row is not lost.
        QVERIFY(QFile::exists(QDir(bak).filePath(kept.first() + QStringLiteral("/vmerp.db"))));
    }

    // Refusals: another program holding the data, other windows with data, equal folders, empty
    // and missing boxes; a failure in the middle of the copy leaves the target as it was.
    void refusals()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        const QString data = QDir(s.site.path()).filePath(QStringLiteral("data"));
        const QString bak = QDir(s.site.path()).filePath(QStringLiteral("bak"));
        QDir().mkpath(bak);
        // This file is the measure for the failed copy further down: it must be the one entry left
        // in the folder.
        writeFile(QDir(bak).filePath(QStringLiteral("old.txt")), "old");
        const QString busy = QStringLiteral("S ") + data + QStringLiteral("資料被暫用，請確定其他人都退出系統");
        {
            // A shared lock on the presence file, held by another process. Shared is enough to
            // refuse both backup and restore.
            LockHolder other(db::StationPresence::lockFileIn(data), true);
            QVERIFY(other.held());
            const DataCopyResult r = backupData({data, bak, s.site.path(), s.store.get(), 0, {}, {}, {}});
            QCOMPARE(r.message, busy);
            const DataCopyResult back = restoreData({bak, data, s.site.path(), s.store.get(), 0, {}, {}, {}});
            // Restore names the folder it reads from and begins with W, where backup names the
            // data folder and begins with S.
            QCOMPARE(back.message, QStringLiteral("W ") + bak + QStringLiteral("資料被暫用，請確定其他人都退出系統"));
        }
        // The fifth value counts other windows with data. One such window gives the same message
        // as another station.
        QCOMPARE(backupData({data, bak, s.site.path(), s.store.get(), 1, {}, {}, {}}).message, busy);
        // The trailing slash does not make it another folder: the paths are compared by the place
        // they mean.
        QCOMPARE(backupData({data, data + QStringLiteral("/"), s.site.path(), s.store.get(), 0, {}, {}, {}}).message,
                 QStringLiteral("W 來源目錄與目的目錄不可相同，請重新輸入"));
        // Blanks alone count as an empty box, and that is refused before the folder is looked for.
        QCOMPARE(backupData({QStringLiteral("  "), bak, s.site.path(), s.store.get(), 0, {}, {}, {}}).message,
                 QStringLiteral("W 目錄不可為空白，請輸入"));
        QCOMPARE(restoreData({bak + QStringLiteral("x"), data, s.site.path(), s.store.get(), 0, {}, {}, {}}).message,
                 QStringLiteral("W 資料庫存放目錄不存在，請先建立"));
        int n = 0;
        // The function is called as the copy goes on, and false stops it. With ++n < 2 the first
        // call lets it continue and the second stops it midway.
        const DataCopyResult r = backupData({data, bak, s.site.path(), s.store.get(), 0,
                                             [&n](const QString &) { return ++n < 2; }, {}, {}});
        QVERIFY(!r.ok);
        QCOMPARE(QDir(bak).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("old.txt")});
        // A stopped backup must leave the store open again; a count of 0 rows shows that it still
        // answers queries.
        QCOMPARE(s.count(QStringLiteral("phrase")), 0); // the store is still usable

        // A backup folder whose store is no sound store restores nothing.
        writeFile(QDir(bak).filePath(QStringLiteral("vmerp.db")), QByteArray(8192, 'x'));
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", "留下"}}) > 0);
        QVERIFY(!restoreData({bak, data, s.site.path(), s.store.get(), 0, {}, {}, {}}).ok);
        // The row is still there, so the unsound source was turned down before the data was
        // touched.
        QCOMPARE(s.column(QStringLiteral("SELECT phrasename FROM phrase")), QStringList{QStringLiteral("留下")});
        QVERIFY(QDir(data).entryList({QStringLiteral(".vmcopy.new*")}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    // The window: "瀏覽" cancelled empties the box; No to the question changes nothing.
    void backupWindow()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        pbackup w;
        w.open();
        QVERIFY(w.firstBox()->text().endsWith(QStringLiteral("/data/")));
        // Replaces the folder dialog. It answers like a cancelled dialog for the expected prompt
        // and with "?" for any other, so a wrong prompt would show up in the box below.
        datacopyform::folderChooser() = [](QWidget *, const QString &prompt, const QString &) {
            return prompt == QStringLiteral("請選擇一磁碟目錄") ? QString() : QStringLiteral("?");
        };
        test::click(w.findChild<QPushButton *>(QStringLiteral("browse2")));
        QCOMPARE(w.secondBox()->text(), QString());
        s.messenger().answer(BoxNo);
        QVERIFY(!w.runCopy());
        // With Yes the window goes on to the checks, and the box emptied before is what stops it.
        s.messenger().answer(BoxYes);
        QVERIFY(!w.runCopy());
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("W 目錄不可為空白，請輸入"));
        w.release();
    }

    // The restore window asks before a store without data goes over data, No the default; No
    // restores nothing.
    void restoreWindowEmptySource()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", "留下"}}) > 0);
        QTemporaryDir fresh;
        {
            // Builds a store with its tables but no rows. The inner block closes it before the
            // restore window reads the folder.
            db::Store built(db::Store::fileIn(fresh.path()));
            QVERIFY(built.open());
        }
        preduce w;
        w.open();
        w.firstBox()->setText(fresh.path());
        // Cleared so that the positions counted below start with the restore's own first question.
        s.messenger().clear();
        // Yes to the restore itself, No to the second question about the source without data.
        s.messenger().answer({BoxYes, BoxNo});
        QVERIFY(!w.runCopy());
        // The question, the warning about the empty source and the closing message that nothing
        // was restored.
        QCOMPARE(s.messenger().requests().size(), 3);
        QVERIFY(s.messenger().texts().at(1).contains(QStringLiteral("沒有任何資料")));
        QCOMPARE(s.messenger().requests().at(1).defaultResult(), int(BoxNo));
        QVERIFY(s.messenger().texts().at(2).contains(QStringLiteral("沒有還原任何資料")));
        QCOMPARE(s.column(QStringLiteral("SELECT phrasename FROM phrase")), QStringList{QStringLiteral("留下")});
        w.release();
    }

    // Phrases: a blank item number gets the row's place on entering; saved by row, the number
    // stored; two rows of the same text stay two.
    void phrases()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        // Two rows that agree in every value given here. A save that looked rows up by their text
        // could not tell them apart.
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", ""}, {"phrasename", "同"}}) > 0);
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", ""}, {"phrasename", "同"}}) > 0);
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", ""}, {"phrasename", "晚餐"}}) > 0);
        {
        phraseform w;
        w.open({7, 2});
        test::click(w.listBar()->findChild<QAbstractButton *>(QStringLiteral("editbtn")));
        QTableView *grid = w.grid()->Grid1();
        QAbstractItemModel *m = grid->model();
        // The column is found by its heading, so the test does not depend on the order of the
        // columns.
        int numberColumn = -1;
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == QStringLiteral("項次"))
                numberColumn = c;
        QVERIFY(numberColumn >= 0);
        // Moving onto the row is what fills the number: index 2 is the third row, hence 00003.
        // Nothing was typed.
        grid->setCurrentIndex(m->index(2, numberColumn));
        QCOMPARE(m->index(2, numberColumn).data(Qt::EditRole).toString(), QStringLiteral("00003"));
        grid->setCurrentIndex(m->index(1, numberColumn));
        // The phrase stands in the column after the number. Row 1 is one of the two equal rows.
        m->setData(m->index(1, numberColumn + 1), QStringLiteral("早"), Qt::EditRole);
        test::click(w.listBar()->findChild<QAbstractButton *>(QStringLiteral("savebtn")));
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("S存檔完畢!"));
        // The first row was not entered and keeps its blank number. The second got 00002 and the
        // new text without touching its twin, and the third got 00003 although its text was not
        // changed.
        QCOMPARE(s.column(QStringLiteral("SELECT phraseno || ':' || phrasename FROM phrase ORDER BY _id")),
                 (QStringList{QStringLiteral(":同"), QStringLiteral("00002:早"), QStringLiteral("00003:晚餐")}));
        QVERIFY(w.findChild<QWidget *>(QStringLiteral("fhelp1")));
        w.release();
        }
        // The picker lists them from the start text on and answers the phrase.
        registerPhrasePicker();
        // Set up before showSeek(), which does not return until the picker is closed; the function
        // runs while the picker is open and closes it with its button.
        test::onNextModal([](QWidget *m) {
            auto *seek = qobject_cast<seekwindow *>(m);
            QVERIFY(seek);
            // The start text places the picker on the phrase that begins with it, so the first row
            // shown is already the wanted one.
            QCOMPARE(seek->grid()->Grid1()->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("晚餐"));
            test::click(seek->grid()->Command1());
        });
        QCOMPARE(showSeek(phrasePickerName(), QStringLiteral("晚"), 5, 20).trimmed(), QStringLiteral("晚餐"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the picker goes before the store
    }

    // The about window: the title without blanks, the links through recording programs, a blank
    // link does nothing, the adjust button only with sysinit.set.
    void about()
    {
        QTemporaryDir dir;
        test::TempSite site([](AppContext &c) { c._xtitle = QStringLiteral("示 範 民 宿"); });
        setSetting(QStringLiteral("about_web_address"), QStringLiteral("https://example.org/a b"));
        setSetting(QStringLiteral("about_mail_address"), QStringLiteral("help@example.org"));
        const QString web = dir.filePath(QStringLiteral("web.txt"));
        const QString mail = dir.filePath(QStringLiteral("mail.txt"));
        // Links are now handed to the recording script in place of the desktop's own opener.
        desktop::setOpenCommand(recorder(dir, web));
        {
            versview w;
            w.open({7, 10});
            QCOMPARE(w.findChild<QLabel *>(QStringLiteral("titlelabel"))->text(), QStringLiteral("示範民宿"));
            QVERIFY(w.findChild<QPushButton *>(QStringLiteral("adjbtn"))->isHidden());
            QVERIFY(w.openWeb());
            // Polled, since the opener may return before the script has written. The link arrives
            // as one line, so its blank did not split it into two arguments.
            QTRY_COMPARE(fileText(web), QStringLiteral("https://example.org/a b\n"));
            setMailCommand(recorder(dir, mail));
            // Remembered because starting the mail program must leave the current folder as it
            // was.
            const QString folder = QDir::currentPath();
            QVERIFY(w.openMail());
            // Read without waiting, so it relies on the mail program having finished by the time
            // openMail() returns.
            QVERIFY(fileText(mail).contains(QStringLiteral("mailto:help@example.org")));
            QCOMPARE(QDir::currentPath(), folder);
            // A program that does not exist makes openMail() return false and show the message
            // about the mail service.
            setMailCommand(dir.filePath(QStringLiteral("missing-program")));
            QVERIFY(!w.openMail());
            QCOMPARE(site.messenger().texts().last(), QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
            setSetting(QStringLiteral("about_web_address"), QString());
            QFile::remove(web);
            QVERIFY(w.openWeb());
            QVERIFY(!QFile::exists(web));
            w.release();
        }
        // Both commands hold for the whole process and would otherwise go on pointing into this
        // test's temporary folder.
        desktop::setOpenCommand(QString());
        setMailCommand(QString());
        // The file is empty; its presence alone brings out the adjust button. A new window is
        // opened because the first one was built without it.
        writeFile(site.filePath(QStringLiteral("sysinit.set")), "");
        versview w;
        w.open();
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("adjbtn"))->isHidden());
        // No script exists on this site, so the button ends in a message that gives the expected
        // path.
        w.adjust();
        QVERIFY(site.messenger().texts().last().startsWith(QStringLiteral("S欄位名稱調整檔(")));
        QVERIFY(site.messenger().texts().last().endsWith(QStringLiteral("scr_versview.js),不存在")));
        w.release();
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the test class is declared in a source file and not in a header.
QTEST_MAIN(tst_settingsforms)
#include "tst_settingsforms.moc"
