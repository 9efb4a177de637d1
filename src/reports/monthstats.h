#pragma once
// The selections of the monthly statistics, without widgets: criteria in (ReportInputs, by the
// names the windows give their inputs), result table out.
//
// The night engine: a booking room line or a stay whose span overlaps the date range gives one
// night per whole unit of its nights quantity (tradeqty / dayqty), dated from stdate on; nights
// outside the range are dropped. The room statistics add each night (1, or its price) into the
// calendar month of its date (m1 .. m12), whatever the year; the customer stay totals take every
// stay with a night in the range once, with its whole amounts.
//
// Input names: date range "dates", room range "rooms", staff range "staff", goods range
// "goods"; single keys "hstno", "ctmno", "salesno"; options "state" (porsalcm: 1 結清, 2 保留,
// 3 取消, 4 全部), "source" (phousem) and "kind" (porsitemgm): 1 bookings, 2 stays; "grouping"
// (pstaym: 1 by customer number, 2 by customer name).

#include "framework/reporttable.h"

#include <QDate>
#include <QPair>

namespace vm::db {
class DataSession;
}

namespace vm::reports {

// The range a year box sets: 1 January to 31 December of the year, a Taiwan year (+1911) when
// taiwanYears; nothing (invalid dates) for 0.
QPair<QDate, QDate> yearRange(int year, bool taiwanYears);

// Nights of a span that lie in [from, to] (from invalid: no lower bound; to invalid: none).
// qtyScaled is the nights quantity as stored (thousandths); only its whole part counts.
// Calls night(date) for each, in date order.
template <typename F>
void forEachNight(const QDate &stdate, qint64 qtyScaled, const QDate &from, const QDate &to, F night)
{
    const qint64 n = qtyScaled / 1000;
    if (n < 1 || !stdate.isValid() || !to.isValid())
        return;
    QDate first = stdate;
    if (from.isValid() && first < from)
        first = from;
    QDate last = stdate.addDays(n - 1);
    if (last > to)
        last = to;
    for (QDate d = first; d <= last; d = d.addDays(1))
        night(d);
}

// The result columns of the room statistics (m1 .. m12 and totm N(13,0), or N(13,4) for amounts).
QList<db::FieldDef> monthColumns(bool amounts);

ReportTable selectPorsalcm(db::DataSession &session, const ReportInputs &in);
ReportTable selectPctmm(db::DataSession &session, const ReportInputs &in);
ReportTable selectPhousem(db::DataSession &session, const ReportInputs &in);
ReportTable selectPorsitemgm(db::DataSession &session, const ReportInputs &in);
ReportTable selectPstaym(db::DataSession &session, const ReportInputs &in);

} // namespace vm::reports
