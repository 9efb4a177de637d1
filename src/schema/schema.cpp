/*
 * Fills the shared schema registry, tables first and then views, in one pass per process.
 */
#include "schema/schema.h"

#include "schema/tabledsl.h"
#include "schema/views_dsl.h"

#include <mutex>

namespace vm::schema {

void registerAll()
{
    static std::once_flag once;
    // If a registration throws, the flag stays unset and the next call runs them all again.
    std::call_once(once, [] {
        vm::db::SchemaRegistry &reg = vm::db::SchemaRegistry::instance();
        registerTablesOr(reg);
        registerTablesCr(reg);
        registerTablesSt(reg);
        registerTablesGa(reg);
        registerTablesTax(reg);
        registerViews();
    });
}

} // namespace vm::schema
