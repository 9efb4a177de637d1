#include "shell/siterecovery.h"

#include "common/changelog.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/fileswap.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"
#include "shell/datacopy.h"

#include <QDir>
#include <QFileInfo>

namespace vm {

namespace {

// Whether the site shows that it has been used: the record of a store held, or (a site of an
// earlier version, which wrote no such record) rows in its change log or a copy of a store in
// its backup folder.
bool siteShowsUse(const QString &programFolder)
{
    const db::Folder program(programFolder);
    if (program.kindOf(QLatin1String(kStoreMarker)) != 0)
        return true;
    if (QFileInfo(changeLogPath()).isFile() && changeLogRowCount() > 0)
        return true;
    const db::Folder bak = program.sub(QLatin1String(kBackupFolder));
    if (!bak.isOpen())
        return false;
    const QString store = QFileInfo(db::Store::fileIn(QStringLiteral("."))).fileName();
    if (bak.kindOf(store) == 'f' || bak.kindOf(QLatin1String(kBackupManifest)) == 'f')
        return true;
    for (const QString &e : bak.entries()) {
        if (bak.kindOf(e) == 'd' && bak.sub(e).kindOf(store) == 'f')
            return true;
    }
    return false;
}

} // namespace

DataCheck checkSiteData(const QString &programFolder, const QString &storeFile)
{
    const CopyRecovery copy = recoverInterruptedCopy(programFolder);
    if (copy.pending && !copy.message.isEmpty())
        msgbox(copy.message);
    if (!copy.ok)
        return DataCheck::Refused;

    // Another station has the data alone (a backup, a restore or maintenance under way): the
    // store is not opened meanwhile, and the clerk is told why.
    const QString dataFolder = QFileInfo(storeFile).absolutePath();
    if (!copy.pending && QFileInfo::exists(db::StationPresence::lockFileIn(dataFolder))) {
        db::StationPresence probe(dataFolder);
        if (!probe.holdShared()) {
            msgbox(tr2("S資料庫正由其他工作站進行備份、還原或維護,請等它完成後再啟動系統。",
                       "SAnother station is backing up, restoring or maintaining the data. Start the system again "
                       "once it is finished."));
            return DataCheck::Refused;
        }
    }

    // No store (or an empty file, which would be built into) where the site has held one.
    const QFileInfo store(storeFile);
    const bool missing = !store.exists() || (store.isFile() && store.size() == 0);
    if (missing && siteShowsUse(programFolder)) {
        const QString bak = QDir::toNativeSeparators(QDir(programFolder).filePath(QLatin1String(kBackupFolder)));
        const QString asked =
            tr2("Y找不到資料庫檔案 %1,但這個站台曾經有過資料庫:資料可能被移走、刪除,或資料磁碟沒有連接。"
                "若資料只是被移走或磁碟沒有連接,請按「否」結束,放回後再啟動;"
                "若要由備份資料夾(%2)還原,或確定要以空白的資料庫重新開始,請按「是」,"
                "系統以空白資料庫啟動後可用資料還原作業由備份還原。",
                "YThe database file %1 cannot be found, but this site has held a database: the data may have "
                "been moved, deleted, or its disk is not connected. If it was only moved or the disk is not "
                "connected, answer No to end, put it back and start again; to restore from the backup folder "
                "(%2), or to start again with an empty database, answer Yes: the system starts with an empty "
                "database, and the restore window restores the backup.")
                .arg(QDir::toNativeSeparators(storeFile), bak);
        // No is the default: Enter never builds an empty store over a site that was used.
        if (msgbox(asked, BoxNo) != BoxYes)
            return DataCheck::Refused;
    }
    return copy.settingsReplaced ? DataCheck::SettingsRestored : DataCheck::Ready;
}

void markStoreHeld(const QString &programFolder, const QString &storeFile)
{
    // Written in the folder opened, never through a link planted at the marker's name.
    const db::Folder program(programFolder);
    if (!program.isOpen() || program.kindOf(QLatin1String(kStoreMarker)) == 'f')
        return;
    program.write(QLatin1String(kStoreMarker), QDir(programFolder).relativeFilePath(storeFile).toUtf8() + '\n');
}

} // namespace vm
