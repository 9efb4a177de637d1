#pragma once
// The build programs of the five databases. Each creates its database's tables with their index
// tags (replacing tables of the same names, so they come out empty) and announces its views,
// showing its status texts through the status callback. The views are registry data and need
// nothing in the file. Run them with exclusive use of the store: the start-up of a new site and
// the structure update.

#include "platform/db/store.h"

namespace vm::db {

// The store layout version kept in the file (PRAGMA user_version); 0 means an empty file.
constexpr int kStoreVersion = 1;

// "OR", "CR", "ST", "GA", "TAX": the order in which a new store is built.
QStringList buildDatabaseNames();

// Builds one database from the registry inside one write transaction (a savepoint when the
// connection is already in one). False with *error set on failure; nothing is changed then.
bool buildDatabase(const QSqlDatabase &db, const QString &database, const StatusFn &status, QString *error = nullptr);

bool _indexor(const QSqlDatabase &db, const StatusFn &status = {}, QString *error = nullptr);
bool _indexcr(const QSqlDatabase &db, const StatusFn &status = {}, QString *error = nullptr);
bool _indexst(const QSqlDatabase &db, const StatusFn &status = {}, QString *error = nullptr);
bool _indexga(const QSqlDatabase &db, const StatusFn &status = {}, QString *error = nullptr);
bool _indextax(const QSqlDatabase &db, const StatusFn &status = {}, QString *error = nullptr);

} // namespace vm::db
