#pragma once
// The modes of what the program makes for a site: the store, its journal files, the change log,
// the settings file, backups and copies hold customer data, password hashes and settings, so
// they are the owner's and the group's (several stations of one group share a site) and never
// every local account's.

#include <QString>

namespace vm::db {

// The process's file-creation mask from now on: nothing for others; the group gets what the
// owner gets (files 0660, folders 0770), unless the mask in force keeps the group out altogether
// (then files 0600, folders 0700).
void restrictNewFileModes();

// Makes an empty file at path unless something is there, with the modes above: a database file
// made this way is shared with the group, and its journal files take its modes.
bool createSiteFile(const QString &path);

// Takes every right of others away from an existing file (one an earlier version made readable
// to all); anything else is left as it is.
void withholdFromOthers(const QString &path);

} // namespace vm::db
