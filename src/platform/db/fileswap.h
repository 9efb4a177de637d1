#pragma once
// Files and folders replaced without a gap, in folders that others can write to (a backup disk):
// a working folder is made new under a name nobody could have chosen before, an entry is put in
// place of another by one rename, and removal takes a link away itself, never what it points to.

#include <QString>

namespace vm::db {

// Whether path is a folder itself (not a link to one).
bool isRealFolder(const QString &path);

// Whether anything is at path, a dangling link included.
bool entryExists(const QString &path);

// A new empty folder in parent named prefix followed by six characters that the system picks
// when it makes the folder (mkdtemp): never an entry that was there before, never reached
// through a link. Empty with *error set when it cannot be made.
QString makeFreshFolder(const QString &parent, const QString &prefix, QString *error = nullptr);

// Removes path and, when it is a real folder, everything in it. A link, wherever it is met, is
// removed itself and never followed. True when nothing is left at path.
bool removeTree(const QString &path);

// Puts from in place of to in one step: an existing file or empty folder at to is replaced, a
// link at to is replaced itself. False with *error set.
bool renameOver(const QString &from, const QString &to, QString *error = nullptr);

// Swaps two entries of one file system in one step. False where the file system cannot
// (nothing changed then).
bool exchangeEntries(const QString &a, const QString &b);

} // namespace vm::db
