/*
 * Turns row and slot counts into page numbers and into the limit and offset that readPage binds
 * behind the caller's values.
 */
#include "touch/paging.h"

namespace vm::touch {

int pageCount(int rows, int slotTotal)
{
    if (rows <= 0 || slotTotal < 2)
        return 0;
    const int per = slotTotal - 1;
    // Rounds up in whole numbers: 25 rows in 10 slots give (25 + 8) / 9 = 3 pages.
    return (rows + per - 1) / per;
}

int pageAfterNext(int current, int pages)
{
    return current < pages ? current + 1 : current;
}

int pageAfterBack(int current)
{
    return current > 1 ? current - 1 : current;
}

QString pageClause()
{
    return QStringLiteral(" LIMIT ? OFFSET ?");
}

QVariantList pageValues(int slotTotal, int page)
{
    const int per = std::max(slotTotal - 1, 0);
    // Page 3 of 10 slots binds 9 and 18.
    return {per, qint64(per) * std::max(page - 1, 0)};
}

ReadResult readPage(const TouchHost &host, const QString &statement, const QVariantList &values, int slotTotal,
                    int page, Source source)
{
    return readRecords(host, statement + pageClause(), values + pageValues(slotTotal, page), source);
}

} // namespace vm::touch
