#pragma once
// The start-up and shutdown of the main program: the steps from Init mode 1 to the event loop and
// Init mode 0. The windows it needs (the structure update, the main window, the login, the menu
// bar and the main form) belong to later areas: the main program hands them in as StartupWindows.
//
// Every step that ends the run before the event loop ends it at once: nothing else runs and
// nothing is saved, except where a step writes the settings file first.

#include <QString>
#include <QStringList>

#include <functional>

namespace vm {

inline constexpr auto kVersion = "06.00.0028";
inline constexpr auto kProgramCode = "VM_ORV60";
inline constexpr auto kOldProgramCode = "VMERP_ORV60";
inline constexpr auto kApplicationName = "訂房管理";
// Marker file that shows the adjust icon on the main form.
inline constexpr auto kAdjustMarker = "sysinit.set";
// Above this many rows the change log is archived at start.
inline constexpr int kChangeLogArchiveRows = 10000;

// What the check of the site's data before the store is opened found.
enum class DataCheck {
    Ready,             // go on
    SettingsRestored,  // an unfinished restore was finished with its settings file: read it
    Refused,           // the data must not be opened (the clerk was told why)
};

struct StartupWindows
{
    // Settles, before anything opens the store, what an earlier run left unfinished and a store
    // that is missing where the site has held one.
    std::function<DataCheck()> checkData;
    // The index and structure maintenance window; returns when it is closed.
    std::function<void()> structureUpdate;
    // Opens the site's data (the store); false (message shown) ends the run.
    std::function<bool()> openData;
    // Dresses the main window with its caption, icon and background and shows it maximised.
    std::function<void(const QString &caption)> showMainWindow;
    // The login window: true when a user logged in.
    std::function<bool()> login;
    // Installs the menu bar and opens the main form.
    std::function<void()> buildMenuAndMainForm;
    // Runs the event loop until an end-of-loop request.
    std::function<void()> runEventLoop;
};

enum class StartupEnd {
    Shutdown,          // the run went through (with or without the event loop) and shut down
    EndedByInit,       // Init mode 1 ended the run (technician console, or a failure)
    ProgramConverted,  // the older program code was converted; the user starts again
    WrongProgram,      // a settings file of another program
    UpdateRefused,     // the structure update after a version change was refused
    DataUnavailable,   // the site's data could not be opened
    InitFailed,        // Init mode 1 could not set the run up (the message was shown)
};

// Whether a run that ended so failed (the program then ends with a non-zero status).
inline bool startFailed(StartupEnd end)
{
    return end == StartupEnd::InitFailed || end == StartupEnd::DataUnavailable || end == StartupEnd::WrongProgram;
}

// The whole run. The result says where it ended.
StartupEnd runStartup(const StartupWindows &windows);

// ---- the steps, for the main program and the tests ----

// The program code of the settings: _xprogram from its third character on, trimmed.
QString storedProgramCode();
// The caller-ID station and the version (steps after Init).
void declareRunVariables();
// Converts the older program code (true: converted, written, message shown).
bool convertProgramCode();
// Builds the search path from _xsyspath (the default folders when it is 11 characters or
// shorter, trimmed).
void buildSearchPath();
QStringList defaultApplicationFolders();
// The application folders in force (relative to the program folder).
QStringList applicationFolders();
// The folders searched for a bare name: the program folder, then the application folders.
QStringList searchPath();
// The file of a bare name (a name without a folder) on the search path, the name compared
// without regard to case; a name with a folder is taken as it is. Empty when not found.
QString findOnSearchPath(const QString &name);
// False (message shown) when the settings belong to another program.
bool checkProgramCode();
// The version check: true to go on (no change, skipped, or updated), false when refused.
bool versionCheck(const std::function<void()> &structureUpdate);
// The main window's caption.
QString mainWindowCaption();

enum class ArchiveResult { Off, NotNeeded, Archived, Postponed, Failed };
// Archives the change log when log_changes is "1" and it holds more than 10000 rows.
// `threshold` is for tests.
ArchiveResult archiveChangeLog(int threshold = kChangeLogArchiveRows, QString *file = nullptr);
// upd/vmlog<yyyymmdd>_<hh>.csv for the working date and the current hour.
QString archiveFileName();

} // namespace vm
