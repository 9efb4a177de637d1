#pragma once
// The data copies of the backup (pbackup) and restore (preduce) windows, without widgets.
//
// Both refuse while any other holder (another station, another store of this program) has the
// data folder, or another window of this program has data open: the work runs under the store's
// exclusive use. The copy is made whole in a staging folder inside the target and only then
// renamed in, so a failure leaves the target as it was. A backup removes from its target only the
// files an earlier backup wrote there (listed in its manifest); the live store is copied through
// SQLite's online backup. A restore first keeps the data it replaces in a dated folder under the
// program folder's bak, closes this run's connections, puts the copy in place and reopens the
// store; the backup's settings file goes to the program folder, never into the data folder.

#include <QString>

#include <functional>

namespace vm::db {
class Store;
}

namespace vm {

// The manifest of a backup folder: the names of the files that backup wrote, one a line.
inline constexpr auto kBackupManifest = "vmbackup.lst";

struct DataCopyRequest
{
    QString source;              // the first box, as typed
    QString target;              // the second box, as typed
    QString programFolder;       // holds sysinit.ovl and bak
    db::Store *live = nullptr;   // the store of the run (its exclusive use is taken)
    int otherWindowsWithData = 0;
    // Called before each file is copied into the staging folder; false makes the copy fail there
    // (the tests' injected failure).
    std::function<bool(const QString &file)> beforeCopy;
};

struct DataCopyResult
{
    bool ok = false;
    QString message;   // the whole box text (kind letter first)
    QString detail;    // what failed, for the log of a test
};

DataCopyResult backupData(const DataCopyRequest &request);
DataCopyResult restoreData(const DataCopyRequest &request);

// A folder as typed: trimmed, backslashes as slashes, a closing slash added (empty stays empty).
QString folderWithSeparator(const QString &typed);

} // namespace vm
