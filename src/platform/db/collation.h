#pragma once
// The order of text in the store: byte order of the Big5 text (ASCII first, then the Big5
// characters by code, which follows the stroke order of the characters). Every character column
// is declared with it, so ORDER BY, range conditions and indexes all sort as the stored files
// always did.

#include <QSqlDatabase>
#include <QString>

namespace vm::db {

// The name used in the DDL (COLLATE big5).
inline constexpr const char *kBig5Collation = "big5";

// Compares two texts in Big5 byte order (<0, 0, >0). Characters outside Big5 sort after all
// Big5 characters; two different texts never compare equal.
int compareBig5(const QString &a, const QString &b);

// The weight of one character in that order (ASCII below the Big5 characters, those Big5 lacks
// after them).
quint32 big5Weight(char32_t c);

// Installs the collation on an open SQLite connection, with the functions big5left(text, bytes)
// (the leading part of a text within that many Big5 bytes) and datetext(date, code) (a stored
// date as date format `code` shows it); false when the driver is not SQLite.
bool installBig5Collation(const QSqlDatabase &db);

// Whether SQLite opened the store file of this connection for reading only (the file or its
// folder cannot be written by this user).
bool isReadOnlyConnection(const QSqlDatabase &db);

} // namespace vm::db
