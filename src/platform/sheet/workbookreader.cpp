/*
 * Reads .xlsx and .xls files into the same WorkbookData, so callers need not know the format.
 * readWorkbook picks the reader by the first bytes: readXlsx unpacks the XML parts with minizip,
 * readXls asks FreeXL cell by cell. Both hand their values to SheetData::setCell, numbers as
 * double and dates as QDate. In an .xlsx file the cells only point into the shared strings and
 * styles, so those are loaded before the sheets. Parts, files and cell texts over their bounds end
 * the reading with a message and no partial workbook.
 */
#include "platform/sheet/workbookreader.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <freexl.h>
#include <minizip/unzip.h>

namespace vm::sheet {

// Looks a cell up under one 64-bit key, the row in the upper half and the column in the lower; row
// 1, column 4 is 0x0000000100000004. Empty cells and negative positions both give an invalid
// QVariant.
QVariant SheetData::cell(int row, int col) const
{
    if (row < 0 || col < 0)
        return {};
    return m_cells.value((quint64(row) << 32) | quint32(col));
}

void SheetData::setCell(int row, int col, const QVariant &value)
{
    // Positions outside the sheet are dropped without a sign. Negative ones from odd references in
    // a file end here, so the readers need not check for them.
    if (row < 0 || col < 0 || row >= kMaxSheetRows || col >= kMaxSheetColumns)
        return;
    m_cells.insert((quint64(row) << 32) | quint32(col), value);
    // The counts are one past the furthest cell set, not the number of cells: a single value at
    // row 3, column 5 makes 4 rows and 6 columns.
    m_rows = std::max(m_rows, row + 1);
    m_columns = std::max(m_columns, col + 1);
}

QString SheetData::text(int row, int col) const
{
    const QVariant v = cell(row, col);
    switch (v.typeId()) {
    case QMetaType::Double:
        // Fifteen significant digits hide binary rounding, so 0.1 + 0.2 prints as 0.3 and 36.0 as
        // 36. From 1e15 on the output turns to exponent form.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    default:
        // Strings come through as they are, and an empty cell gives an empty string.
        return v.toString();
    }
}

// Reads the leading letters as a number of base 26 counted from one and returns it as a 0-based
// index: E2 is 5 - 1 = 4, AA10 is 27 - 1 = 26. It stops at the first other character and gives -1
// if no letter came before it.
int columnFromReference(const QString &ref)
{
    int col = 0;
    bool any = false;
    for (QChar c : ref) {
        const char16_t u = c.toUpper().unicode();
        if (u < 'A' || u > 'Z')
            break;
        // The cap is applied at each letter, so a long run of letters cannot overflow. It leaves
        // kMaxSheetColumns as the index returned, the first one the caller refuses.
        col = std::min(col * 26 + (u - 'A' + 1), kMaxSheetColumns + 1);
        any = true;
    }
    return any ? col - 1 : -1;
}

namespace {

// A 1-based row number as written in the file; 0 for one that is not a number, and one past
// the sheet's last row for any number beyond it.
int rowNumber(QStringView digits)
{
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    // Text that starts with a digit but does not parse, such as a number too long for 64 bits,
    // counts as beyond the sheet. The caller then refuses the file instead of losing the cell.
    if (!ok)
        return digits.size() > 0 && digits.front().isDigit() ? kMaxSheetRows + 1 : 0;
    return int(std::min<qlonglong>(n, kMaxSheetRows + 1));
}

QString beyondTheSheet(const QString &sheet, const QString &where)
{
    return QStringLiteral("工作表「%1」的儲存格 %2 超出試算表範圍(最多 %3 列、%4 欄),無法讀取此檔案")
        .arg(sheet, where)
        .arg(kMaxSheetRows)
        .arg(kMaxSheetColumns);
}

// Excel serial day number (1900 system) to a date. The system counts a 29 February 1900 that
// never was, so serials before 61 are one day later than the plain count.
QDate serialToDate(double serial)
{
    // The cast cuts off the time of day. Serial 59 gives 28 February 1900, 60 and 61 both give 1
    // March, and 46013 gives 22 December 2025.
    const qint64 day = qint64(serial);
    return day < 61 ? QDate(1899, 12, 31).addDays(day) : QDate(1899, 12, 30).addDays(day);
}

bool isDateFormatCode(const QString &code)
{
    QString c = code;
    // Quoted text, bracketed parts and escaped characters go first, as their letters are no date
    // fields: [Red]0 contains a d and is still a number.
    c.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]|\\\\.")));
    // A code with General in it counts as a number, whatever other letters it has.
    if (c.contains(QLatin1String("General"), Qt::CaseInsensitive))
        return false;
    // A d or y decides at once. A lower-case m alone counts only where no digit place stands
    // beside it: mmm is a date, 0.0 m is not.
    return c.contains(QRegularExpression(QStringLiteral("[dDyY]")))
        || (c.contains(QLatin1Char('m')) && !c.contains(QLatin1Char('0')) && !c.contains(QLatin1Char('#')));
}

// Built-in formats may be used without a numFmt element that spells out their code, so they have
// to be known by id. For example 14 is a date here and 4 is not.
bool isBuiltInDateFormat(int id)
{
    return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

// Owns the minizip handle and closes it when it goes out of scope, which covers the many early
// returns of readXlsx. Copying is ruled out because two copies would close the same handle.
class Zip
{
public:
    explicit Zip(const QString &path) : m_file(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Zip()
    {
        if (m_file)
            unzClose(m_file);
    }
    Zip(const Zip &) = delete;
    Zip &operator=(const Zip &) = delete;
    bool isOpen() const { return m_file != nullptr; }

    // One member, found by name without regard to case. A member that says it unpacks to more
    // than the bound, or does so whatever it says, gives nothing and marks the archive
    // oversized() with that member's name.
    std::optional<QByteArray> entry(const QString &name)
    {
        if (!m_file || unzLocateFile(m_file, name.toUtf8().constData(), 2) != UNZ_OK)
            return std::nullopt;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(m_file, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return std::nullopt;
        // The declared size is tested before anything is unpacked; the loop below counts the real
        // bytes, since the declaration is only a claim.
        if (info.uncompressed_size > quint64(kMaxWorkbookPartBytes)) {
            m_oversized = name;
            return std::nullopt;
        }
        if (unzOpenCurrentFile(m_file) != UNZ_OK)
            return std::nullopt;
        QByteArray data;
        char buf[65536];
        int n;
        while ((n = unzReadCurrentFile(m_file, buf, sizeof buf)) > 0) {
            // Tested before appending, so data does not grow past the bound. A member of exactly
            // the bound is accepted.
            if (data.size() + n > kMaxWorkbookPartBytes) {
                unzCloseCurrentFile(m_file);
                m_oversized = name;
                return std::nullopt;
            }
            data.append(buf, n);
        }
        // minizip reports a checksum mismatch only on closing a member that was read to its end,
        // so the result of the close matters as much as that of the last read.
        const bool crcOk = unzCloseCurrentFile(m_file) == UNZ_OK;
        // Absent and unreadable members look alike to the caller: no value, with oversized() left
        // as it was.
        if (n < 0 || !crcOk)
            return std::nullopt;
        return data;
    }
    // The member that was larger than the bound, if one was.
    const QString &oversized() const { return m_oversized; }

private:
    unzFile m_file;
    QString m_oversized;
};

QString partTooLarge(const QString &part)
{
    // The shift by 20 turns bytes into whole megabytes.
    return QStringLiteral("試算表檔案中的 %1 超過 %2 MB,無法讀取此檔案").arg(part).arg(kMaxWorkbookPartBytes >> 20);
}

QString cellTooLarge(const QString &sheet, const QString &where)
{
    return QStringLiteral("工作表「%1」的儲存格 %2 內容超過 %3 字,無法讀取此檔案").arg(sheet, where).arg(kMaxCellCharacters);
}

// The text of an <si> or <is> element: every <t> outside phonetic runs.
QString readStringItem(QXmlStreamReader &x, const QString &endName)
{
    // Expects the reader to stand on the opening element and leaves it on the matching end, so the
    // caller's loop goes on behind the item. Formatting runs are joined without a separator.
    // Damaged XML ends the loop as well, because atEnd() is then true.
    QString text;
    int phonetic = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement()) {
            if (x.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (x.name() == QLatin1String("t") && phonetic == 0)
                text += x.readElementText();
        } else if (x.isEndElement()) {
            if (x.name() == QLatin1String("rPh"))
                --phonetic;
            else if (x.name() == endName)
                break;
        }
    }
    return text;
}

QString resolveTarget(const QString &target)
{
    // A target with a leading slash counts from the root of the archive, whose member names have
    // no such slash. Others are relative to the folder of workbook.xml: worksheets/other.xml
    // becomes xl/worksheets/other.xml.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

std::optional<WorkbookData> readXlsx(const QString &path, QString *error)
{
    auto fail = [&](const QString &m) -> std::optional<WorkbookData> {
        if (error)
            *error = m;
        return std::nullopt;
    };
    Zip zip(path);
    if (!zip.isOpen())
        return fail(QStringLiteral("not an .xlsx workbook: %1").arg(path));

    // Shared strings.
    QStringList shared;
    // The part is optional, as a workbook may hold no shared text. Cells refer to a string by its
    // position, so an empty item must take its place in the list too.
    if (auto data = zip.entry(QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader x(*data);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                shared << readStringItem(x, QStringLiteral("si"));
                if (shared.last().size() > kMaxCellCharacters)
                    return fail(QStringLiteral("試算表檔案中的第 %1 個共用字串內容超過 %2 字,無法讀取此檔案")
                                    .arg(shared.size())
                                    .arg(kMaxCellCharacters));
            }
        }
    }
    // entry() gives no value both for an absent part and for one over the bound. Only this check
    // tells them apart, and it must come before the reading goes on as if the part were absent.
    if (!zip.oversized().isEmpty())
        return fail(partTooLarge(zip.oversized()));

    // Styles: which cell formats show dates.
    QVector<bool> xfIsDate;
    if (auto data = zip.entry(QStringLiteral("xl/styles.xml"))) {
        QSet<int> customDates;
        QXmlStreamReader x(*data);
        // Other lists in styles.xml hold xf elements too. Counting those would shift the positions
        // by which cells refer to their style.
        bool inCellXfs = false;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == QLatin1String("numFmt")) {
                    const auto a = x.attributes();
                    // The numFmt elements stand before cellXfs in the part, so the set of custom
                    // dates is complete when the xf entries are judged.
                    if (isDateFormatCode(a.value(QLatin1String("formatCode")).toString()))
                        customDates.insert(a.value(QLatin1String("numFmtId")).toInt());
                } else if (x.name() == QLatin1String("cellXfs")) {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == QLatin1String("xf")) {
                    const int id = x.attributes().value(QLatin1String("numFmtId")).toInt();
                    xfIsDate << (isBuiltInDateFormat(id) || customDates.contains(id));
                }
            } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
                inCellXfs = false;
            }
        }
    }
    if (!zip.oversized().isEmpty())
        return fail(partTooLarge(zip.oversized()));

    // Relationships: r:id -> part name.
    QHash<QString, QString> rels;
    if (auto data = zip.entry(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader x(*data);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("Relationship")) {
                const auto a = x.attributes();
                rels.insert(a.value(QLatin1String("Id")).toString(),
                            resolveTarget(a.value(QLatin1String("Target")).toString()));
            }
        }
    }

    if (!zip.oversized().isEmpty())
        return fail(partTooLarge(zip.oversized()));
    auto book = zip.entry(QStringLiteral("xl/workbook.xml"));
    if (!zip.oversized().isEmpty())
        return fail(partTooLarge(zip.oversized()));
    if (!book)
        return fail(QStringLiteral("not an .xlsx workbook: %1").arg(path));
    QList<QPair<QString, QString>> sheetParts;
    {
        QXmlStreamReader x(*book);
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == QLatin1String("sheet")) {
                const auto a = x.attributes();
                QString rid;
                // The attribute is written with a namespace prefix, usually r:id, and the prefix
                // is up to the file. Comparing the local name finds it under any prefix and does
                // not match sheetId.
                for (const auto &attr : a)
                    if (attr.name() == QLatin1String("id"))
                        rid = attr.value().toString();
                // An id without a relationship gives an empty part name, which is refused below as
                // a missing worksheet. The order here becomes the order of the sheets in the
                // result.
                sheetParts.append({a.value(QLatin1String("name")).toString(), rels.value(rid)});
            }
        }
        if (x.hasError())
            return fail(QStringLiteral("damaged workbook: %1").arg(x.errorString()));
    }

    WorkbookData out;
    for (const auto &[name, part] : sheetParts) {
        SheetData s;
        s.name = name;
        auto data = part.isEmpty() ? std::nullopt : zip.entry(part);
        if (!zip.oversized().isEmpty())
            return fail(partTooLarge(zip.oversized()));
        // One missing worksheet fails the whole workbook, so the caller does not get a list with a
        // sheet silently left out.
        if (!data)
            return fail(QStringLiteral("worksheet %1 missing in %2").arg(name, path));
        QXmlStreamReader x(*data);
        // The position runs along with the file, since rows and cells may leave out their
        // reference. Starting at -1 makes a first row without a number row 0.
        int row = -1, nextCol = 0;
        QString rowText;   // the row as the file names it
        while (!x.atEnd()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == QLatin1String("row")) {
                const auto r = x.attributes().value(QLatin1String("r"));
                row = r.isEmpty() ? row + 1 : rowNumber(r) - 1;
                rowText = r.isEmpty() ? QString::number(row + 1) : r.toString();
                nextCol = 0;
            } else if (x.name() == QLatin1String("c")) {
                const auto a = x.attributes();
                const QString ref = a.value(QLatin1String("r")).toString();
                int col = ref.isEmpty() ? nextCol : columnFromReference(ref);
                // A cell's own reference wins over the number of its row element, and the row
                // stays changed for the cells that follow.
                if (!ref.isEmpty()) {
                    const qsizetype at = ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")));
                    if (at >= 0)
                        row = rowNumber(QStringView(ref).mid(at)) - 1;
                }
                // setCell would drop such a cell without a word; refusing the file here tells the
                // user that data would be lost.
                if (row >= kMaxSheetRows || col >= kMaxSheetColumns)
                    return fail(beyondTheSheet(name, ref.isEmpty() ? QStringLiteral("(列 %1,欄 %2)").arg(rowText).arg(col + 1) : ref));
                // A following cell without a reference goes directly to the right: after E2, index
                // 4, it lands in 5.
                nextCol = col + 1;
                const QString t = a.value(QLatin1String("t")).toString();
                const int style = a.value(QLatin1String("s")).toInt();
                QString v;
                QString inlineText;
                bool hasInline = false;
                // Takes the whole cell up to its end element, so the outer loop sees none of its
                // children. A formula element is passed over and its stored result in v is used.
                while (!x.atEnd()) {
                    x.readNext();
                    if (x.isStartElement()) {
                        if (x.name() == QLatin1String("v"))
                            v = x.readElementText();
                        else if (x.name() == QLatin1String("is")) {
                            inlineText = readStringItem(x, QStringLiteral("is"));
                            hasInline = true;
                        }
                    } else if (x.isEndElement() && x.name() == QLatin1String("c")) {
                        break;
                    }
                }
                if (v.size() > kMaxCellCharacters || inlineText.size() > kMaxCellCharacters)
                    return fail(cellTooLarge(name, ref.isEmpty() ? QStringLiteral("(列 %1,欄 %2)").arg(rowText).arg(col + 1) : ref));
                QVariant value;
                // Here v is a position in the shared strings, not text. One outside the list
                // leaves the value invalid, and the cell stays empty.
                if (t == QLatin1String("s")) {
                    const int i = v.toInt();
                    if (i >= 0 && i < shared.size())
                        value = shared[i];
                } else if (t == QLatin1String("inlineStr")) {
                    value = hasInline ? inlineText : v;
                } else if (t == QLatin1String("str") || t == QLatin1String("e")) {
                    // Results of text formulas and error values such as #DIV/0! are kept as the
                    // text in the file.
                    value = v;
                } else if (t == QLatin1String("b")) {
                    value = v == QLatin1String("1");
                } else if (t == QLatin1String("d")) {
                    // Ten characters hold the date of an ISO timestamp: 2025-12-22T08:30:00 gives
                    // 2025-12-22.
                    value = QDate::fromString(v.left(10), Qt::ISODate);
                } else if (!v.isEmpty()) {
                    bool ok = false;
                    const double n = v.toDouble(&ok);
                    // Dates are stored as plain numbers, and only the style tells them apart. A
                    // cell without a style uses entry 0, and a style beyond the list leaves the
                    // number as it is.
                    if (ok && style >= 0 && style < xfIsDate.size() && xfIsDate[style])
                        value = serialToDate(n);
                    else if (ok)
                        value = n;
                    else
                        value = v;
                }
                // Cells with only a format are not stored, so they do not widen the sheet's row
                // and column counts.
                if (value.isValid())
                    s.setCell(row, col, value);
            }
        }
        // An XML error also ends the loop above, so without this check a sheet cut off halfway
        // would pass for a complete one.
        if (x.hasError())
            return fail(QStringLiteral("damaged worksheet %1: %2").arg(name, x.errorString()));
        out.sheets << s;
    }
    return out;
}

