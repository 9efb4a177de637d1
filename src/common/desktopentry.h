#pragma once
// The desktop: a start entry on the user's desktop, and the name of the operating system.

#include <QString>

namespace vm {

// Writes the desktop entry "<name>.desktop" (name trimmed) into the desktop folder
// (QStandardPaths::DesktopLocation), made executable, with the target as its command, the working
// folder, the icon and the fixed description of the application. A desktop entry has no hot key
// and no window style; those of a Windows shortcut are not written. Returns the entry's path, or
// an empty text when the name is empty or names a folder, or the file cannot be written.
QString genlnk(const QString &name, const QString &target, const QString &icon, const QString &workingFolder);

// The operating system's name followed by " (64-bit)" or " (32-bit)".
QString getOS();

} // namespace vm
