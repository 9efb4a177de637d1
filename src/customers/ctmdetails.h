#pragma once
// The detail windows of the customer form: the user-defined values ctmsetff, the talk records
// ctmritem with the memo editor recform_uv, the pitched products ctmsitem, the contacts ctmcitem
// and the talk header ctmrec_rem. Each is a detail window (framework/detailwindow.h) over the
// customer form's views, opened with the form's mode and session.

#include "framework/detailwindow.h"
#include "framework/xbrowse.h"
#include "platform/text/decimal.h"

#include <QSqlDatabase>

namespace vm::customers {

// The margin of a pitched product once its trade price is left: the quoted minus the trade price
// when the margin is 0, else the margin as it stands.
text::Decimal productMargin(text::Decimal quoted, text::Decimal trade, text::Decimal margin);

// The columns of the contact, talk and pitched-product grids (the customer form's windows and the
// talk-record form's pages); the contacts' job titles are read from the connection.
QList<XColumn> contactColumns(const QSqlDatabase &db);
QList<XColumn> talkColumns();
QList<XColumn> productColumns();
// The talk grid's steps: a double click on 負責業務 picks a staff member (seeksales '', 10, 10) and
// stores the name; the row button 內容 opens the memo window with the window's mode and session.
void wireTalkGrid(stdforms *window, xbrowse *grid, const QString &memoWindow);
// The pitched-product grid's margin, on leaving 同業價.
void wireProductGrid(xbrowse *grid);
// The memo window of the current talk row of `view` (recform_uv, recform).
void registerMemoWindow(const QString &name, const QString &view);

void registerDetailWindows();

} // namespace vm::customers
