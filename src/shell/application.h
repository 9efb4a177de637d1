#pragma once
// The whole run of the application in the current site folder: the start-up with the shell's
// windows (main window, login, menu bar, main form), the event loop and the shutdown.

#include "common/startup.h"

#include <functional>

namespace vm {

class MainWindow;

struct ApplicationHooks
{
    // Registers the windows of the feature areas (the program passes its list of areas); run
    // once after the shell's own windows are registered.
    std::function<void()> registerAreas;
    // Called once the menu bar and the main form are built (before the event loop, if any).
    std::function<void(MainWindow *)> built;
};

StartupEnd runApplication(const ApplicationHooks &hooks = {});

// The family every window, preview and PDF draws Han text with: the Traditional Chinese face,
// whatever the system's locale (the toolkit's own fallback would take the Japanese glyph forms).
inline constexpr auto kScreenFontFamily = "Noto Sans CJK TC";
// Makes it the application's font and the stand-in for the Chinese and generic family names that
// screens and report layouts ask for. False when the face is not installed (nothing changes).
bool chooseTraditionalChineseFont();

// Qt's own dialogs and buttons (page set-up, print, file and colour pickers, the standard
// buttons) speak the interface's language: Qt's Traditional Chinese catalogues from its
// translations folder are installed while the interface is Chinese and taken out under
// english_ui. Run again whenever the settings may have changed. False when Chinese is wanted and
// no catalogue could be loaded.
bool applyQtTranslations();

} // namespace vm
