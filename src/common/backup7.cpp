#include "common/backup7.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/fileswap.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vm {

namespace {

const char *const kFolders[] = {"rpt", "data", "scr"};

QString programCode()
{
    return app()._xprogram.mid(2).trimmed();
}

QString diskFolder()
{
    return app()._xbkdisk.trimmed();
}

// _xbkdir trimmed and without one trailing backslash (or slash), kept so.
QString trimmedBackupDir()
{
    QString d = app()._xbkdir.trimmed();
    if (d.endsWith(QLatin1Char('\\')) || d.endsWith(QLatin1Char('/')))
        d.chop(1);
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return d;
}

QString stageText(int done, bool english)
{
    // "1--2--...--7--OK": the separator after each finished action turns into ">>".
    QString s = english ? QStringLiteral("CData compilation>1") : QStringLiteral("C資料整理中>1");
    for (int i = 2; i <= 8; ++i) {
        s += done >= i - 1 ? QStringLiteral(">>") : QStringLiteral("--");
        s += i == 8 ? QStringLiteral("OK") : QString::number(i);
    }
    return s;
}

// One file copied and on the disk before the copy counts.
bool copyOne(const QString &from, const QString &to)
{
    return QFile::copy(from, to) && db::syncFile(to);
}

bool copyFilesOf(const QString &from, const QString &to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    for (const QString &f : src.entryList(QDir::Files | QDir::Hidden)) {
        if (!copyOne(src.filePath(f), QDir(to).filePath(f)))
            return false;
    }
    return db::syncFolder(to);
}

// The data folder: the store through the online backup, the other files as they are.
bool copyDataFolder(const QString &from, const QString &to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    const QString storeFile = db::Store::fileIn(from);
    for (const QString &f : src.entryList(QDir::Files | QDir::Hidden)) {
        if (f.startsWith(QLatin1String("vmerp.db")) || f == QLatin1String("vmerp.lck"))
            continue;
        if (!copyOne(src.filePath(f), QDir(to).filePath(f)))
            return false;
    }
    if (!QFileInfo::exists(storeFile))
        return db::syncFolder(to);
    QSqlDatabase db = db::openOwnConnection(storeFile, true);
    bool ok = db.isOpen() && db::backupStoreTo(db, db::Store::fileIn(to));
    db::closeOwnConnection(db);
    // Only a copy that reads whole counts as the day's copy.
    return ok && db::verifyStoreCopy(db::Store::fileIn(to), {}) && db::syncFolder(to);
}

// What a run cut off earlier left beside the day's folder: its staging folders go, links among
// them are removed themselves. A previous copy that was moved aside and not replaced (the day's
// folder is missing) goes back in its place.
void clearLeftovers(const QString &parent, const QString &day, const QString &target)
{
    const QString fresh = QLatin1Char('.') + day + QStringLiteral(".new");
    const QString aside = QLatin1Char('.') + day + QStringLiteral(".old");
    const QStringList entries = QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        const bool isFresh = e == fresh || e.startsWith(fresh + QLatin1Char('.'));
        const bool isAside = e == aside || e.startsWith(aside + QLatin1Char('.'));
        if (!isFresh && !isAside)
            continue;
        const QString path = QDir(parent).filePath(e);
        if (isAside && db::isRealFolder(path) && !db::entryExists(target) && db::renameOver(path, target))
            continue;
        db::removeTree(path);
    }
}

// The complete copy takes the place of the day's folder in one step where the disk can swap two
// folders; elsewhere the previous copy is first renamed aside (and put back if the new one
// cannot follow). The previous copy is removed only once the new one is in place.
bool swapIn(const QString &staging, const QString &target, const QString &parent, const QString &day)
{
    bool ok = false;
    QString gone = staging;   // what is left to remove afterwards
    if (!db::isRealFolder(target)) {
        // No copy yet, or a link or file planted in its place: that goes, never followed.
        ok = db::removeTree(target) && db::renameOver(staging, target);
    } else if (db::exchangeEntries(staging, target)) {
        ok = true;
    } else {
        gone = db::makeFreshFolder(parent, QLatin1Char('.') + day + QStringLiteral(".old."));
        if (!gone.isEmpty() && db::renameOver(target, gone)) {
            ok = db::renameOver(staging, target);
            if (!ok)
                db::renameOver(gone, target);
        }
        if (!ok)
            db::removeTree(gone);
    }
    if (!ok)
        return false;
    db::syncFolder(parent);
    db::removeTree(gone);
    return true;
}

