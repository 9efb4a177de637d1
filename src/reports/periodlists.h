#pragma once
// The period lists of bookings, stays, consumed goods and held deposits, without widgets:
// criteria in (ReportInputs, by the names the windows give their inputs), result table out.
//
//   pdayorsitem  booked room lines with their booking: date ranges "booked" (the line's booking
//                date) and "arrive" (its first night), key ranges "customers" and "staff" (ends
//                cut to 10 characters), texts "ctmname", "phone" (tel1 or mobtel), "casename"
//                (contained, literally, as typed), keys "hsno", "hstno"; options "state" (1 結清, 2 保留,
//                3 取消, 4 全部), "queue" (1 正取, 2 備取, 3 全部), "confirm" (1 待確認,
//                2 已確認, 3 全部). A booking's amounts stand on its last listed row only.
//   pdaystay     stays by first night: "arrive", "customers", texts "ctmname", "phone",
//                "casename" (trimmed), keys "hsno", "hstno", "salesno"; option "paid" (1 已付: nothing
//                unpaid, 2 未付: something unpaid or overpaid, 3 全部).
//   pdaygoods    goods summed per item: "dates" (the goods line's date), key ranges "goods",
//                "customers", text "ctmname"; option "kind" (1 booking goods of bookings neither
//                held nor cancelled, 2 stay goods).
//   pdayhold     keep-deposit refunds by hold date "dates" with their booking, "customers",
//                text "ctmname", key "salesno"; one row per refund, by booking number.
//
// Rows come in stored order (pdayorsitem, pdaystay). An empty date range end keeps only empty
// dates; an empty start has no lower bound; a blank key end leaves its side open.

#include "framework/reporttable.h"

namespace vm::db {
class DataSession;
}

namespace vm::reports {

ReportTable selectPdayorsitem(db::DataSession &session, const ReportInputs &in);
ReportTable selectPdaystay(db::DataSession &session, const ReportInputs &in);
ReportTable selectPdaygoods(db::DataSession &session, const ReportInputs &in);
ReportTable selectPdayhold(db::DataSession &session, const ReportInputs &in);

// pdayorsitem's layout: rpdayorsitem2 (no subtotals) when a room or a room type is given.
QString pdayorsitemLayout(const ReportInputs &in);

} // namespace vm::reports
