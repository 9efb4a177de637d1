#pragma once
// The windows of the shell, made openable by name, and the shell's own settings.

#include <functional>

namespace vm {

// Registers getpass, funor and vmtool with the form factory, the setting that keeps the hash of
// the single login password, and the technician console that Init opens.
void registerShellForms();

// The structure update until the maintenance window exists: opens the site's store, building a
// new one, and creates the tables and index tags that an existing store lacks. No table that
// exists is replaced, so no row is lost. False (message shown) when the store cannot be used.
bool updateStoreStructure();

} // namespace vm
