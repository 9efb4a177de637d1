#pragma once
// The report window shape: a modal-less standard form in mode 3 with its criteria (range
// choosers and option groups) above the report output bar prtseter1. The bar's run hook is the
// window's runReport(mode, first, last, export script), which gathers the rows, refuses an
// empty result with the window's message and hands the rows to xReport2 with the window's
// layout. A window is a ReportDecl; one that needs more subclasses reportwindow:
//
//   ReportDecl d;
//   d.name = "phouse"; d.title = "客房資料列印處理";
//   d.ranges = {RangeDecl::key("客房編號 從", "house", "hsno", "seekhouse", "hsno", 0, 2)};
//   d.choices = {{"opkey1", "報表格式", {"一般", "照片"}}};
//   d.layouts = {"rphouse", "rphouse2"};       // by the first choice's value
//   d.table = "house"; d.order = {"hsno"};     // rows: the table between the range's ends
//   registerReport(d);
//
// Rows come from `table` (every range with a `field` filters it between its two ends; a blank
// end is open) or from the declaration's `rows` hook, which reads the criteria itself.
//
// The business reports declare a selection without widgets instead: `select` takes the window's
// data session and its criteria by name (ReportInputs) and gives the result table with typed
// columns (ReportTable, reporttable.h). A run then sets the decimals, selects, shows the table's
// failure when a read of the selection failed (and outputs nothing), applies the empty rule,
// refuses a value too wide for its column, runs `beforeOutput`, outputs and drops the rows:
//
//   d.ranges = {RangeDecl::dates("訂房日期 從", "dates"), ...};
//   d.keys = {{"hstno", "房型編號", "housetype", "hstno", "seekhousetype", "hstname", "房型名稱", "hstname"}};
//   d.select = &reports::selectPorsalcm;      // (DataSession &, const ReportInputs &) -> ReportTable

#include "framework/formdecl.h"
#include "framework/pchoice.h"
#include "framework/prtseter.h"
#include "framework/reporttable.h"
#include "framework/stdforms.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace vm {

namespace db {
class DataSession;
}

class fgetkey;
class reportwindow;

// A range chooser of a report window.
struct RangeDecl {
    enum Kind { Plain, Key };
    Kind kind = Plain;
    Caption caption;           // Slabel1: "查詢範圍 從", "入住期間 從" ...
    QString table;             // the presets' table (pdispselect / pshowselect)
    QString column;            // the presets' column (pdispkey / pshowkey)
    QString picker = {};       // key ends: their lookup window (pshowform)
    QString order = {};        // key ends: pshoworder
    int startPreset = 0;       // pdispvalue of the start: 0 none, 1 smallest, 2 largest
    int endPreset = 0;         // pdispvalue of the end
    QString field = {};        // the rows' field the range limits (table rows only)
    QString name = {};         // object name; pchoice1, pchoice2 ... when empty
    bool dateEnds = false;     // date ends: both start on the working date, read as dates
    bool emptyStart = false;   // date ends: the start begins as the empty date instead
                               // (date ends with presets start on the presets instead)

    static RangeDecl plain(const Caption &caption, const QString &table, const QString &column,
                           int startPreset = 0, int endPreset = 0, const QString &field = {});
    static RangeDecl key(const Caption &caption, const QString &table, const QString &column,
                         const QString &picker, const QString &field = {}, int startPreset = 0,
                         int endPreset = 0);
    // A date range named `name` whose ends both start on the working date _xtoday.
    static RangeDecl dates(const Caption &caption, const QString &name);
};

// Where an input of a report window stands: before range chooser n (1-based), or after the
// ranges (0); notes also after the option groups (-1).
// A single key input (fgetkey, object name `name`) with its lookup window and, when nameField is
// given, a display-only name box (object name `nameBox`) showing getfldname of the key over
// `table` each time the key input is left or a key is picked.
struct KeyDecl {
    QString name;
    Caption caption;
    QString table;             // where the code must exist (pshowselect)
    QString column;            // its key (pshowkey)
    QString picker;            // pshowform, opened by name through the form factory
    QString nameField = {};    // the name shown beside the key
    Caption nameCaption = {};
    QString nameBox = {};
    int before = 0;
    bool anyCode = false;      // a code of no row is taken too (its name shows empty)
};

