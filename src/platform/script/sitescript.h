#pragma once
// Site scripts: small JavaScript files a site keeps in its script folder to re-caption, hide,
// move or disable the controls of a window without rebuilding the program. A script reaches the
// window through the global `ooKey`; every control with an object name is a member of its nearest
// named ancestor (`ooKey.fgetkey1.text1.caption = "..."`), and `ooKey.control("name")` finds a
// control anywhere below the window.
//
// A control offers: caption (its text, or its title or window title when it has no text), text,
// visible, enabled, top, left, width, height, and control(name).
//
// The engine is a bare QJSEngine: no console, no module loading, no file or process access. A
// script that runs longer than the time limit is interrupted and reported as failing.

#include "platform/script/watchdog.h"

#include <QObject>
#include <QString>

#include <chrono>

namespace vm::script {

// The file of the site script `name` in `folder`: `<name>.js`, the name compared without regard
// to case. Empty when there is none.
QString findSiteScript(const QString &folder, const QString &name);

struct ScriptRun {
    bool ok = true;       // false when the file could not be read or the script raised an error
    QString path;         // the file that was run
    QString error;        // the engine's error text with its line, when !ok
};

// Runs the script file at `path` with `ooKey` naming `root` (a window and its controls).
ScriptRun runSiteScript(const QString &path, QObject *root,
                        std::chrono::milliseconds limit = kScriptTimeLimit);

// The same for script text already in memory (`path` only names it in the result).
ScriptRun runSiteScriptText(const QString &source, const QString &path, QObject *root,
                            std::chrono::milliseconds limit = kScriptTimeLimit);

} // namespace vm::script
