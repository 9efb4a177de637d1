#include "shell/datacopy.h"

#include "common/appcontext.h"
#include "common/init.h"
#include "common/settings.h"
#include "platform/db/buildprograms.h"
#include "platform/db/fileswap.h"
#include "platform/db/schema.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

namespace vm {

namespace {

enum class Kind { Backup, Restore };

// The staging folder inside the target: this prefix and six characters made with the folder.
// Runs before these made it under the bare prefix name; what is found under either is a leftover.
const char *const kStaging = ".vmcopy.new";
// The copy kept before a restore grows under this prefix in bak until it has been checked.
const char *const kKeptGrowing = ".restore_";
const char *const kKept = "restore_";
// The largest record and settings file read (both are a few kilobytes).
constexpr qint64 kRecordLimit = 4 << 20;

using StepFn = std::function<void(const QString &)>;

// The store file's name in a data folder.
QString storeName()
{
    return QFileInfo(db::Store::fileIn(QStringLiteral("."))).fileName();
}

QString settingsName()
{
    return QLatin1String(kSettingsFileName);
}

// Files of a data folder that are never copied: the store's log and shared memory (the online
// backup carries their content), the station lock, and the staging folder's leftovers.
bool skipped(const QString &name)
{
    return name.endsWith(QLatin1String("-wal")) || name.endsWith(QLatin1String("-shm"))
        || name.endsWith(QLatin1String("-journal")) || name.endsWith(QLatin1String(".lck"))
        || name == QLatin1String(kBackupManifest);
}

QString canonical(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath();
}

// Whether path lies in folder or below it (both canonical).
bool within(const QString &path, const QString &folder)
{
    return !path.isEmpty() && !folder.isEmpty()
        && (path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')));
}

QString shownFolder(const QString &folder)
{
    return QDir::toNativeSeparators(folder);
}

bool plainName(const QString &n)
{
    return !n.isEmpty() && !n.contains(QLatin1Char('/')) && n != QLatin1String(".") && n != QLatin1String("..");
}

// ---- why a copy failed ------------------------------------------------------------------------

enum class Cause { Busy, DiskFull, Unwritable, DiskError, BadSource, Other };

struct Fault
{
    Cause cause = Cause::Other;
    QString where;    // the folder or file concerned, as the clerk knows it
    QString detail;   // for a test's log
};

Cause causeOf(int code)
{
    switch (code) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Cause::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
        return Cause::Unwritable;
    case EIO:
        return Cause::DiskError;
    case EBUSY:
    case ETXTBSY:
        return Cause::Busy;
    default:
        return Cause::Other;
    }
}

// The cause in what SQLite said of a copy it made.
Cause causeOf(const QString &sqliteText)
{
    if (sqliteText.contains(QLatin1String("full"), Qt::CaseInsensitive)
        || sqliteText.contains(QLatin1String("No space left"), Qt::CaseInsensitive))
        return Cause::DiskFull;
    if (sqliteText.contains(QLatin1String("readonly"), Qt::CaseInsensitive)
        || sqliteText.contains(QLatin1String("unable to open"), Qt::CaseInsensitive)
        || sqliteText.contains(QLatin1String("permission"), Qt::CaseInsensitive))
        return Cause::Unwritable;
    if (sqliteText.contains(QLatin1String("I/O"), Qt::CaseInsensitive))
        return Cause::DiskError;
    if (sqliteText.contains(QLatin1String("locked"), Qt::CaseInsensitive)
        || sqliteText.contains(QLatin1String("busy"), Qt::CaseInsensitive))
        return Cause::Busy;
    return Cause::Other;
}

// A copy SQLite could not make into folder: what the folder itself says of the cause when the
// text did not tell (a full disk, a folder that cannot be written).
Cause storeCopyCause(const QString &why, const db::Folder &folder, qint64 needed)
{
    if (const Cause c = causeOf(why); c != Cause::Other)
        return c;
    struct statvfs fs;
    if (folder.isOpen() && ::fstatvfs(folder.fd(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return Cause::Unwritable;
        if (qint64(fs.f_bavail) * qint64(fs.f_frsize) < needed)
            return Cause::DiskFull;
    }
    if (folder.isOpen() && ::faccessat(folder.fd(), ".", W_OK, AT_EACCESS) != 0)
        return Cause::Unwritable;
    return Cause::Other;
}

Fault fileFault(const db::FileFault &f, const QString &where)
{
    return {causeOf(f.code), where, f.detail};
}

// ---- the record of a copy under way ------------------------------------------------------------
//
// A copy writes what it is doing into the program folder before it changes anything, so that the
// next start can tell what a run that was cut off left behind. While the record says "copying"
// the target is untouched: what was staged is thrown away. Once it says "swapping" the staged
// set is whole, checked and on the disk: the swap is finished. Every step of the swap can be run
// again after a cut. The record names the program folder it was written for, by path and by the
// folder's own identity, so a copy of the site (or a record put there by anyone else) is known
// as not this site's; it is written and read without following a link.

struct Job
{
    Kind kind = Kind::Backup;
    bool swapping = false;
    bool putBack = false;      // a restore from the copy kept before a restore that failed
    QString site;              // the program folder it was written for
    quint64 siteDev = 0, siteIno = 0;
    QString target;            // the folder that receives the set
    quint64 targetDev = 0, targetIno = 0;
    QString staging;           // where the set was made, inside the target
    QString keptGrowing;       // the kept copy while it is being made
    QString kept;              // the kept copy of what a restore replaces (a put-back's source)
    bool siteData = false;     // the target is the site's data folder
    QStringList files;         // the set, in the order it goes in: the store first, the manifest last
    QStringList remove;        // files of the target that go once the set is in
    bool settings = false;     // the staging folder holds the settings file for the program folder
};

bool writeJob(const db::Folder &program, const Job &job, Fault *fault)
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), job.kind == Kind::Backup ? QStringLiteral("backup") : QStringLiteral("restore"));
    o.insert(QStringLiteral("phase"), job.swapping ? QStringLiteral("swapping") : QStringLiteral("copying"));
    o.insert(QStringLiteral("putBack"), job.putBack);
    o.insert(QStringLiteral("site"), job.site);
    o.insert(QStringLiteral("siteId"), QStringLiteral("%1:%2").arg(job.siteDev).arg(job.siteIno));
    o.insert(QStringLiteral("target"), job.target);
    o.insert(QStringLiteral("targetId"), QStringLiteral("%1:%2").arg(job.targetDev).arg(job.targetIno));
    o.insert(QStringLiteral("staging"), job.staging);
    o.insert(QStringLiteral("keptGrowing"), job.keptGrowing);
    o.insert(QStringLiteral("kept"), job.kept);
    o.insert(QStringLiteral("siteData"), job.siteData);
    o.insert(QStringLiteral("files"), QJsonArray::fromStringList(job.files));
    o.insert(QStringLiteral("remove"), QJsonArray::fromStringList(job.remove));
    o.insert(QStringLiteral("settings"), job.settings);
    db::FileFault f;
    if (!program.write(QLatin1String(kCopyJournal), QJsonDocument(o).toJson(), &f)) {
        *fault = fileFault(f, shownFolder(program.given()));
        return false;
    }
    return true;
}

bool parseId(const QJsonValue &v, quint64 *dev, quint64 *ino)
{
    const QStringList parts = v.toString().split(QLatin1Char(':'));
    bool a = false, b = false;
    if (parts.size() == 2) {
        *dev = parts.at(0).toULongLong(&a);
        *ino = parts.at(1).toULongLong(&b);
    }
    return a && b;
}

// What the program folder's record is.
enum class Record { None, Ours, Link, Garbled, Foreign, Unsound };

struct ReadRecord
{
    Record state = Record::None;
    Job job;
    QString why;   // what is wrong with it (Garbled, Unsound) or the folder it names (Foreign)
};

ReadRecord readRecord(const db::Folder &program)
{
    ReadRecord r;
    const QString name = QLatin1String(kCopyJournal);
    const char kind = program.kindOf(name);
    if (kind == 0)
        return r;
    if (kind != 'f') {
        r.state = Record::Link;
        return r;
    }
    QByteArray bytes;
    db::FileFault f;
    if (!program.read(name, &bytes, kRecordLimit, &f)) {
        r.state = f.code == ELOOP ? Record::Link : Record::Garbled;
        r.why = f.detail;
        return r;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &pe);
    const QJsonObject o = doc.object();
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        r.state = Record::Garbled;
        r.why = pe.errorString();
        return r;
    }
    Job &job = r.job;
    const QString kindText = o.value(QStringLiteral("kind")).toString();
    const QString phase = o.value(QStringLiteral("phase")).toString();
    job.site = o.value(QStringLiteral("site")).toString();
    if (job.site.isEmpty() || !parseId(o.value(QStringLiteral("siteId")), &job.siteDev, &job.siteIno)) {
        // Without the folder it was written for it cannot be known as this site's.
        r.state = Record::Garbled;
        r.why = QStringLiteral("no site");
        return r;
    }
    if (job.site != canonical(program.given()) || !program.sameAs(job.siteDev, job.siteIno)) {
        r.state = Record::Foreign;
        r.why = job.site;
        return r;
    }
    r.state = Record::Unsound;
    if (kindText != QLatin1String("backup") && kindText != QLatin1String("restore")) {
        r.why = QStringLiteral("kind");
        return r;
    }
    if (phase != QLatin1String("copying") && phase != QLatin1String("swapping")) {
        r.why = QStringLiteral("phase");
        return r;
    }
    job.kind = kindText == QLatin1String("restore") ? Kind::Restore : Kind::Backup;
    job.swapping = phase == QLatin1String("swapping");
    job.putBack = o.value(QStringLiteral("putBack")).toBool();
    job.target = o.value(QStringLiteral("target")).toString();
    job.staging = o.value(QStringLiteral("staging")).toString();
    job.keptGrowing = o.value(QStringLiteral("keptGrowing")).toString();
    job.kept = o.value(QStringLiteral("kept")).toString();
    job.siteData = o.value(QStringLiteral("siteData")).toBool();
    job.settings = o.value(QStringLiteral("settings")).toBool();
    if (job.target.isEmpty() || !QDir::isAbsolutePath(job.target)
        || !parseId(o.value(QStringLiteral("targetId")), &job.targetDev, &job.targetIno)) {
        r.why = QStringLiteral("target");
        return r;
    }
    for (const char *list : {"files", "remove"}) {
        QStringList names;
        for (const QJsonValue &e : o.value(QLatin1String(list)).toArray()) {
            if (!plainName(e.toString())) {
                r.why = QLatin1String(list);
                return r;
            }
            names << e.toString();
        }
        (list[0] == 'f' ? job.files : job.remove) = names;
    }
    // The staging folder lies in the target under the staging name, the kept copy in bak.
    const auto inFolder = [](const QString &path, const QString &folder, const char *prefix) {
        const QFileInfo fi(path);
        return !folder.isEmpty() && fi.absolutePath() == QDir(folder).absolutePath()
               && fi.fileName().startsWith(QLatin1String(prefix));
    };
    const QString bak = QDir(job.site).filePath(QLatin1String(kBackupFolder));
    if (!inFolder(job.staging, job.target, kStaging)) {
        r.why = QStringLiteral("staging");
        return r;
    }
    if (!job.keptGrowing.isEmpty() && !inFolder(job.keptGrowing, bak, kKeptGrowing)) {
        r.why = QStringLiteral("keptGrowing");
        return r;
    }
    if (!job.kept.isEmpty() && !inFolder(job.kept, bak, kKept)) {
        r.why = QStringLiteral("kept");
        return r;
    }
    if (job.putBack && (job.kind != Kind::Restore || job.kept.isEmpty())) {
        r.why = QStringLiteral("putBack");
        return r;
    }
    r.state = Record::Ours;
    return r;
}

