/*
 * Imports one customer file in stages: slot names become columns, the file becomes raw rows, cells
 * become checked values, and the values are written. readFixed(), readCsv() and readSheet() all
 * fill a ReadResult, so run() treats their rows alike from there on. A fault in a row travels in
 * the row, while a failure of the whole file goes in the result. run() gathers faults over the
 * whole file and opens the write transaction only when there are none. Within it, rows are looked
 * up and written one after the other, so file order matters.
 */
#include "customerimport.h"

#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/sheet/workbookreader.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStringDecoder>

namespace vm::customers {

using text::Decimal;

namespace {

// Widest text a memo takes through the import.
constexpr int kMemoWidth = 250;
// Bad rows named in the box; the rest are counted.
constexpr int kListedFaults = 30;

// Null when the registry has no such table. importField() then finds no field, so run() stops at
// its name checks, and the table it dereferences when writing is known to exist.
const db::TableDef *customerTable()
{
    return db::SchemaRegistry::instance().table(QStringLiteral("ctm"));
}

// A row as read from the file: where it stands and its cells in column order (a text for the
// text files; a sheet's cell otherwise).
struct RawRow {
    // Counted from 1 for the messages. A CSV record that spans lines keeps the line it began on.
    int line = 0;
    // May hold fewer cells than there are columns when the row carries a fault, and more for a
    // long CSV record.
    QVector<QVariant> cells;
    QString fault;   // a fault of the whole row (too short, a cut inside a character)
};

// When error is set, run() gives up on the file and does not look at the rows.
struct ReadResult {
    QList<RawRow> rows;
    QString error;   // why the file cannot be read
    // Picks the word for a row in the fault messages, sheet row or text line.
    bool sheet = false;
};

// The text of a file: UTF-8 by its byte-order mark or by decoding cleanly, Big5 otherwise.
// Nothing when the bytes are neither, or are no text at all.
bool decodeText(const QByteArray &bytes, QString *out, QString *why)
{
    // Control bytes mark a binary file, or UTF-16 text with its zero bytes. 0x1a is let through
    // because old DOS text files end with it; the two text readers skip a line holding nothing
    // else.
    for (char c : bytes) {
        const uchar u = uchar(c);
        if (u < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != 0x1a) {
            *why = QStringLiteral("檔案不是文字檔");
            return false;
        }
    }
    QByteArray body = bytes;
    const bool bom = body.startsWith("\xEF\xBB\xBF");
    if (bom)
        body.remove(0, 3);
    {
        // UTF-8 must be tried before Big5: Big5 text seldom happens to be valid UTF-8, while a
        // Big5 decoder can accept UTF-8 bytes and return the wrong characters. Plain ASCII comes
        // out the same either way.
        QStringDecoder dec(QStringDecoder::Utf8);
        QString s = dec.decode(body);
        if (!dec.hasError()) {
            *out = s;
            return true;
        }
    }
    // The mark has declared the file to be UTF-8, so a bad byte is an error here and no reason to
    // try Big5.
    if (bom) {
        *why = QStringLiteral("檔案的 UTF-8 文字有錯誤的位元組");
        return false;
    }
    // Big5 is not among the encodings Qt has built in. It is looked up by name and may be absent
    // on a given system, hence the isValid() test.
    QStringDecoder dec("Big5");
    if (!dec.isValid()) {
        *why = QStringLiteral("無法讀取 Big5 文字");
        return false;
    }
    QString s = dec.decode(body);
    if (dec.hasError() || s.contains(QChar::ReplacementCharacter)) {
        *why = QStringLiteral("檔案的文字不是 Big5 也不是 UTF-8");
        return false;
    }
    *out = s;
    return true;
}

// Drops one empty piece at the end, the one left by a final line end: "a\r\nb\r\n" gives "a" and
// "b". Empty lines in between stay, because readFixed() takes line numbers from the index.
QStringList splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Fixed widths in Big5 bytes; a column that would end inside a character, or a line that ends
// before the last column, makes the row faulty.
void readFixed(const QString &text, const QList<ImportField> &cols, ReadResult *r)
{
    const QStringList lines = splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        // Skipped lines still count in i, so the numbers in messages match the file.
        if (line.isEmpty() || line == QLatin1String("\x1a"))
            continue;
        RawRow row;
        row.line = i + 1;
        qsizetype pos = 0;
        for (const ImportField &c : cols) {
            const int width = c.type == QLatin1Char('D') ? 8 : c.width;
            QString cell;
            int taken = 0;
            // Takes whole characters until the column's bytes are used up. With width 4 and the
            // text "A中文", A and 中 take 3 bytes and 文 would make 5, so the row is faulty; with
            // width 3 the column ends cleanly after 中.
            while (taken < width && pos < line.size()) {
                char32_t ch = line.at(pos).unicode();
                int units = 1;
                // A character outside the basic plane is two QChars but must be measured and moved
                // as one.
                if (line.at(pos).isHighSurrogate() && pos + 1 < line.size()) {
                    ch = QChar::surrogateToUcs4(line.at(pos), line.at(pos + 1));
                    units = 2;
                }
                const int w = text::charWidth(ch);
                if (taken + w > width) {
                    row.fault = QStringLiteral("欄位 %1 的寬度切在一個字的中間").arg(c.name.toUpper());
                    break;
                }
                cell += line.mid(pos, units);
                pos += units;
                taken += w;
            }
            // The break above left only the character loop; this one ends the columns. The row is
            // still added, so that run() can report it.
            if (!row.fault.isEmpty())
                break;
            // The last column must be padded to its full width too. Text beyond the last column is
            // ignored.
            if (taken < width) {
                row.fault = QStringLiteral("資料長度不足,欄位 %1 不完整").arg(c.name.toUpper());
                break;
            }
            row.cells << cell;
        }
        r->rows << row;
    }
}

// Comma-separated values, the first record a heading; a value may stand in double quotes (a
// doubled quote inside them is one quote, and they may hold commas and line ends).
void readCsv(const QString &text, const QList<ImportField> &cols, ReadResult *r)
{
    // Records are collected with the heading included, and the heading is dropped at the end.
    QList<RawRow> records;
    RawRow cur;
    QString field;
    // quoted says the present field has already had its quotes, so a second opening quote is plain
    // text. any says the record held a comma or a quote, which tells a line of just "" from an
    // empty one.
    bool quoted = false, inQuotes = false, any = false;
    int line = 1;
    cur.line = 1;
    auto endField = [&] {
        cur.cells << field;
        field.clear();
        quoted = false;
    };
    // An empty line yields a single empty cell with any unset and is dropped. A line holding ""
    // yields the same cell but is kept, because any is set.
    auto endRecord = [&] {
        endField();
        const bool blank = cur.cells.size() == 1 && cur.cells.first().toString().isEmpty();
        if (!blank || any)
            records << cur;
        cur = RawRow();
        any = false;
    };
    int quoteLine = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                // The pair is consumed together: "a""b" gives a"b.
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                // Line ends inside quotes belong to the value but still count, so later records
                // keep their true line numbers.
                if (ch == QLatin1Char('\n'))
                    ++line;
                field += ch;
            }
            continue;
        }
        // A quote opens a quoted value only at the start of a field. In 5" pipe it is an ordinary
        // character.
        if (ch == QLatin1Char('"') && field.isEmpty() && !quoted) {
            inQuotes = quoted = any = true;
            quoteLine = line;
        } else if (ch == QLatin1Char(',')) {
            endField();
            any = true;
        } else if (ch == QLatin1Char('\n')) {
            // Outside quotes the carriage return belongs to the line end. Inside quotes it was
            // kept as part of the value.
            if (field.endsWith(QLatin1Char('\r')))
                field.chop(1);
            endRecord();
            ++line;
            cur.line = line;
        } else {
            field += ch;
        }
    }
    // An unclosed quote swallows the rest of the file, so the message names the line where it
    // opened, not the last one.
    if (inQuotes) {
        r->error = QStringLiteral("第 %1 行的引號沒有結束").arg(quoteLine);
        return;
    }
    // The last record may lack a line end. After a final line end all three tests are false and no
    // extra record appears.
    if (!field.isEmpty() || any || !cur.cells.isEmpty())
        endRecord();
    // Starts at 1 to pass over the heading. Its captions are not compared with the slots; the slot
    // order alone decides which column is which.
    for (int i = 1; i < records.size(); ++i) {
        RawRow row = records.at(i);
        if (row.cells.size() == 1 && row.cells.first().toString() == QLatin1String("\x1a"))
            continue;
        // Extra cells do no harm, since run() reads just as many as there are columns.
        if (row.cells.size() < cols.size())
            row.fault = QStringLiteral("欄數不足(%1 欄,應有 %2 欄)").arg(row.cells.size()).arg(cols.size());
        r->rows << row;
    }
}

