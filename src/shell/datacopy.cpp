#include "shell/datacopy.h"

#include "common/init.h"
#include "common/settings.h"
#include "platform/db/fileswap.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSqlDatabase>

#include <optional>

namespace vm {

namespace {

enum class Kind { Backup, Restore };

// The staging folder inside the target: this prefix and six characters made with the folder.
// Runs before these made it under the bare prefix name; what is found under either is a leftover.
const char *const kStaging = ".vmcopy.new";
// The copy kept before a restore grows under this prefix in bak until it has been checked.
const char *const kKeptGrowing = ".restore_";

using StepFn = std::function<void(const QString &)>;

// The store file's name in a data folder.
QString storeName()
{
    return QFileInfo(db::Store::fileIn(QStringLiteral("."))).fileName();
}

// Files of a data folder that are never copied: the store's log and shared memory (the online
// backup carries their content), the station lock, and the staging folder's leftovers.
bool skipped(const QString &name)
{
    return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"))
        || name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String(".lck"))
        || name == QLatin1String(kBackupManifest);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString canonical(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

bool copyFile(const QString &from, const QString &to, QString *why)
{
    QFile::remove(to);
    if (!QFile::copy(from, to) || !db::syncFile(to)) {
        *why = QStringLiteral("%1 -> %2").arg(from, to);
        return false;
    }
    return true;
}

// The settings file put over another one whole (a temporary file renamed over it).
bool replaceSettingsFile(const QString &from, const QString &to, QString *why)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = from;
        return false;
    }
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit()) {
        *why = to;
        return false;
    }
    return true;
}

// ---- the record of a copy under way ------------------------------------------------------------
//
// A copy writes what it is doing into the program folder before it changes anything, so that the
// next start can tell what a run that was cut off left behind. While the record says "copying"
// the target is untouched: what was staged is thrown away. Once it says "swapping" the staged
// set is whole, checked and on the disk: the swap is finished. Every step of the swap can be run
// again after a cut.

struct Job
{
    Kind kind = Kind::Backup;
    bool swapping = false;
    QString target;        // the folder that receives the set
    QString staging;       // where the set was made, inside the target
    QString keptGrowing;   // the kept copy while it is being made
    QString kept;          // the kept copy of what a restore replaces
    bool siteData = false; // the target is the site's data folder
    QStringList files;     // the set, in the order it goes in: the store first, the manifest last
    QStringList remove;    // files of the target that go once the set is in
    bool settings = false; // the staging folder holds the settings file for the program folder
};

QString journalFile(const QString &programFolder)
{
    return QDir(programFolder).filePath(QLatin1String(kCopyJournal));
}

bool writeJob(const QString &programFolder, const Job &job, QString *why)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), job.kind == Kind::Backup ? QStringLiteral("backup") : QStringLiteral("restore"));
    o.insert(QStringLiteral("phase"), job.swapping ? QStringLiteral("swapping") : QStringLiteral("copying"));
    o.insert(QStringLiteral("target"), job.target);
    o.insert(QStringLiteral("staging"), job.staging);
    o.insert(QStringLiteral("keptGrowing"), job.keptGrowing);
    o.insert(QStringLiteral("kept"), job.kept);
    o.insert(QStringLiteral("siteData"), job.siteData);
    o.insert(QStringLiteral("files"), QJsonArray::fromStringList(job.files));
    o.insert(QStringLiteral("remove"), QJsonArray::fromStringList(job.remove));
    o.insert(QStringLiteral("settings"), job.settings);
    QSaveFile out(journalFile(programFolder));
    const QByteArray bytes = QJsonDocument(o).toJson();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()
        || !db::syncFolder(programFolder)) {
        *why = journalFile(programFolder);
        return false;
    }
    return true;
}

// Names as a record holds them: plain names of files in one folder, nothing else.
QStringList plainNames(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &e : v.toArray()) {
        const QString n = e.toString();
        if (!n.isEmpty() && !n.contains(QLatin1Char('/')) && n != QLatin1String(".") && n != QLatin1String(".."))
            out << n;
    }
    return out;
}