// What the clerk is told of a record that is not followed; empty for one that is.
QString refusedRecordText(const ReadRecord &r, const QString &programFolder)
{
    const QString file = shownFolder(QDir(programFolder).filePath(QLatin1String(kCopyJournal)));
    switch (r.state) {
    case Record::Link:
        return tr2("W備份還原記錄檔 %1 是一個連結或不是一般檔案,不是本系統寫的記錄,系統沒有依它處理任何檔案。請確認後將它移走。",
                   "WThe backup and restore record %1 is a link or no plain file, not a record of this system; no file was touched "
                   "by it. Check it and move it away.")
            .arg(file);
    case Record::Garbled:
        return tr2("W備份還原記錄檔 %1 內容無法辨識,系統沒有依它處理任何檔案。請確認資料無誤後將它移走。",
                   "WThe backup and restore record %1 cannot be read; no file was touched by it. Check the data, "
                   "then move it away.")
            .arg(file);
    case Record::Foreign:
        return tr2("W備份還原記錄檔 %1 是為另一個資料夾(%2)寫的,不是這個站台的記錄(站台可能是複製來的),"
                   "系統沒有依它處理任何檔案。請確認後將它移走。",
                   "WThe backup and restore record %1 was written for another folder (%2), not for this site "
                   "(the site may be a copy); no file was touched by it. Check it and move it away.")
            .arg(file, shownFolder(r.why));
    case Record::Unsound:
        return tr2("W備份還原記錄檔 %1 的內容不正確(%2),系統沒有依它處理任何檔案。請確認資料無誤後將它移走。",
                   "WThe backup and restore record %1 is not sound (%2); no file was touched by it. Check the "
                   "data, then move it away.")
            .arg(file, r.why);
    case Record::None:
    case Record::Ours:
        break;
    }
    return {};
}

