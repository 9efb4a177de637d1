#include "shell/datacopy.h"

#include "common/settings.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "platform/db/storecopy.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>

#include <optional>

namespace vm {

namespace {

enum class Kind { Backup, Restore };

const char *const kStaging = ".vmcopy.new";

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
    if (!QFile::copy(from, to)) {
        *why = QStringLiteral("%1 -> %2").arg(from, to);
        return false;
    }
    db::syncFile(to);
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

DataCopyResult result(bool ok, const QString &message, const QString &detail = QString())
{
    return {ok, message, detail};
}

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
    const QString liveName = rq.live ? QFileInfo(rq.live->filePath()).fileName() : QString();

    // 1. The copy, whole, in the staging folder inside the target.
    const QString staging = QDir(target).filePath(QLatin1String(kStaging));
    QDir(staging).removeRecursively();
    if (!QDir().mkpath(staging))
        return result(false, busyText, staging);
    auto fail = [&](const QString &why) {
        QDir(staging).removeRecursively();
        return result(false, busyText, why);
    };
    QStringList written;
    QString why;
    for (const QString &name : filesIn(source)) {
        if (skipped(name) || (!backup && name == QLatin1String(kSettingsFileName)))
            continue;
        if (rq.beforeCopy && !rq.beforeCopy(name))
            return fail(QStringLiteral("stopped before ") + name);
        const QString from = QDir(source).filePath(name);
        const QString to = QDir(staging).filePath(name);
        if (rq.live && canonical(source) == liveFolder && name == liveName) {
            // The live store through SQLite's online backup: a whole, consistent copy.
            if (!db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), to, &why))
                return fail(why);
        } else if (!copyFile(from, to, &why)) {
            return fail(why);
        } else if (!backup && rq.live && name == liveName && !db::verifyStoreCopy(to, {}, &why)) {
            // Only a sound store is put in place of the data.
            return fail(why);
        }
        written << name;
    }
    if (backup) {
        const QString settings = QDir(rq.programFolder).filePath(QLatin1String(kSettingsFileName));
        if (QFile::exists(settings)) {
            if (rq.beforeCopy && !rq.beforeCopy(QLatin1String(kSettingsFileName)))
                return fail(QStringLiteral("stopped before the settings file"));
            if (!copyFile(settings, QDir(staging).filePath(QLatin1String(kSettingsFileName)), &why))
                return fail(why);
            written << QLatin1String(kSettingsFileName);
        }
        QFile manifest(QDir(staging).filePath(QLatin1String(kBackupManifest)));
        if (!manifest.open(QIODevice::WriteOnly) || manifest.write(written.join(QLatin1Char('\n')).toUtf8() + '\n') < 0)
            return fail(manifest.fileName());
        manifest.close();
    }
    db::syncFolder(staging);

    const bool intoLive = rq.live && canonical(target) == liveFolder;
    if (!backup && intoLive) {
        // 2. What the restore replaces is kept: bak/restore_<yyyymmdd_hhmmss>/.
        const QString kept = QDir(rq.programFolder).filePath(
            QStringLiteral("bak/restore_") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
        if (!QDir().mkpath(kept))
            return fail(kept);
        for (const QString &name : filesIn(target)) {
            if (skipped(name))
                continue;
            const QString to = QDir(kept).filePath(name);
            const bool ok = name == liveName
                                ? db::copyIdleStore(rq.live->connection(QStringLiteral("datacopy")), to, &why)
                                : copyFile(QDir(target).filePath(name), to, &why);
            if (!ok) {
                QDir(kept).removeRecursively();
                return fail(why);
            }
        }
    }

    // 3. The swap: the earlier backup's files go, the staged ones are renamed in.
    if (backup) {
        QFile old(QDir(target).filePath(QLatin1String(kBackupManifest)));
        if (old.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : old.readAll().split('\n')) {
                const QString name = QString::fromUtf8(line).trimmed();
                if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".."))
                    QFile::remove(QDir(target).filePath(name));
            }
            old.close();
        }
        written << QLatin1String(kBackupManifest);
    }
    if (intoLive) {
        // This run lets go of the store file; its log (folded in by the copy) must not be laid
        // over the restored file.
        rq.live->closeConnections();
        QFile::remove(QDir(target).filePath(liveName + QStringLiteral("-wal")));
        QFile::remove(QDir(target).filePath(liveName + QStringLiteral("-shm")));
    }
    for (const QString &name : written) {
        const QString to = QDir(target).filePath(name);
        QFile::remove(to);
        if (!QFile::rename(QDir(staging).filePath(name), to))
            return fail(QStringLiteral("rename ") + to);
    }
    QDir(staging).removeRecursively();
    db::syncFolder(target);

    if (!backup) {
        const QString settings = QDir(source).filePath(QLatin1String(kSettingsFileName));
        if (QFile::exists(settings)
            && !replaceSettingsFile(settings, QDir(rq.programFolder).filePath(QLatin1String(kSettingsFileName)), &why))
            return result(false, busyText, why);
        QFile::remove(QDir(target).filePath(QLatin1String(kSettingsFileName)));
        if (intoLive) {
            // The store is reopened on the restored file (the next connection opens it anew).
            const QSqlDatabase db = rq.live->connection();
            if (!db.isOpen())
                return result(false, busyText, rq.live->lastError());
        }
    }
    return result(true, backup ? QStringLiteral("S 資料庫備份完成，請重新進入系統")
                               : QStringLiteral("W 資料庫還原成功，請重新進入系統"));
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

} // namespace vm