std::optional<Job> readJob(const QString &programFolder)
{
    QFile f(journalFile(programFolder));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.value(QStringLiteral("target")).toString().isEmpty())
        return std::nullopt;   // not a record of ours: the next copy writes its own
    Job job;
    job.kind = o.value(QStringLiteral("kind")).toString() == QLatin1String("restore") ? Kind::Restore : Kind::Backup;
    job.swapping = o.value(QStringLiteral("phase")).toString() == QLatin1String("swapping");
    job.target = o.value(QStringLiteral("target")).toString();
    job.staging = o.value(QStringLiteral("staging")).toString();
    job.keptGrowing = o.value(QStringLiteral("keptGrowing")).toString();
    job.kept = o.value(QStringLiteral("kept")).toString();
    job.siteData = o.value(QStringLiteral("siteData")).toBool();
    job.files = plainNames(o.value(QStringLiteral("files")));
    job.remove = plainNames(o.value(QStringLiteral("remove")));
    job.settings = o.value(QStringLiteral("settings")).toBool();
    // The staging folder lies in the target under the staging name, the kept copy in bak: a
    // record that says otherwise is not followed there.
    const auto inFolder = [](const QString &path, const QString &folder, const char *prefix) {
        const QFileInfo fi(path);
        return !folder.isEmpty() && fi.absolutePath() == QDir(folder).absolutePath()
               && fi.fileName().startsWith(QLatin1String(prefix));
    };
    const QString bak = QDir(programFolder).filePath(QLatin1String(kBackupFolder));
    if (!inFolder(job.staging, job.target, kStaging))
        job.staging.clear();
    if (!inFolder(job.keptGrowing, bak, kKeptGrowing))
        job.keptGrowing.clear();
    if (!inFolder(job.kept, bak, "restore_"))
        job.kept.clear();
    return job;
}

void dropJob(const QString &programFolder)
{
    QFile::remove(journalFile(programFolder));
    db::syncFolder(programFolder);
}

// Staging folders that an earlier run left in the target: removed, a link among them removed
// itself and never followed.
void clearLeftovers(const QString &target)
{
    const QDir dir(target);
    for (const QString &e : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (e == QLatin1String(kStaging) || e.startsWith(QLatin1String(kStaging) + QLatin1Char('.')))
            db::removeTree(dir.filePath(e));
    }
}

// Puts the staged set in place: each file is renamed over its old one (the store first, so it
// is never missing), the settings file goes to the program folder, and only then the old files
// that the new set does not hold are removed.
bool completeSwap(const Job &job, const QString &programFolder, const StepFn &atStep, QString *why)
{
    const QDir target(job.target), staging(job.staging);
    const QString store = storeName();
    if (job.siteData && db::entryExists(staging.filePath(store))) {
        // The replaced store's log and journal must not be laid over the new file.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            QFile::remove(target.filePath(store + QLatin1String(suffix)));
    }
    for (const QString &name : job.files) {
        const QString from = staging.filePath(name);
        if (!db::entryExists(from))
            continue;   // in place already
        if (!db::renameOver(from, target.filePath(name), why))
            return false;
        if (atStep)
            atStep(QStringLiteral("renamed ") + name);
    }
    db::syncFolder(job.target);
    if (job.settings) {
        const QString staged = staging.filePath(QLatin1String(kSettingsFileName));
        if (QFileInfo::exists(staged)) {
            if (!replaceSettingsFile(staged, QDir(programFolder).filePath(QLatin1String(kSettingsFileName)), why))
                return false;
            QFile::remove(staged);
        }
        if (atStep)
            atStep(QStringLiteral("settings"));
    }
    for (const QString &name : job.remove)
        QFile::remove(target.filePath(name));   // a link goes itself
    db::syncFolder(job.target);
    if (atStep)
        atStep(QStringLiteral("removed"));
    return true;
}