void dropJob(const db::Folder &program)
{
    program.remove(QLatin1String(kCopyJournal));
    program.sync();
}

// Staging folders that an earlier run left in the target: removed, a link among them removed
// itself and never followed.
void clearLeftovers(const db::Folder &target)
{
    for (const QString &e : target.entries()) {
        if (e == QLatin1String(kStaging) || e.startsWith(QLatin1String(kStaging) + QLatin1Char('.')))
            target.remove(e);
    }
}

// Puts the staged set in place: each file is renamed over its old one (the store first, so it
// is never missing), the settings file goes to the program folder, and only then the old files
// that the new set does not hold are removed.
bool completeSwap(const Job &job, const db::Folder &program, const db::Folder &target, const StepFn &atStep,
                  Fault *fault)
{
    const db::Folder staging = target.sub(QFileInfo(job.staging).fileName());
    if (!staging.isOpen()) {
        *fault = {Cause::Other, shownFolder(job.staging), QStringLiteral("staging gone")};
        return false;
    }
    const QString store = storeName();
    if (job.siteData && staging.kindOf(store) == 'f') {
        // The replaced store's log and journal must not be laid over the new file.
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            target.remove(store + QLatin1String(suffix));
    }
    db::FileFault f;
    for (const QString &name : job.files) {
        if (staging.kindOf(name) == 0)
            continue;   // in place already
        if (!staging.renameTo(name, target, name, &f)) {
            *fault = fileFault(f, shownFolder(job.target));
            return false;
        }
        if (atStep)
            atStep(QStringLiteral("renamed ") + name);
    }
    target.sync();
    if (job.settings) {
        if (staging.kindOf(settingsName()) == 'f') {
            QByteArray bytes;
            if (!staging.read(settingsName(), &bytes, kRecordLimit, &f) || !program.write(settingsName(), bytes, &f)) {
                *fault = fileFault(f, shownFolder(program.given()));
                return false;
            }
            staging.remove(settingsName());
        }
        if (atStep)
            atStep(QStringLiteral("settings"));
    }
    for (const QString &name : job.remove)
        target.remove(name);   // a link goes itself
    target.sync();
    if (atStep)
        atStep(QStringLiteral("removed"));
    return true;
}

// Ends a swap: the record goes first, then the empty staging folder (a leftover is cleared by
// the next copy into that folder).
void endJob(const Job &job, const db::Folder &program, const db::Folder &target)
{
    dropJob(program);
    target.remove(QFileInfo(job.staging).fileName());
}

DataCopyResult result(bool ok, const QString &message, const QString &detail = QString())
{
    return {ok, message, detail};
}

