#pragma once

#include <QString>

#include <functional>

class QObject;

namespace vm::desktop {

// Opens a file with the desktop's default program for its type (xdg-open). When an open command
// is set (setOpenCommand, or the environment variable VMERP_OPEN_COMMAND when none was set), that
// program is started instead with the file path as its one argument: no shell is involved.
// Returns false when the file does not exist, when nothing could be started, or when the program
// ends at once with a failure (xdg-open finding no program for the file's type): the caller then
// tells the user that the file was not opened. A program still running after a short wait has
// taken the file over.
bool openFile(const QString &path);

// Opens a file for editing in the same program and calls `returned` (in `context`'s thread, not
// after `context` is gone) when that program ends: the open command, or the desktop's opener
// xdg-open, runs as a child process (an argument list, no shell). A desktop opener may hand the
// file on and end at once; callers that must see later saves watch the file as well. False when
// the file does not exist or nothing could be started.
bool editFile(const QString &path, QObject *context, std::function<void()> returned);
// The same for an address (a web link, a mailto: address): the desktop's program for it, or the
// open command with the address as its one argument.
bool openUrl(const QString &url);

// The program that replaces the desktop's default one; empty = the desktop decides.
void setOpenCommand(const QString &program);
QString openCommand();

} // namespace vm::desktop
