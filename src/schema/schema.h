#pragma once
// The tables (and views) of the five databases OR, CR, ST, GA and TAX, declared as data.

namespace vm::schema {

// Fills vm::db::SchemaRegistry::instance() with every table and view. Safe to call more than once:
// later calls change nothing.
void registerAll();

} // namespace vm::schema
