#pragma once
// The staff file (sales) with its pick list, query window, hit list and browse window.

#include "framework/formdecl.h"

#include <functional>

namespace vm::masterdata {

// The staff form's declaration; enterAddress is the action of the address button ("..." beside
// the address).
FormDecl staffDecl(const std::function<void()> &enterAddress = {});
void registerStaffWindows();

} // namespace vm::masterdata
