/*
 * Writes a table's rows as a report into an xlsx workbook, laid out by column definitions and
 * named hooks. eprint parses the definitions, has listtitle write the head, then turns each row
 * into one text of cells parted by "#"; listdata splits that text and writeValue makes a worksheet
 * cell of each part, computing it through value. The EprintRun carries the state that these steps
 * and the hooks share, above all nrow, the 1-based row to be written next. Subtotals and totals
 * take the same path through listdata. Most hook names in the caller's parameters are cleared at
 * the end of a completed run.
 */
#include "common/eprint.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/sitefiles.h"
#include "common/tempfile.h"
#include "platform/desktop/opener.h"
#include "platform/script/scriptvalue.h"
#include "platform/sheet/xlsxwriter.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QFile>
#include <QJSEngine>
#include <QRegularExpression>

namespace vm {

using text::Decimal;

namespace {

QString fontName(QChar digit)
{
    switch (digit.unicode()) {
    case '1': return QStringLiteral("標楷體");
    case '2': return QStringLiteral("新細明體");
    case '3': return QStringLiteral("GRAMAN");
    default: return QString();
    }
}

// Both characters must be 1 to 3: the first picks the font, the second the style (2 bold, 3
// italic). "12" is valid; "1" and "41" are not.
bool validCode(const QString &code)
{
    return code.size() == 2 && code[0] >= QLatin1Char('1') && code[0] <= QLatin1Char('3')
        && code[1] >= QLatin1Char('1') && code[1] <= QLatin1Char('3');
}

// Font, style and size of a cell code; untouched (the workbook default) for an invalid code.
void applyFont(sheet::CellFormat &f, const QString &code, int size)
{
    if (!validCode(code))
        return;
    f.fontName = fontName(code[0]);
    f.bold = code[1] == QLatin1Char('2');
    f.italic = code[1] == QLatin1Char('3');
    // A size of 0 or less keeps the workbook's default size.
    if (size > 0)
        f.fontSize = size;
}

// The leading number of a text, as far as it goes (blanks before it skipped); 0 when none.
Decimal leadingNumber(const QString &text)
{
    // "  12.5kg" gives 12.5, ".5" gives 0.5, and "abc" gives 0 for want of a match.
    static const QRegularExpression re(QStringLiteral("^\\s*([-+]?(\\d+(\\.\\d*)?|\\.\\d+))"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return Decimal();
    return Decimal::parse(m.captured(1)).value_or(Decimal());
}

// Turns a computed value into a summand. A double goes through a text of four decimals, so 0.1 +
// 0.2 adds as 0.3 without its binary tail; dates and empty values add 0.
Decimal numberOf(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return Decimal(v.toLongLong());
    case QMetaType::Double:
        return leadingNumber(QString::number(v.toDouble(), 'f', 4));
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    case QMetaType::QString:
        return leadingNumber(v.toString());
    default:
        return Decimal();
    }
}

// An optional hook counts only when it names something: a blank name is no hook.
bool isSet(const QString &name)
{
    return !name.trimmed().isEmpty();
}

QString padLeft(int n, int width)
{
    return QString::number(n).rightJustified(width, QLatin1Char(' '));
}

} // namespace

// Reads fixed character positions up to the caption. In "N,2,10.5,12,11,00,Price,qty*price" the
// type is N, decimals 2, width 10.5, font code 12, size 11 and carried 00; the caption starts at
// position 18. A shorter field must be padded, or everything after it shifts. On false, *column is
// left as it was.
bool parseColumnDefinition(const QString &def, EprintColumn *column)
{
    int commas = 0, seventh = -1;
    for (int i = 0; i < def.size(); ++i) {
        // The seventh comma ends the caption. The search stops there, so the expression may hold
        // commas of its own while the caption may not.
        if (def[i] == QLatin1Char(',') && ++commas == 7) {
            seventh = i;
            break;
        }
    }
    if (seventh < 0)
        return false;
    EprintColumn c;
    c.type = def.isEmpty() ? QChar(QLatin1Char(' ')) : def[0].toUpper();
    // A character that is no digit reads as 0, and the result is held to the places a Decimal can
    // keep.
    c.decimals = qBound(0, def.mid(2, 1).toInt(), Decimal::kPlaces);
    const double w = def.mid(4, 4).trimmed().toDouble();
    // A blank, unreadable or zero width becomes 8.38.
    c.width = w == 0 ? 8.38 : w;
    c.fontCode = def.mid(9, 2);
    c.size = def.mid(12, 2).trimmed().toInt();
    c.carried = def.mid(15, 2);
    c.caption = def.mid(18, seventh - 18);
    c.expression = def.mid(seventh + 1);
    *column = c;
    return true;
}

EprintRun::EprintRun(EprintParams &params, const TableRows &table) : m_params(params), m_table(table) {}

EprintRun::~EprintRun() = default;

QVariant EprintRun::value(const QString &expression) const
{
    // A plain field name is answered from the table with its stored type and needs no script;
    // everything else is evaluated as JavaScript.
    const int field = m_table.fieldIndex(expression);
    if (field >= 0)
        return m_table.value(m_row, field);
    const QString expr = expression.trimmed();
    // Once a script has been stopped, further expressions give an empty text at once, so the run
    // does not wait out the limit again for each cell.
    if (expr.isEmpty() || stopped())
        return QVariant(QString());
    // The engine is made at the first expression that needs it and then kept, so a report of plain
    // fields never starts one. Globals that a script sets last for the rest of the run.
    if (!m_js) {
        m_js = std::make_unique<QJSEngine>();
        m_watch = std::make_unique<script::EvaluationWatch>(*m_js, script::kScriptTimeLimit);
    }
    QJSValue global = m_js->globalObject();
    // The fields are set afresh before each evaluation, so none keeps a value of an earlier row.
    // Script names are case-sensitive: a field Qty can be written as Qty or qty, but not as QTY.
    for (int i = 0; i < m_table.fields.size(); ++i) {
        const QJSValue js = script::scriptValue(*m_js, m_table.value(m_row, i), app().dateFormatCode);
        global.setProperty(m_table.fields[i], js);
        global.setProperty(m_table.fields[i].toLower(), js);
    }
    m_watch->start();
    const QJSValue r = m_js->evaluate(expr);
    m_watch->stop();
    // The watch is asked before the result is judged, so a script that ran out of time is
    // remembered for eprint's message rather than passing as an empty cell.
    if (m_watch->fired()) {
        m_stoppedAt = expr;
        return QVariant(QString());
    }
    // A faulty expression shows up as an empty cell; the report goes on.
    if (r.isError() || r.isUndefined() || r.isNull())
        return QVariant(QString());
    if (r.isBool())
        return r.toBool();
    // Numbers are rounded to four decimals, so 1/3 becomes 0.3333. 1/0 is infinite, has no leading
    // digits as text and so becomes 0.
    if (r.isNumber())
        return QVariant::fromValue(leadingNumber(QString::number(r.toNumber(), 'f', 4)));
    return r.toString();
}

void EprintRun::runHook(const QString &name)
{
    // A name that is not registered, or has an empty function, is passed over without a message.
    const auto it = m_params.scripts.constFind(name.trimmed());
    if (it != m_params.scripts.constEnd() && *it)
        (*it)(*this);
}

void EprintRun::listtitle()
{
    auto &ctx = app();
    npgrow = 0;
    // Rows and columns are counted from 1 in the run and from 0 by the writer, hence the two
    // subtractions. The row counters move on with each line.
    auto line = [&](int col, const QString &text, double size, bool bold, bool centre) {
        sheet::CellFormat f;
        f.fontName = fontName(QLatin1Char('1'));
        f.fontSize = size;
        f.bold = bold;
        f.centre = centre;
        m_writer->writeText(nrow - 1, col - 1, text, f);
        ++nrow;
        ++npgrow;
    };
    // A title hook replaces the company name, address and date lines together, and must itself
    // advance nrow, or the next part writes over its rows.
    if (isSet(m_params.cTitleprg)) {
        runHook(m_params.cTitleprg);
    } else {
        line(m_params.nmidcol, ctx._xtitle.trimmed(), 18, true, true);
        if (!ctx._xaddress.trimmed().isEmpty()) {
            const QString blanks(5, QLatin1Char(' '));
            line(m_params.nmidcol,
                 ctx._xaddress.trimmed() + blanks + QStringLiteral("TEL:") + ctx._xtel.trimmed() + blanks
                     + QStringLiteral("FAX:") + ctx._xfax.trimmed(),
                 9, false, true);
        }
        line(1,
             QStringLiteral("列印日期:") + text::formatDate(ctx._xtoday, ctx.dateFormatCode)
                 + QStringLiteral("/頁次:") + QString::number(npage),
             10, false, false);
    }
    if (isSet(m_params.cFuncprg))
        runHook(m_params.cFuncprg);
    else
        line(m_params.nmidcol, m_params.cfunction, 14, true, true);

    // Given head lines win over a head hook: the hook runs just when the list is empty.
    if (!m_params.cHead.isEmpty()) {
        for (const QString &head : m_params.cHead) {
            sheet::CellFormat f;
            f.fontName = fontName(QLatin1Char('1'));
            f.fontSize = 11;
            f.textNumberFormat = true;
            QString text = head;
            // A leading "!" asks for wrapped text and is not printed.
            if (text.startsWith(QLatin1Char('!'))) {
                text.remove(0, 1);
                f.wrap = true;
            }
            m_writer->writeText(nrow - 1, 0, text, f);
            ++nrow;
            ++npgrow;
        }
    } else if (isSet(m_params.cHeadprg)) {
        runHook(m_params.cHeadprg);
    }

    // The caption row also wins over its hook, which runs just when ncontentline is 0 or less.
    if (m_params.ncontentline > 0) {
        for (int c = 0; c < columns.size(); ++c) {
            const EprintColumn &col = columns[c];
            sheet::CellFormat f;
            // The two characters are judged one by one here, not by validCode, so a caption gets a
            // font in any case: code "92" falls back to font 1 and is still bold.
            const QChar fd = col.fontCode.size() > 0 ? col.fontCode[0] : QChar();
            const QChar sd = col.fontCode.size() > 1 ? col.fontCode[1] : QChar();
            f.fontName = fontName(fd).isEmpty() ? fontName(QLatin1Char('1')) : fontName(fd);
            f.bold = sd == QLatin1Char('2');
            f.italic = sd == QLatin1Char('3');
            f.fontSize = col.size > 0 ? col.size : 11;
            f.top = f.bottom = sheet::Border::Medium;
            f.left = f.right = sheet::Border::Thin;
            m_writer->writeText(nrow - 1, c, col.caption, f);
        }
        ++nrow;
        ++npgrow;
    } else if (isSet(m_params.cContentprg)) {
        runHook(m_params.cContentprg);
    }
}

void EprintRun::writeValue(int col, const QString &fontCode, int size, const QString &value, int lineType,
                           bool lone)
{
    sheet::CellFormat f;
    if (!lone)
        applyFont(f, fontCode, size);
    // The sign and the size of a line type are separate: -3 wraps the text, aligns it to the top
    // and draws the borders of type 3. -99 wraps without borders.
    if (lineType < 0) {
        f.wrap = true;
        f.alignTop = true;
    }
    const int t = std::abs(lineType);
    // listdata stores the cell count before it writes, so that type 2 below can tell the last cell
    // of the row.
    const int cells = m_lastCells;
    if (lineType != -99) {
        switch (t) {
        case 1: f.left = f.right = sheet::Border::Thin; break;
        // Type 2 frames the row as one box: lines above and below each cell, at the left of the
        // first and at the right of the last, with none in between.
        case 2:
            f.top = f.bottom = sheet::Border::Thin;
            if (col == 1)
                f.left = sheet::Border::Thin;
            if (col == cells)
                f.right = sheet::Border::Thin;
            break;
        case 3: f.left = f.right = f.top = f.bottom = sheet::Border::Thin; break;
        case 4: f.top = f.bottom = sheet::Border::Thin; break;
        case 7: f.top = sheet::Border::Thin; break;
        case 8: f.bottom = sheet::Border::Thin; break;
        default: break;
        }
    }
    const int r = nrow - 1, c = col - 1;
    // The cell is still written with its format, so the borders run on through an empty one.
    if (lone || value == QLatin1String("NULL")) {
        m_writer->writeBlank(r, c, f);
        return;
    }
    // The first character tells how the text is taken: "$12.50" is the number 12.5, "@Total" is
    // the text Total, "!" leads a date in the application's format, and anything else is a field
    // or an expression. An expression therefore cannot itself begin with one of these three.
    QVariant v;
    if (value.startsWith(QLatin1Char('$')))
        v = QVariant::fromValue(leadingNumber(value.mid(1)));
    else if (value.startsWith(QLatin1Char('@')))
        v = value.mid(1);
    else if (value.startsWith(QLatin1Char('!')))
        v = text::parseDate(value.mid(1).trimmed(), app().dateFormatCode);
    else
        v = this->value(value);

    // Numbers and dates are stored as such rather than as text, so the workbook can calculate with
    // them and sort them.
    if (v.metaType() == QMetaType::fromType<Decimal>()) {
        m_writer->writeNumber(r, c, v.value<Decimal>().toDouble(), f);
    } else if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong
               || v.typeId() == QMetaType::Double) {
        m_writer->writeNumber(r, c, v.toDouble(), f);
    } else if (v.typeId() == QMetaType::Bool) {
        m_writer->writeNumber(r, c, v.toBool() ? 1 : 0, f);
    } else if (v.typeId() == QMetaType::QDate) {
        f.numberFormat = QStringLiteral("yyyy/mm/dd");
        m_writer->writeDate(r, c, v.toDate(), f);
    } else {
        f.textNumberFormat = true;
        m_writer->writeText(r, c, v.toString(), f);
    }
}

void EprintRun::listdata(int cells, const QString &rowString, int lineType)
{
    // "#a#b#" splits into "", "a", "b", "", so part 1 is cell 1 and the loop can count from 1. A
    // "#" inside a cell would start a new cell.
    const QStringList parts = rowString.split(QLatin1Char('#'));
    m_lastCells = cells;
    bool complete = true;
    for (int i = 1; i <= cells; ++i) {
        const QString cell = i < parts.size() ? parts[i] : QString();
        // The first empty or missing cell ends the row: later ones are not written, even if they
        // hold something. A cell meant to be blank must be "@" or carry NULL.
        if (cell.isEmpty()) {
            complete = false;
            break;
        }
        if (cell == QLatin1String("@"))
            writeValue(i, QString(), 0, QString(), lineType, true);
        else
            writeValue(i, cell.left(2), cell.mid(3, 2).trimmed().toInt(), cell.mid(6), lineType, false);
    }
    // Counted from 0, this column is the one to the right of the last cell. A filled neighbour
    // keeps a long text in the last cell from spilling over in the spreadsheet.
    if (complete && lineType != 0 && lineType != -99)
        m_writer->writeText(nrow - 1, cells, QStringLiteral(" "));
    // The row is used up even when it ended early, so the next one never writes over it.
    ++nrow;
    ++npgrow;
}

// Column 1 stays an empty bordered cell and column 2 takes the count. With font code 12, size 11
// and a third column that sums 150, the text is "#@#12,11,@Subtotal:   3 records#12,11,$150.00#";
// columns that are not summed get NULL.
void EprintRun::eprint_s()
{
    const int n = int(columns.size());
    QString row = QStringLiteral("#@#");
    if (n >= 2) {
        const EprintColumn &c2 = columns[1];
        row += c2.fontCode + QLatin1Char(',') + QString::number(c2.size).rightJustified(2, QLatin1Char('0'))
            + QStringLiteral(",@")
            + (tr2(QStringLiteral("小計:共") + padLeft(nsubcounter, 4) + QStringLiteral(" 筆"),
                   QStringLiteral("Subtotal:") + padLeft(nsubcounter, 4) + QStringLiteral(" records")))
            + QLatin1Char('#');
    }
    for (int i = 2; i < n; ++i) {
        const EprintColumn &c = columns[i];
        row += c.fontCode + QLatin1Char(',') + QString::number(c.size).rightJustified(2, QLatin1Char('0'))
            + QLatin1Char(',')
            + (c.summed() ? QLatin1Char('$') + c.subtotal.round(c.decimals).toString(c.decimals)
                          : QStringLiteral("NULL"))
            + QLatin1Char('#');
    }
    // A report without lines keeps its subtotals without lines; any other line type gives them the
    // row box.
    listdata(n, row, m_params.nlinetype == 0 ? 0 : 2);
}

// Unlike the subtotal, the count sits in column 1, the totals start at column 2, and the row box
// is drawn even in a report without lines.
void EprintRun::eprint_e()
{
    const int n = int(columns.size());
    QString row = QStringLiteral("#");
    if (n >= 1) {
        const EprintColumn &c1 = columns[0];
        row += c1.fontCode + QLatin1Char(',') + QString::number(c1.size).rightJustified(2, QLatin1Char('0'))
            + QStringLiteral(",@")
            + (tr2(QStringLiteral("總計:共") + padLeft(ncounter, 4) + QStringLiteral(" 筆"),
                   QStringLiteral("Total:") + padLeft(ncounter, 4) + QStringLiteral(" records")))
            + QLatin1Char('#');
    }
    for (int i = 1; i < n; ++i) {
        const EprintColumn &c = columns[i];
        row += c.fontCode + QLatin1Char(',') + QString::number(c.size).rightJustified(2, QLatin1Char('0'))
            + QLatin1Char(',')
            + (c.summed() ? QLatin1Char('$') + c.total.round(c.decimals).toString(c.decimals)
                          : QStringLiteral("NULL"))
            + QLatin1Char('#');
    }
    listdata(n, row, 2);
}

// Seven cells in one row box: the second shows ctmname of the current row in font code 11 and size
// 11, the others are empty.
void EprintRun::eprint_l()
{
    listdata(7, QStringLiteral("#@#11,11,ctmname#@#@#@#@#@#"), 2);
}

EprintResult eprint(EprintParams &params, const TableRows &table)
{
    EprintResult result;
    EprintRun run(params, table);

    const int pageRows = settings::excelPageRows.value();
    // A setting of 0 means 60 rows.
    run.nejectrow = pageRows == 0 ? 60 : pageRows;
    // The number of leading columns whose repeated values are blanked within a group. Blank or
    // unreadable text gives 0, which turns off groups and subtotals altogether.
    const int grouped = params.cSubmark.trimmed().toInt();

    for (const QString &def : params.cFldtype) {
        EprintColumn c;
        // One malformed definition ends the report before a file name is chosen, so nothing is
        // written.
        if (!parseColumnDefinition(def, &c)) {
            msgbox(QStringLiteral("D") + (tr2("W欄位設定格式錯誤!", "WField is set to the malformed!"))
                   + def);
            return result;
        }
        run.columns << c;
    }

    msgbox(tr2("C MS.Excel資料轉檔中,請稍待...........", "C MS.Excel please wait for data conversion...."));

    // The target is checked before the writer is made for it; a refusal has its reason shown and
    // returns with ok unset.
    if (const QString refusal = siteFileRefusal(params.outputFile); !refusal.isEmpty()) {
        msgbox(refusal);
        return result;
    }
    result.file = params.outputFile.isEmpty() ? tempfile(QStringLiteral("F")) + QStringLiteral(".xlsx")
                                              : params.outputFile;
    run.m_writer = std::make_unique<sheet::XlsxWriter>(result.file);
    run.m_writer->hideGridlines();
    // Type X shrinks a column to almost nothing, yet it is still computed and can still be summed.
    for (int c = 0; c < run.columns.size(); ++c)
        run.m_writer->setColumnWidth(c, run.columns[c].type == QLatin1Char('X') ? 0.01 : run.columns[c].width);

    const int nFieldn = int(run.columns.size());
    QVariant groupKey = nFieldn > 0 ? run.value(run.columns[0].expression) : QVariant();
    bool firstOfGroup = true;
    // The head is written ahead of the loop, so a table without rows still gives a report with
    // titles and captions.
    run.listtitle();

    while (run.m_row < table.rowCount()) {
        // Asked before the row is counted or written: the row on which it says true is not in the
        // report.
        if (params.cEndstatus && params.cEndstatus(run))
            break;
        ++run.ncounter;
        ++run.nsubcounter;
        QString row = QStringLiteral("#");
        for (int i = 0; i < nFieldn; ++i) {
            const EprintColumn &c = run.columns[i];
            // With 2 here, the second and later rows of a group show columns 1 and 2 blank, and
            // the first row of the next group shows them again.
            const bool suppressed = grouped > 0 && !firstOfGroup && i + 1 <= grouped;
            row += c.fontCode + QLatin1Char(',') + QString::number(c.size).rightJustified(2, QLatin1Char('0'))
                + QLatin1Char(',') + (suppressed ? QStringLiteral("NULL") : c.expression) + QLatin1Char('#');
        }
        if (isSet(params.cPlistprg)) {
            // The hook sees the finished row text in csavedata and may rewrite it; what it leaves
            // there is what gets printed. The sums below still come from the column expressions.
            run.csavedata = row;
            run.runHook(params.cPlistprg);
            row = run.csavedata;
        }
        run.listdata(nFieldn, row, params.nlinetype);
        if (isSet(params.cListprg))
            run.runHook(params.cListprg);
        for (EprintColumn &c : run.columns) {
            if (!c.summed())
                continue;
            // Each value is rounded before it is added: with 0 decimals, 1.4 and 1.4 add up to 2,
            // not 3. This must come before the row moves on, because value reads the current row.
            const Decimal v = numberOf(run.value(c.expression)).round(c.decimals);
            c.subtotal += v;
            c.total += v;
        }
        ++run.m_row;
        // Looks ahead to the next row to see whether the group ends; the end of the table closes
        // the last group. Column 1 alone decides, however many columns are blanked, so the rows
        // must come sorted by it: a value that returns later opens a new group.
        if (grouped > 0) {
            const bool ended = run.m_row >= table.rowCount();
            const QVariant key = ended ? QVariant() : run.value(run.columns[0].expression);
            if (ended || key != groupKey) {
                ++run.nsubno;
                // A subtotal hook runs with m_row already on the next row, so it should draw on
                // the counters and subtotals, which are reset just after it.
                if (params.cSubtotprg.trimmed() == QLatin1String("*"))
                    run.eprint_s();
                else if (isSet(params.cSubtotprg))
                    run.runHook(params.cSubtotprg);
                groupKey = key;
                firstOfGroup = true;
                for (EprintColumn &c : run.columns)
                    c.subtotal = Decimal();
                run.nsubcounter = 0;
            } else {
                firstOfGroup = false;
            }
        }
        // A hook asks for an early end by setting cexitmark to "1"; the row in hand has been
        // written and summed by then.
        if (run.cexitmark == QLatin1String("1") || run.stopped())
            break;
    }
    if (run.stopped()) {
        // The message names the column by its caption. An expression that belongs to no column,
        // such as one a hook used, is shown as it is.
        QString field = run.m_stoppedAt;
        for (const EprintColumn &c : std::as_const(run.columns))
            if (c.expression.trimmed() == run.m_stoppedAt)
                field = c.caption.trimmed();
        msgbox(QStringLiteral("W報表「%1」欄位「%2」的運算式執行過久,已停止,報表未產生")
                   .arg(params.cfunction.trimmed(), field));
        // No half-made workbook is left behind.
        run.m_writer.reset();
        QFile::remove(result.file);
        return result;
    }

    // The end of the run: end hook or grand total, then the workbook is written and opened.
    if (params.cEndprg.trimmed() == QLatin1String("*"))
        run.eprint_e();
    else if (isSet(params.cEndprg))
        run.runHook(params.cEndprg);
    // These names are cleared in the caller's own object, so a second report with the same
    // parameters does not inherit them and must set them again. The column definitions, the head
    // lines and the two row hooks stay. Runs that returned earlier leave everything set.
    params.cTitleprg.clear();
    params.cFuncprg.clear();
    params.cHeadprg.clear();
    params.cContentprg.clear();
    params.cSubtotprg.clear();
    params.cSubmark.clear();
    params.cEndprg.clear();
    run.cexitmark.clear();

    QString error;
    // The outcome of the whole workbook is known at this point, so ok is set just after it
    // succeeds.
    if (!run.m_writer->close(&error)) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + result.file);
        return result;
    }
    result.ok = true;
    // The result of opening is not taken into account: ok says that the file was written, not that
    // a program showed it.
    if (params.openWhenDone)
        excelopen(result.file, 1);
    return result;
}

bool openWritten(const QString &file)
{
    // A failure here is no loss of data, so the message gives the file's name for the user to open
    // by hand.
    if (desktop::openFile(file))
        return true;
    msgbox(tr2("W檔案已寫入:", "WThe file was written: ") + file
           + tr2("\r沒有程式開啟此檔案,請以其他程式開啟", "\rNo program opened it; open it with another program"));
    return false;
}

bool excelopen(const QString &file, int gridLines)
{
    // The file goes to whatever program the desktop has for it, which takes no such option; eprint
    // has already hidden the gridlines in the workbook.
    Q_UNUSED(gridLines);
    return openWritten(file);
}

bool wordopen(const QString &file)
{
    return openWritten(file);
}

} // namespace vm
