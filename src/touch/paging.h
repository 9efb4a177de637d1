#pragma once
// The paging rule every pager and every filling button of the ordering controls follows: a
// container of N slots (at least 2) shows pages of N - 1 rows with its pager in the last place,
// so slot N is never filled. The page count is counted once, by whoever fills page 1; Next and
// Back only move the current page within 1 .. P.

#include "touch/conventions.h"

namespace vm::touch {

// P = ceiling(rows / (slots - 1)); 0 for an empty list (and for fewer than 2 slots).
int pageCount(int rows, int slotTotal);
// Next: up by one unless on the last page (or there is none).
int pageAfterNext(int current, int pages);
// Back: down by one unless on page 1.
int pageAfterBack(int current);

// Page `page` (from 1) of a list shown in `slotTotal` slots: rows (N - 1)(p - 1) + 1 .. (N - 1)p of
// the statement's rows, read by one query. The statement ends with its ORDER BY, which names
// the list's order and then the row's key, so that every read numbers the rows the same way;
// the row limit and offset are appended and bound after `values`.
// The row limit and offset of a page, for a statement that reads the page inside a larger one
// (the clause ends the inner statement; its values follow the inner statement's values).
QString pageClause();
QVariantList pageValues(int slotTotal, int page);

[[nodiscard]] ReadResult readPage(const TouchHost &host, const QString &statement, const QVariantList &values, int slotTotal,
                    int page, Source source = Source::Host);

} // namespace vm::touch
