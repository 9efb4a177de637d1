#pragma once
// The staff file (sales) with its pick list, query window, hit list and browse window.

#include "framework/formdecl.h"

namespace vm::masterdata {

FormDecl staffDecl();
void registerStaffWindows();

} // namespace vm::masterdata