// The key inputs of KeyDecls, built the same way by the report and the search shapes.
// The line of one key: its input (a child of `owner`, added to `keys`) and, with a nameField,
// the caption and the name box; refresh(name) shows the name box again after a pick and when
// the key input is left.
QHBoxLayout *keyLine(QWidget *owner, const KeyDecl &k, QList<fgetkey *> &keys,
                     const std::function<void(const QString &keyName)> &refresh);
// The name box of the declared key `keyName` among `keys` (null when it has none).
QLineEdit *keyNameBox(const QWidget *owner, const QList<KeyDecl> &keys, const QString &keyName);
// The name box of `keyName` shown again from its input `key`: the key's nameField of its row in
// the key's table, read in `session` (else the store of the run); empty for a blank code.
void refreshKeyName(const QWidget *owner, const QList<KeyDecl> &keys, const QString &keyName,
                    const fgetkey *key, db::DataSession *session);

// A text input (stextbox, object name `name`); digits: only digits may be typed.
struct TextDecl {
    QString name;
    Caption caption;
    int maxLength = 0;
    bool digits = false;
    int before = 0;
    std::function<void(reportwindow &)> onLeave = {};   // after the clerk left the box
    bool asTyped = false;      // the selection gets the text untrimmed (blanks only: blank)
};

// A line of text between the inputs ("*（經辦代號都留空白時，不過濾此條件）").
struct NoteDecl {
    Caption text;
    int before = 0;
};

// A drop-down list of the values of a table's column (object name `name`), a blank item first;
// filled when the window opens. Its value is the text shown, trimmed.
struct ComboDecl {
    QString name;
    Caption caption;
    QString table;
    QString column;
    int before = 0;
    // One item per row of the table whose `column` is not blank, showing these columns trimmed
    // and joined by a blank, in the order of these columns (the district name and its code);
    // its value is the row's `column`, trimmed. Empty: the column's distinct values as above.
    QStringList show = {};
};

// What a run does when the selection gives no row.
enum class EmptyResult {
    Refuse,        // the noRows message, nothing output
    PrintLayout,   // the layout over no rows
};

// An option group of a report window (layout choice, sort order ...).
struct ChoiceDecl {
    QString name;              // object name
    Caption caption;           // its label
    QStringList items;
    int value = 1;             // the item chosen at first (1-based)
};

// The option group of a ChoiceDecl (a child of `owner`, added to `groups`), as the report and
// the search shapes build it.
opkey *choiceGroup(QWidget *owner, const ChoiceDecl &ch, QList<opkey *> &groups);

struct ReportDecl {
    QString name;              // the form set's name: export script ex_<name>, adjust Scr_<name>
    Caption title;
    QList<RangeDecl> ranges = {};
    QList<ChoiceDecl> choices = {};
    // The layout: one name, or one per item of the first choice.
    QStringList layouts = {};
    // The layout chosen from the criteria instead (empty: by the first choice, as above).
    std::function<QString(const ReportInputs &)> layoutFor = {};
    // Rows: a registry table in `order`, limited by the ranges' fields, or the rows hook.
    QString table = {};
    QStringList order = {};
    std::function<QList<QVariantMap>(reportwindow &)> rows = {};
    Caption noRows = "W無此資料";
    int nTotpage = -1;         // how xReport2 counts the pages (-1: a run into a temporary file)
    bool modal = false;
    QSize size = {};

    // The selection without widgets: criteria in, result table out (typed columns in order).
    // With it the window keeps a data session of its own kind, and a run sets the decimals
    // (cQtydec, cPridec, cAmodec), selects, shows the table's failure (a read that failed; nothing
    // is output), applies the empty rule, refuses a value too wide for
    // its column (naming window and column), runs beforeOutput (false: nothing is output),
    // hands the rows to xReport2 and drops them.
    std::function<ReportTable(db::DataSession &, const ReportInputs &)> select = {};
    std::function<bool(reportwindow &, ReportTable &)> beforeOutput = {};
    EmptyResult emptyResult = EmptyResult::Refuse;
    SessionKind session = SessionKind::Private;
    QList<KeyDecl> keys = {};
    QList<TextDecl> texts = {};
    QList<NoteDecl> notes = {};
    // Further named values the layout sees in a run of the selection (a window's own decimals,
    // a looked-up name for the headings), on top of the range ends.
    std::function<QVariantMap(const reportwindow &)> variables = {};
    QList<ComboDecl> combos = {};
    // A panel of the window's own below the option groups (a condition builder ...), made when
    // the window is built.
    std::function<QWidget *(reportwindow &)> panel = {};
};