bool run(const QDate &today, bool bracketed)
{
    const bool english = englishUi();
    auto T = [english](const char *zh, const char *en) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };
    auto shown = [bracketed](const QString &path) {
        return bracketed ? QLatin1Char('[') + QDir::toNativeSeparators(path) + QLatin1Char(']') : QDir::toNativeSeparators(path);
    };

    msgbox(T("C備份執行中請稍候......", "CPlease wait while the backup execution......"));
    app()._xbkdir = trimmedBackupDir();
    const QString root = backup7Root();
    const QString target = backup7Target(today);

    const QString disk = diskFolder();
    if (disk.isEmpty() || !QFileInfo(disk).isDir()) {
        msgbox(T("S 設定備份磁碟不存在,請檢查設定", "S Setting the backup disk does not exist, check the settings"));
        return false;
    }
    const QString cannotMake = T("W備份目錄無法產生,請確認權限或磁碟空間是否足夠",
                                 "WBackup directory can not generate,please check authority or disk space is sufficient");
    if (!QFileInfo(root).isDir()) {
        if (msgbox(T("Y備份目錄不存,產生備份目錄", "YBackup directory not exist, generate backup directory") + shown(root)) != BoxYes)
            return false;
        bool made = QDir().mkpath(root);
        for (int n = 1; made && n <= 7; ++n)
            made = QDir().mkpath(QDir(root).filePath(QString::number(n)));
        if (!made) {
            msgbox(cannotMake);
            return false;
        }
    }

    // The new copy grows beside the day's folder, in a folder made new for this run, and replaces
    // it when complete. Leftovers of an earlier run are cleared first, links among them removed
    // and never followed.
    const QFileInfo targetInfo(target);
    const QString parent = targetInfo.absolutePath();
    const QString day = targetInfo.fileName();
    clearLeftovers(parent, day, target);
    const QString staging = db::makeFreshFolder(parent, QLatin1Char('.') + day + QStringLiteral(".new."));
    // The staging folder is opened once and every copy goes through it and its sub-folders
    // opened once: the folder renamed, or a link put in its place, cannot lead a copy elsewhere.
    const db::Folder stage(staging, true);
    bool made = !staging.isEmpty() && stage.isOpen();
    for (const char *f : kFolders)
        made = made && QDir().mkdir(stage.filePath(QLatin1String(f)));
    const db::Folder stageRpt = stage.sub(QStringLiteral("rpt"));
    const db::Folder stageData = stage.sub(QStringLiteral("data"));
    const db::Folder stageScr = stage.sub(QStringLiteral("scr"));
    made = made && stageRpt.isOpen() && stageData.isOpen() && stageScr.isOpen();
    if (!made) {
        db::removeTree(staging);
        msgbox(cannotMake);
        return false;
    }

    const QString program = app().programFolder();
    bool ok = true;
    for (int action = 1; action <= 7 && ok; ++action) {
        msgbox(stageText(action - 1, english));
        if (action == 5)
            ok = copyFilesOf(QDir(program).filePath(QStringLiteral("rpt")), stageRpt.path());
        else if (action == 6)
            ok = copyDataFolder(QDir(program).filePath(QStringLiteral("data")), stageData.path());
        else if (action == 7)
            ok = copyFilesOf(QDir(program).filePath(QStringLiteral("scr")), stageScr.path());
        // Actions 1 to 4 erased the day's folder: the new copy starts in a folder of its own.
    }
    if (ok) {
        msgbox(stageText(7, english));
        const QString settings = QDir(program).filePath(QStringLiteral("sysinit.ovl"));
        if (QFileInfo::exists(settings))
            ok = copyOne(settings, stage.filePath(QStringLiteral("sysinit.ovl")));
    }
    // Only the folder the copy was made in is swapped in, never what has been put at its name.
    ok = ok && stage.sync() && db::Folder(staging, true).sameAs(stage.device(), stage.inode())
         && swapIn(staging, target, parent, day);
    if (ok) {
        msgbox(T("S備份完成,請離開系統,重新進入!", "SBackup is complete,please leave the system,re-enter!"));
    } else {
        db::removeTree(staging);
        msgbox(QStringLiteral("S ") + shown(root)
               + T("資料被暫用或是檔案不存在，請確定其他人都退出系統或檢查目錄",
                   "Data temporary file not exist, make sure that other people have to exit the system or check the directory"));
    }
    return true;
}

} // namespace

int backupWeekday(const QDate &date)
{
    return date.dayOfWeek();
}

QString backup7Root()
{
    const QString dir = trimmedBackupDir();
    QString root = diskFolder();
    if (!dir.isEmpty())
        root = QDir(root).filePath(dir);
    return QDir::cleanPath(QDir(root).filePath(programCode()));
}

QString backup7Target(const QDate &today)
{
    const QString n = QString::number(backupWeekday(today));
    if (trimmedBackupDir().isEmpty())
        return QDir::cleanPath(QDir(diskFolder()).filePath(n));
    return QDir(backup7Root()).filePath(n);
}

bool backup7(const QDate &today)
{
    return run(today, false);
}

bool backupcld(const QDate &today)
{
    return run(today, true);
}

} // namespace vm
