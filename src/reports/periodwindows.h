#pragma once
// The period list windows: pdayorsitem (booked room lines), pdaystay (stays), pdaygoods (goods
// consumed per item) and pdayhold (held deposits expiring). Their selections live without
// widgets in periodlists.h.

#include "framework/reportwindow.h"

namespace vm::reports {

ReportDecl pdayorsitemDecl();
ReportDecl pdaystayDecl();
ReportDecl pdaygoodsDecl();
ReportDecl pdayholdDecl();

} // namespace vm::reports
