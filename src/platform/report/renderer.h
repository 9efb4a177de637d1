#pragma once
// Runs a layout over rows into a page list.
//
// Bands: the title opens the first page, the page header and footer frame every page, each
// group prints its header when its expression changes (outermost first) and its footer when it
// ends (innermost first), the detail prints once per row, the summary after the last footer.
// A band that does not fit above the page footer moves to a new page.
// Totals ("aggregate") take every detail row; they start again at their "reset": the report, the
// page, or the start of a group level.
//
// Expressions see the row's fields by name, `_pageno` (the page being printed), `nTotpage`
// (the page count the caller gives) and the caller's variables (company data and the like).

#include "platform/report/layout.h"
#include "platform/report/pagelist.h"
#include "platform/report/rowsource.h"

#include <QImage>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vm::report {

// The largest picture file a layout may show, far above any photo or scan: a larger file is not
// read and its box stays empty. Only regular files are read (a pipe or a device never is).
inline constexpr qint64 kMaxPictureBytes = qint64(128) << 20;

// The picture in the file, read as above: a null image, with the reason naming the file in
// *refusal when the file is no regular file or is too large (a missing or unreadable picture
// gives a null image and no reason).
QImage readPictureFile(const QString &file, QString *refusal = nullptr);

struct RenderOptions {
    QVariantMap variables;             // further expression variables
    int totalPages = 0;                // what the layout reads as nTotpage
    QString dateFormat = QStringLiteral("0");  // date_format code for dates shown
    QStringList pictureFolders;        // looked in after the layout's own folder
    bool countOnly = false;            // a silent run: pages are counted, nothing is drawn
};

// Renders the whole report. Fails (nothing, *error set) when the layout names a field the rows
// lack or holds an expression that does not compile; an expression that fails on a row prints
// nothing there and is listed in PageList::errors.
std::optional<PageList> render(const Layout &layout, const RowSource &rows,
                               const RenderOptions &options = {}, QString *error = nullptr);

// The page count of a silent run (-1 with *error when the layout cannot run).
int countPages(const Layout &layout, const RowSource &rows, const RenderOptions &options = {},
               QString *error = nullptr);

// A value as a report prints it: numbers with the given decimals (-1: as they are) and
// optional thousands separators, dates in the date format, texts as they are.
QString formatValue(const QVariant &value, int decimals, bool thousands, const QString &dateFormat);

} // namespace vm::report
