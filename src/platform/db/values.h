#pragma once
// How field values travel between C++ and the store.
//
//   type  in C++ (QVariant holds)        in the store
//   C     QString, right-trimmed          TEXT, right-trimmed, '' when blank
//   N     vm::text::Decimal               INTEGER = value x 10^decimals
//   D     QDate (invalid = empty date)    TEXT ISO yyyy-MM-dd, '' when empty
//   M     QString                         TEXT
//   I     int                             INTEGER
//   L     bool                            INTEGER 0/1
//
// Nothing is ever NULL: a missing value is the field's empty value.

#include "platform/db/schema.h"

#include <QVariant>

namespace vm::db {

// The empty value of a field in C++ terms (blank text, 0, the empty date, false).
QVariant emptyValue(const FieldDef &f);

// A C++ value made into what the store column holds. A value of another type is converted
// (text to number, date to ISO and so on); what cannot be converted becomes the empty value.
QVariant toStorage(const FieldDef &f, const QVariant &value);

// A store column's value made into the C++ value of the field.
QVariant fromStorage(const FieldDef &f, const QVariant &stored);

// Whether a C++ value fits the field: C text within its Big5 width, N within its written width.
// On failure, why is set to a short reason (without the field's name).
bool fits(const FieldDef &f, const QVariant &value, QString *why = nullptr);

// SQLite column declaration of a field (for DDL).
QString sqliteColumnType(const FieldDef &f);

} // namespace vm::db