// Reads the first sheet, its columns from the left. Unlike the CSV reader it skips no heading: row
// 1 is data.
void readSheet(const QString &path, const QList<ImportField> &cols, ReadResult *r)
{
    QString why;
    const auto book = sheet::readWorkbook(path, &why);
    if (!book) {
        r->error = why.isEmpty() ? QStringLiteral("不是可讀的試算表") : why;
        return;
    }
    if (book->sheets.isEmpty()) {
        r->error = QStringLiteral("試算表沒有工作表");
        return;
    }
    r->sheet = true;
    const sheet::SheetData &s = book->sheets.first();
    for (int i = 0; i < s.rowCount(); ++i) {
        RawRow row;
        row.line = i + 1;
        bool any = false;
        for (int c = 0; c < cols.size(); ++c) {
            // Cells with nothing but blanks become null, so a row made up of them counts as empty
            // and is left out.
            QVariant v = s.cell(i, c);
            if (v.typeId() == QMetaType::QString && text::trimRight(v.toString()).isEmpty())
                v = QVariant();
            any = any || v.isValid();
            row.cells << v;
        }
        if (any)
            r->rows << row;
    }
}

// The fixed-width form has room for yyyyMMdd alone, which is why that form stands first and n is
// 1. The others also accept 2024-3-5, through yyyy-M-d.
QDate parseDate(const QString &t, bool fixed)
{
    static const char *const forms[] = {"yyyyMMdd", "yyyy-MM-dd", "yyyy/MM/dd", "yyyy-M-d", "yyyy/M/d"};
    const int n = fixed ? 1 : 5;
    for (int i = 0; i < n; ++i) {
        const QDate d = QDate::fromString(t, QLatin1String(forms[i]));
        if (d.isValid())
            return d;
    }
    return {};
}

