/*
 * Turns a table of typed values into a CSV file, and for one export also into a workbook, then
 * opens the result in the spreadsheet program. TableRows is the shared input, filled by fromModel
 * or by a caller; writeCsv passes each name and value through csvCell, which decides on format and
 * quoting. Both exports write the CSV first and open nothing unless the writing succeeded.
 */
#include "common/csvexport.h"

#include "common/eprint.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "platform/sheet/xlsxwriter.h"
#include "platform/text/decimal.h"

#include <QAbstractItemModel>
#include <QDate>
#include <QSaveFile>

namespace vm {

// The given name is trimmed, the stored ones are not; with duplicate names the first one wins.
int TableRows::fieldIndex(const QString &name) const
{
    const QString n = name.trimmed();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Checks against the row's own length, so a field missing from a short row gives an invalid
// QVariant.
QVariant TableRows::value(int row, int field) const
{
    if (row < 0 || row >= rows.size() || field < 0 || field >= rows[row].size())
        return {};
    return rows[row][field];
}

TableRows TableRows::fromModel(const QAbstractItemModel &model)
{
    TableRows t;
    const int cols = model.columnCount();
    for (int c = 0; c < cols; ++c)
        t.fields << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const int n = model.rowCount();
    t.rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row << model.data(model.index(r, c), Qt::EditRole);
        t.rows << row;
    }
    return t;
}

namespace {
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}
} // namespace

// Typed values are formatted and returned first, so the number -5 stays -5. Text goes on to the
// formula and quoting tests, where -5 gets a leading apostrophe and double quotes.
QString csvCell(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<text::Decimal>())
        return value.value<text::Decimal>().toString();
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        return QString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 comes out as 0.3.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? d.toString(QStringLiteral("yyyy/MM/dd")) : QString();
    }
    default:
        break;
    }
    const QString s = value.toString();
    if (!s.isEmpty() && QStringLiteral("=+-@").contains(s.front()))
        return quoted(QLatin1Char('\'') + s);
    // Text with blanks at either end is quoted too, so that they stay part of the value.
    if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n'))
        || s.contains(QLatin1Char('\r')) || s != s.trimmed())
        return quoted(s);
    return s;
}

bool writeCsv(const QString &path, const TableRows &table, QString *error)
{
    // QSaveFile writes to a temporary file and replaces the target in commit(), so a failure
    // leaves an existing file as it was. An earlier write error also makes commit() fail, which is
    // why write() is not tested.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray out("\xEF\xBB\xBF");
    QStringList line;
    for (const QString &name : table.fields)
        line << csvCell(name);
    out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    for (const QVariantList &row : table.rows) {
        line.clear();
        // Each line gets as many cells as there are fields: missing values become empty cells,
        // surplus ones are left out.
        for (int c = 0; c < table.fields.size(); ++c)
            line << csvCell(c < row.size() ? row[c] : QVariant());
        out += line.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    f.write(out);
    if (!f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString exportRawCsv(const TableRows &table)
{
    const QString path = tempfile(QStringLiteral("F")) + QStringLiteral(".csv");
    QString error;
    if (!writeCsv(path, table, &error)) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:")
               + path);
        return QString();
    }
    excelopen(path, 1);
    return path;
}

QString exportRawCsvRowsOnly(const TableRows &table)
{
    const QString path = tempfile(QStringLiteral("F")) + QStringLiteral(".csv");
    QString error;
    if (!writeCsv(path, table, &error)) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + path);
        return QString();
    }
    const QString sheetPath = path.chopped(4) + QStringLiteral(".xlsx");
    sheet::XlsxWriter sheet(sheetPath);
    // Data starts at sheet row 0. Decimals, ints, doubles and dates go in as typed cells; other
    // values go in as text, or not at all when that text is empty.
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < table.fields.size(); ++c) {
            const QVariant v = table.value(r, c);
            if (v.metaType() == QMetaType::fromType<text::Decimal>())
                sheet.writeNumber(r, c, v.value<text::Decimal>().toDouble());
            else if (v.metaType().id() == QMetaType::QDate)
                sheet.writeDate(r, c, v.toDate());
            else if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong
                     || v.metaType().id() == QMetaType::Double)
                sheet.writeNumber(r, c, v.toDouble());
            else if (!v.toString().isEmpty())
                sheet.writeText(r, c, v.toString());
        }
    }
    // isOpen() is tested first, so close() runs only on an open workbook.
    if (!sheet.isOpen() || !sheet.close(&error)) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + sheetPath);
        return QString();
    }
    excelopen(sheetPath, 1);
    return path;
}

} // namespace vm
