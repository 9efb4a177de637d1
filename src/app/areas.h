#pragma once
// The feature areas of the program, in their order. Each area exports one registration function
// that makes its windows, pick lists and openers known to the form factory; the program runs
// them all at start (after the shell's own), and the window test opens what they registered.
//
// A new area is added in three places: its folder in VMERP_AREAS of the top CMakeLists.txt (the
// build and the include order), its library among vm_areas' in src/app/CMakeLists.txt, and one
// line in the list in areas.cpp.

#include <QList>

namespace vm {

struct FeatureArea {
    const char *name;           // the area's folder under src ("masterdata")
    void (*registerWindows)();  // its one registration function
};

// Every feature area in the order of the design map (masterdata, booking, payments, ...).
const QList<FeatureArea> &featureAreas();

// Runs the registration function of every feature area.
void registerFeatureAreas();

} // namespace vm
