#pragma once
// The touch-screen ordering controls: their frame (host interface and conventions), records,
// settings and scale reading. No window of the system places them; a host screen does.

namespace vm {

// Registers what the area adds to the program: the ordering settings. It opens no window.
void registerTouch();

} // namespace vm