// The name of the kept copy: restore_<yyyymmdd_hhmmss>, another number after it when a copy of
// that second is there already.
QString keptName(const db::Folder &bak)
{
    const QString base = QStringLiteral("restore_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString name = base;
    for (int n = 2; bak.kindOf(name) != 0; ++n)
        name = base + QStringLiteral("_%1").arg(n);
    return name;
}

// The rows of the tables the registry declares (the program's own tables, such as the function
// list, are left out: a store just built holds those and nothing else).
qint64 dataRows(const QSqlDatabase &db)
{
    QStringList names;
    for (const db::TableDef *t : db::SchemaRegistry::instance().tables())
        names << t->name.toLower();
    qint64 n = 0;
    for (qint64 v : db::tableRowCounts(db, names))
        n += v;
    return n;
}

// Why the store file is not a whole store of this system ("" when it is); *rows gets its rows.
QString unsoundStore(const QString &file, qint64 *rows)
{
    QString why;
    if (!db::verifyStoreCopy(file, {}, &why))
        return tr2("資料庫已損壞或不是資料庫檔案", "the database is damaged or not a database file");
    QSqlDatabase db = db::openOwnConnection(file, true, &why);
    if (!db.isOpen())
        return tr2("資料庫無法開啟", "the database cannot be opened");
    QString verdict;
    {
        QSqlQuery q(db);
        int version = -1;
        if (q.exec(QStringLiteral("PRAGMA user_version")) && q.next())
            version = q.value(0).toInt();
        q.finish();
        QStringList tables, unknown;
        if (q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
            while (q.next()) {
                const QString t = q.value(0).toString();
                tables << t.toLower();
                if (!db::SchemaRegistry::instance().table(t) && !db::SchemaRegistry::instance().isProgramTable(t))
                    unknown << t;
            }
        }
        q.finish();
        QStringList missing;
        for (const db::TableDef *t : db::SchemaRegistry::instance().tables()) {
            if (!tables.contains(t->name.toLower()))
                missing << t->name.toLower();
        }
        if (version != db::kStoreVersion)
            verdict = tr2("不是本系統的資料庫(沒有本系統的版本標記)", "not a database of this system (no version mark of it)");
        else if (!unknown.isEmpty())
            verdict = tr2("含有本系統不認得的資料表(%1)", "holds tables this system does not know (%1)")
                          .arg(unknown.mid(0, 5).join(QStringLiteral(", ")));
        else if (!missing.isEmpty())
            verdict = tr2("缺少本系統的資料表(%1)", "lacks tables of this system (%1)")
                          .arg(missing.mid(0, 5).join(QStringLiteral(", ")));
        else if (rows)
            *rows = dataRows(db);
    }
    db::closeOwnConnection(db);
    return verdict;
}

// Whether a settings file loads (read into a copy of the settings, nothing in use changed).
QString unsoundSettings(const QString &file)
{
    AppContext scratch = app();
    const SettingsLoad load = loadSettingsFile(file, scratch);
    return load.ok ? QString() : load.error;
}

CopyRecovery recover(const QString &programFolder, bool takeData, const StepFn &atStep = {});

// What a run is asked beyond the request: a put-back of the copy kept before a failed restore.
struct PutBack
{
    QString kept;   // the kept copy, the source
};

DataCopyResult run(Kind kind, const DataCopyRequest &rq, const PutBack *putBack = nullptr)
{
    const bool backup = kind == Kind::Backup;
    const QString typedSource = rq.source.trimmed();
    const QString letter = backup ? QStringLiteral("S ") : QStringLiteral("W ");
    const QString busyText = letter + typedSource + QStringLiteral("資料被暫用，請確定其他人都退出系統");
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

    // The failure as the clerk is told it: the cause in the system's own words.
    const auto failText = [&](const Fault &f) {
        switch (f.cause) {
        case Cause::DiskFull:
            return letter + tr2("磁碟空間已滿,資料無法寫入:%1。請清出磁碟空間後再執行一次。",
                                "The disk is full, the data cannot be written: %1. Free some space and run it again.")
                                .arg(f.where);
        case Cause::Unwritable:
            return letter + tr2("資料夾 %1 無法寫入,請確認權限後再執行一次。",
                                "The folder %1 cannot be written. Check the rights and run it again.")
                                .arg(f.where);
        case Cause::DiskError:
            return letter + tr2("磁碟讀寫錯誤:%1。", "The disk cannot be read or written: %1.").arg(f.where);
        case Cause::BadSource:
            return QStringLiteral("W ")
                   + tr2("還原來源不可用,沒有還原任何資料:%1", "The restore source cannot be used; nothing was restored: %1")
                         .arg(f.where);
        case Cause::Busy:
        case Cause::Other:
            break;
        }
        return busyText;
    };

    // Alone with the data: no other window of this program with data open, no other holder.
    if (rq.otherWindowsWithData > 0)
        return result(false, busyText, QStringLiteral("other windows"));
    std::optional<db::ExclusiveUse> alone;
    if (rq.live) {
        alone.emplace(rq.live->presence());
        if (!*alone)
            return result(false, busyText, alone->error());
    }

    // Every folder is opened once; the work goes through these, whatever happens to the paths.
    const db::Folder program(rq.programFolder);
    const db::Folder src(source);
    const db::Folder dst(target);
    if (!program.isOpen() || !src.isOpen() || !dst.isOpen())
        return result(false, busyText, QStringLiteral("folders"));
    const QString liveFolder = rq.live ? canonical(QFileInfo(rq.live->filePath()).absolutePath()) : QString();
    const QString liveName = rq.live ? QFileInfo(rq.live->filePath()).fileName() : QString();
    const QString store = storeName();
    const QString siteData = canonical(QDir(rq.programFolder).filePath(QStringLiteral("data")));
    const bool intoSiteData = !siteData.isEmpty() && canonical(target) == siteData;
    const bool intoLive = rq.live && canonical(target) == liveFolder;
    const bool fromLive = rq.live && canonical(source) == liveFolder;

    // A backup that an earlier run left unfinished is finished (or thrown away) first; a restore
    // left so is the start's to finish, before anything opens the data. A record that is not
    // this site's is not written over: the clerk is told about it.
    if (!putBack) {
        const ReadRecord pending = readRecord(program);
        if (pending.state == Record::Ours) {
            if (pending.job.kind == Kind::Restore)
                return result(false,
                              tr2("W上次的資料還原還沒有處理完成,請重新啟動系統,由啟動時處理後再執行。",
                                  "WThe last restore has not been dealt with yet. Start the system again, which deals "
                                  "with it, then run this again."),
                              QStringLiteral("an unfinished restore"));
            recover(rq.programFolder, false);
        } else if (pending.state == Record::Garbled || pending.state == Record::Unsound) {
            // Perhaps this site's own, spoilt: kept for the clerk to look at, not written over.
            return result(false, refusedRecordText(pending, rq.programFolder), pending.why);
        }
        // A link, or another folder's record: nothing of it is followed, and this copy's own
        // record takes its place.
    }

    // A restore takes only files: a link in the backup folder is not followed.
    const QStringList names = src.entries();
    if (!backup) {
        for (const QString &name : names) {
            if (!skipped(name) && src.kindOf(name) == 'l')
                return result(false, failText({Cause::BadSource,
                                               tr2("%1 是一個連結,不是檔案", "%1 is a link, not a file")
                                                   .arg(shownFolder(QDir(source).absoluteFilePath(name))),
                                               name}),
                              name);
        }
        const QString storeFile = shownFolder(QDir(source).absoluteFilePath(store));
        if (src.kindOf(store) != 'f')
            return result(false, failText({Cause::BadSource,
                                           tr2("%1 不存在,這個資料夾沒有資料庫", "%1 is missing: the folder holds no database")
                                               .arg(storeFile),
                                           store}));
        if (QFileInfo(src.filePath(store)).size() == 0)
            return result(false, failText({Cause::BadSource,
                                           tr2("%1 是空的檔案(0 位元組)", "%1 is an empty file (0 bytes)").arg(storeFile),
                                           store}));
    }

    // 1. The copy, whole, in a staging folder made new inside the target.
    Job job;
    job.kind = kind;
    job.putBack = putBack != nullptr;
    job.kept = putBack ? putBack->kept : QString();
    job.site = canonical(rq.programFolder);
    job.siteDev = program.device();
    job.siteIno = program.inode();
    job.target = canonical(target);
    job.targetDev = dst.device();
    job.targetIno = dst.inode();
    job.siteData = intoSiteData;
    clearLeftovers(dst);
    QString why;
    int code = 0;
    const QString stagingPath = db::makeFreshFolder(dst.path(), QLatin1String(kStaging) + QLatin1Char('.'), &why, &code);
    if (stagingPath.isEmpty())
        return result(false, failText({causeOf(code), shownFolder(job.target), why}), why);
    job.staging = QDir(job.target).filePath(QFileInfo(stagingPath).fileName());
    const db::Folder staging = dst.sub(QFileInfo(stagingPath).fileName());
    std::optional<db::Folder> bak;
    std::optional<db::Folder> keptGrowing;
    auto fail = [&](const Fault &f) {
        if (keptGrowing)
            bak->remove(QFileInfo(job.keptGrowing).fileName());
        dst.remove(QFileInfo(stagingPath).fileName());
        if (putBack) {
            // The put-back stays recorded: the next start tries it again.
            job.swapping = false;
            Fault ignored;
            writeJob(program, job, &ignored);
        } else {
            dropJob(program);
        }
        return result(false, failText(f), f.detail);
    };
    if (!staging.isOpen())
        return fail({causeOf(staging.openError()), shownFolder(job.target), stagingPath});
    Fault fault;
    if (!writeJob(program, job, &fault))
        return fail(fault);
    QStringList written;
    // A store is put in place only when it reads whole; the live one's copy holds every row.
    QHash<QString, qint64> liveCounts;
    if (rq.live)
        liveCounts = db::tableRowCounts(rq.live->connection(QStringLiteral("datacopy")),
                                        rq.live->connection(QStringLiteral("datacopy")).tables());
    const QString shownTarget = shownFolder(job.target);
    db::FileFault ff;
    for (const QString &name : names) {
        if (skipped(name) || (name != liveName && src.kindOf(name) != 'f'))
            continue;
        if (fromLive && name == liveName) {
            // The live store through SQLite's online backup: a whole, consistent copy.
            if (rq.beforeCopy && !rq.beforeCopy(name))
                return fail({Cause::Other, shownTarget, QStringLiteral("stopped before ") + name});
            if (!db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), staging.filePath(name), &why))
                return fail({storeCopyCause(why, staging, QFileInfo(rq.live->filePath()).size()), shownTarget, why});
            if (!db::verifyStoreCopy(staging.filePath(name), liveCounts, &why))
                return fail({Cause::Other, shownTarget, why});
        } else {
            if (rq.beforeCopy && !rq.beforeCopy(name))
                return fail({Cause::Other, shownTarget, QStringLiteral("stopped before ") + name});
            if (!src.copyTo(name, staging, name, &ff))
                return fail(fileFault(ff, ff.detail.startsWith(src.given()) ? shownFolder(source) : shownTarget));
        }
        if (backup || name != settingsName())
            written << name;
    }
    job.settings = !backup && staging.kindOf(settingsName()) == 'f';
    if (backup) {
        if (program.kindOf(settingsName()) != 0) {
            if (rq.beforeCopy && !rq.beforeCopy(settingsName()))
                return fail({Cause::Other, shownTarget, QStringLiteral("stopped before the settings file")});
            if (!program.copyTo(settingsName(), staging, settingsName(), &ff))
                return fail(fileFault(ff, shownTarget));
            if (!written.contains(settingsName()))
                written << settingsName();
        }
        const QByteArray list = written.join(QLatin1Char('\n')).toUtf8() + '\n';
        if (!staging.write(QLatin1String(kBackupManifest), list, &ff))
            return fail(fileFault(ff, shownTarget));
    } else {
        // The source is judged by what was copied from it, before anything of the target changes:
        // the store must be a whole store of this system, its settings file must load.
        const QString shownStore = shownFolder(QDir(source).absoluteFilePath(store));
        qint64 rows = 0;
        if (const QString bad = unsoundStore(staging.filePath(store), &rows); !bad.isEmpty())
            return fail({Cause::BadSource, shownStore + QStringLiteral(" ") + bad, bad});
        if (job.settings) {
            const QString shownSettings = shownFolder(QDir(source).absoluteFilePath(settingsName()));
            if (QString bad = unsoundSettings(staging.filePath(settingsName())); !bad.isEmpty())
                return fail({Cause::BadSource,
                             shownSettings + QStringLiteral(" ") + tr2("設定檔無法讀取", "the settings file cannot be read")
                                 + QStringLiteral("(")
                                 + bad.replace(shownFolder(staging.filePath(settingsName())), shownSettings)
                                 + QStringLiteral(")"),
                             bad});
        }
        if (!putBack && rows == 0 && intoLive && dataRows(rq.live->connection(QStringLiteral("datacopy"))) > 0) {
            // A store holding nothing over one that holds data, only when the clerk says so.
            const QString asked = tr2("還原來源的資料庫 %1 沒有任何資料,而目前的資料庫有資料,還原後目前的資料將被取代。確定要還原嗎?",
                                      "The database of the restore source %1 holds no data, while the current "
                                      "database does; the restore replaces the current data. Restore it?")
                                      .arg(shownStore);
            if (!rq.confirmEmptySource || !rq.confirmEmptySource(asked))
                return fail({Cause::BadSource,
                             shownStore + QStringLiteral(" ")
                                 + tr2("沒有任何資料,而目前的資料庫有資料", "holds no data, while the current database does"),
                             QStringLiteral("empty source")});
        }
    }
    if (!staging.sync())
        return fail({Cause::DiskError, shownTarget, job.staging});
    if (rq.atStep)
        rq.atStep(QStringLiteral("staged"));

    if (!backup && intoLive) {
        // 2. What the restore replaces is kept: bak/restore_<yyyymmdd_hhmmss>/, made beside its
        // name and checked before it counts as kept. It holds every file the restore replaces:
        // the data folder's files and the program folder's settings file.
        const QString bakPath = QDir(rq.programFolder).filePath(QLatin1String(kBackupFolder));
        if (program.kindOf(QLatin1String(kBackupFolder)) == 0 && ::mkdirat(program.fd(), kBackupFolder, 0777) != 0)
            return fail({causeOf(errno), shownFolder(bakPath), bakPath});
        bak.emplace(program.sub(QLatin1String(kBackupFolder)));
        if (!bak->isOpen())
            return fail({causeOf(bak->openError()), shownFolder(bakPath), bakPath});
        const QString growing = db::makeFreshFolder(bak->path(), QLatin1String(kKeptGrowing), &why, &code);
        if (growing.isEmpty())
            return fail({causeOf(code), shownFolder(bakPath), why});
        job.keptGrowing = QDir(job.site).filePath(QLatin1String(kBackupFolder) + QLatin1Char('/') + QFileInfo(growing).fileName());
        keptGrowing.emplace(bak->sub(QFileInfo(growing).fileName()));
        if (!keptGrowing->isOpen())
            return fail({causeOf(keptGrowing->openError()), shownFolder(bakPath), growing});
        if (!writeJob(program, job, &fault))
            return fail(fault);
        for (const QString &name : dst.entries()) {
            if (skipped(name) || (name != liveName && dst.kindOf(name) != 'f'))
                continue;
            if (name == liveName) {
                if (!db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), keptGrowing->filePath(name), &why))
                    return fail({storeCopyCause(why, *keptGrowing, QFileInfo(rq.live->filePath()).size()),
                                 shownFolder(bakPath), why});
            } else if (!dst.copyTo(name, *keptGrowing, name, &ff)) {
                return fail(fileFault(ff, shownFolder(bakPath)));
            }
        }
        if (program.kindOf(settingsName()) == 'f' && !program.copyTo(settingsName(), *keptGrowing, settingsName(), &ff))
            return fail(fileFault(ff, shownFolder(bakPath)));
        if (rq.atStep)
            rq.atStep(QStringLiteral("keeping"));
        if ((keptGrowing->kindOf(liveName) == 'f' && !db::verifyStoreCopy(keptGrowing->filePath(liveName), liveCounts, &why))
            || !keptGrowing->sync())
            return fail({Cause::Other, shownFolder(bakPath), why});
        const QString keptLeaf = keptName(*bak);
        if (!bak->renameTo(QFileInfo(growing).fileName(), *bak, keptLeaf, &ff))
            return fail(fileFault(ff, shownFolder(bakPath)));
        keptGrowing.reset();
        job.keptGrowing.clear();
        job.kept = QDir(job.site).filePath(QLatin1String(kBackupFolder) + QLatin1Char('/') + keptLeaf);
        bak->sync();
        if (rq.atStep)
            rq.atStep(QStringLiteral("kept"));
    }

    // 3. The swap. The record says first what goes in and what goes.
    job.files = written;
    if (job.files.removeAll(store) > 0)
        job.files.prepend(store);
    if (backup) {
        job.files << QLatin1String(kBackupManifest);
        // An earlier backup's files (by its manifest, read in the folder opened) that the new one
        // does not hold.
        QByteArray old;
        if (dst.kindOf(QLatin1String(kBackupManifest)) == 'f' && dst.read(QLatin1String(kBackupManifest), &old, kRecordLimit)) {
            for (const QByteArray &line : old.split('\n')) {
                const QString name = QString::fromUtf8(line).trimmed();
                if (plainName(name) && !job.files.contains(name))
                    job.remove << name;
            }
        }
    } else {
        // A restore replaces the whole content of the folder: the files the set does not hold
        // go (they are in the kept copy), and a settings file is never left in the data folder.
        for (const QString &name : dst.entries()) {
            if (!skipped(name) && name != store && !job.files.contains(name) && dst.kindOf(name) != 'd'
                && !name.startsWith(QLatin1String(kStaging)))
                job.remove << name;
        }
    }
    job.swapping = true;
    if (!writeJob(program, job, &fault))
        return fail(fault);
    if (rq.atStep)
        rq.atStep(QStringLiteral("swapping"));
    if (intoLive) {
        // This run lets go of the store file before another takes its name.
        rq.live->closeConnections();
    }
    if (!completeSwap(job, program, dst, rq.atStep, &fault)) {
        // The record stays: the next start finishes the swap.
        return result(false, failText(fault), fault.detail);
    }
    endJob(job, program, dst);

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

