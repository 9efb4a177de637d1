#pragma once
// The spreadsheet report engine: a table written row by row into a formatted workbook (title
// block, head lines, caption row, data rows with per-cell fonts and borders, group subtotals and
// a grand total), then opened in the desktop's spreadsheet program.
//
// Column definition (fixed byte positions, the caption ending at the seventh comma):
//   "T,d,wwww,fs,zz,cc,caption,expression"
//   T type: S or T summed, X hidden (0.01 wide), other letters plain; d decimals of the sums;
//   wwww width (0 = 8.38); f font (1 標楷體, 2 新細明體, 3 GRAMAN) and s style (1 regular,
//   2 bold, 3 italic); zz size; cc carried along unused; expression a field name or an
//   expression over the row's fields.
//
// Row strings (listdata): "#" before the first cell and after every cell; a cell is
// "fs,zz,value" with value "NULL" (nothing), "$number", "@text", "!date" or an expression; a lone
// "@" is an empty bordered cell; an empty cell ends the row.

#include "common/csvexport.h"
#include "platform/script/watchdog.h"
#include "platform/text/decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

class QJSEngine;

namespace vm {

namespace sheet { class XlsxWriter; }

class EprintRun;
using EprintHook = std::function<void(EprintRun &)>;

// The caller's set-up of one run (the variables the engine reads). Hooks are named: a name is
// looked up in `scripts`; a name that names no script does nothing. For cSubtotprg and cEndprg
// "*" chooses the built-in subtotal or grand-total row.
struct EprintParams {
    QStringList cFldtype;           // one definition per column; nFieldn = its size
    int nmidcol = 1;
    QString cfunction;
    QStringList cHead;              // head lines; nheadline = its size
    int ncontentline = 1;
    int nlinetype = 1;
    QString cSubmark;
    QString cTitleprg, cFuncprg, cHeadprg, cContentprg, cPlistprg, cListprg, cSubtotprg, cEndprg;
    // cEndstatus: the run stops before the first row for which it holds.
    std::function<bool(const EprintRun &)> cEndstatus;
    QHash<QString, EprintHook> scripts;

    QString outputFile;             // empty: a temporary name (tempfile "F" + ".xlsx")
    bool openWhenDone = true;       // open the finished workbook with the desktop's program
};

struct EprintColumn {
    QChar type;
    int decimals = 0;
    double width = 8.38;
    QString fontCode;               // two digits
    int size = 0;
    QString carried;
    QString caption;
    QString expression;
    text::Decimal subtotal, total;

    bool summed() const { return type == QLatin1Char('S') || type == QLatin1Char('T'); }
};

// Reads one column definition; false when it has no seventh comma.
bool parseColumnDefinition(const QString &def, EprintColumn *column);

struct EprintResult {
    bool ok = false;
    QString file;                   // the workbook written
};

// The state of one run, open to the hooks.
class EprintRun
{
public:
    EprintRun(EprintParams &params, const TableRows &table);
    ~EprintRun();

    // Engine state (1-based sheet row and columns).
    int nrow = 1, npgrow = 1, nejectrow = 60, npage = 0;
    int ncounter = 0, nsubcounter = 0, nsubno = 0;
    QString cexitmark;
    QString csavedata;              // the row string, for the hook run before each row
    QList<EprintColumn> columns;

    EprintParams &params() { return m_params; }
    const TableRows &table() const { return m_table; }
    int currentRow() const { return m_row; }   // 0-based row of the table; rowCount() at the end
    // A field expression evaluated on the current row. It runs under the time limit of the
    // program's scripts; one that outlives it is stopped, gives an empty text, and stops the run.
    QVariant value(const QString &expression) const;
    bool stopped() const { return !m_stoppedAt.isEmpty(); }

    void listtitle();
    void listdata(int cells, const QString &rowString, int lineType = 1);
    void eprint_s();
    void eprint_e();
    void eprint_l();

private:
    friend EprintResult eprint(EprintParams &, const TableRows &);
    void runHook(const QString &name);
    void writeValue(int col, const QString &fontCode, int size, const QString &value, int lineType,
                    bool lone);

    EprintParams &m_params;
    const TableRows &m_table;
    int m_row = 0;
    int m_lastCells = 0;
    std::unique_ptr<sheet::XlsxWriter> m_writer;
    mutable std::unique_ptr<QJSEngine> m_js;
    mutable std::unique_ptr<script::EvaluationWatch> m_watch;
    mutable QString m_stoppedAt;   // the expression that was stopped
};

// Runs the engine over the table. A malformed column definition stops it at once, with the
// waiting window "W欄位設定格式錯誤!" and the definition; nothing is written then.
EprintResult eprint(EprintParams &params, const TableRows &table);

// Opens an existing workbook (or CSV file) in the desktop's spreadsheet program. The grid-line
// flag of the old interface is accepted and has no effect on a file opened by another program.
// When no program opens it the user is told where the file was written (openWritten).
bool excelopen(const QString &file, int gridLines = 0);
// Opens a file in the desktop's word processor (the program the desktop opens it with).
bool wordopen(const QString &file);
// Hands a file the program wrote to the desktop's program for its type. When none opens it
// (none can be started, or it fails at once) a W box says where the file was written and that
// no program opened it; the file stays.
bool openWritten(const QString &file);

} // namespace vm
