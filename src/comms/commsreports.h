#pragma once
// The report windows of messages and to-dos (framework report shape, layouts in the report
// folder, shipped as defaults in resources/reports):
//
//   psvevent "留言記錄列印"     modal, the opener's tables: the stored message of the number given
//                               (rpsvevent; an unknown number prints an empty report)
//   pdaymsg  "期間服務明細表"   cell 6,17: the messages of a date range (preset to the stored
//                               range), a customer name equal to the 50 bytes a message holds, a
//                               staff code, closed / open / all (rpdaymsg); by date
//   pdwkmsg  "期間待辦明細列印" cell 6,27: the to-dos entered from (empty) .. to (_xtoday), one
//                               handler, a subject containing the literal text (rpdwkmsg); by the
//                               shown date, then number
//
// The selections without widgets are given for the tests: criteria in, rows out.

#include "framework/reporttable.h"

namespace vm::db {
class DataSession;
}

namespace vm::comms {

ReportTable selectPsvevent(db::DataSession &s, const ReportInputs &in);
ReportTable selectPdaymsg(db::DataSession &s, const ReportInputs &in);
ReportTable selectPdwkmsg(db::DataSession &s, const ReportInputs &in);

void registerCommsReports();

} // namespace vm::comms
