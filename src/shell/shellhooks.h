#pragma once
// What the main form calls in other parts of the program, filled in by them at start-up:
//   the one-click seven-day backup (true once it has copied; the program then ends), and
//   the script editor with its compiler, which the adjust icon opens on the main form's script.
// Unset, the backup icon and the adjust icon do nothing (the adjust icon is then not enabled).

#include <QString>

#include <functional>

namespace vm {

using Backup7Hook = std::function<bool()>;
void setBackup7Hook(Backup7Hook hook);
const Backup7Hook &backup7Hook();

struct ScriptEditorHook {
    // Opens the script in the editor and waits until the editor is closed; false when it could
    // not be opened.
    std::function<bool(const QString &path)> edit;
    // Compiles the script; false (error text set) when it has errors.
    std::function<bool(const QString &path, QString *error)> compile;
    explicit operator bool() const { return edit && compile; }
};
void setScriptEditorHook(ScriptEditorHook hook);
const ScriptEditorHook &scriptEditorHook();

// Whether the run may end now: when a window holds typed input (adding or editing), asks first;
// No puts that window in front again and answers false.
bool confirmEndOfRun();

} // namespace vm
