// Backup and restore cut off at each of their stages by killing the station that runs them: the
// next start finds the site whole (the store either the old one or the restored one, never
// missing, never empty) and tells the clerk which. A damaged staged store is undone, back to the
// copy kept before the restore when the store in place is damaged too, and a put-back cut off
// itself is taken up again. A site that has held a store asks before an empty one is built, No
// being the default. The record of a copy is followed only for its own site and inside it; a
// stale one never locks the site out. Links planted at the record, the marker, the staging folder
// and in a backup folder are never followed. A restore takes only a sound source, and a failure
// says its cause.

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/fileswap.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"
#include "shell/datacopy.h"
#include "shell/siterecovery.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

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

// Every file under a folder (links as their target's name) with its bytes: a folder left as it
// was compares equal.
QMap<QString, QByteArray> contentOf(const QString &folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        const QString rel = QDir(folder).relativeFilePath(path);
        if (fi.isSymLink())
            out.insert(rel, "-> " + QFile::encodeName(fi.symLinkTarget()));
        else if (fi.isFile())
            out.insert(rel, fileBytes(path));
        else
            out.insert(rel + QLatin1Char('/'), QByteArray());
    }
    return out;
}

// "device:inode" of a folder, as a copy's record names it.
QString identityOf(const QString &folder)
{
    struct stat st;
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// The kept copies under bak.
QStringList keptCopies(const QString &bak)
{
    return QDir(bak).entryList({QStringLiteral("restore_*")}, QDir::Dirs);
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

    // Starts the copy in a station of its own and leaves it waiting at the stage.
    std::unique_ptr<QProcess> heldAt(const QString &kind, const QString &from, const QString &to, const QString &stage)
    {
        auto other = std::make_unique<QProcess>();
        other->start(stationProgram(), {kind, s.site.path(), from, to, stage});
        if (!other->waitForStarted() || !other->waitForReadyRead(60000))
            return {};
        if (QString::fromUtf8(other->readLine().trimmed()) != QStringLiteral("at ") + stage)
            return {};
        return other;
    }

    // The start's own recovery run in a station of its own and killed at a stage of its put-back.
    void recoveryKilledAt(const QString &stage)
    {
        QProcess other;
        other.start(stationProgram(), {QStringLiteral("recover"), s.site.path(), stage});
        QVERIFY(other.waitForStarted());
        QVERIFY2(other.waitForReadyRead(60000), other.readAllStandardError().constData());
        QCOMPARE(QString::fromUtf8(other.readLine().trimmed()), QStringLiteral("at ") + stage);
        other.kill();
        QVERIFY(other.waitForFinished(10000));
    }

    QString record() const { return QDir(s.site.path()).filePath(QLatin1String(kCopyJournal)); }
    QString bak() const { return s.site.filePath(QStringLiteral("bak")); }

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

    // A start that finds no store: a new site builds one as before; a site that has held one (by
    // its marker, or a site of an earlier version by its change log or its backups) names the
    // file and asks, No being the default, and only a Yes goes on to an empty store.
    void missingStore_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<bool>("emptyFile");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("check");
        QTest::newRow("new site") << "" << false << 0 << false << int(DataCheck::Ready);
        QTest::newRow("used site, No") << "marker" << false << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("used site, an empty file, No") << "marker" << true << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("used site, Yes") << "marker" << false << int(BoxYes) << true << int(DataCheck::Ready);
        QTest::newRow("earlier version, change log") << "change log" << false << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("earlier version, a backup") << "backup" << false << int(BoxNo) << true << int(DataCheck::Refused);
        QTest::newRow("earlier version, a kept copy") << "kept" << false << int(BoxNo) << true << int(DataCheck::Refused);
    }

    void missingStore()
    {
        QFETCH(QString, history);
        QFETCH(bool, emptyFile);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(int, check);
        test::TempSite site;
        const QString storeFile = db::Store::fileIn(site.filePath(QStringLiteral("data")));
        const QString bak = site.filePath(QStringLiteral("bak"));
        if (history == QLatin1String("marker")) {
            markStoreHeld(site.path(), storeFile);
        } else if (history == QLatin1String("change log")) {
            QVERIFY(ensureChangeLogTable());
            insertlog(QStringLiteral("客戶資料"), QString(), QStringLiteral("NEWBTN"), QString(), QString(), QString());
            QVERIFY(changeLogRowCount() > 0);
        } else if (history == QLatin1String("backup")) {
            QVERIFY(QDir().mkpath(bak));
            writeFile(QDir(bak).filePath(QStringLiteral("vmerp.db")), "a store");
        } else if (history == QLatin1String("kept")) {
            QVERIFY(QDir().mkpath(QDir(bak).filePath(QStringLiteral("20250101_120000"))));
            writeFile(QDir(bak).filePath(QStringLiteral("20250101_120000/vmerp.db")), "a store");
        }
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
            QCOMPARE(site.messenger().requests().first().defaultResult(), int(BoxNo));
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

    // A put-back of the kept copy (the restored store found damaged) cut off at each of its own
    // stages: the next start ends in the old set whole, the settings file of before included.
    void putBackKilled_data()
    {
        QTest::addColumn<QString>("restoreStage");
        QTest::addColumn<QString>("putBackStage");   // empty: the start is not cut off
        QTest::newRow("store renamed in, put back") << "renamed vmerp.db" << "";
        QTest::newRow("settings in, put back") << "settings" << "";
        QTest::newRow("put-back staged") << "settings" << "staged";
        QTest::newRow("put-back swap begun") << "settings" << "swapping";
        QTest::newRow("put-back store renamed in") << "settings" << "renamed vmerp.db";
        QTest::newRow("put-back settings in") << "settings" << "settings";
    }

    void putBackKilled()
    {
        QFETCH(QString, restoreStage);
        QFETCH(QString, putBackStage);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        writeFile(QDir(c.data).filePath(QStringLiteral("notes.txt")), "the backup's");
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        c.setPhrase(QStringLiteral("舊"));
        QVERIFY(QFile::remove(QDir(c.data).filePath(QStringLiteral("notes.txt"))));
        writeFile(QDir(c.data).filePath(QStringLiteral("mine.txt")), "since the backup");
        app()._xtel = QStringLiteral("since the backup");
        QVERIFY(writeSettings());
        const QByteArray settingsBefore = fileBytes(settingsFilePath());

        c.letGo();
        c.killedAt(QStringLiteral("restore"), c.usb, c.data, restoreStage);
        // The kept copy holds every file the restore replaces, the settings file included.
        const QStringList kept = keptCopies(c.bak());
        QCOMPARE(kept.size(), 1);
        const QString keptFolder = QDir(c.bak()).filePath(kept.first());
        QCOMPARE(fileBytes(QDir(keptFolder).filePath(QStringLiteral("sysinit.ovl"))), settingsBefore);
        QCOMPARE(fileBytes(QDir(keptFolder).filePath(QStringLiteral("mine.txt"))), QByteArray("since the backup"));
        writeFile(c.storeFile, QByteArray(8192, 'x'));
        if (!putBackStage.isEmpty())
            c.recoveryKilledAt(putBackStage);

        c.s.messenger().clear();
        const DataCheck check = checkSiteData(c.s.site.path(), c.storeFile);
        QVERIFY2(c.told().contains(QStringLiteral("還原前保留的資料")), qPrintable(c.told()));
        QVERIFY(check != DataCheck::Refused);
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("舊"));
        QCOMPARE(fileBytes(settingsFilePath()), settingsBefore);
        QCOMPARE(fileBytes(QDir(c.data).filePath(QStringLiteral("mine.txt"))), QByteArray("since the backup"));
        QVERIFY(!QFileInfo::exists(QDir(c.data).filePath(QStringLiteral("notes.txt"))));
        QVERIFY(!QFileInfo::exists(QDir(c.data).filePath(QStringLiteral("sysinit.ovl"))));
        QVERIFY(!QFileInfo::exists(c.record()));
        QCOMPARE(leftovers(c.data), QStringList());
    }

    // A copy of the site taken while its restore was cut off in its swap: the copy's start knows
    // the record as another folder's and touches nothing, here or there; the site's own start
    // then finishes the restore as before.
    void copiedSite()
    {
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        c.setPhrase(QStringLiteral("舊"));
        c.letGo();
        c.killedAt(QStringLiteral("restore"), c.usb, c.data, QStringLiteral("renamed vmerp.db"));

        QTemporaryDir elsewhere;
        const QString copy = QDir(elsewhere.path()).filePath(QStringLiteral("site"));
        QCOMPARE(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), c.s.site.path(), copy}), 0);
        const auto originalBefore = contentOf(c.s.site.path());
        const auto copyBefore = contentOf(copy);
        app().setProgramFolder(copy);
        c.s.messenger().clear();
        const DataCheck check = checkSiteData(copy, db::Store::fileIn(QDir(copy).filePath(QStringLiteral("data"))));
        app().setProgramFolder(c.s.site.path());
        QCOMPARE(check, DataCheck::Ready);
        QVERIFY2(c.told().contains(QLatin1String(kCopyJournal)) && c.told().contains(QStringLiteral("另一個資料夾")),
                 qPrintable(c.told()));
        QCOMPARE(contentOf(copy), copyBefore);
        QCOMPARE(contentOf(c.s.site.path()), originalBefore);

        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::SettingsRestored);
        QVERIFY2(c.told().contains(QStringLiteral("現在是還原後的資料")), qPrintable(c.told()));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("備份"));
    }

    // A record naming a folder outside the site (a cut backup onto the clerk's own disk, a
    // restore into another folder, a record written by someone else with a remove list): the
    // start names the folder and moves or removes nothing there.
    void recordOutside_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("backup onto the clerk's own folder") << "backup";
        QTest::newRow("restore into another folder") << "restore";
        QTest::newRow("planted record") << "planted";
    }

    void recordOutside()
    {
        QFETCH(QString, how);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        QTemporaryDir own;
        const QString outside = QDir(own.path()).filePath(QStringLiteral("disk"));
        QVERIFY(QDir().mkpath(outside));
        writeFile(QDir(outside).filePath(QStringLiteral(".bashrc")), "mine");
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        c.letGo();
        if (how == QLatin1String("backup")) {
            c.killedAt(QStringLiteral("backup"), c.data, outside, QStringLiteral("renamed vmerp.db"));
        } else if (how == QLatin1String("restore")) {
            c.killedAt(QStringLiteral("restore"), c.usb, outside, QStringLiteral("renamed vmerp.db"));
        } else {
            const QString staging = QDir(outside).filePath(QStringLiteral(".vmcopy.new.abcdef"));
            QVERIFY(QDir().mkpath(staging));
            writeFile(QDir(staging).filePath(QStringLiteral(".bashrc")), "planted");
            QJsonObject o;
            o.insert(QStringLiteral("kind"), QStringLiteral("restore"));
            o.insert(QStringLiteral("phase"), QStringLiteral("swapping"));
            o.insert(QStringLiteral("site"), QFileInfo(c.s.site.path()).canonicalFilePath());
            o.insert(QStringLiteral("siteId"), identityOf(c.s.site.path()));
            o.insert(QStringLiteral("target"), QFileInfo(outside).canonicalFilePath());
            o.insert(QStringLiteral("targetId"), identityOf(outside));
            o.insert(QStringLiteral("staging"), QDir(QFileInfo(outside).canonicalFilePath()).filePath(QStringLiteral(".vmcopy.new.abcdef")));
            o.insert(QStringLiteral("files"), QJsonArray{QStringLiteral(".bashrc")});
            o.insert(QStringLiteral("remove"), QJsonArray{QStringLiteral("other")});
            writeFile(c.record(), QJsonDocument(o).toJson());
        }
        const auto before = contentOf(outside);
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QVERIFY2(c.told().contains(QDir::toNativeSeparators(QFileInfo(outside).canonicalFilePath()))
                     && c.told().contains(QStringLiteral("沒有移動或刪除")),
                 qPrintable(c.told()));
        QCOMPARE(contentOf(outside), before);
        QCOMPARE(fileBytes(QDir(outside).filePath(QStringLiteral(".bashrc"))), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(c.record()));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("備份"));
    }

    // A record that cannot be read, or one of this site whose content is not a copy's: the start
    // says so naming the file and touches nothing; a copy does not write over it.
    void unreadableRecord_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("says");
        QTest::newRow("garbage") << QByteArray("\x01not json") << "內容無法辨識";
        QTest::newRow("no site") << QByteArray(R"({"kind":"restore","phase":"swapping","target":"/"})") << "內容無法辨識";
        QTest::newRow("staging elsewhere") << QByteArray("staging") << "內容不正確";
    }

    void unreadableRecord()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("舊"));
        if (bytes == "staging") {
            QJsonObject o;
            o.insert(QStringLiteral("kind"), QStringLiteral("restore"));
            o.insert(QStringLiteral("phase"), QStringLiteral("swapping"));
            o.insert(QStringLiteral("site"), QFileInfo(c.s.site.path()).canonicalFilePath());
            o.insert(QStringLiteral("siteId"), identityOf(c.s.site.path()));
            o.insert(QStringLiteral("target"), QFileInfo(c.data).canonicalFilePath());
            o.insert(QStringLiteral("targetId"), identityOf(c.data));
            o.insert(QStringLiteral("staging"), QFileInfo(c.usb).canonicalFilePath());
            bytes = QJsonDocument(o).toJson();
        }
        writeFile(c.record(), bytes);
        const auto before = contentOf(c.s.site.path());
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QVERIFY2(c.told().contains(says) && c.told().contains(QDir::toNativeSeparators(c.record())), qPrintable(c.told()));
        QCOMPARE(contentOf(c.s.site.path()), before);
        const DataCopyResult r = backupData(c.request(c.data, c.usb));
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QLatin1String(kCopyJournal)), qPrintable(r.message));
        QCOMPARE(fileBytes(c.record()), bytes);
    }

    // A record that can be neither finished nor undone (its staging gone) with a whole store in
    // place: the store stays as it is, however it got there, the record goes and the clerk is
    // told which file to look at; an older kept copy never replaces it.
    void staleRecord_data()
    {
        QTest::addColumn<bool>("putBackByHand");
        QTest::newRow("restored store in place") << false;
        QTest::newRow("store put back by hand") << true;
    }

    void staleRecord()
    {
        QFETCH(bool, putBackByHand);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        c.setPhrase(QStringLiteral("舊"));
        c.letGo();
        c.killedAt(QStringLiteral("restore"), c.usb, c.data, QStringLiteral("renamed vmerp.db"));
        for (const QString &e : leftovers(c.data))
            QVERIFY(db::removeTree(QDir(c.data).filePath(e)));
        if (putBackByHand) {
            const QStringList kept = keptCopies(c.bak());
            QCOMPARE(kept.size(), 1);
            QVERIFY(QFile::remove(c.storeFile));
            QVERIFY(QFile::copy(QDir(c.bak()).filePath(kept.first() + QStringLiteral("/vmerp.db")), c.storeFile));
        }
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QVERIFY2(c.told().contains(QLatin1String(kCopyJournal)) && c.told().contains(QDir::toNativeSeparators(c.storeFile)),
                 qPrintable(c.told()));
        QCOMPARE(phrasesOf(c.storeFile), putBackByHand ? QStringLiteral("舊") : QStringLiteral("備份"));
        QVERIFY(!QFileInfo::exists(c.record()));
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QCOMPARE(c.told(), QString());
    }

    // Links planted at the record (before a backup and before a start), at the marker, and in
    // the backup folder: none is followed, nothing they point to is written or read.
    void plantedLinks()
    {
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        const QString victim = c.s.site.filePath(QStringLiteral("victim.txt"));
        writeFile(victim, "mine");
        QVERIFY(QFile::link(victim, c.record()));
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QVERIFY2(c.told().contains(QLatin1String(kCopyJournal)) && c.told().contains(QStringLiteral("連結")), qPrintable(c.told()));
        QVERIFY(QFileInfo(c.record()).isSymLink());
        QVERIFY(QFile::remove(c.record()));
        QVERIFY(QFile::link(victim, c.record()));
        // A backup replaces the link itself with its record.
        c.s.messenger().clear();
        QVERIFY(QFile::remove(c.record()));
        QVERIFY(QFile::link(QDir(c.s.site.path()).filePath(QStringLiteral("nowhere")), c.record()));
        const DataCopyResult made = backupData(c.request(c.data, c.usb));
        QVERIFY2(made.ok, qPrintable(made.message + made.detail));
        QCOMPARE(fileBytes(victim), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(QDir(c.s.site.path()).filePath(QStringLiteral("nowhere"))));
        QVERIFY(!db::entryExists(c.record()));

        // The marker: the link is replaced, its target never made.
        const QString marker = QDir(c.s.site.path()).filePath(QLatin1String(kStoreMarker));
        QFile::remove(marker);
        const QString planted = c.s.site.filePath(QStringLiteral("planted"));
        QVERIFY(QFile::link(planted, marker));
        markStoreHeld(c.s.site.path(), c.storeFile);
        QVERIFY(!db::entryExists(planted));
        QVERIFY(QFileInfo(marker).isFile() && !QFileInfo(marker).isSymLink());

        // A file link in the backup folder: the restore is refused, naming it.
        const QString secret = c.s.site.filePath(QStringLiteral("secret.txt"));
        writeFile(secret, "not for the data folder");
        QVERIFY(QFile::link(secret, QDir(c.usb).filePath(QStringLiteral("notes.txt"))));
        c.setPhrase(QStringLiteral("舊"));
        const auto dataBefore = contentOf(c.data);
        const DataCopyResult r = restoreData(c.request(c.usb, c.data));
        QVERIFY(!r.ok);
        QVERIFY2(r.message.contains(QStringLiteral("notes.txt")) && r.message.contains(QStringLiteral("連結")), qPrintable(r.message));
        QVERIFY(!QFileInfo::exists(QDir(c.data).filePath(QStringLiteral("notes.txt"))));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("舊"));
        QCOMPARE(keptCopies(c.bak()), QStringList());
    }

    // A restore from a source that is not sound is refused before anything changes, naming the
    // file and what is wrong with it.
    void unsoundSource_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("says");
        QTest::newRow("store of 0 bytes") << "empty store" << "vmerp.db" << "0 位元組";
        QTest::newRow("another program's database") << "foreign store" << "vmerp.db" << "不是本系統的資料庫";
        QTest::newRow("a damaged store") << "damaged store" << "vmerp.db" << "已損壞";
        QTest::newRow("garbage settings file") << "garbage settings" << "sysinit.ovl" << "設定檔無法讀取";
        QTest::newRow("only a settings file") << "no store" << "vmerp.db" << "沒有資料庫";
        QTest::newRow("an empty folder") << "empty folder" << "vmerp.db" << "沒有資料庫";
        QTest::newRow("a store without data, not confirmed") << "no data" << "vmerp.db" << "沒有任何資料";
    }

    void unsoundSource()
    {
        QFETCH(QString, spoil);
        QFETCH(QString, file);
        QFETCH(QString, says);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        const QString source = c.usb;
        const QString backupStore = QDir(source).filePath(QStringLiteral("vmerp.db"));
        if (spoil == QLatin1String("empty store")) {
            writeFile(backupStore, QByteArray());
        } else if (spoil == QLatin1String("foreign store") || spoil == QLatin1String("no data")) {
            QFile::remove(backupStore);
            if (spoil == QLatin1String("no data")) {
                QTemporaryDir fresh;
                db::Store built(db::Store::fileIn(fresh.path()));
                QVERIFY(built.open());
                QVERIFY(db::copyIdleStore(built.connection(), backupStore));
            } else {
                QSqlDatabase other = db::openOwnConnection(backupStore, false);
                QVERIFY(QSqlQuery(other).exec(QStringLiteral("CREATE TABLE notes (t TEXT)")));
                db::closeOwnConnection(other);
            }
        } else if (spoil == QLatin1String("damaged store")) {
            writeFile(backupStore, QByteArray(8192, 'x'));
        } else if (spoil == QLatin1String("garbage settings")) {
            writeFile(QDir(source).filePath(QStringLiteral("sysinit.ovl")), "\x01\x02 not a settings file\n");
        } else if (spoil == QLatin1String("no store")) {
            QVERIFY(QFile::remove(backupStore));
            QVERIFY(QFile::remove(QDir(source).filePath(QStringLiteral("vmbackup.lst"))));
        }
        QTemporaryDir empty;
        const QString from = spoil == QLatin1String("empty folder") ? empty.path() : source;
        c.setPhrase(QStringLiteral("舊"));
        const QByteArray settingsBefore = fileBytes(settingsFilePath());
        const DataCopyResult r = restoreData(c.request(from, c.data));
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith(QLatin1Char('W')) && r.message.contains(says)
                     && r.message.contains(QDir::toNativeSeparators(QDir(from).absoluteFilePath(file))),
                 qPrintable(r.message));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("舊"));
        QCOMPARE(fileBytes(settingsFilePath()), settingsBefore);
        QVERIFY(!db::entryExists(c.record()));
        QCOMPARE(leftovers(c.data), QStringList());
        QCOMPARE(keptCopies(c.bak()), QStringList());
    }

    // A store without data goes over data only when the clerk says so.
    void emptySourceConfirmed()
    {
        CopySite c;
        QVERIFY(c.s.ok);
        QTemporaryDir fresh;
        {
            db::Store built(db::Store::fileIn(fresh.path()));
            QVERIFY(built.open());
        }
        c.setPhrase(QStringLiteral("舊"));
        DataCopyRequest rq = c.request(fresh.path(), c.data);
        QString asked;
        rq.confirmEmptySource = [&](const QString &q) {
            asked = q;
            return true;
        };
        const DataCopyResult r = restoreData(rq);
        QVERIFY2(r.ok, qPrintable(r.message + r.detail));
        QVERIFY(asked.contains(QStringLiteral("沒有任何資料")));
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("(empty)"));
        QCOMPARE(keptCopies(c.bak()).size(), 1);
    }

    // A failed copy says its cause: a full disk, a folder that cannot be written (a small file
    // system of its own for the backup folder, in a namespace of the station's own).
    void failureCause_data()
    {
        QTest::addColumn<QString>("mountOptions");
        QTest::addColumn<QString>("says");
        QTest::newRow("full disk") << "size=24k" << "磁碟空間已滿";
        QTest::newRow("read-only folder") << "ro" << "無法寫入";
    }

    void failureCause()
    {
        QFETCH(QString, mountOptions);
        QFETCH(QString, says);
        if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}) != 0)
            QSKIP("no user namespace to mount a small file system in");
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        const auto before = contentOf(c.usb);
        c.letGo();
        QProcess other;
        other.start(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("mount -t tmpfs -o \"$1\" tmpfs \"$2\" && exec \"$3\" backup \"$4\" \"$5\" \"$2\" none"),
                     QStringLiteral("sh"), mountOptions, c.usb, stationProgram(), c.s.site.path(), c.data});
        QVERIFY(other.waitForFinished(60000));
        const QString said = QString::fromUtf8(other.readAllStandardError());
        if (said.contains(QStringLiteral("mount:")))
            QSKIP("a small file system cannot be mounted here");
        QCOMPARE(other.exitCode(), 4);
        QVERIFY2(said.contains(says) && said.contains(QDir::toNativeSeparators(QFileInfo(c.usb).canonicalFilePath())),
                 qPrintable(said));
        QVERIFY(!said.contains(QStringLiteral("資料被暫用")));
        QCOMPARE(contentOf(c.usb), before);
        QVERIFY(!db::entryExists(c.record()));
    }

    // A start while another station runs a copy knows it by the lock: it says a copy is running
    // and touches nothing; once that station is gone the start deals with what it left.
    void startDuringCopy_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QString>("says");
        QTest::newRow("backup") << "backup" << "staged" << "正在執行資料備份";
        QTest::newRow("restore") << "restore" << "kept" << "正在執行資料還原";
        QTest::newRow("backup copying") << "backup" << "copy" << "正在執行資料備份";
    }

    // Another holder has the data alone and no copy is recorded (maintenance, or a copy before
    // its record): the start says so and does not open the store.
    void startDuringMaintenance()
    {
        CopySite c;
        QVERIFY(c.s.ok);
        c.letGo();
        db::StationPresence other(c.data);
        QVERIFY(other.tryExclusive());
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Refused);
        QVERIFY2(c.told().contains(QStringLiteral("正由其他工作站進行備份、還原或維護")), qPrintable(c.told()));
        other.release();
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Ready);
        QCOMPARE(c.told(), QString());
    }

    void startDuringCopy()
    {
        QFETCH(QString, kind);
        QFETCH(QString, stage);
        QFETCH(QString, says);
        CopySite c;
        QVERIFY(c.s.ok);
        c.setPhrase(QStringLiteral("備份"));
        QVERIFY(backupData(c.request(c.data, c.usb)).ok);
        c.letGo();
        const bool backup = kind == QLatin1String("backup");
        auto other = c.heldAt(kind, backup ? c.data : c.usb, backup ? c.usb : c.data, stage);
        QVERIFY(other);
        const auto usbBefore = contentOf(c.usb);
        const auto dataBefore = contentOf(c.data);
        c.s.messenger().clear();
        QCOMPARE(checkSiteData(c.s.site.path(), c.storeFile), DataCheck::Refused);
        QVERIFY2(c.told().contains(says) && !c.told().contains(QStringLiteral("沒有完成")), qPrintable(c.told()));
        QCOMPARE(contentOf(c.usb), usbBefore);
        QCOMPARE(contentOf(c.data), dataBefore);
        other->kill();
        QVERIFY(other->waitForFinished(10000));
        c.s.messenger().clear();
        QVERIFY(checkSiteData(c.s.site.path(), c.storeFile) != DataCheck::Refused);
        QCOMPARE(phrasesOf(c.storeFile), QStringLiteral("備份"));
        QVERIFY(!db::entryExists(c.record()));
    }
};

QTEST_MAIN(tst_datacopy)
#include "tst_datacopy.moc"