// The value of one cell for its field, or a fault. A blank cell is null: 0, the empty date, "".
QVariant convert(const ImportField &f, const QVariant &cell, bool fixed, QString *fault)
{
    // Failure is told by the text in fault, not by the returned value, since an empty value is
    // also a proper result for a blank cell.
    const bool isText = cell.typeId() == QMetaType::QString;
    const QString raw = isText ? cell.toString() : QString();
    if (f.type == QLatin1Char('C')) {
        QString s;
        if (isText)
            s = raw;
        else if (cell.typeId() == QMetaType::Double)
            s = Decimal::parse(QString::number(cell.toDouble(), 'f', 4)).value_or(Decimal()).toString();
        else if (cell.typeId() == QMetaType::QDate)
            s = cell.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (cell.typeId() == QMetaType::Bool)
            s = cell.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        // Trailing blanks do not count towards the width, but the text is returned with them.
        const int w = text::big5Width(text::trimRight(s));
        if (w > f.width) {
            *fault = QStringLiteral("文字 %1 位元組,超過欄寬 %2").arg(w).arg(f.width);
            return {};
        }
        return s;
    }
    if (f.type == QLatin1Char('N')) {
        // Sheet numbers are rounded to 4 decimals first, which removes binary noise:
        // 0.30000000000000004 becomes 0.3000. A null cell or blank text gives 0; a date cell is
        // left without a number and so becomes a fault.
        std::optional<Decimal> d;
        if (cell.typeId() == QMetaType::Double)
            d = Decimal::parse(QString::number(cell.toDouble(), 'f', 4));
        else if (cell.typeId() == QMetaType::Bool)
            d = Decimal(cell.toBool() ? 1 : 0);
        else if (!isText || raw.trimmed().isEmpty())
            d = cell.isValid() && !isText ? std::nullopt : std::optional<Decimal>(Decimal());
        else
            d = Decimal::parse(raw.trimmed());
        if (!d) {
            *fault = QStringLiteral("不是數字");
            return {};
        }
        QString why;
        db::FieldDef def{f.name, db::FieldType::Numeric, f.width, f.decimals};
        // A value is refused rather than rounded: 1.25 for a field with one decimal changes when
        // rounded, so it is a fault.
        if (d->round(f.decimals).raw() != d->raw() || !db::fits(def, QVariant::fromValue(*d), &why)) {
            *fault = QStringLiteral("數值 %1 不合 N(%2,%3)").arg(d->toString()).arg(f.width).arg(f.decimals);
            return {};
        }
        return QVariant::fromValue(*d);
    }
    // a date
    if (cell.typeId() == QMetaType::QDate)
        return cell.toDate();
    if (!cell.isValid() || (isText && raw.trimmed().isEmpty()))
        return QDate();
    // A sheet's plain number is not read as a day count; in a date column it ends as a fault.
    const QDate d = isText ? parseDate(raw.trimmed(), fixed) : QDate();
    if (!d.isValid()) {
        *fault = QStringLiteral("不是日期");
        return {};
    }
    return d;
}

} // namespace