// Ends a swap: the record goes first, then the empty staging folder (a leftover is cleared by
// the next copy into that folder).
void endJob(const Job &job, const QString &programFolder)
{
    dropJob(programFolder);
    db::removeTree(job.staging);
}

DataCopyResult result(bool ok, const QString &message, const QString &detail = QString())
{
    return {ok, message, detail};
}

// The name of the kept copy: bak/restore_<yyyymmdd_hhmmss>, another number after it when a
// copy of that second is there already.
QString keptName(const QString &bak)
{
    const QString base = QDir(bak).filePath(
        QStringLiteral("restore_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
    QString name = base;
    for (int n = 2; db::entryExists(name); ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

CopyRecovery recover(const QString &programFolder, bool takeData);

DataCopyResult run(Kind kind, const DataCopyRequest &rq)
{
    const bool backup = kind == Kind::Backup;
    const QString typedSource = rq.source.trimmed();
    const QString busyText = (backup ? QStringLiteral("S ") : QStringLiteral("W ")) + typedSource
                             + QStringLiteral("資料被暫用，請確定其他人都退出系統");
    const QString source = folderWithSeparator(rq.source);
    const QString target = folderWithSeparator(rq.target);
    if (source.isEmpty() || target.isEmpty())
        return result(false, QStringLiteral("W 目錄不可為空白，請輸入"));
    if (!QFileInfo(source).isDir())
        return result(false, backup ? QStringLiteral("W 資料庫來源目錄不存在，請先建立")
                                    : QStringLiteral("W 資料庫存放目錄不存在，請先建立"));
    if (!QFileInfo(target).isDir())
        return result(false, backup ? QStringLiteral("W 資料庫存放目錄不存在，請先建立")
                                    : QStringLiteral("W 資料庫還原目錄不存在，請先建立"));
    if (canonical(source) == canonical(target))
        return result(false, QStringLiteral("W 來源目錄與目的目錄不可相同，請重新輸入"));

    // Alone with the data: no other window of this program with data open, no other holder.
    if (rq.otherWindowsWithData > 0)
        return result(false, busyText, QStringLiteral("other windows"));
    std::optional<db::ExclusiveUse> alone;
    if (rq.live) {
        alone.emplace(rq.live->presence());
        if (!*alone)
            return result(false, busyText, alone->error());
    }
    const QString liveFolder = rq.live ? canonical(QFileInfo(rq.live->filePath()).absolutePath()) : QString();
    const QString store = storeName();
    const QString siteData = canonical(QDir(rq.programFolder).filePath(QStringLiteral("data")));
    const bool intoSiteData = !siteData.isEmpty() && canonical(target) == siteData;
    const bool intoLive = rq.live && canonical(target) == liveFolder;
    QString why;

    // A backup that an earlier run left unfinished is finished (or thrown away) first; a restore
    // left so is the start's to finish, before anything opens the data.
    if (const std::optional<Job> pending = readJob(rq.programFolder)) {
        if (pending->kind == Kind::Restore)
            return result(false, busyText, QStringLiteral("an unfinished restore"));
        recover(rq.programFolder, false);
    }

    // 1. The copy, whole, in a staging folder made new inside the target.
    Job job;
    job.kind = kind;
    job.target = canonical(target);
    job.siteData = intoSiteData;
    clearLeftovers(target);
    job.staging = db::makeFreshFolder(job.target, QLatin1String(kStaging) + QLatin1Char('.'), &why);
    if (job.staging.isEmpty())
        return result(false, busyText, why);
    auto fail = [&](const QString &cause) {
        db::removeTree(job.staging);
        db::removeTree(job.keptGrowing);
        dropJob(rq.programFolder);
        return result(false, busyText, cause);
    };
    if (!writeJob(rq.programFolder, job, &why))
        return fail(why);
    QStringList written;
    // A store is put in place only when it reads whole; the live one's copy holds every row.
    QHash<QString, qint64> liveCounts;
    if (rq.live)
        liveCounts = db::tableRowCounts(rq.live->connection(QStringLiteral("datacopy")),
                                        rq.live->connection(QStringLiteral("datacopy")).tables());
    for (const QString &name : filesIn(source)) {
        if (skipped(name))
            continue;
        if (rq.beforeCopy && !rq.beforeCopy(name))
            return fail(QStringLiteral("stopped before ") + name);
        const QString from = QDir(source).filePath(name);
        const QString to = QDir(job.staging).filePath(name);
        const bool liveStore = rq.live && canonical(source) == liveFolder && name == QFileInfo(rq.live->filePath()).fileName();
        if (liveStore) {
            // The live store through SQLite's online backup: a whole, consistent copy.
            if (!db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), to, &why)
                || !db::verifyStoreCopy(to, liveCounts, &why))
                return fail(why);
        } else if (!copyFile(from, to, &why)) {
            return fail(why);
        } else if (!backup && name == store && !db::verifyStoreCopy(to, {}, &why)) {
            return fail(why);
        }
        if (backup || name != QLatin1String(kSettingsFileName))
            written << name;
    }
    job.settings = !backup && QFileInfo::exists(QDir(job.staging).filePath(QLatin1String(kSettingsFileName)));
    if (backup) {
        const QString settings = QDir(rq.programFolder).filePath(QLatin1String(kSettingsFileName));
        if (QFileInfo::exists(settings)) {
            if (rq.beforeCopy && !rq.beforeCopy(QLatin1String(kSettingsFileName)))
                return fail(QStringLiteral("stopped before the settings file"));
            if (!copyFile(settings, QDir(job.staging).filePath(QLatin1String(kSettingsFileName)), &why))
                return fail(why);
            if (!written.contains(QLatin1String(kSettingsFileName)))
                written << QLatin1String(kSettingsFileName);
        }
        QSaveFile manifest(QDir(job.staging).filePath(QLatin1String(kBackupManifest)));
        const QByteArray list = written.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(list) != list.size() || !manifest.commit())
            return fail(manifest.fileName());
    }
    if (!db::syncFolder(job.staging))
        return fail(job.staging);
    if (rq.atStep)
        rq.atStep(QStringLiteral("staged"));

    if (!backup && intoLive) {
        // 2. What the restore replaces is kept: bak/restore_<yyyymmdd_hhmmss>/, made beside its
        // name and checked before it counts as kept.
        const QString bak = QDir(rq.programFolder).filePath(QLatin1String(kBackupFolder));
        if (!QDir().mkpath(bak))
            return fail(bak);
        job.keptGrowing = db::makeFreshFolder(bak, QLatin1String(kKeptGrowing), &why);
        if (job.keptGrowing.isEmpty() || !writeJob(rq.programFolder, job, &why))
            return fail(why);
        const QString liveName = QFileInfo(rq.live->filePath()).fileName();
        for (const QString &name : filesIn(target)) {
            if (skipped(name))
                continue;
            const QString to = QDir(job.keptGrowing).filePath(name);
            const bool ok = name == liveName
                                ? db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), to, &why)
                                : copyFile(QDir(target).filePath(name), to, &why);
            if (!ok)
                return fail(why);
        }
        if (rq.atStep)
            rq.atStep(QStringLiteral("keeping"));
        const QString keptStore = QDir(job.keptGrowing).filePath(liveName);
        if ((QFileInfo::exists(keptStore) && !db::verifyStoreCopy(keptStore, liveCounts, &why))
            || !db::syncFolder(job.keptGrowing))
            return fail(why);
        job.kept = keptName(bak);
        if (!db::renameOver(job.keptGrowing, job.kept, &why))
            return fail(why);
        job.keptGrowing.clear();
        db::syncFolder(bak);
        if (rq.atStep)
            rq.atStep(QStringLiteral("kept"));
    }

    // 3. The swap. The record says first what goes in and what goes.
    job.files = written;
    if (job.files.removeAll(store) > 0)
        job.files.prepend(store);
    if (backup) {
        job.files << QLatin1String(kBackupManifest);
        // An earlier backup's files (by its manifest) that the new one does not hold.
        QFile old(QDir(target).filePath(QLatin1String(kBackupManifest)));
        if (old.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : old.readAll().split('\n')) {
                const QString name = QString::fromUtf8(line).trimmed();
                if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String("..")
                    && name != QLatin1String(".") && !job.files.contains(name))
                    job.remove << name;
            }
        }
    } else if (QFileInfo::exists(QDir(target).filePath(QLatin1String(kSettingsFileName)))) {
        // A restore never leaves a settings file in the data folder.
        job.remove << QLatin1String(kSettingsFileName);
    }
    job.swapping = true;
    if (!writeJob(rq.programFolder, job, &why))
        return fail(why);
    if (rq.atStep)
        rq.atStep(QStringLiteral("swapping"));
    if (intoLive) {
        // This run lets go of the store file before another takes its name.
        rq.live->closeConnections();
    }
    if (!completeSwap(job, rq.programFolder, rq.atStep, &why)) {
        // The record stays: the next start finishes the swap.
        return result(false, busyText, why);
    }
    endJob(job, rq.programFolder);

    if (intoLive) {
        // The store is reopened on the restored file (the next connection opens it anew).
        const QSqlDatabase db = rq.live->connection();
        if (!db.isOpen())
            return result(false, busyText, rq.live->lastError());
    }
    return result(true, backup ? QStringLiteral("S 資料庫備份完成，請重新進入系統")
                               : QStringLiteral("W 資料庫還原成功，請重新進入系統"));
}