CopyRecovery recoverInterruptedCopy(const QString &programFolder, const std::function<void(const QString &)> &atStep)
{
    return recover(programFolder, true, atStep);
}

namespace {

// Puts back the copy kept before a restore whose data cannot be used: a restore of its own,
// whose record replaces the failed restore's in one step, so a cut anywhere in it is taken up
// again at the next start.
DataCopyResult putBackKept(const Job &job, const QString &programFolder, const StepFn &atStep)
{
    DataCopyRequest back;
    back.atStep = atStep;
    back.source = job.kept;
    back.target = job.target;
    back.programFolder = programFolder;
    const PutBack pb{job.kept};
    return run(Kind::Restore, back, &pb);
}

CopyRecovery recover(const QString &programFolder, bool takeData, const StepFn &atStep)
{
    CopyRecovery r;
    const db::Folder program(programFolder);
    if (!program.isOpen())
        return r;
    const ReadRecord found = readRecord(program);
    if (found.state == Record::None)
        return r;
    r.pending = true;
    const QString recordFile = shownFolder(QDir(programFolder).filePath(QLatin1String(kCopyJournal)));
    if (found.state != Record::Ours) {
        // Not followed, never silently ignored; the data is opened only when it reads whole.
        r.message = refusedRecordText(found, programFolder);
        return r;
    }
    const Job job = found.job;
    const bool restore = job.kind == Kind::Restore;
    const QString target = shownFolder(job.target);
    const QString dataFolder = QDir(programFolder).filePath(QStringLiteral("data"));
    const QString siteStore = shownFolder(db::Store::fileIn(dataFolder));

    // Nobody else may work on the data meanwhile (a copy under way holds it already).
    db::StationPresence presence(dataFolder);
    QString why;
    if (takeData && !presence.tryExclusive(&why)) {
        r.ok = !restore;
        if (!presence.holdShared()) {
            // Another station holds the data alone: the copy is running there now.
            presence.release();
            r.ok = false;
            r.running = true;
            r.message = restore ? tr2("S另一個工作站正在執行資料還原,請等還原完成後再啟動系統。",
                                      "SAnother station is restoring the data. Start the system again once the restore "
                                      "is finished.")
                                : tr2("S另一個工作站正在執行資料備份,請等備份完成後再啟動系統。",
                                      "SAnother station is backing the data up. Start the system again once the backup "
                                      "is finished.");
            return r;
        }
        presence.release();
        r.message = restore ? tr2("W上次的資料還原沒有完成,但其他工作站正在使用資料,無法處理。請所有人離開系統後再啟動。",
                                  "WThe last restore was not finished, but another station is using the data. Let everyone "
                                  "leave the system, then start again.")
                            : tr2("S上次的資料備份沒有完成,其他工作站正在使用資料,下次啟動時再處理。",
                                  "SThe last backup was not finished; another station is using the data, so it is "
                                  "dealt with at the next start.");
        return r;
    }

    // Only inside this site: a backup into a folder of the clerk's own is reported, nothing there
    // is moved or removed; a restore into anything but the data folder is not the site's store.
    const QString site = canonical(programFolder);
    const db::Folder dst(job.target, true);
    const bool inSite = within(canonical(job.target), site) && dst.sameAs(job.targetDev, job.targetIno);
    const bool siteDataTarget = dst.isOpen() && canonical(job.target) == canonical(dataFolder)
                                && dst.sameAs(job.targetDev, job.targetIno);
    if (dst.isOpen() && (!inSite || (restore && !siteDataTarget))) {
        dropJob(program);
        r.message = restore ? tr2("W上次的資料還原(還原到 %1)沒有完成。這個資料夾不是本站台的資料庫資料夾,系統沒有移動或刪除其中任何檔案,"
                                  "請檢查該資料夾。記錄檔 %2 已移除。",
                                  "WThe last restore (into %1) was not finished. That folder is not this site's data "
                                  "folder: no file in it was moved or removed. Check that folder. The record %2 was removed.")
                                  .arg(target, recordFile)
                            : tr2("W上次備份到 %1 的資料備份沒有完成。這個資料夾在本站台之外,系統沒有移動或刪除其中任何檔案,"
                                  "那裡的備份可能不完整,請再執行一次資料備份。記錄檔 %2 已移除。",
                                  "WThe last backup into %1 was not finished. That folder lies outside this site: no file "
                                  "in it was moved or removed, and the backup there may not be whole. Run the backup "
                                  "again. The record %2 was removed.")
                                  .arg(target, recordFile);
        return r;
    }

    if (!job.swapping && !job.putBack) {
        // Cut off while copying: the target was not touched yet.
        if (dst.isOpen())
            dst.remove(QFileInfo(job.staging).fileName());
        if (!job.keptGrowing.isEmpty())
            program.sub(QLatin1String(kBackupFolder)).remove(QFileInfo(job.keptGrowing).fileName());
        dropJob(program);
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

    if (!dst.isOpen()) {
        // The folder is not there now (a disk not connected): the record stays for a later start.
        r.ok = !restore;
        r.message = tr2("W上次的資料%1在替換檔案時中斷,目前找不到資料夾 %2,無法完成。請確認磁碟已連接後再啟動。",
                        "WThe last %1 was cut off while replacing files and the folder %2 cannot be found now. Connect "
                        "the disk and start again.")
                        .arg(restore ? tr2("還原", "restore") : tr2("備份", "backup"), target);
        return r;
    }

    const QString keptBefore = shownFolder(job.kept);
    const auto putBackNow = [&](const QString &whatWasWrong) {
        // Back to the copy kept before the restore, through a restore of its own.
        const QByteArray settingsBefore = [&] {
            QByteArray b;
            program.read(settingsName(), &b, kRecordLimit);
            return b;
        }();
        const DataCopyResult done = putBackKept(job, programFolder, atStep);
        if (done.ok) {
            QByteArray settingsAfter;
            program.read(settingsName(), &settingsAfter, kRecordLimit);
            r.settingsReplaced = settingsAfter != settingsBefore;
            r.message = tr2("W上次的資料還原在替換檔案時中斷,且%3,已放回還原前保留的資料 %1:%2 是還原前的資料。",
                            "WThe last restore was cut off while replacing files and %3; the copy kept before it (%1) "
                            "was put back: %2 holds the data as before the restore.")
                            .arg(keptBefore, target, whatWasWrong);
            return true;
        }
        why = done.detail;
        return false;
    };

    if (job.putBack && !job.swapping) {
        // A put-back cut off before its swap: made again from the kept copy.
        dst.remove(QFileInfo(job.staging).fileName());
        if (storeWhole(job.kept, &why) && putBackNow(tr2("還原的資料已損壞", "the restored data is damaged")))
            return r;
    } else {
        // The staged set was whole when the swap began. Its store is checked once more, where it
        // is now: still staged, or already in place.
        const db::Folder staging = dst.sub(QFileInfo(job.staging).fileName());
        const bool staged = staging.isOpen();
        const bool storeStaged = staged && staging.kindOf(storeName()) == 'f';
        const bool sound = storeStaged                     ? storeWhole(staging.path(), &why)
                           : job.files.contains(storeName()) ? storeWhole(job.target, &why)
                                                             : true;
        Fault fault;
        if (staged && sound && completeSwap(job, program, dst, {}, &fault)) {
            endJob(job, program, dst);
            r.settingsReplaced = restore && job.settings;
            if (job.putBack)
                r.message = tr2("W上次的資料還原沒有完成,已放回還原前保留的資料 %1:%2 是還原前的資料。",
                                "WThe last restore was not finished; the copy kept before it (%1) was put back: %2 "
                                "holds the data as before the restore.")
                                .arg(keptBefore, target);
            else
                r.message = restore ? tr2("S上次的資料還原在替換檔案時中斷,系統已檢查還原的資料並完成還原:%1 現在是還原後的資料。",
                                          "SThe last restore was cut off while replacing files; the restored data was "
                                          "checked and the restore finished: %1 now holds the restored data.")
                                          .arg(target)
                                    : tr2("S上次的資料備份在替換檔案時中斷,系統已完成備份:%1",
                                          "SThe last backup was cut off while replacing files; it has been finished: %1")
                                          .arg(target);
            return r;
        }
        if (!fault.detail.isEmpty())
            why = fault.detail;

        if (!restore) {
            dropJob(program);
            dst.remove(QFileInfo(job.staging).fileName());
            r.message = staged ? tr2("W上次的資料備份在替換檔案時中斷,暫存的備份已損壞,無法完成:%1 的備份不完整,請再執行一次資料備份。",
                                     "WThe last backup was cut off while replacing files and its staged copy is damaged: "
                                     "the backup in %1 is not whole. Run the backup again.")
                                     .arg(target)
                               : tr2("W上次的資料備份在替換檔案時中斷,暫存的備份已不存在,無法完成:%1 的備份可能不完整,請再執行一次資料備份。記錄檔 %2 已移除。",
                                     "WThe last backup was cut off while replacing files and its staged copy is gone: "
                                     "the backup in %1 may not be whole. Run the backup again. The record %2 was removed.")
                                     .arg(target, recordFile);
            return r;
        }

        // A restore that cannot be finished. A store in place that reads whole is never replaced
        // by an older copy: it is kept as it is.
        QString inPlace;
        if (storeWhole(job.target, &inPlace)) {
            endJob(job, program, dst);
            if (storeStaged)
                r.message = tr2("W上次的資料還原在替換檔案時中斷,且暫存的還原資料已損壞,已取消這次還原:%1 仍是還原前的資料。",
                                "WThe last restore was cut off while replacing files and its staged data is damaged; it "
                                "was given up: %1 holds the data as before the restore.")
                                .arg(target);
            else
                r.message = tr2("W上次的資料還原無法完成也無法放回原資料(暫存的還原資料已不存在)。資料庫 %1 完整,系統保留它現在的內容,"
                                "沒有做任何替換;記錄檔 %2 已移除。請確認資料庫 %1 是否為要用的資料,必要時再執行資料還原。",
                                "WThe last restore can neither be finished nor undone (its staged data is gone). The "
                                "database %1 reads whole and was kept as it is; nothing was replaced, and the record %2 "
                                "was removed. Check that %1 holds the data wanted; run the restore again if needed.")
                                .arg(siteStore, recordFile);
            return r;
        }
        if (!job.kept.isEmpty() && storeWhole(job.kept, &why)
            && putBackNow(tr2("還原的資料已損壞", "the restored data is damaged")))
            return r;
    }
    r.ok = false;
    r.message = tr2("W上次的資料還原在替換檔案時中斷,無法完成也無法放回原資料。資料庫 %1 不完整,系統沒有再替換任何檔案。"
                    "請由備份資料夾(bak)還原資料庫後,刪除記錄檔 %2 再啟動。\n詳細: ",
                    "WThe last restore was cut off while replacing files and can neither be finished nor undone. The "
                    "database %1 is not whole; no further file was replaced. Restore the database from the backup "
                    "folder (bak), delete the record %2, then start again.\nDetail: ")
                    .arg(siteStore, recordFile)
                + (why.isEmpty() ? tr2("找不到可用的暫存資料或保留的資料", "no usable staged or kept data") : why);
    return r;
}

} // namespace

} // namespace vm
