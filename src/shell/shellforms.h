#pragma once
// The windows of the shell, made openable by name, and the shell's own settings.

#include <functional>

namespace vm {

// Registers getpass, funor, vmtool and the maintenance window autondx with the form factory, the
// setting that keeps the hash of the single login password, and the technician console that Init
// opens.
void registerShellForms();

} // namespace vm