// Answers with the table's own spelling of the name, so run() can compare names exactly whatever
// case was typed. Integer and logical fields are presented as numbers without decimals.
std::optional<ImportField> importField(const QString &name)
{
    const db::TableDef *t = customerTable();
    const QString n = name.trimmed();
    if (!t || n.isEmpty())
        return std::nullopt;
    for (const db::FieldDef &f : t->fields) {
        if (f.name.toUpper() != n.toUpper())
            continue;
        switch (f.type) {
        case db::FieldType::Char: return ImportField{f.name, QLatin1Char('C'), f.width, 0};
        case db::FieldType::Memo: return ImportField{f.name, QLatin1Char('C'), kMemoWidth, 0};
        case db::FieldType::Numeric: return ImportField{f.name, QLatin1Char('N'), f.width, f.decimals};
        case db::FieldType::Date: return ImportField{f.name, QLatin1Char('D'), 8, 0};
        case db::FieldType::Integer: return ImportField{f.name, QLatin1Char('N'), 10, 0};
        case db::FieldType::Logical: return ImportField{f.name, QLatin1Char('N'), 1, 0};
        }
    }
    return std::nullopt;
}

ImportField blankSlot()
{
    return ImportField{};
}

CustomerImport::CustomerImport(const QSqlDatabase &db) : m_db(db) {}

QString CustomerImport::noKindText() { return QStringLiteral("S須選擇標準型態"); }
QString CustomerImport::kindMismatchText() { return QStringLiteral("S所選擇匯入的檔案,與選擇的標準型態不一致,無法匯入"); }
// run() appends the name as typed in the slot.
QString CustomerImport::duplicateText() { return QStringLiteral("S 欄位建立已有重複，請檢查"); }
QString CustomerImport::noFieldText() { return QStringLiteral("S客戶基本資料無此欄位，請重新輸入"); }
QString CustomerImport::doneText() { return QStringLiteral("S 更新完成"); }
QString CustomerImport::saveFailedText() { return QStringLiteral("S存檔不成功,請重存!"); }
QString CustomerImport::notFoundText() { return QStringLiteral("W找不到檔案"); }

// Goes by the part after the last dot, in any case, and does not look into the file. The kind None
// matches nothing.
bool CustomerImport::kindMatches(ImportKind kind, const QString &path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    switch (kind) {
    case ImportKind::Txt: return ext == QLatin1String("TXT");
    case ImportKind::Csv: return ext == QLatin1String("CSV");
    case ImportKind::Xls: return ext == QLatin1String("XLS") || ext == QLatin1String("XLSX");
    case ImportKind::None: break;
    }
    return false;
}

