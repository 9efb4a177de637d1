#pragma once
// The short code lists edited whole in a grid: currencies (curtype) and goods kinds (kind).

#include "framework/formdecl.h"

namespace vm::masterdata {

ListDecl currencyListDecl();
ListDecl kindListDecl();
void registerListWindows();

} // namespace vm::masterdata
