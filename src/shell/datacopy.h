#pragma once
// The data copies of the backup (pbackup) and restore (preduce) windows, without widgets.
//
// Both refuse while any other holder (another station, another store of this program) has the
// data folder, or another window of this program has data open: the work runs under the store's
// exclusive use. The copy is made whole in a staging folder made new inside the target (its
// name completed by the system when it makes it), checked (a store must read whole) and put on
// the disk; only then each file is renamed over its old one, so the store is never missing, and
// the old files the new set does not hold are removed last. A backup removes from its target
// only the files an earlier backup wrote there (listed in its manifest); the live store is
// copied through SQLite's online backup. A restore first keeps the data it replaces in a dated
// folder under the program folder's bak (made under another name, checked, then renamed),
// closes this run's connections, puts the copy in place and reopens the store; the backup's
// settings file goes to the program folder, never into the data folder.
//
// What a copy is doing is recorded in the program folder before the target changes, so a run
// cut off anywhere is dealt with at the next start (recoverInterruptedCopy): a copy cut off
// before its swap is thrown away, a swap is finished once its staged store reads whole again,
// and a restore whose store in place is damaged goes back to the kept copy (the put-back itself
// recorded, so a cut in it is taken up again). The record names the folder it was written for
// (path and identity): a copy of the site, or a record naming a folder outside the site, is
// reported and never followed; a store in place that reads whole is never replaced by an older
// copy.
//
// A restore takes only a sound source: its store a whole store of this system holding data (or
// the clerk says yes), its settings file one that loads; otherwise it is refused, naming the file
// and the reason, before any file of the target changes. A failure says its cause (a full disk,
// a folder that cannot be written, the data in use).
//
// Every folder is opened once and the work goes through it; the record, the manifest and the
// files of a backup folder are never reached through a link. Leftover staging folders, and links
// planted in their place, are removed without following a link.

#include <QString>

#include <functional>

namespace vm::db {
class Store;
}

namespace vm {

// The manifest of a backup folder: the names of the files that backup wrote, one a line.
inline constexpr auto kBackupManifest = "vmbackup.lst";
// The record of a copy under way, in the program folder.
inline constexpr auto kCopyJournal = "vmcopy.run";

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
    // Called as the copy passes its stages: "staged", "keeping", "kept", "swapping",
    // "renamed <file>", "settings", "removed" (a test's helper process stops there).
    std::function<void(const QString &step)> atStep;
    // Asked (with the question's text) before a restore puts a store that holds no data over one
    // that does; unset or false refuses the restore.
    std::function<bool(const QString &question)> confirmEmptySource;
};

struct DataCopyResult
{
    bool ok = false;
    QString message;   // the whole box text (kind letter first)
    QString detail;    // what failed, for the log of a test
};

DataCopyResult backupData(const DataCopyRequest &request);
DataCopyResult restoreData(const DataCopyRequest &request);

// What the start found of a copy that an earlier run left unfinished.
struct CopyRecovery
{
    bool pending = false;           // there was one
    bool ok = true;                 // the data may be opened (old or restored, whole)
    bool settingsReplaced = false;  // a finished restore put its settings file in place
    bool running = false;           // another station is running the copy now (ok is false)
    QString message;                // what the clerk is told (the whole box text)
};

// Finishes or undoes a backup or restore that an earlier run left unfinished (see above). Run
// at the start, before anything opens the store. atStep is told the stages of a put-back of the
// kept copy, as DataCopyRequest::atStep (a test's helper process stops there).
CopyRecovery recoverInterruptedCopy(const QString &programFolder,
                                    const std::function<void(const QString &step)> &atStep = {});

// A folder as typed: trimmed, backslashes as slashes, a closing slash added (empty stays empty).
QString folderWithSeparator(const QString &typed);

} // namespace vm
