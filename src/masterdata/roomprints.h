#pragma once
// The print windows of the room types and the rooms.

namespace vm::masterdata {

// Registers phousetype and phouse.
void registerRoomPrints();

} // namespace vm::masterdata
