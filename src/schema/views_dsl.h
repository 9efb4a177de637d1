#pragma once
// Shorthand for declaring the views as data (used by the views_*.cpp files only).
//
// A view over one table selects the hidden _id and then every column of the table in table
// order (or the columns named), filters with :named parameters, and orders by its order fields
// and then _id, so rows of equal keys keep the order in which they were stored. The SQL is made
// from the registry's tables, which are registered before the views.

#include "platform/db/schema.h"

#include <QStringList>

namespace vm::schema {

struct ViewSpec {
    const char *database = "";
    const char *name = "";
    vm::db::ViewKind kind = vm::db::ViewKind::Seek;
    const char *table = "";
    QStringList columns;          // empty: every column of the table
    QString filter;               // SQL condition with :parameters, or empty
    QList<vm::db::ViewParam> params;
    QStringList order;
    QStringList keys;
    enum class Marks { None, All, Listed } marks = Marks::None;
    QStringList updatable;        // Marks::Listed
    bool send = false;
};

// Column templates over several tables: columns given as "table.field".
struct TemplateSpec {
    const char *database = "";
    const char *name = "";
    QStringList sourceTables;     // in the order in which a column's field is looked up
    QStringList columns;          // "table.field", in order
    QStringList emptyFilter;      // "table.field": each below -1, which no row holds
    QStringList order;            // fields of the result, or empty
    enum class Marks { None, All, Listed } marks = Marks::None;
    QStringList updatable;
};

// A seek list of a whole table from the picker's start value on.
ViewSpec seekList(const char *database, const char *name, const char *table, const char *key,
                  ViewSpec::Marks marks = ViewSpec::Marks::None, QStringList order = {});
// A line view whose rows belong to the current row of a header view.
ViewSpec lineView(const char *database, const char *name, vm::db::ViewKind kind, const char *table,
                  const char *field, const char *headerView, QStringList order, QStringList keys);
// A document or list view over every row of a table, updatable in every column.
ViewSpec wholeUpdatable(const char *database, const char *name, vm::db::ViewKind kind, const char *table,
                        QStringList order, QStringList keys, QStringList columns = {});

void addView(vm::db::SchemaRegistry &reg, const ViewSpec &decl);
void addTemplate(vm::db::SchemaRegistry &reg, const TemplateSpec &decl);

void registerViewsOr(vm::db::SchemaRegistry &reg);
void registerViewsCr(vm::db::SchemaRegistry &reg);
void registerViewsSt(vm::db::SchemaRegistry &reg);
void registerViewsGa(vm::db::SchemaRegistry &reg);
void registerViewsTax(vm::db::SchemaRegistry &reg);

// Every view of the five databases, in creation order (after the tables).
void registerViews();

} // namespace vm::schema
