#pragma once
// The raw export of a report table: every field of every row as a comma-separated file that a
// spreadsheet opens, and the table shape the spreadsheet exports read.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

namespace vm {

// A table to export: field names and rows of field values (QString, vm::text::Decimal, QDate,
// int, bool as the store gives them).
struct TableRows {
    QStringList fields;
    QList<QVariantList> rows;

    int rowCount() const { return int(rows.size()); }
    int fieldIndex(const QString &name) const;      // case-insensitive; -1 when absent
    QVariant value(int row, int field) const;

    // A model's rows: field names from its horizontal header, values from Qt::EditRole.
    static TableRows fromModel(const QAbstractItemModel &model);
};

// One value as a CSV cell. Text beginning with '=', '+', '-' or '@' is written as a quoted text
// led by an apostrophe, so that no spreadsheet reads it as a formula; numbers stay numbers.
QString csvCell(const QVariant &value);

// Writes the table: the first line names the fields, then one line per row, lines ending in
// CR LF, UTF-8 with a byte-order mark (which spreadsheets take as the file's encoding).
bool writeCsv(const QString &path, const TableRows &table, QString *error = nullptr);

// The raw export: the table written to a new temporary file (tempfile kind "F" plus ".csv"),
// which then opens in the desktop's spreadsheet program. The file stays. Returns its path, or an
// empty string after telling the user why nothing was written.
QString exportRawCsv(const TableRows &table);
// The same CSV file (its first line naming the fields), but what opens in the spreadsheet program
// is a workbook of the rows alone, without that line: the file's name with ".xlsx". Returns the
// CSV file's path, or an empty string after telling the user why nothing was written.
QString exportRawCsvRowsOnly(const TableRows &table);

} // namespace vm
