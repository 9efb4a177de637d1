#pragma once
// Goods (goods) with their kinds and currencies, the goods pick list, query, hit list, browse,
// print, copy-source and picture windows.

#include "framework/formdecl.h"
#include "framework/reportwindow.h"

namespace vm::masterdata {

FormDecl goodsDecl();
ReportDecl goodsPrintDecl();
void registerGoodsWindows();

} // namespace vm::masterdata
