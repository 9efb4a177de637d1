#pragma once
// The money reports of the accounts pad: period receipts (pdaypay, summary or detail), refunds
// (pcashback), unpaid stays (punpay) and the settlement list by customer (pctmde). Selections
// without widgets: criteria in (ReportInputs, by the names the windows give their inputs),
// result table out; the declarations of their windows.
//
// Input names: customer range "customers", staff range "staff" (pdaypay), room range "rooms"
// (punpay), date range "dates"; keys "salcno" (booking), "salesno" (staff), "hstno" (room type);
// the name text "ctmname"; options "format" (pdaypay: 1 總表, 2 明細表) and "kind" (pcashback:
// 1 取消, 2 保留, 3 沒收, 4 退還訂金, 5 全部).
//
// Range ends are cut to the key's width and compared without trailing blanks; a blank from-end
// has no lower bound, a to-end always bounds (a blank one keeps only blank keys). An empty
// from-date has no lower bound, an empty to-date keeps only empty dates. The name filter is a
// case-sensitive substring test done in C++ (never a LIKE pattern); key filters compare whole
// codes without trailing blanks.

#include "framework/reportwindow.h"
#include "platform/text/decimal.h"

namespace vm::db {
class DataSession;
}

namespace vm::reports {

// The payment kinds used on a detail row: 現金 轉帳 劃撥 匯款 信用卡 期票 其他 折讓 in that
// order for each non-zero amount of cashpay, tranpay, spay, ttpay, crdpay, checkpay, othpay,
// dispay, each followed by an ideographic space.
QString payKinds(const QList<text::Decimal> &eightKinds);

ReportTable selectPdaypay(db::DataSession &session, const ReportInputs &in);
ReportTable selectPcashback(db::DataSession &session, const ReportInputs &in);
ReportTable selectPunpay(db::DataSession &session, const ReportInputs &in);
ReportTable selectPctmde(db::DataSession &session, const ReportInputs &in);

ReportDecl pdaypayDecl();
ReportDecl pcashbackDecl();
ReportDecl punpayDecl();
ReportDecl pctmdeDecl();

} // namespace vm::reports
