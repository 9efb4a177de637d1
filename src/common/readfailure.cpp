/*
 * Tells a failed read from an empty one: only a result whose ok is false brings a message, with
 * the engine's own reason.
 */
#include "common/readfailure.h"

#include "common/msgbox.h"
#include "common/settings.h"

namespace vm {

QString readFailureText(const QString &table, const db::QueryResult &failed)
{
    return tr2("W無法讀取資料表%1(%2)", "WThe table %1 cannot be read (%2)").arg(table, failed.error);
}

bool shownAsFailed(const QString &table, const db::QueryResult &r)
{
    if (r.ok)
        return false;
    msgbox(readFailureText(table, r));
    return true;
}

} // namespace vm
