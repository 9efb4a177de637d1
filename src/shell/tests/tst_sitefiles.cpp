// What the program writes for a site: the files and folders of a new site, its backups and the
// copies a restore keeps are the owner's and the group's only; the SMS gateway password lives in
// the desktop keyring (a real gnome-keyring on a private session bus) and in no file the program
// writes. The test runs itself again under dbus-run-session so that it never touches the desktop
// session of the machine.

#include "common/appcontext.h"
#include "common/backup7.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/settings.h"
#include "platform/desktop/keyring.h"
#include "platform/text/big5.h"
#include "shell/datacopy.h"
#include "shell/settingspanel.h"
#include "shell/settingswindows.h"
#include "shell/shellforms.h"
#include "shell/smsgateway.h"
#include "shell/vmtool.h"
#include "gatewayserver.h"
#include "testsupport/keyring.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDirIterator>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace vm;

namespace {

// Every file below the folder that holds the bytes.
QStringList filesHolding(const QString &folder, const QByteArray &bytes)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(bytes))
            found << f.fileName();
    }
    return found;
}

// Every file and folder below the folder whose mode is not the owner's and the group's alike
// (0600/0660, 0700/0770), with its mode.
QStringList strayModes(const QString &folder)
{
    QStringList stray;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            continue;
        const mode_t mode = st.st_mode & 07777;
        const bool ok = S_ISDIR(st.st_mode) ? (mode == 0700 || mode == 0770) : (mode == 0600 || mode == 0660);
        if (!ok)
            stray << QStringLiteral("%1 %2").arg(path).arg(mode, 4, 8, QLatin1Char('0'));
    }
    return stray;
}

} // namespace

