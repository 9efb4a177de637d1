#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace vm::sheet {

// The largest sheet a workbook can hold.
inline constexpr int kMaxSheetRows = 1048576;
inline constexpr int kMaxSheetColumns = 16384;

// What a workbook file may make the reader take, far above any real workbook: one part of the
// archive (a worksheet, the shared strings) unpacked, and one cell's text (a spreadsheet program
// keeps at most 32,767 characters in a cell). A file asking for more is refused before it costs
// that much.
inline constexpr qint64 kMaxWorkbookPartBytes = qint64(128) << 20;
inline constexpr int kMaxCellCharacters = 1 << 20;

// One worksheet as read from a file: cells by row and column, 0-based. A cell holds QString
// (text), double (number), QDate (a number shown in a date format, or a date cell), bool, or is
// invalid (empty). Only the cells that hold something are kept, so a far cell costs no more
// than a near one.
struct SheetData {
    QString name;

    // One past the last row and column that hold a cell.
    int rowCount() const { return m_rows; }
    int columnCount() const { return m_columns; }
    QVariant cell(int row, int col) const;
    // The cell as text: numbers without a trailing ".0", dates as yyyy-MM-dd.
    QString text(int row, int col) const;
    // Sets a cell (rows and columns from 0 within the sheet limits; others are passed over).
    void setCell(int row, int col, const QVariant &value);

private:
    QHash<quint64, QVariant> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};

struct WorkbookData {
    QList<SheetData> sheets;
};

// Reads every worksheet of an .xlsx file (shared strings, inline strings, numbers, booleans,
// dates by their number format). Returns nullopt with a message on an unreadable file, on a
// cell or row beyond the sheet limits, and on a part or a cell larger than the bounds above (the
// message names it).
std::optional<WorkbookData> readXlsx(const QString &path, QString *error = nullptr);

// Reads every worksheet of a BIFF .xls file.
std::optional<WorkbookData> readXls(const QString &path, QString *error = nullptr);

// Chooses the reader by the file's contents (a zip archive is .xlsx, anything else .xls).
std::optional<WorkbookData> readWorkbook(const QString &path, QString *error = nullptr);

// "A" = 0, "B" = 1, "AA" = 26; the letters of a cell reference such as "C12" (row part ignored).
// Letters beyond the sheet's last column give kMaxSheetColumns.
int columnFromReference(const QString &ref);

} // namespace vm::sheet
