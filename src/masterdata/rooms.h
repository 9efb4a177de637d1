#pragma once
// Declarations of the room-type and room windows (for the registration and the tests).

#include "framework/formdecl.h"

namespace vm::masterdata {

// Read when the window opens: the price decimals and the two user price captions.
FormDecl houseTypeDecl();
FormDecl houseDecl();

void registerRoomWindows();

} // namespace vm::masterdata
