/*
 * Finds the staff name stored for a code; the blank-cell variant runs the same query and reduces
 * its result to plain text.
 */
#include "common/staffname.h"

namespace vm {

db::QueryResult readStaffName(const QSqlDatabase &db, const QString &salesno)
{
    const QString no = salesno.trimmed();
    if (no.isEmpty())
        return db::QueryResult::done();
    // Should a code occur twice, the row with the lowest _id wins.
    return db::runQuery(db, QStringLiteral("SELECT \"salesname\" FROM \"sales\" WHERE \"salesno\" = ? ORDER BY \"_id\" LIMIT 1"),
                        {no});
}

QString staffNameOrBlank(const QSqlDatabase &db, const QString &salesno)
{
    return readStaffName(db, salesno).value(QStringLiteral("salesname")).toString();
}

} // namespace vm
