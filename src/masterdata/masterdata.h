#pragma once
// The master-data windows: room types, rooms and the rest-day calendar, each with its pick
// list, query window, hit list and browse window, registered with the form factory by name.

namespace vm {

void registerMasterdata();

} // namespace vm