class tst_sitefiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerShellForms();
        registerSettingsWindowSettings();
        m_keyringUp = m_keyring.start();
    }

    // A new site, its store and change log, the seven-day backup, a backup and a restore: every
    // file and folder they make carries owner and group modes, even where the user's mask would
    // let every account read.
    void newSiteModes()
    {
        const mode_t previous = ::umask(022);
        QTemporaryDir disk;
        {
            test::StoreSite s;
            QVERIFY(s.ok);
            QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", "早餐"}}) > 0);
            QVERIFY(settingIs(QStringLiteral("log_changes"), QLatin1StringView("1")));
            insertlog(QStringLiteral("客戶資料"), QStringLiteral("C1"), QStringLiteral("存檔"), QString(), QString(),
                      QString());
            QVERIFY(writeSettings());
            app()._xbkdisk = disk.path();
            app()._xbkdir = QStringLiteral("VM_BACK");
            s.messenger().answer(BoxYes);
            QVERIFY(backup7(QDate(2024, 2, 5)));
            const QString data = QDir(s.site.path()).filePath(QStringLiteral("data"));
            const QString bak = QDir(s.site.path()).filePath(QStringLiteral("bak"));
            QDir().mkpath(bak);
            DataCopyResult r = backupData({data, bak, s.site.path(), s.store.get(), 0, {}, {}, {}});
            QVERIFY2(r.ok, qPrintable(r.detail));
            r = restoreData({bak, data, s.site.path(), s.store.get(), 0, {}, {}, {}});
            QVERIFY2(r.ok, qPrintable(r.detail));
            QVERIFY(!QDir(bak).entryList({QStringLiteral("restore_*")}, QDir::Dirs).isEmpty());
            QVERIFY(QFile::exists(QDir(data).filePath(QStringLiteral("vmerp.db-wal")))
                    || QFile::exists(QDir(data).filePath(QStringLiteral("vmerp.db"))));
            const QStringList stray = strayModes(s.site.path()) + strayModes(disk.path());
            QVERIFY2(stray.isEmpty(), qPrintable(stray.join(QLatin1Char('\n'))));
        }
        ::umask(previous);
    }

    // An earlier version's settings file, readable to all, is the group's after the next write.
    void oldSettingsFileIsWithheld()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        QVERIFY(QFile::setPermissions(settingsFilePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(writeSettings());
        QVERIFY(!(QFile::permissions(settingsFilePath()) & (QFileDevice::ReadOther | QFileDevice::WriteOther)));
    }

    // The password typed in the module settings goes to the keyring and nowhere else; the
    // balance query reads it from there. One an earlier installation kept in clear moves to the
    // keyring the first time the gateway is called.
    void smsPasswordInTheKeyring()
    {
        if (!m_keyringUp)
            QSKIP("no keyring daemon on a private session bus (gnome-keyring, dbus-run-session: scripts/deps.sh)");
        test::StoreSite s;
        QVERIFY(s.ok);
        const QString secret = QStringLiteral("Gw#Secret9");
        {
            advmark w;
            w.open({6, 19, 2});
            w.panel()->options(QStringLiteral("sms_provider"))->button(0)->setChecked(true);
            w.panel()->text(QStringLiteral("sms_account"))->setText(QStringLiteral("acct"));
            w.panel()->text(QStringLiteral("sms_password"))->setText(secret);
            QVERIFY(w.save());
            QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("S進階參數更新完成,請關閉本系統,重新進入")});
        }
        QCOMPARE(desktop::lookupSecret(QString::fromLatin1(kSmsKeyringService), QStringLiteral("acct")), secret);
        Init(0);
        QVERIFY(Init(1).ok);
        QCOMPARE(text::big5Mid(app()._xsysmark5, 73, 20), QString(20, QLatin1Char(' ')));
        QCOMPARE(text::big5Mid(app()._xsysmark5, 53, 20), text::big5PadRight(QStringLiteral("acct"), 20));
        setSetting(QStringLiteral("sms_gateway_host"), QStringLiteral("127.0.0.1"));
        {
            s.messenger().clear();
            Gateway g(kSmsGatewayPort, "AccountPoint=12\n");
            QVERIFY(g.listening());
            advmark w;
            w.open({6, 19, 2});
            QVERIFY(w.panel()->text(QStringLiteral("sms_password"))->text().trimmed().isEmpty());
            w.queryBalance();
            QVERIFY2(g.requestLine().contains("username=acct&password=Gw%23Secret9"), g.requestLine().constData());
            QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 目前簡訊剩餘12通"));
            w.release();
        }
        QCOMPARE(filesHolding(s.site.path(), secret.toUtf8()), QStringList{});

        // Kept in clear by an earlier installation: used, then kept only in the keyring.
        const QString old = QStringLiteral("Old#Pw1");
        plantClearPassword(old);
        QCOMPARE(filesHolding(s.site.path(), old.toUtf8()).size(), 1);
        Init(0);
        QVERIFY(Init(1).ok);
        setSetting(QStringLiteral("sms_gateway_host"), QStringLiteral("127.0.0.1"));
        {
            Gateway g(kSmsGatewayPort, "AccountPoint=12\n");
            QVERIFY(g.listening());
            advmark w;
            w.open({6, 19, 2});
            w.queryBalance();
            QVERIFY(g.requestLine().contains("password=Old%23Pw1"));
            w.release();
        }
        QCOMPARE(desktop::lookupSecret(QString::fromLatin1(kSmsKeyringService), QStringLiteral("acct")), old);
        QCOMPARE(filesHolding(s.site.path(), old.toUtf8()), QStringList{});
        QVERIFY(setting(QStringLiteral("sms_password")).trimmed().isEmpty());
    }

    // The other roads a password takes into string 5: the console's byte editor, a byte at a
    // time and as the whole string, and a settings file of an earlier version read and saved.
    // Each time the file holds blanks at bytes 73-92 and the keyring the whole value.
    void smsPasswordByEveryRoad()
    {
        if (!m_keyringUp)
            QSKIP("no keyring daemon on a private session bus (gnome-keyring, dbus-run-session: scripts/deps.sh)");
        test::StoreSite s;
        QVERIFY(s.ok);
        setSetting(QStringLiteral("sms_account"), QStringLiteral("acct2"));
        setSetting(QStringLiteral("sms_password"), QString());
        QVERIFY(writeSettings());
        const auto fileHoldsBlanks = [&] {
            AppContext read = app();   // every value the file holds read over it
            return loadSettingsFile(settingsFilePath(), read).ok
                   && text::big5Mid(read._xsysmark5, 73, 20) == QString(20, QLatin1Char(' '))
                   && text::big5Mid(read._xsysmark5, 53, 20).trimmed() == QLatin1String("acct2");
        };
        const auto kept = [] {
            return desktop::lookupSecret(QString::fromLatin1(kSmsKeyringService), QStringLiteral("acct2"));
        };
        {
            vmtool console;
            console.open();
            const QString typed = QStringLiteral("Byte#Pw9");
            for (int i = 0; i < typed.size(); ++i)
                QVERIFY(console.setByte(QStringLiteral("5"), 73 + i, typed.mid(i, 1)));
            QVERIFY(fileHoldsBlanks());
            QCOMPARE(kept(), typed);
            QCOMPARE(filesHolding(s.site.path(), typed.toUtf8()), QStringList{});
            QString whole = app()._xsysmark5;
            whole = text::big5Replace(whole, 73, 20, text::big5PadRight(QStringLiteral("Whole#Pw8"), 20));
            QVERIFY(console.setVariable(QStringLiteral("_xsysmark5"), whole));
            QVERIFY(fileHoldsBlanks());
            QCOMPARE(kept(), QStringLiteral("Whole#Pw8"));
            console.release();
        }
        const QString old = QStringLiteral("Earlier#Pw7");
        plantClearPassword(old);
        Init(0);
        QVERIFY(Init(1).ok);
        QVERIFY(writeSettings());
        QVERIFY(fileHoldsBlanks());
        QCOMPARE(kept(), old);
        QCOMPARE(filesHolding(s.site.path(), old.toUtf8()), QStringList{});
        QCOMPARE(s.messenger().texts().filter(QStringLiteral("密碼庫")), QStringList{});
    }

private:
    // Writes the settings file as an earlier version kept it: the gateway password in clear at
    // bytes 73-92 of string 5 (the bytes before it are single-byte characters).
    static void plantClearPassword(const QString &password)
    {
        QVERIFY(writeSettings());
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        f.close();
        int planted = 0;
        for (QString &line : lines) {
            const QString head = QStringLiteral("_xsysmark5\tC\t");
            if (!line.startsWith(head))
                continue;
            line.replace(head.size() + 72, 20, text::big5PadRight(password, 20));
            ++planted;
        }
        QCOMPARE(planted, 1);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QLatin1Char('\n')).toUtf8());
    }

    test::PrivateKeyring m_keyring;
    bool m_keyringUp = false;
};

int main(int argc, char **argv)
{
    if (const std::optional<int> rc = test::rerunOnPrivateSessionBus(argc, argv))
        return *rc;
    QApplication app(argc, argv);
    tst_sitefiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_sitefiles.moc"
