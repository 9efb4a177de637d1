#pragma once
// The environment of a run: Init(mode).
//   1 application start: every public variable to its start value, the settings file read (a new
//     site with no file gets the shipped defaults and the file is written), the twenty strings
//     shaped, the working date, the date format, the change-log table (log_changes "1"), the site
//     folders created when missing;
//   2 form load: status bar, date format and the working date _xtoday again;
//   3 reduced start: mode 1 without the change-log table and without the variables _xbkdisk,
//     _xbkdir, _xprgver, _xlog_head, _xcpymk, _xtouchmode (left out of the settings file when
//     it is written afterwards);
//   0 shutdown: the help file put back, every public variable released.
// What the desktop platform had to switch for a run (record engine options, keyboard layouts,
// the Chinese conversion entry points) needs nothing here: the data layer and Qt do it per call.

#include <QString>

#include <functional>

namespace vm {

// Folders below the program folder that the start creates when missing.
inline constexpr auto kArchiveFolder = "upd";   // change-log archives
inline constexpr auto kBackupFolder = "bak";    // structure-update backups
inline constexpr auto kPictureFolder = "jpg";   // pictures
inline constexpr auto kScriptFolder = "scr";    // per-form scripts and export scripts
// Marker file that opens the technician console instead of the application.
inline constexpr auto kConsoleMarker = "sysinit.exe";
// The help table of a site; when present it is the run's help file.
inline constexpr auto kHelpTable = "helpvm.dbf";

struct InitResult
{
    bool ok = true;        // false: the start cannot go on (the message was shown)
    bool endRun = false;   // the run must end now (technician console, or a failure)
    bool firstStart = false; // mode 1 found no settings file and wrote the shipped one
    QString message;       // what went wrong, in the system's own words
};

InitResult Init(int mode);

// The technician console, opened by mode 1 and 3 when the marker file exists (the shell installs
// it). Without one the marker is left alone and the start goes on.
void setTechnicianConsole(std::function<void()> console);

} // namespace vm
