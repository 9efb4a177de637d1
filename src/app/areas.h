#pragma once
// The feature areas of the program, in their order. Each area exports one registration function
// that makes its windows, pick lists and openers known to the form factory; the program runs
// them all at start (after the shell's own), and the window test opens what they registered.
//
// A new area adds one line to the list in areas.cpp and links its library in CMakeLists.txt.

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
