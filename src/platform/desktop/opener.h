#pragma once

#include <QString>

#include <functional>

class QObject;

namespace vm::desktop {

// Opens a file with the desktop's default program for its type. When an open command is set
// (setOpenCommand, or the environment variable VMERP_OPEN_COMMAND when none was set), that
// program is started instead with the file path as its one argument: no shell is involved.
// Returns false when the file does not exist or nothing could be started.
bool openFile(const QString &path);

// Opens a file for editing in the same program and calls `returned` (in `context`'s thread, not
// after `context` is gone) when that program ends: the open command, or the desktop's opener
// xdg-open, runs as a child process (an argument list, no shell). A desktop opener may hand the
// file on and end at once; callers that must see later saves watch the file as well. False when
// the file does not exist or nothing could be started.
bool editFile(const QString &path, QObject *context, std::function<void()> returned);

// The program that replaces the desktop's default one; empty = the desktop decides.
void setOpenCommand(const QString &program);
QString openCommand();

} // namespace vm::desktop
