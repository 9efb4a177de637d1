#include "shell/siterecovery.h"

#include "common/init.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "shell/datacopy.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace vm {

DataCheck checkSiteData(const QString &programFolder, const QString &storeFile)
{
    const CopyRecovery copy = recoverInterruptedCopy(programFolder);
    if (copy.pending && !copy.message.isEmpty())
        msgbox(copy.message);
    if (!copy.ok)
        return DataCheck::Refused;

    // No store (or an empty file, which would be built into) where the site has held one.
    const QFileInfo store(storeFile);
    const bool missing = !store.exists() || (store.isFile() && store.size() == 0);
    if (missing && QFileInfo::exists(QDir(programFolder).filePath(QLatin1String(kStoreMarker)))) {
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
        if (msgbox(asked) != BoxYes)
            return DataCheck::Refused;
    }
    return copy.settingsReplaced ? DataCheck::SettingsRestored : DataCheck::Ready;
}

void markStoreHeld(const QString &programFolder, const QString &storeFile)
{
    const QString marker = QDir(programFolder).filePath(QLatin1String(kStoreMarker));
    if (QFileInfo::exists(marker))
        return;
    QSaveFile out(marker);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(QDir(programFolder).relativeFilePath(storeFile).toUtf8() + '\n');
        out.commit();
    }
}

} // namespace vm