std::optional<WorkbookData> readXls(const QString &path, QString *error)
{
    auto fail = [&](const QString &m) -> std::optional<WorkbookData> {
        if (error)
            *error = m;
        return std::nullopt;
    };
    // The older format is not packed: the whole file is what the reader takes, so the file itself
    // is held to the bound of one part, and only a regular file is opened.
    const QFileInfo info(path);
    // A missing file passes this test and is refused when FreeXL tries to open it.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("not an .xls workbook: %1").arg(path));
    if (info.size() > kMaxWorkbookPartBytes)
        return fail(partTooLarge(info.fileName()));
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(path).constData(), &handle) != FREEXL_OK) {
        // FreeXL may have set the handle even though opening failed, so it is released here too.
        if (handle)
            freexl_close(handle);
        return fail(QStringLiteral("not an .xls workbook: %1").arg(path));
    }
    unsigned int count = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count);
    WorkbookData out;
    for (unsigned short i = 0; i < count; ++i) {
        SheetData s;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK && name)
            s.name = QString::fromUtf8(name);
        // The calls below for size and cells work on the active worksheet, so it must be selected
        // first. A sheet that cannot be selected or measured is left out of the result.
        if (freexl_select_active_worksheet(handle, i) != FREEXL_OK)
            continue;
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(handle, &rows, &cols) != FREEXL_OK)
            continue;
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell;
                if (freexl_get_cell_value(handle, r, c, &cell) != FREEXL_OK)
                    continue;
                QVariant v;
                switch (cell.type) {
                // Whole numbers become double as in the .xlsx reader, so callers meet one number
                // type for both formats.
                case FREEXL_CELL_INT: v = double(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: v = cell.value.double_value; break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    v = QString::fromUtf8(cell.value.text_value);
                    if (v.toString().size() > kMaxCellCharacters) {
                        // No object owns this handle, so a return from inside the loops has to
                        // close it first.
                        freexl_close(handle);
                        return fail(cellTooLarge(s.name, QStringLiteral("R%1C%2").arg(r + 1).arg(c + 1)));
                    }
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    // FreeXL hands dates over as text with the date in front; the first ten
                    // characters drop a time behind it. A time alone, below, stays text.
                    v = QDate::fromString(QString::fromUtf8(cell.value.text_value).left(10), Qt::ISODate);
                    break;
                case FREEXL_CELL_TIME: v = QString::fromUtf8(cell.value.text_value); break;
                default: break;
                }
                if (v.isValid())
                    s.setCell(int(r), int(c), v);
            }
        }
        out.sheets << s;
    }
    freexl_close(handle);
    return out;
}

std::optional<WorkbookData> readWorkbook(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("cannot open %1").arg(path);
        return std::nullopt;
    }
    // The content decides, not the suffix: a zip archive begins with PK, and anything else, even
    // an empty file, goes to the .xls reader, which refuses what it cannot open.
    const QByteArray head = f.read(4);
    // Closed before the readers start, because each opens the file again by its path.
    f.close();
    if (head.startsWith("PK"))
        return readXlsx(path, error);
    return readXls(path, error);
}

} // namespace vm::sheet
