#pragma once
// The name a staff code stands for, as the forms show it beside the code.

#include "platform/db/queryresult.h"

#include <QSqlDatabase>
#include <QString>

namespace vm {

// sales.salesname of the code (trimmed); no row for a blank code or one not on file, not ok with
// the store's reason when the staff file cannot be read.
[[nodiscard]] db::QueryResult readStaffName(const QSqlDatabase &db, const QString &salesno);

// The name, empty when there is none or the read failed (for a list cell, which shows no message).
QString staffNameOrBlank(const QSqlDatabase &db, const QString &salesno);

} // namespace vm
