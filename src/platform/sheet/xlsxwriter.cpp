/*
 * Builds a one-sheet workbook in memory through libxlsxwriter and saves it on close. The
 * constructor creates the book and its sheet; the setters and writers then check isOpen() and do
 * nothing once creation has failed or the book is closed. The look of a cell passes through a
 * cache that turns equal CellFormat values into one library format. The cached formats live only
 * as long as the book, so none may be used after close().
 */
#include "platform/sheet/xlsxwriter.h"

#include <QFile>
#include <xlsxwriter.h>

namespace vm::sheet {

// Formats with the same key share one library format. A field added to CellFormat must be added
// here too, or cells differing only in it would take whichever look was made first. Bold with a
// thin left edge and nothing else gives "|0|100000||1000".
QString CellFormat::key() const
{
    return QStringLiteral("%1|%2|%3%4%5%6%7%8|%9|%10%11%12%13")
        .arg(fontName).arg(fontSize).arg(bold).arg(italic).arg(wrap).arg(alignTop).arg(centre)
        .arg(textNumberFormat).arg(numberFormat)
        .arg(int(left)).arg(int(right)).arg(int(top)).arg(int(bottom));
}

struct XlsxWriter::Impl {
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    QHash<QString, lxw_format *> formats;
    bool closed = false;

    static uint8_t border(Border b)
    {
        switch (b) {
        case Border::Thin: return LXW_BORDER_THIN;
        case Border::Medium: return LXW_BORDER_MEDIUM;
        case Border::None: break;
        }
        return LXW_BORDER_NONE;
    }

    lxw_format *format(const CellFormat &f)
    {
        const QString k = f.key();
        auto it = formats.constFind(k);
        if (it != formats.constEnd())
            return *it;
        // The workbook owns the new format and frees it in workbook_close, so the map holds plain
        // pointers and nothing here deletes them.
        lxw_format *x = workbook_add_format(book);
        if (!f.fontName.isEmpty())
            format_set_font_name(x, f.fontName.toUtf8().constData());
        if (f.fontSize > 0)
            format_set_font_size(x, f.fontSize);
        if (f.bold)
            format_set_bold(x);
        if (f.italic)
            format_set_italic(x);
        if (f.wrap)
            format_set_text_wrap(x);
        if (f.alignTop)
            format_set_align(x, LXW_ALIGN_VERTICAL_TOP);
        if (f.centre)
            format_set_align(x, LXW_ALIGN_CENTER);
        if (f.textNumberFormat)
            format_set_num_format(x, "@");
        else if (!f.numberFormat.isEmpty())
            format_set_num_format(x, f.numberFormat.toUtf8().constData());
        format_set_left(x, border(f.left));
        format_set_right(x, border(f.right));
        format_set_top(x, border(f.top));
        format_set_bottom(x, border(f.bottom));
        formats.insert(k, x);
        return x;
    }
};

XlsxWriter::XlsxWriter(const QString &path, const QString &sheetName)
    : d(std::make_unique<Impl>()), m_path(path)
{
    lxw_workbook_options options = {};
    // Cells stay in memory until the save, so they can be written in any order; constant-memory
    // mode would need them row by row.
    options.constant_memory = LXW_FALSE;
    options.tmpdir = nullptr;
    d->book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (d->book) {
        const QByteArray name = sheetName.toUtf8();
        d->sheet = workbook_add_worksheet(d->book, sheetName.isEmpty() ? nullptr : name.constData());
    }
}

// The result is dropped here; a caller that must know whether the save worked calls close() itself
// first.
XlsxWriter::~XlsxWriter()
{
    close();
}

bool XlsxWriter::isOpen() const
{
    return d->book && d->sheet && !d->closed;
}

void XlsxWriter::setColumnWidth(int col, double width)
{
    if (isOpen())
        worksheet_set_column(d->sheet, lxw_col_t(col), lxw_col_t(col), width, nullptr);
}

void XlsxWriter::setRowHeight(int row, double height)
{
    if (isOpen())
        worksheet_set_row(d->sheet, lxw_row_t(row), height, nullptr);
}

void XlsxWriter::hideGridlines()
{
    if (isOpen())
        worksheet_gridlines(d->sheet, LXW_HIDE_ALL_GRIDLINES);
}

void XlsxWriter::writeText(int row, int col, const QString &text, const CellFormat &fmt)
{
    if (isOpen())
        worksheet_write_string(d->sheet, lxw_row_t(row), lxw_col_t(col), text.toUtf8().constData(),
                               d->format(fmt));
}

void XlsxWriter::writeNumber(int row, int col, double value, const CellFormat &fmt)
{
    if (isOpen())
        worksheet_write_number(d->sheet, lxw_row_t(row), lxw_col_t(col), value, d->format(fmt));
}

void XlsxWriter::writeDate(int row, int col, const QDate &date, const CellFormat &fmt)
{
    if (!isOpen())
        return;
    // An invalid date still gets a formatted cell, so its borders are kept.
    if (!date.isValid()) {
        writeBlank(row, col, fmt);
        return;
    }
    CellFormat f = fmt;
    // A spreadsheet stores a date as a serial number, so without a date format the cell would show
    // a bare number. The format is changed on a copy, which gets its own cache key.
    if (f.numberFormat.isEmpty() || f.textNumberFormat) {
        f.textNumberFormat = false;
        f.numberFormat = QStringLiteral("yyyy/mm/dd");
    }
    lxw_datetime dt = {date.year(), date.month(), date.day(), 0, 0, 0};
    worksheet_write_datetime(d->sheet, lxw_row_t(row), lxw_col_t(col), &dt, d->format(f));
}

void XlsxWriter::writeBlank(int row, int col, const CellFormat &fmt)
{
    if (isOpen())
        worksheet_write_blank(d->sheet, lxw_row_t(row), lxw_col_t(col), d->format(fmt));
}

void XlsxWriter::mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const QString &text,
                            const CellFormat &fmt)
{
    if (isOpen())
        worksheet_merge_range(d->sheet, lxw_row_t(firstRow), lxw_col_t(firstCol), lxw_row_t(lastRow),
                              lxw_col_t(lastCol), text.toUtf8().constData(), d->format(fmt));
}

bool XlsxWriter::close(QString *error)
{
    if (d->closed)
        return true;
    // Set before the outcome is known, so the destructor's close() does not try again after a
    // failure.
    d->closed = true;
    if (!d->book) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(m_path);
        return false;
    }
    const lxw_error rc = workbook_close(d->book);
    // workbook_close frees the book even when it fails, so the pointer must not be used again.
    d->book = nullptr;
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

} // namespace vm::sheet