// The decimals of the business reports: cQtydec, cPridec and cAmodec from qty_decimals,
// price_decimals and amount_decimals.
void setReportDecimals();

// The refusal of a result value too wide for its column.
QString reportOverflowText(const QString &window, const QString &column);

// The declaration's refusals: presets or rows over a table or column the registry lacks.
QStringList checkReportDecl(const ReportDecl &decl);

class reportwindow : public stdforms
{
    Q_OBJECT
public:
    explicit reportwindow(const ReportDecl &decl, QWidget *parent = nullptr);

    const ReportDecl &decl() const { return m_decl; }
    bool isModalWindow() const override { return m_decl.modal; }

    prtseter *bar() const { return m_bar; }
    // Range chooser n (1-based) and its kinds; the option group n; null when there is none.
    rangechooser *range(int n) const { return m_ranges.value(n - 1); }
    pchoice_x *plainRange(int n) const { return qobject_cast<pchoice_x *>(range(n)); }
    pchoice_w *keyRange(int n) const { return qobject_cast<pchoice_w *>(range(n)); }
    opkey *choice(int n) const { return m_choices.value(n - 1); }
    // The inputs by object name (null when there is none).
    rangechooser *range(const QString &name) const;
    opkey *choice(const QString &name) const;
    fgetkey *key(const QString &name) const;
    QLineEdit *nameBox(const QString &keyName) const;
    stextbox *textInput(const QString &name) const;
    // The caption of a text input (object name <name>_caption).
    QLabel *textCaption(const QString &name) const;
    combo *dropDown(const QString &name) const;
    // The declaration's panel (null without one).
    QWidget *panel() const { return m_panel; }
    // The criteria as the selection takes them (ranges, keys, texts, option groups by name).
    ReportInputs inputs() const;
    // The window's data session (windows with a selection), else null.
    db::DataSession *session() const { return m_session; }
    // The result of the selection over the current criteria (empty without one).
    ReportTable selectRows();
    // The key's name box shown again from its key.
    void refreshName(const QString &keyName);

    // The layout of this run: by the first choice's value when several are declared.
    virtual QString layoutName() const;
    // The rows of the current criteria (the rows hook, else the table's rows in the ranges).
    virtual QList<QVariantMap> reportRows();
    // A rows hook whose read failed hands its warning here: it is shown and the run stops, the
    // failure never taken for an empty result.
    void rowsFailed(const QString &warning);
    // The run hook of the bar: rows, refusal of an empty result, xReport2.
    virtual void runReport(int mode, int first, int last, const QString &exportScript);
    // How many times the hook ran, and the last result of xReport2 (tests read them).
    int runs() const { return m_runs; }

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    // After the shape set the window up: the window's own steps.
    virtual void onOpened(const QVariantList &args) { Q_UNUSED(args) }

private:
    QList<QVariantMap> tableRows();
    void runSelection(int mode, int first, int last, const QString &exportScript);

    ReportDecl m_decl;
    prtseter *m_bar = nullptr;
    QList<rangechooser *> m_ranges;
    QList<opkey *> m_choices;
    QList<fgetkey *> m_keys;
    QList<stextbox *> m_texts;
    QList<combo *> m_combos;
    QWidget *m_panel = nullptr;
    db::DataSession *m_session = nullptr;
    bool m_rowsFailed = false;   // the last reportRows() showed a failed read
    int m_runs = 0;
};

// The report window's rows as the layout editor's preview takes them: the open report window
// of that form set name, else nothing.
QList<QVariantMap> openReportRows(const QString &formSetName, bool *found = nullptr);

// Registers a declared report window; a declaration with refusals is not registered (they are
// warned, naming the window) and false is returned.
bool registerReport(const ReportDecl &decl);

} // namespace vm
