#pragma once
// Goods (goods) with their kinds and currencies, the goods pick list, query, hit list, browse,
// print, copy-source and picture windows.

#include "framework/formdecl.h"
#include "framework/reportwindow.h"

namespace vm::masterdata {

// The goods form's declaration; kinds are the items of its kind drop-down (a blank first).
FormDecl goodsDecl(const QStringList &kinds);
ReportDecl goodsPrintDecl();
void registerGoodsWindows();

} // namespace vm::masterdata