// Each early return leaves ok false and the counts at 0, with the reason in message. Names are
// checked before the file is opened.
ImportResult CustomerImport::run(ImportKind kind, const QString &path, const QStringList &slotNames, ImportMode mode)
{
    ImportResult res;
    if (kind == ImportKind::None) {
        res.message = noKindText();
        return res;
    }
    if (!kindMatches(kind, path)) {
        res.message = kindMismatchText();
        return res;
    }
    // The columns: the named slots in order, each a field of the customer record, none twice.
    QList<ImportField> cols;
    QStringList seen;
    for (int i = 0; i < slotNames.size(); ++i) {
        // A blank slot takes up no column: ctmno, blank, ctmname means that ctmname is the file's
        // second column.
        const QString name = slotNames.at(i).trimmed();
        if (name.isEmpty())
            continue;
        const auto f = importField(name);
        if (!f) {
            res.message = noFieldText();
            // The index in slotNames, which differs from the one in cols once a blank slot was
            // passed.
            res.badSlot = i;
            return res;
        }
        if (seen.contains(f->name)) {
            res.message = duplicateText() + name;
            res.badSlot = i;
            return res;
        }
        seen << f->name;
        cols << *f;
    }
    // The customer number must come first because rows are matched by it; this also ensures that
    // it is among the columns at all.
    if (cols.isEmpty() || cols.first().name != QLatin1String("ctmno")) {
        res.message = noFieldText();
        res.badSlot = 0;
        return res;
    }

    const QString &shown = path;
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) {
        res.message = notFoundText() + QLatin1Char('\n') + shown;
        return res;
    }
    auto cannotRead = [&](const QString &why) {
        res.message = QStringLiteral("W無法讀取檔案 %1\n%2").arg(shown, why);
        return res;
    };

    ReadResult read;
    if (kind == ImportKind::Xls) {
        readSheet(path, cols, &read);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return cannotRead(file.errorString());
        const QByteArray bytes = file.readAll();
        // readAll() reports no failure by itself and may return part of the file, so the error
        // state is asked for separately.
        if (file.error() != QFileDevice::NoError)
            return cannotRead(file.errorString());
        QString textBody, why;
        if (!decodeText(bytes, &textBody, &why))
            return cannotRead(why);
        if (kind == ImportKind::Txt)
            readFixed(textBody, cols, &read);
        else
            readCsv(textBody, cols, &read);
    }
    if (!read.error.isEmpty())
        return cannotRead(read.error);

    // Every row is checked before anything is written.
    const QString where = read.sheet ? QStringLiteral("第 %1 列") : QStringLiteral("第 %1 行");
    QStringList faults;
    int faultCount = 0;
    // Counts every fault but stores the first 30, so that the closing line can give the total.
    auto fault = [&](int line, const QString &what) {
        if (++faultCount <= kListedFaults)
            faults << where.arg(line) + QLatin1Char(' ') + what;
    };
    QList<QVariantHash> values;
    QList<int> lines;
    for (const RawRow &row : read.rows) {
        if (!row.fault.isEmpty()) {
            fault(row.line, row.fault);
            continue;
        }
        QVariantHash v;
        bool bad = false;
        for (int c = 0; c < cols.size(); ++c) {
            const QVariant cell = c < row.cells.size() ? row.cells.at(c) : QVariant();
            QString why;
            const QVariant val = convert(cols.at(c), cell, kind == ImportKind::Txt, &why);
            // Goes on to the next column, so one row can report several bad cells.
            if (!why.isEmpty()) {
                fault(row.line, cols.at(c).name.toUpper() + QStringLiteral(":") + why);
                bad = true;
                continue;
            }
            v.insert(cols.at(c).name, val);
        }
        // Asked only when all cells converted; otherwise a bad number cell would be reported
        // twice.
        if (!bad && text::trimRight(v.value(QStringLiteral("ctmno")).toString()).isEmpty()) {
            fault(row.line, QStringLiteral("CTMNO:客戶編號空白"));
            bad = true;
        }
        if (!bad) {
            values << v;
            lines << row.line;
        }
    }
    if (faultCount > 0) {
        QString text = QStringLiteral("W檔案 %1 有錯誤的資料,未匯入任何客戶:\n").arg(shown) + faults.join(QLatin1Char('\n'));
        if (faultCount > kListedFaults)
            text += QStringLiteral("\n…… 共 %1 處錯誤").arg(faultCount);
        res.message = text;
        return res;
    }

    // One write transaction: every row in file order, finding the customers added before it.
    const db::TableDef *t = customerTable();
    // The lookup below runs on the same connection as the writes, so it sees customers inserted
    // earlier in this run.
    db::WriteTransaction tx(m_db);
    if (!tx.isActive()) {
        res.message = saveFailedText();
        return res;
    }
    QSqlQuery find(m_db);
    find.prepare(QStringLiteral("SELECT _id FROM ctm WHERE ctmno = ?"));
    int added = 0, replaced = 0, skipped = 0;
    for (const QVariantHash &v : values) {
        find.addBindValue(text::trimRight(v.value(QStringLiteral("ctmno")).toString()));
        if (!find.exec()) {
            res.message = saveFailedText();
            return res;
        }
        // -1 stands for not found. finish() releases the lookup's result before the same
        // connection writes.
        const qint64 id = find.next() ? find.value(0).toLongLong() : -1;
        find.finish();
        db::StoreError err;
        // If a new number stands in the file twice, the second row finds the first. Skip then
        // keeps the first row and counts 1 added, 1 skipped; Replace lets the second overwrite it
        // and counts 1 added, 1 replaced.
        if (id >= 0 && mode == ImportMode::Skip) {
            ++skipped;
            continue;
        }
        // The row passed on holds the file's columns alone, not the whole customer record.
        const bool ok = id >= 0 ? db::updateRow(m_db, *t, id, v, &err) : db::insertRow(m_db, *t, v, &err) >= 0;
        if (!ok) {
            res.message = saveFailedText();
            return res;
        }
        ++(id >= 0 ? replaced : added);
    }
    if (!tx.commit()) {
        res.message = saveFailedText();
        return res;
    }
    // The counts are handed over only after the commit, so a failed import reports none.
    res.ok = true;
    res.added = added;
    res.replaced = replaced;
    res.skipped = skipped;
    res.message = doneText();
    return res;
}

} // namespace vm::customers
