#pragma once
// The tables that the maintenance window packs, rebuilds and updates, database by database, in
// the order in which it walks them (and counts its progress).

#include "platform/db/structureupdate.h"

namespace vm::schema {

// CR, OR, ST, GA, TAX with their 54 tables.
const db::MaintenanceList &maintenanceList();

} // namespace vm::schema