// Whether the store file in folder reads whole.
bool storeWhole(const QString &folder, QString *why)
{
    const QString file = QDir(folder).filePath(storeName());
    return QFileInfo(file).isFile() && db::verifyStoreCopy(file, {}, why);
}

QString shownFolder(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

QString folderWithSeparator(const QString &typed)
{
    QString f = typed.trimmed();
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

DataCopyResult backupData(const DataCopyRequest &request)
{
    return run(Kind::Backup, request);
}

DataCopyResult restoreData(const DataCopyRequest &request)
{
    return run(Kind::Restore, request);
}

CopyRecovery recoverInterruptedCopy(const QString &programFolder)
{
    return recover(programFolder, true);
}

namespace {

CopyRecovery recover(const QString &programFolder, bool takeData)
{
    CopyRecovery r;
    const std::optional<Job> found = readJob(programFolder);
    if (!found)
        return r;
    const Job job = *found;
    r.pending = true;
    const bool restore = job.kind == Kind::Restore;
    const QString target = shownFolder(job.target);

    // Nobody else may work on the data meanwhile (a copy under way holds it already).
    db::StationPresence presence(QDir(programFolder).filePath(QStringLiteral("data")));
    QString why;
    if (takeData && !presence.tryExclusive(&why)) {
        r.ok = !restore;
        r.message = restore ? tr2("W上次的資料還原沒有完成,但其他工作站正在使用資料,無法處理。請所有人離開系統後再啟動。",
                                  "WThe last restore was not finished, but another station is using the data. Let everyone "
                                  "leave the system, then start again.")
                            : tr2("S上次的資料備份沒有完成,其他工作站正在使用資料,下次啟動時再處理。",
                                  "SThe last backup was not finished; another station is using the data, so it is "
                                  "dealt with at the next start.");
        return r;
    }

    if (!job.swapping) {
        // Cut off while copying: the target was not touched yet.
        db::removeTree(job.staging);
        db::removeTree(job.keptGrowing);
        dropJob(programFolder);
        r.message = restore
                        ? tr2("S上次的資料還原在複製資料時中斷,資料尚未被替換:%1 仍是還原前的資料。如需還原,請再執行一次資料還原。",
                              "SThe last restore was cut off while copying; nothing was replaced: %1 holds the data as "
                              "before the restore. Run the restore again if it is wanted.")
                              .arg(target)
                        : tr2("S上次的資料備份在複製資料時中斷:%1 仍是上一次的備份。請再執行一次資料備份。",
                              "SThe last backup was cut off while copying: %1 still holds the backup before it. Run "
                              "the backup again.")
                              .arg(target);
        return r;
    }

    if (!db::isRealFolder(job.target)) {
        // The folder is not there now (a disk not connected): the record stays for a later start.
        r.ok = !restore;
        r.message = tr2("W上次的資料%1在替換檔案時中斷,目前找不到資料夾 %2,無法完成。請確認磁碟已連接後再啟動。",
                        "WThe last %1 was cut off while replacing files and the folder %2 cannot be found now. Connect "
                        "the disk and start again.")
                        .arg(restore ? tr2("還原", "restore") : tr2("備份", "backup"), target);
        return r;
    }

    // The staged set was whole when the swap began. Its store is checked once more, where it
    // is now: still staged, or already in place.
    const bool staged = db::isRealFolder(job.staging);
    const bool storeStaged = staged && db::entryExists(QDir(job.staging).filePath(storeName()));
    const bool sound = storeStaged                             ? storeWhole(job.staging, &why)
                       : job.files.contains(storeName()) ? storeWhole(job.target, &why)
                                                               : true;
    if (staged && sound && completeSwap(job, programFolder, {}, &why)) {
        endJob(job, programFolder);
        r.settingsReplaced = restore && job.settings;
        r.message = restore ? tr2("S上次的資料還原在替換檔案時中斷,系統已檢查還原的資料並完成還原:%1 現在是還原後的資料。",
                                  "SThe last restore was cut off while replacing files; the restored data was checked "
                                  "and the restore finished: %1 now holds the restored data.")
                                  .arg(target)
                            : tr2("S上次的資料備份在替換檔案時中斷,系統已完成備份:%1",
                                  "SThe last backup was cut off while replacing files; it has been finished: %1")
                                  .arg(target);
        return r;
    }

    if (!restore) {
        dropJob(programFolder);
        r.message = tr2("W上次的資料備份在替換檔案時中斷,暫存的備份已損壞,無法完成:%1 的備份不完整,請再執行一次資料備份。",
                        "WThe last backup was cut off while replacing files and its staged copy is damaged: the "
                        "backup in %1 is not whole. Run the backup again.")
                        .arg(target);
        db::removeTree(job.staging);
        return r;
    }

    // A restore that cannot be finished: the data as it was before it.
    if (storeStaged && storeWhole(job.target, &why)) {
        // The store was not replaced yet and is whole: the restore is given up.
        endJob(job, programFolder);
        r.message = tr2("W上次的資料還原在替換檔案時中斷,且暫存的還原資料已損壞,已取消這次還原:%1 仍是還原前的資料。",
                        "WThe last restore was cut off while replacing files and its staged data is damaged; it was "
                        "given up: %1 holds the data as before the restore.")
                        .arg(target);
        return r;
    }
    if (!job.kept.isEmpty() && storeWhole(job.kept, &why)) {
        // Back to the copy kept before the restore, through a restore of its own.
        db::removeTree(job.staging);
        dropJob(programFolder);
        DataCopyRequest back;
        back.source = job.kept;
        back.target = job.target;
        back.programFolder = programFolder;
        const DataCopyResult done = run(Kind::Restore, back);
        if (done.ok) {
            r.message = tr2("W上次的資料還原在替換檔案時中斷,且還原的資料已損壞,已放回還原前保留的資料 %1:%2 是還原前的資料。",
                            "WThe last restore was cut off while replacing files and the restored data is damaged; "
                            "the copy kept before it (%1) was put back: %2 holds the data as before the restore.")
                            .arg(shownFolder(job.kept), target);
            return r;
        }
        why = done.detail;
    }
    r.ok = false;
    r.message = tr2("W上次的資料還原在替換檔案時中斷,無法完成也無法放回原資料(%1)。請由備份資料夾(bak)還原資料後再啟動。\n詳細: ",
                    "WThe last restore was cut off while replacing files and can neither be finished nor undone (%1). "
                    "Restore the data from the backup folder (bak), then start again.\nDetail: ")
                    .arg(target)
                + why;
    return r;
}

} // namespace

} // namespace vm
