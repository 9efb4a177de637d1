#pragma once
// Copies of the store file that are safe while it is in use: SQLite's online backup (a
// consistent copy page by page, the write-ahead log included) and VACUUM INTO (a compacted copy),
// and the check of a copy against the rows of the original.

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::db {

// Copies the database of the open connection src into a new file dest (replaced when it exists)
// through the online backup interface. False with *error set; a failed copy leaves no file.
bool backupStoreTo(const QSqlDatabase &src, const QString &dest, QString *error = nullptr);

// A copy of a store that nobody else writes now (the caller holds the station presence
// exclusively): the write-ahead log is folded into the file and the file is copied as it is;
// when the log cannot be folded in, the online backup makes the copy. The copy has no log.
bool copyIdleStore(const QSqlDatabase &src, const QString &dest, QString *error = nullptr);

// The same through VACUUM INTO (the copy is compacted; the file name travels as a bound value).
bool vacuumStoreInto(const QSqlDatabase &src, const QString &dest, QString *error = nullptr);

// The row counts of those of the tables that exist on the connection (names as given).
QHash<QString, qint64> tableRowCounts(const QSqlDatabase &db, const QStringList &tables);

// Opens the copy on its own and checks it: PRAGMA integrity_check answers "ok" and every
// table of counts holds that many rows. False with *error naming what is wrong.
bool verifyStoreCopy(const QString &copy, const QHash<QString, qint64> &counts, QString *error = nullptr);

// A connection of its own to a store file (the Big5 order installed), under a unique name.
// readOnly opens it without writing anything to the file. Close it with closeOwnConnection.
QSqlDatabase openOwnConnection(const QString &file, bool readOnly, QString *error = nullptr);
void closeOwnConnection(QSqlDatabase &db);

// Flushes a file's contents to the disk (and, with folder, the folder entry).
bool syncFile(const QString &file);
bool syncFolder(const QString &folder);

} // namespace vm::db
