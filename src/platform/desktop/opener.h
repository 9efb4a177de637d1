#pragma once

#include <QString>

namespace vm::desktop {

// Opens a file with the desktop's default program for its type. When an open command is set
// (setOpenCommand, or the environment variable VMERP_OPEN_COMMAND when none was set), that
// program is started instead with the file path as its one argument: no shell is involved.
// Returns false when the file does not exist or nothing could be started.
bool openFile(const QString &path);

// The program that replaces the desktop's default one; empty = the desktop decides.
void setOpenCommand(const QString &program);
QString openCommand();

} // namespace vm::desktop
