#include "common/backup7.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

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

bool copyFilesOf(const QString &from, const QString &to)
{
    const QDir src(from);
    if (!src.exists())
        return false;
    for (const QString &f : src.entryList(QDir::Files | QDir::Hidden)) {
        if (!QFile::copy(src.filePath(f), QDir(to).filePath(f)))
            return false;
    }
    return true;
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
        if (!QFile::copy(src.filePath(f), QDir(to).filePath(f)))
            return false;
    }
    if (!QFileInfo::exists(storeFile))
        return true;
    QSqlDatabase db = db::openOwnConnection(storeFile, true);
    const bool ok = db.isOpen() && db::backupStoreTo(db, db::Store::fileIn(to));
    db::closeOwnConnection(db);
    return ok;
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

    // The new copy grows beside the day's folder and replaces it when complete.
    const QFileInfo targetInfo(target);
    const QString parent = targetInfo.absolutePath();
    const QString staging = QDir(parent).filePath(QLatin1Char('.') + targetInfo.fileName() + QStringLiteral(".new"));
    const QString previous = QDir(parent).filePath(QLatin1Char('.') + targetInfo.fileName() + QStringLiteral(".old"));
    QDir(staging).removeRecursively();
    for (const char *f : kFolders) {
        if (!QDir().mkpath(QDir(staging).filePath(QLatin1String(f)))) {
            QDir(staging).removeRecursively();
            msgbox(cannotMake);
            return false;
        }
    }

    const QString program = app().programFolder();
    bool ok = true;
    for (int action = 1; action <= 7 && ok; ++action) {
        msgbox(stageText(action - 1, english));
        if (action == 5)
            ok = copyFilesOf(QDir(program).filePath(QStringLiteral("rpt")), QDir(staging).filePath(QStringLiteral("rpt")));
        else if (action == 6)
            ok = copyDataFolder(QDir(program).filePath(QStringLiteral("data")), QDir(staging).filePath(QStringLiteral("data")));
        else if (action == 7)
            ok = copyFilesOf(QDir(program).filePath(QStringLiteral("scr")), QDir(staging).filePath(QStringLiteral("scr")));
        // Actions 1 to 4 erased the day's folder: the new copy starts in a folder of its own.
    }
    if (ok) {
        msgbox(stageText(7, english));
        const QString settings = QDir(program).filePath(QStringLiteral("sysinit.ovl"));
        if (QFileInfo::exists(settings))
            ok = QFile::copy(settings, QDir(staging).filePath(QStringLiteral("sysinit.ovl")));
    }
    if (ok) {
        QDir(previous).removeRecursively();
        const bool hadCopy = QFileInfo::exists(target);
        ok = !hadCopy || std::rename(QFile::encodeName(target).constData(), QFile::encodeName(previous).constData()) == 0;
        if (ok && std::rename(QFile::encodeName(staging).constData(), QFile::encodeName(target).constData()) != 0) {
            ok = false;
            if (hadCopy)
                std::rename(QFile::encodeName(previous).constData(), QFile::encodeName(target).constData());
        }
        if (ok) {
            QDir(previous).removeRecursively();
            db::syncFolder(parent);
        }
    }
    if (ok) {
        msgbox(T("S備份完成,請離開系統,重新進入!", "SBackup is complete,please leave the system,re-enter!"));
    } else {
        QDir(staging).removeRecursively();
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
