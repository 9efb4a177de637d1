#pragma once
// Settings: the settings file sysinit.ovl, the twenty settings strings and their readers, and the
// registry of named settings (name -> string, byte position, length). The settings themselves are
// declared once, as typed entries, in common/settingentries.h; code reads them through those.
//
// Positions and lengths count Big5 bytes of the stored text (ASCII 1, any other character 2); a
// read never splits a character. Blank is never the same value as "0".

#include "common/appcontext.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vm {

// ---- readers ----

// Text of string 1 from the 1-based byte position, len bytes; the part that exists when the range
// runs past the end, empty beyond it. Nothing is padded and nothing fails.
QString getmark(int pos, int len);
// The same on string 2.
QString get2mark(int pos, int len);
// The same on the string named by its character "2".."9", "0", "a".."j" (surrounding blanks
// ignored); an empty character reads string 1. Any other character gives an empty text.
QString getNmark(const QString &which, int pos, int len);

// ---- named settings ----

struct SettingDef
{
    QString name;       // e.g. "log_changes"
    QString string;     // the string's character: "1" (string 1), "2".."9", "0", "a".."j"
    int pos = 0;        // 1-based byte position
    int len = 1;        // bytes
    QString sharesWith; // the settings that read some of the same bytes, ";"-separated (listed
                        // both ways; registerSetting adds the overlaps it finds on both sides)
};

// Every registered setting, in registration order.
QList<SettingDef> settingDefs();
// The definition of a setting, or nullptr for a name nobody registered.
const SettingDef *findSetting(const QString &name);
// Adds a setting (areas add their own at start). A name already registered with another place is
// refused (false) with a warning; the same definition again is accepted.
bool registerSetting(const SettingDef &def);

// The text of a named setting from the strings in memory (read as getNmark reads). An unknown name
// gives an empty text and a warning.
QString setting(const QString &name);
// Puts value (cut or padded with blanks to the setting's length) into its string in memory, the
// string padded with blanks first when it is short. False for an unknown name.
bool setSetting(const QString &name, const QString &value);
// Reads of a setting by its name (the entries of common/settingentries.h read the same bytes):
// whether its text is `value` (switches hold "1", "0" or "!"), and its text as a whole number
// (blanks trimmed; `fallback` when it is none).
bool settingIs(const QString &name, QLatin1StringView value);
int settingNumber(const QString &name, int fallback = 0);
// The English texts are chosen: english_ui is "!".
bool englishUi();
// An interface text in the language of the interface: `en` when englishUi(), else `zh`. The
// one place every area picks a text by english_ui (UTF-8 literals, or texts made already).
QString tr2(const char *zh, const char *en);
QString tr2(const QString &zh, const QString &en);

// ---- the settings file ----

inline constexpr auto kSettingsFileName = "sysinit.ovl";

// <program folder>/sysinit.ovl
QString settingsFilePath();

// Names of the settings variables that the file holds, in the order they are written.
QStringList settingsVariableNames();

// A text settings variable of ctx by its name (any letter case), with its width in Big5 bytes
// (a settings string 500); nullptr for a name that is no settings variable or a number one.
QString *textSettingsVariable(const QString &name, AppContext &ctx = app(), int *width = nullptr);
// The name as the file writes it ("_XTITLE" gives "_xtitle"); empty for no settings variable.
QString settingsVariableName(const QString &name);

struct SettingsLoad
{
    bool ok = false;          // the file was read; when false nothing in memory was changed
    bool missing = false;     // there is no such file
    QString error;            // what is wrong, in the system's own words
    QStringList present;      // the settings variables the file held
};

// Reads the file over the variables in memory: each entry naming a settings variable sets it;
// other entries are ignored. A file that cannot be read, or a line that is not an entry, leaves
// the context untouched and reports the line.
SettingsLoad loadSettingsFile(const QString &path, AppContext &ctx = app());

// Writes every settings variable with its value in memory, whole, to a temporary file that then
// replaces the old one, so a crash never leaves a half-written file. False with error on failure
// (the old file is kept). After a reduced start (Init mode 3) the six variables that mode does not
// keep are left out.
// The SMS gateway password never reaches the file: a value at its places (string 5, bytes
// 73-92), whatever brought it there (the console's byte editor, a file of an earlier version read
// and saved), is handed to the keeper set below (the desktop keyring, with the account of bytes
// 53-72) and blanks are written in its place; when no keeper takes it the message
// "W桌面密碼庫無法使用,簡訊密碼未儲存" says so. The '0' filling of a new site is no password.
bool saveSettingsFile(const QString &path, const AppContext &ctx, QString *error = nullptr);
// Where the SMS gateway password found in a settings string is kept (the shell sets the
// keyring); true when it was kept.
void setSmsPasswordKeeper(std::function<bool(const QString &account, const QString &password)> keeper);
// The site's settings file from the context.
bool writeSettings(QString *error = nullptr);

// ---- writes that keep what other stations wrote ----

// One value a window or the console changed: a whole settings variable, or a byte range of a
// text variable (a settings string).
struct SettingsChange
{
    QString variable;   // a settings variable's name: "_xtitle", "_xsysmark5", "_xformrgb" ...
    int pos = 0;        // 0: the whole value; else the 1-based Big5 byte position of the range
    int len = 0;        // bytes of the range
};
// The change of a registered setting (its string's bytes); an unknown name gives an empty change.
SettingsChange settingChange(const QString &settingName);
// The change of bytes pos..pos+len-1 of settings string `which` ("1".."9", "0", "a".."j").
SettingsChange stringChange(const QString &which, int pos, int len);

// Writes the settings file changing only `changes`: under an exclusive lock of the lock file beside
// it (<file>.lck, flock) the file is read again, the changed values are taken from ctx into what it
// holds, and it is written whole; every other value stays as the file had it, so settings another
// station wrote since this run started survive. A missing file is written from ctx; a file that
// cannot be read, or a lock not had within five seconds, refuses the write (nothing is written,
// error tells why).
bool updateSettingsFile(const QString &path, const AppContext &ctx, const QList<SettingsChange> &changes,
                        QString *error = nullptr);
// The same on the site's settings file from the context.
bool updateSettings(const QList<SettingsChange> &changes, QString *error = nullptr);

// Shapes the twenty strings after loading: string 1 padded/cut to 500 bytes; strings 2-9 and 0
// missing or blank become 400 "0", then all padded/cut to 500 bytes; strings a-j missing or blank
// become 500 "0", stored ones stay exactly as stored.
void shapeSettingsStrings(AppContext &ctx = app());

// The values a new site starts with, for the variables that have no built-in default (string 1,
// the temporary folder, the program code, the company texts). Used when the site has no settings
// file, and for variables an existing file lacks.
void applyShippedDefault(AppContext &ctx, const QString &variable);
// The variables that must come from the file or the shipped defaults.
QStringList requiredSettingsVariables();

} // namespace vm
