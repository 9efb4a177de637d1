// Backup and restore cut off at each of their stages by killing the station that runs them: the
// next start finds the site whole (the store either the old one or the restored one, never
// missing, never empty) and tells the clerk which. A damaged staged store is undone, back to the
// copy kept before the restore when the store in place is damaged too. A site that has held a
// store asks before an empty one is built. A link planted where the staging folder goes is
// removed, never followed.

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"
#include "shell/datacopy.h"
#include "shell/siterecovery.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QtTest>

using namespace vm;

namespace {

QString stationProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/datacopy_station");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The phrases of a store file read on a connection of its own, or what is wrong with it.
QString phrasesOf(const QString &storeFile)
{
    if (!QFileInfo(storeFile).isFile())
        return QStringLiteral("(missing)");
    if (!db::verifyStoreCopy(storeFile, {}))
        return QStringLiteral("(damaged)");
    QSqlDatabase db = db::openOwnConnection(storeFile, true);
    QStringList out;
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT phrasename FROM phrase ORDER BY _id"));
        while (q.next())
            out << q.value(0).toString().trimmed();
    }
    db::closeOwnConnection(db);
    return out.isEmpty() ? QStringLiteral("(empty)") : out.join(QLatin1Char(','));
}

// Staging folders and kept copies still growing.
QStringList leftovers(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".vmcopy.new*"), QStringLiteral(".restore_*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A site with its store and a backup disk folder beside the data.
struct CopySite
{
    test::StoreSite s;
    QString data = s.site.filePath(QStringLiteral("data"));
    QString usb = s.site.filePath(QStringLiteral("usb"));
    QString storeFile = s.store->filePath();

    CopySite() { QDir().mkpath(usb); }

    void setPhrase(const QString &text)
    {
        QVERIFY(s.exec(QStringLiteral("DELETE FROM phrase")));
        QVERIFY(s.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", text}}) > 0);
    }

    DataCopyRequest request(const QString &from, const QString &to)
    {
        DataCopyRequest rq;
        rq.source = from;
        rq.target = to;
        rq.programFolder = s.site.path();
        rq.live = s.store.get();
        return rq;
    }

    // The station of this test lets go of the data: another process does the copy.
    void letGo()
    {
        db::Store::setCurrent(nullptr);
        s.store = std::make_unique<db::Store>(storeFile);
    }

    // Runs the copy in a station of its own and kills it once it reaches the stage.
    void killedAt(const QString &kind, const QString &from, const QString &to, const QString &stage)
    {
        QProcess other;
        other.start(stationProgram(), {kind, s.site.path(), from, to, stage});
        QVERIFY(other.waitForStarted());
        QVERIFY2(other.waitForReadyRead(60000), other.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(other.readLine().trimmed()), QStringLiteral("at ") + stage);
        other.kill();
        QVERIFY(other.waitForFinished(10000));
    }

    QString told() { return s.messenger().texts().join(QLatin1Char('\n')); }
};

} // namespace

class tst_datacopy : public QObject
{
    Q_OBJECT

private slots:
    void restoreKilled_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("damage");   // what is spoilt after the kill
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("says");
        const QString before = QStringLiteral("仍是還原前的資料");
        const QString after = QStringLiteral("現在是還原後的資料");
        QTest::newRow("copying") << "copy" << "" << false << before;
        QTest::newRow("staged") << "staged" << "" << false << before;
        QTest::newRow("keeping the replaced data") << "keeping" << "" << false << before;
        QTest::newRow("replaced data kept") << "kept" << "" << false << before;
        QTest::newRow("swap begun") << "swapping" << "" << true << after;
        QTest::newRow("store renamed in") << "renamed vmerp.db" << "" << true << after;
        QTest::newRow("settings file in") << "settings" << "" << true << after;
        QTest::newRow("old files removed") << "removed" << "" << true << after;
        QTest::newRow("staged store damaged") << "swapping" << "staged" << false << QStringLiteral("已取消這次還原");
        QTest::newRow("restored store damaged") << "renamed vmerp.db" << "target" << false
                                                << QStringLiteral("已放回還原前保留的資料");
    }

    void restoreKilled()
    {
        QFETCH(QString, stage);
        QFETCH(QString, damage);
        QFETCH(bool, restored);
        QFETCH(QString, says);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        writeFile(QDir(c.data).filePath(QStringLiteral("notes.txt")), "the backup's");
        const DataCopyResult made = backupData(c.request(c.data, c.usb));
        QVERIFY2(made.ok, qPrintable(made.detail));
        // The site goes on: other data, another settings file.
        c.setPhrase(QStringLiteral("舊"));
        QVERIFY(QFile::remove(QDir(c.data).filePath(QStringLiteral("notes.txt"))));
        app()._xtel = QStringLiteral("since the backup");
        QVERIFY(writeSettings());
        const QByteArray settingsBefore = fileBytes(settingsFilePath());
        const QByteArray settingsOfBackup = fileBytes(QDir(c.usb).filePath(QStringLiteral("sysinit.ovl")));
        QVERIFY(settingsBefore != settingsOfBackup);

        c.letGo();
        c.killedAt(QStringLiteral("restore"), c.usb, c.data, stage);
        if (damage == QLatin1String("staged")) {
            const QStringList staging = leftovers(c.data);
            QCOMPARE(staging.size(), 1);
            writeFile(QDir(c.data).filePath(staging.first() + QStringLiteral("/vmerp.db")), QByteArray(8192, 'x'));
        } else if (damage == QLatin1String("target")) {
            writeFile(c.storeFile, QByteArray(8192, 'x'));
        }

        // The next start.
        c.s.messenger().clear();
        const DataCheck check = checkSiteData(c.s.site.path(), c.storeFile);
        QVERIFY2(c.told().contains(says), qPrintable(c.told()));
        QCOMPARE(phrasesOf(c.storeFile), restored ? QStringLiteral("備份") : QStringLiteral("舊"));
        QCOMPARE(check, restored ? DataCheck::SettingsRestored : DataCheck::Ready);
        QCOMPARE(fileBytes(settingsFilePath()), restored ? settingsOfBackup : settingsBefore);
        QCOMPARE(QFileInfo::exists(QDir(c.data).filePath(QStringLiteral("notes.txt"))), restored);
        QVERIFY(!QFileInfo::exists(QDir(c.data).filePath(QStringLiteral("sysinit.ovl"))));
        QVERIFY(!QFileInfo::exists(QDir(c.s.site.path()).filePath(QLatin1String(kCopyJournal))));
        QCOMPARE(leftovers(c.data), QStringList());
        // Every copy kept under bak reads whole; none is left half made.
        const QString bak = c.s.site.filePath(QStringLiteral("bak"));
        QCOMPARE(leftovers(bak), QStringList());
        for (const QString &kept : QDir(bak).entryList({QStringLiteral("restore_*")}, QDir::Dirs))
            QCOMPARE(phrasesOf(QDir(bak).filePath(kept + QStringLiteral("/vmerp.db"))), QStringLiteral("舊"));

        // The site opens on it.
        db::Store again(c.storeFile);
        QVERIFY(again.open());
        QVERIFY(!again.wasCreated());
    }

    void backupKilled_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("replaced");
        QTest::addColumn<QString>("says");
        const QString kept = QStringLiteral("仍是上一次的備份");
        const QString done = QStringLiteral("已完成備份");
        QTest::newRow("copying") << "copy" << false << kept;
        QTest::newRow("staged") << "staged" << false << kept;
        QTest::newRow("swap begun") << "swapping" << true << done;
        QTest::newRow("store renamed in") << "renamed vmerp.db" << true << done;
        QTest::newRow("manifest renamed in") << "renamed vmbackup.lst" << true << done;
        QTest::newRow("old files removed") << "removed" << true << done;
    }

    void backupKilled()
    {
        QFETCH(QString, stage);
        QFETCH(bool, replaced);
        QFETCH(QString, says);
        CopySite c;
        QVERIFY(c.s.ok);
        writeFile(QDir(c.usb).filePath(QStringLiteral("mine.txt")), "not a backup's");
        c.setPhrase(QStringLiteral("上次"));
        writeFile(QDir(c.data).filePath(QStringLiteral("gone.txt")), "then");
        const DataCopyResult made = backupData(c.request(c.data, c.usb));
        QVERIFY2(made.ok, qPrintable(made.detail));
        c.setPhrase(QStringLiteral("這次"));
        QVERIFY(QFile::remove(QDir(c.data).filePath(QStringLiteral("gone.txt"))));

        c.letGo();
        c.killedAt(QStringLiteral("backup"), c.data, c.usb, stage);
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QVERIFY2(c.told().contains(says), qPrintable(c.told()));
        QCOMPARE(phrasesOf(QDir(c.usb).filePath(QStringLiteral("vmerp.db"))),
                 replaced ? QStringLiteral("這次") : QStringLiteral("上次"));
        QCOMPARE(QFileInfo::exists(QDir(c.usb).filePath(QStringLiteral("gone.txt"))), !replaced);
        QCOMPARE(fileBytes(QDir(c.usb).filePath(QStringLiteral("mine.txt"))), QByteArray("not a backup's"));
        QCOMPARE(leftovers(c.usb), QStringList());
        QVERIFY(!QFileInfo::exists(QDir(c.s.site.path()).filePath(QLatin1String(kCopyJournal))));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("這次"));   // the data itself untouched
    }

    // A start that finds no store: a new site builds one as before; a site that has held one
    // names the file and asks, and only a Yes goes on to an empty store.
    void missingStore_data()
    {
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("emptyFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("check");
        QTest::newRow("new site") << false << false << 0 << false << int(DataCheck::Ready);
        QTest::newRow("used site, No") << true << false << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("used site, an empty file, No") << true << true << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("used site, Yes") << true << false << int(BoxYes) << true << int(DataCheck::Ready);
    }

    void missingStore()
    {
        QFETCH(bool, held);
        QFETCH(bool, emptyFile);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, check);
        test::TempSite site;
        const QString storeFile = db::Store::fileIn(site.filePath(QStringLiteral("data")));
        if (held)
            markStoreHeld(site.path(), storeFile);
        if (emptyFile) {
            QVERIFY(QDir().mkpath(QFileInfo(storeFile).absolutePath()));
            writeFile(storeFile, QByteArray());
        }
        site.messenger().clear();
        if (answer)
            site.messenger().answer(answer);
        QCOMPARE(int(checkSiteData(site.path(), storeFile)), check);
        QCOMPARE(site.messenger().texts().size(), asked ? 1 : 0);
        if (asked) {
            const QString box = site.messenger().texts().first();
            QVERIFY2(box.contains(QDir::toNativeSeparators(storeFile)) && box.contains(QStringLiteral("bak")),
                     qPrintable(box));
        }
        // Nothing is built by the question.
        QCOMPARE(QFileInfo(storeFile).size(), 0);
    }

    // A link planted where the staging folder goes: removed, never followed; the backup whole.
    void plantedStagingLink()
    {
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        const QString victim = c.s.site.filePath(QStringLiteral("victim"));
        QVERIFY(QDir().mkpath(victim));
        writeFile(QDir(victim).filePath(QStringLiteral("keep.txt")), "mine");
        QVERIFY(QFile::link(victim, QDir(c.usb).filePath(QStringLiteral(".vmcopy.new"))));
        const DataCopyResult r = backupData(c.request(c.data, c.usb));
        QVERIFY2(r.ok, qPrintable(r.detail));
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("keep.txt")});
        QCOMPARE(fileBytes(QDir(victim).filePath(QStringLiteral("keep.txt"))), QByteArray("mine"));
        QCOMPARE(leftovers(c.usb), QStringList());
        QCOMPARE(phrasesOf(QDir(c.usb).filePath(QStringLiteral("vmerp.db"))), QStringLiteral("備份"));
        QVERIFY(QFileInfo::exists(QDir(c.usb).filePath(QStringLiteral("sysinit.ovl"))));
    }
};

QTEST_MAIN(tst_datacopy)
#include "tst_datacopy.moc"
