#pragma once

#include <QDate>
#include <QHash>
#include <QString>
#include <memory>

namespace vm::sheet {

// Border weights of a cell edge.
enum class Border { None = 0, Thin = 1, Medium = 2 };

// The look of one written cell. Cells with equal formats share one workbook format.
struct CellFormat {
    QString fontName;          // empty = the workbook default
    double fontSize = 0;       // 0 = the workbook default
    bool bold = false;
    bool italic = false;
    bool wrap = false;
    bool alignTop = false;
    bool centre = false;
    bool textNumberFormat = false;  // number format "@"
    QString numberFormat;           // e.g. "0.00", "yyyy-mm-dd"; ignored when textNumberFormat
    Border left = Border::None, right = Border::None, top = Border::None, bottom = Border::None;

    QString key() const;
};

// A new .xlsx workbook with one worksheet, written over libxlsxwriter. Rows and columns are
// 0-based. Nothing reaches the disk until close(); a writer destroyed unclosed closes itself.
class XlsxWriter
{
public:
    explicit XlsxWriter(const QString &path, const QString &sheetName = QString());
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    bool isOpen() const;
    QString path() const { return m_path; }

    void setColumnWidth(int col, double width);
    void setRowHeight(int row, double height);
    void hideGridlines();

    void writeText(int row, int col, const QString &text, const CellFormat &fmt = CellFormat());
    void writeNumber(int row, int col, double value, const CellFormat &fmt = CellFormat());
    void writeDate(int row, int col, const QDate &date, const CellFormat &fmt = CellFormat());
    void writeBlank(int row, int col, const CellFormat &fmt = CellFormat());
    // One text over a range of cells (a merged title).
    void mergeRange(int firstRow, int firstCol, int lastRow, int lastCol, const QString &text,
                    const CellFormat &fmt = CellFormat());

    // Writes the file. Returns false with a message when the file cannot be written.
    bool close(QString *error = nullptr);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_path;
};

} // namespace vm::sheet
