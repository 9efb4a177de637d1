#pragma once
// A read that the engine could not run is said so, with its reason, instead of being taken for
// a read that found nothing.

#include "platform/db/queryresult.h"

#include <QString>

namespace vm {

// The warning of a failed read of table: "W無法讀取資料表<table>(<reason>)".
QString readFailureText(const QString &table, const db::QueryResult &failed);

// Shows readFailureText when r failed; true when it did (the caller then stops).
bool shownAsFailed(const QString &table, const db::QueryResult &r);

} // namespace vm
