#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

namespace vm::sheet {

// One worksheet as read from a file: rows of cells, 0-based. A cell holds QString (text),
// double (number), QDate (a number shown in a date format, or a date cell), bool, or is
// invalid (empty).
struct SheetData {
    QString name;
    QVector<QVector<QVariant>> rows;

    int rowCount() const { return int(rows.size()); }
    int columnCount() const;
    QVariant cell(int row, int col) const;
    // The cell as text: numbers without a trailing ".0", dates as yyyy-MM-dd.
    QString text(int row, int col) const;
};

struct WorkbookData {
    QList<SheetData> sheets;
};

// Reads every worksheet of an .xlsx file (shared strings, inline strings, numbers, booleans,
// dates by their number format). Returns nullopt with a message on an unreadable file.
std::optional<WorkbookData> readXlsx(const QString &path, QString *error = nullptr);

// Reads every worksheet of a BIFF .xls file.
std::optional<WorkbookData> readXls(const QString &path, QString *error = nullptr);

// Chooses the reader by the file's contents (a zip archive is .xlsx, anything else .xls).
std::optional<WorkbookData> readWorkbook(const QString &path, QString *error = nullptr);

// "A" = 0, "B" = 1, "AA" = 26; the letters of a cell reference such as "C12" (row part ignored).
int columnFromReference(const QString &ref);

} // namespace vm::sheet
