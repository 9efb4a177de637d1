#pragma once
// Shorthand for declaring the tables as data (used by the tables_*.cpp files only).

#include "platform/db/schema.h"

#include <initializer_list>

namespace vm::schema {

// A table's fields in stored order.
using Fields = QList<vm::db::FieldDef>;

inline vm::db::FieldDef C(const char *name, int width) { return {QLatin1String(name), vm::db::FieldType::Char, width, 0}; }
inline vm::db::FieldDef N(const char *name, int width, int decimals) { return {QLatin1String(name), vm::db::FieldType::Numeric, width, decimals}; }
inline vm::db::FieldDef D(const char *name) { return {QLatin1String(name), vm::db::FieldType::Date, 8, 0}; }
inline vm::db::FieldDef M(const char *name) { return {QLatin1String(name), vm::db::FieldType::Memo, 0, 0}; }
inline vm::db::FieldDef I(const char *name) { return {QLatin1String(name), vm::db::FieldType::Integer, 4, 0}; }
inline vm::db::FieldDef L(const char *name) { return {QLatin1String(name), vm::db::FieldType::Logical, 1, 0}; }

inline vm::db::IndexDef tag(const char *name, std::initializer_list<const char *> fields, const char *keyText, bool unique = false)
{
    vm::db::IndexDef ix;
    ix.tag = QLatin1String(name);
    for (const char *f : fields)
        ix.fields << QLatin1String(f);
    ix.keyText = QLatin1String(keyText);
    ix.unique = unique;
    return ix;
}

// The twenty captions a site gives its own fields (udfcap1 .. udfcap20, C(24)) followed by the
// twenty fields themselves (udffld1 .. udffld20, C(60)), in stored order.
inline QList<vm::db::FieldDef> userDefinedFields()
{
    QList<vm::db::FieldDef> out;
    for (int i = 1; i <= 20; ++i)
        out.append({QStringLiteral("udfcap%1").arg(i), vm::db::FieldType::Char, 24, 0});
    for (int i = 1; i <= 20; ++i)
        out.append({QStringLiteral("udffld%1").arg(i), vm::db::FieldType::Char, 60, 0});
    return out;
}

// A tag whose key is unique among the stored rows.
inline vm::db::IndexDef unique(const char *name, std::initializer_list<const char *> fields, const char *keyText)
{
    return tag(name, fields, keyText, true);
}

inline vm::db::TableDef table(const char *database, const char *name, QList<vm::db::FieldDef> fields,
                              QList<vm::db::IndexDef> indexes)
{
    vm::db::TableDef t;
    t.database = QLatin1String(database);
    t.name = QLatin1String(name);
    t.fields = std::move(fields);
    t.indexes = std::move(indexes);
    return t;
}

// The table with an index for each browse sort by one of these fields (named sort_<field>).
inline vm::db::TableDef withSortIndexes(vm::db::TableDef t, std::initializer_list<const char *> fields)
{
    for (const char *f : fields) {
        vm::db::IndexDef ix;
        ix.tag = QStringLiteral("sort_") + QLatin1String(f);
        ix.fields << QLatin1String(f);
        ix.keyText = QLatin1String(f);
        t.sortIndexes << ix;
    }
    return t;
}

// The table with an index a search reads through, named by its tag (find_...).
inline vm::db::TableDef withSearchIndex(vm::db::TableDef t, const char *tag, std::initializer_list<const char *> fields)
{
    vm::db::IndexDef ix;
    ix.tag = QLatin1String(tag);
    for (const char *f : fields)
        ix.fields << QLatin1String(f);
    ix.keyText = ix.fields.join(QLatin1Char('+'));
    t.searchIndexes << ix;
    return t;
}

void registerTablesOr(vm::db::SchemaRegistry &reg);
void registerTablesCr(vm::db::SchemaRegistry &reg);
void registerTablesSt(vm::db::SchemaRegistry &reg);
void registerTablesGa(vm::db::SchemaRegistry &reg);
void registerTablesTax(vm::db::SchemaRegistry &reg);

} // namespace vm::schema
