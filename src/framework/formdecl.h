#pragma once
// Windows as data. A window states its name, title, table or views, key, order, picker, fields,
// pages and line grids; one shape class per kind of window builds, lays out, names, binds and
// wires the controls from the statement (framework/shapes.h):
//
//   FormDecl    master-data form and document form (masterform / docform)
//   ListDecl    list form: one view edited whole in a grid under the list bar (listform)
//   BrowseDecl  browse window: a read-only copy of a view with sort choice and quick find
//   SeekDef     pick list (framework/showgrid.h)
//   QueryDecl   query window: a key input and conditions, answered by a key (querywindow)
//   HitListDecl hit list over the query window's rows (hitlist)
//
// Every control is named after its field (object name = field), as site scripts expect.

#include "framework/fgetkey.h"
#include "framework/showgrid.h"
#include "framework/xbrowse.h"

#include "platform/db/schema.h"

#include <QColor>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace vm {

// A caption in the two languages of the screens; the English twin is used under english_ui
// when it is given.
struct Caption {
    Caption() = default;
    Caption(const char *zh) : zh(QString::fromUtf8(zh)) {}
    Caption(const QString &zh, const QString &en = {}) : zh(zh), en(en) {}
    QString zh;
    QString en;
    QString text() const;
};

enum class FieldKind {
    Text,      // a single-line text box (stextbox)
    Code,      // a coded key input (fgetkey): the code must exist in the lookup's table
    Date,      // a text box over a date field; a double click opens the calendar
    Number,    // a text box over a number field
    Memo,      // a memo box (textget)
    Check,     // a check box (chkbox); its caption is its own text
    Combo,     // a drop-down (combo) of items
    Options,   // an option group (opkey) of items, 1-based
    Spin,      // a spinner (spin)
    Picture,   // a picture input (getimage) over a path field
    Display,   // a text box that only shows the field
    Label,     // a caption on a row of its own (a group's caption); binds nothing
};

struct FieldDecl {
    QString field;              // a column of the master view; the control's object name
    Caption caption;
    FieldKind kind = FieldKind::Text;
    int page = 0;               // 0: above the pages; n: page n
    int width = 0;              // the box's width in characters (0: the layout decides)
    bool newLine = false;       // starts a new row of the layout
    bool wide = false;          // takes the whole row
    // Code inputs: where the code is looked up (pshowform, pshowselect, pshowkey, pshoworder).
    KeyInputProps lookup = {};
    // Combo and option items; combo values when the stored values differ from the items.
    QStringList items = {};
    QStringList values = {};
    // Check boxes over a text field: the stored texts for checked and unchecked.
    QString checkedText = QStringLiteral("1");
    QString uncheckedText = QStringLiteral("0");
    int minimum = 0, maximum = 99;   // spinners
    bool phrases = false;       // text and memo inputs: a double click picks a phrase
    // Combo items read from a table when the window opens (a code list): the values of
    // listField in the order of listOrder, shown as the listShow fields joined by a blank (the
    // stored value when listShow is empty); a blank entry comes first. Stored values are listField.
    QString listTable = {};
    QString listField = {};
    QStringList listShow = {};
    QStringList listOrder = {};
    // Combos: the clerk may also type a value that is not in the list; it is stored as typed (an
    // item picked stores its value).
    bool typed = false;
    // Number boxes: the places shown and typed (-1: the field's own), and the whole digits
    // the box takes (0: as the field allows). See pricePicture().
    int decimals = -1;
    int wholeDigits = 0;
    // Number boxes: the shown value carries thousands separators; typed separators are read
    // past. See numberPicture().
    bool thousands = false;
    // Date boxes: a calendar button beside the box; in modes 1 and 3 it opens the calendar
    // window "萬年曆" and a picked date goes into the field.
    bool calendarButton = false;
    // A read-only box showing the value another table holds for this row's code (getfldname):
    // `field` of the lookup's table (lookup.pshowselect) in its first row whose lookup.pshowkey
    // equals the master's `source` field; an empty value (blank or 0) when there is none.
    QString source = {};
    // A read-only box that the window fills itself (a name from the settings): bound to nothing.
    bool unbound = false;
    // Master forms: a read-only box worked out from the master's current row (a sum of its
    // fields), bound to nothing and shown again whenever the row or its values change
    // (masterform::refreshLookups); blank when no row is current. A Decimal shows with
    // `decimals` places.
    std::function<QVariant(const db::BufferedView &master)> value = {};
    // Words standing right of the box, before the next field (a unit: "天，"); a label named
    // after the field with "_after".
    Caption after = {};
    // A blank value refuses the save: "S <caption>不可為空白", the focus in the box, the input kept
    // (a date that later steps of the document need).
    bool required = false;
    // Master forms: stands right of that field's input, in the same cell, without a caption of its
    // own (a name shown beside its code): made together with that field's input (not made when no
    // declared field has that name). Its own place in the field grid stays a blank cell, so the
    // fields after it keep theirs.
    QString besideField = {};
    // A widget of the window's own right of this field's input, in the same cell (a name the
    // window fills, a hint); made with the input, the window reaches it by its object name.
    std::function<QWidget *(QWidget *parent)> besideWidget = {};
    // Code and check inputs: stand in the input column as a text box does. A code input's caption
    // then stands in the label column (instead of inside the key input); a check box keeps its own
    // text and leaves the label cell blank.
    bool inputColumn = false;
    // Laid out by the window in a block of its own (a table of inputs, masterform::addBlock): no
    // caption and no cell of the field grid; input() gives the input, bound as any other.
    bool ownBlock = false;
    // The field's own steps, declared with it and wired by the shape: `check` when the clerk
    // leaves a text input (false keeps the focus there), then `leave` once the value is taken (on
    // a coded key input: when its editing finishes, by Enter or by leaving the box); `afterLookup`
    // after a coded key input's lookup filled its value. `enter` runs when the input takes the
    // focus (with the focus reason), `exit` when the focus goes from it, whatever it holds; focus
    // moving to or back from a popup (a drop-down, the edit menu) is neither. On a coded key input
    // both watch its box.
    // `changed` runs on every change of the value of a text, code, check or combo input once the
    // form has opened, by the clerk or by the form (a row shown, a step's value: textChanged,
    // toggled, currentIndexChanged); `edited` only on a change the clerk made (typing or a pick,
    // a click, an item chosen: textEdited, clicked, activated; an option group's pick, which has
    // no `changed`). Both are connected after the input's binding: a check box's value is in the
    // row when they run.
    std::function<bool()> check = {};
    std::function<void()> leave = {};
    std::function<void()> afterLookup = {};
    std::function<void(Qt::FocusReason reason)> enter = {};
    std::function<void()> exit = {};
    std::function<void()> changed = {};
    std::function<void()> edited = {};
};

// A button of a form that opens another window (or does the form's own step). A button that
// names a window (opens) is disabled while no window of that name is registered, so a window of
// a later build is reached as soon as it is registered.
struct ButtonDecl {
    QString name;               // object name
    Caption caption;
    QString opens = {};         // the window it opens by name; empty: the form's own step
    int page = 0;               // 0: the button row above the pages; n: page n
    Caption tip = {};
    QString besideField = {};   // placed right of that field's input instead of in a button row
    bool toolButton = false;    // a tool button as wide as its text (a "..." beside a box)
    // The button's action, declared with the button: runs on a click instead of opening `opens`
    // (a step of the form may still use `opens` as the window it opens).
    std::function<void()> onClick = {};
    // Page 0: in a row of its own between the key input and the fields, at its right end (a step
    // on the whole record, as 複製 that copies another record's values into it).
    bool keyRow = false;
};

// A 14-character number picture of d decimals (0 to 4): 14 digits when d is 0, else 13 - d
// digits, a point and d digits. Applied to a number input as its decimals and whole digits.
inline FieldDecl pricePicture(FieldDecl f, int d)
{
    d = qBound(0, d, 4);
    f.decimals = d;
    f.wholeDigits = d == 0 ? 14 : 13 - d;
    return f;
}

// A display pattern of nines with thousands separators and a point ("999,999,999.99", as
// getpiccomma builds it) applied to a number input: the places after the point, the whole
// digits before it and, when the pattern has any, thousands separators in the shown value.
inline FieldDecl numberPicture(FieldDecl f, const QString &picture)
{
    const qsizetype point = picture.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? picture : picture.left(point);
    f.decimals = point < 0 ? 0 : int(picture.size() - point - 1);
    f.wholeDigits = int(whole.count(QLatin1Char('9')));
    f.thousands = whole.contains(QLatin1Char(','));
    return f;
}

// A 13-character quantity picture of d decimals (0 to 4): 13 digits when d is 0, else 12 - d
// digits, a point and d digits.
inline FieldDecl quantityPicture(FieldDecl f, int d)
{
    d = qBound(0, d, 4);
    f.decimals = d;
    f.wholeDigits = d == 0 ? 13 : 12 - d;
    return f;
}

// Field shorthands for declarations: fields::text("housename", "房名").
namespace fields {
inline FieldDecl text(const QString &field, const Caption &caption, int page = 0)
{
    return FieldDecl{field, caption, FieldKind::Text, page};
}
inline FieldDecl code(const QString &field, const Caption &caption, const KeyInputProps &lookup, int page = 0)
{
    FieldDecl f{field, caption, FieldKind::Code, page};
    f.lookup = lookup;
    return f;
}
inline FieldDecl of(const QString &field, const Caption &caption, FieldKind kind, int page = 0)
{
    return FieldDecl{field, caption, kind, page};
}
inline FieldDecl choice(const QString &field, const Caption &caption, FieldKind kind,
                        const QStringList &items, const QStringList &values = {}, int page = 0)
{
    FieldDecl f{field, caption, kind, page};
    f.items = items;
    f.values = values;
    return f;
}
} // namespace fields

// The lookup of a code input: its pick list and where the code lives.
// The customer code lookup that customer-code inputs of every area use: the pick list seekctm
// over the customer file.
inline KeyInputProps lookupCustomer()
{
    KeyInputProps p;
    p.pshowform = QStringLiteral("seekctm");
    p.pshowselect = QStringLiteral("ctm");
    p.pshowkey = QStringLiteral("ctmno");
    p.pshoworder = QStringLiteral("ctmn");
    return p;
}

inline KeyInputProps lookupIn(const QString &picker, const QString &table, const QString &key,
                              const QString &order = {})
{
    KeyInputProps p;
    p.pshowform = picker;
    p.pshowselect = table;
    p.pshowkey = key;
    p.pshoworder = order;
    return p;
}

namespace fields {
// The staff code input 經辦代號 (the pick list seeksales over the staff file) and the staff name
// shown beside it, read from the file by the code: `staff.code, staff.name` in a declaration.
struct StaffFields {
    FieldDecl code;
    FieldDecl name;
};
// A read-only box that takes no focus, named objectName, for a window to fill: a name shown
// beside its code (FieldDecl::besideWidget).
std::function<QWidget *(QWidget *parent)> shownName(const QString &objectName);

inline StaffFields staff(const Caption &nameCaption = "經辦名稱")
{
    StaffFields s{code(QStringLiteral("salesno"), "經辦代號",
                       lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno"))),
                  of(QStringLiteral("salesname"), nameCaption, FieldKind::Display)};
    s.name.source = QStringLiteral("salesno");
    s.name.lookup = lookupIn({}, QStringLiteral("sales"), QStringLiteral("salesno"));
    return s;
}
} // namespace fields

// A line grid of a document form over a line view of the form's session.
struct LineGridDecl {
    QString view;               // the line view (registry name, opened under its own alias)
    QList<XColumn> columns;
    int page = 0;
    QString name = {};          // object name; xbrowse1, xbrowse2 ... when empty
    bool grid = true;           // false: a line view of the document without a grid of its own
                                // (edited by the form's detail windows); opened, saved, deleted
    // The form's steps on its grid: the current cell moved onto a row; after a copy (the copy's
    // row; with copyKeepsCurrent the copied line stays current instead of the copy); after a
    // delete. The cells' own steps are the columns' (XColumn::check, onLeave, onDoubleClick).
    std::function<void(int row)> onRowEntered = {};
    std::function<void(int row)> onCopied = {};
    bool copyKeepsCurrent = false;
    std::function<void()> onDeleted = {};
};

// How a window gets its data session.
enum class SessionKind {
    Private,    // a private set of open tables of its own (Init mode 2)
    Opener,     // the opener's set: the session passed in the arguments, else a private one
};

// A value the blank row of New gets.
struct NewValue {
    QString field;
    std::function<QVariant()> value;
};
namespace newValues {
// The working date (_xtoday).
NewValue today(const QString &field);
} // namespace newValues

// A field of another table joined to each row of a copy: `fields` of `table`, from its first row
// whose `foreignKey` equals the row's `localKey` (empty values when there is none).
struct JoinDecl {
    QString table;
    QString localKey;
    QString foreignKey;
    QStringList fields;
};

// The rows of a copy of one table with its joined fields, ordered by `order`: the definition of a
// read-only view over the store (a browse cursor, a print table).
db::ViewDef copyView(const QString &name, const QString &table, const QList<JoinDecl> &joins,
                     const QStringList &order, const QString &where = {});

// Whether the document key input (fgetkey1) is enabled in each mode. A primary key takes typing
// only while adding whatever its state; the policy says when the box is open and when it stands
// grey. The form applies it at every mode change (deleting and undoing count as idle).
enum class KeyEntry {
    AnyMode,         // enabled in every mode; the form does nothing (the default)
    UnlessNumbered,  // disabled only while adding a document whose number the form gives
    SetAtNew,        // enabled at opening; each New enables it for a typed number and disables it
                     // for one the form gives, and it stays so until the next New (after a
                     // numbered New it stands grey for the rest of the form's life)
    NewNumberOnly,   // disabled while adding a numbered document and while editing: a saved
                     // document keeps its number
    TypedOnly,       // enabled only while adding a document whose number is typed
    Never,           // never enabled: the form makes the key from the document itself
};

// A form's key input policy. `typed` says, while adding, whether the clerk types the new
// document's number (unset: typed); false leaves it to the form, which proposes it at New and
// takes it at save. After New the key input takes the focus when it is enabled, else the input
// of `otherwise` (the document's date; empty: the first input).
struct KeyEntryDecl {
    KeyEntry policy = KeyEntry::AnyMode;
    std::function<bool()> typed = {};
    QString otherwise = {};
};

struct FormDecl {
    QString name;               // the form set's name ("house"); registered under it
    Caption title;
    // The master: a table opened directly in the order of `order`, or a view of the registry.
    QString table;
    QString view;
    QStringList order = {};
    QString key;                // the document key field (pmainfield); fgetkey1 is bound to it
    Caption keyCaption = {};
    KeyEntryDecl keyEntry = {}; // when the key input is enabled, and the focus after New
    QString picker = {};        // the seek window of the key (F2) and of the browse button
    QList<FieldDecl> fields = {};
    QStringList pages = {};     // page captions; fields with page n go on page n
    QList<LineGridDecl> lines = {};   // document forms: up to ten line grids
    bool modal = false;
    SessionKind session = SessionKind::Private;
    QString helpTopic = {};     // the help strip's topic; no strip when empty
    QSize size = {};            // the window's size in pixels (the layout's when empty)
    int columns = 2;            // label/input pairs per row of the field layout
    QList<ButtonDecl> buttons = {};   // the form's own buttons

    // New: values the blank row gets (the creation date: newValues::today("datadate")).
    QList<NewValue> onNew = {};
    // Save: a key that is blank after trimming shows this message (kind S) and nothing is
    // written; the form stays in its mode. Empty: no check.
    Caption blankKeyMessage = {};
    // Query button: the query window, opened with the result set to `resultBlanks` blanks; the
    // answer is looked up as the key (the first row when none matches). With `queryTestsNoShow`
    // an answer "NOSHOW" leaves the form where it stood.
    QString queryWindow = {};
    bool queryTestsNoShow = false;
    int resultBlanks = 15;
    // Browse button: the browse window (instead of the pick list), answered the same way as the
    // query; its cancel leaves the blank, so the form goes to its first row.
    QString browseWindow = {};
    // Print button: the print window (nothing while no such window is registered).
    QString printWindow = {};
    // Delete: where the form then stands. Next: the row that followed the deleted one (the last
    // when none did; the last after a failed delete). Last: the last row after every delete,
    // done or failed. LastAlsoDeclined: also when the delete question is declined.
    enum class AfterDelete { Next, Last, LastAlsoDeclined };
    AfterDelete afterDelete = AfterDelete::Next;

    // The alias the master is opened under: the view's name, else the table's.
    QString masterAlias() const { return view.isEmpty() ? table : view; }
};

// A list form: a whole view in a grid under the list bar (cmdmenu2).
struct ListDecl {
    QString name;
    Caption title;
    QString view;               // the list view
    QString key;                // pdelkey: rows whose key is blank are dropped at save
    QList<XColumn> columns;
    QString browmark = {};      // pbrowmark: '0' makes a column read-only (empty: all editable)
    QList<int> hiddenButtons = {};   // cmdmenu2::Button values the design hides
    // Save refuses a key that two rows hold (blank keys aside), naming it; the list stays as typed.
    bool refuseRepeatedKeys = false;
    bool modal = false;
    SessionKind session = SessionKind::Private;
    QSize size = {};
    QString helpTopic = {};     // non-empty: the help strip fhelp1 (calculator, help, calendar)
};

// A browse window: a read-only copy of a view, sorted by one of its sort choices, with a quick
// find on the sort field; a pick answers the key of the row.
struct BrowseSort {
    Caption caption;            // shown in the "排序欄位" choice
    QString field;              // the field the rows are ordered by
    int keyBytes = 0;           // text keys: only the first keyBytes Big5 bytes count (0: all)
    // Date keys: ordered (and found by the quick find) by the text the date shows in the
    // site's date format, not by the date.
    bool displayText = false;
};
struct BrowseDecl {
    QString name;
    Caption title;
    QString view;
    QString key;                // the field a pick answers
    QList<SeekColumn> columns;
    QList<BrowseSort> sorts = {};   // the first is the initial order; none: the view's order
    QSize size = {640, 420};
    bool pickInAnyColumn = false;   // a double click in any column picks (else the first two)
    // The rows shown: a copy of the view (default), or a copy of `table` with the joined fields
    // (when `view` is empty: every column of `table` and the joined fields, in the order of the
    // first sort), or the rows of a BufferedView the opener passes among the arguments, in its
    // order and unchanged.
    QString table = {};
    QList<JoinDecl> joins = {};
    bool rowsFromOpener = false;
    // Large files: the rows of this table are read a page at a time in the order of the sort,
    // counted and sought in the store, from a snapshot (a read transaction of a connection of
    // the window's own, where the journal allows readers beside writers) taken at opening.
    // Neither the view nor `table` is read then; the columns and sorts name fields of the table.
    QString pagedTable = {};
    QStringList rowFields = {}; // further fields read for the derived columns (rowValue)
    // Captions that sort when typed into the sort choice, beyond the offered ones.
    QList<BrowseSort> typedSorts = {};
    QString cancelValue = QStringLiteral("NOSHOW");   // the answer of cancel
    bool okButton = true;       // false: no OK button (a pick or the close button end it)
    bool blankOnEmptyOk = false;    // OK with no row answers a blank key
    // Quick find when the find box is left or Enter is pressed in it; false: as it is typed.
    bool findOnLeave = true;
    // The cells of the sort column light green, its header bold in dark blue.
    bool highlightSort = true;
    Caption findCaption = "速查";   // the label before the find box (empty: none)
    QString script = {};        // the per-form script (pscrprg) when not Scr_ and the window's name
    // The cells of the highlighted sort column (invalid: the shape's light green).
    QColor highlightColor = {};
    // The header of the highlighted sort column, tinted only (invalid: the shape's light green,
    // bold in dark blue), and the headers of the other columns (invalid: the style's).
    QColor sortHeaderColor = {};
    QColor headerColor = {};
    // false: the current row is not highlighted (the cells keep their colours).
    bool highlightCurrentRow = true;
    // The answer so far follows the clerk: the start key, then a clicked row's key or the row a
    // quick find reached; after a new sort the rows are positioned on it again.
    bool followAnswer = false;
};

// ---- query window and hit list ----------------------------------------------------------------

// A condition input of a query window: the field holds the typed text (trimmed) anywhere, or at
// its beginning. The text is a bound value; a percent sign or an underscore in it acts as a
// wildcard, any other character (a quote too) as itself.
struct QueryCondition {
    QString field;
    Caption caption;
    int width = 50;             // characters the input takes
    bool beginsWith = false;
    // A drop-down of these captions that also takes typed text: caption n means field = n
    // (1-based); any other text adds no condition.
    QStringList choices = {};
    // A coded key input: the code must exist in picker's table ("此資料不在檔內"), and the
    // condition is field = the code.
    KeyInputProps code = {};
    bool isCode() const { return !code.pshowselect.isEmpty(); }
};

struct QueryDecl {
    QString name;
    Caption title;
    QString table;              // the master table the key is checked in and the query reads
    QString key;                // its key field
    Caption keyCaption;
    int keyWidth = 10;          // characters the key input takes (a longer key is cut)
    QString picker = {};        // the key input's pick list
    QList<QueryCondition> conditions = {};
    // false: every filled condition narrows the rows, ordered by key; true: only the first filled
    // condition in the window's order counts, and the rows are ordered by its field.
    bool firstFilledOnly = false;
    // A typed key or condition disables the other inputs.
    bool filledDisablesOthers = false;
    // With filledDisablesOthers: only typing disables them; a value a picker put in does not.
    bool onlyTypingDisables = false;
    // Contains conditions match case-sensitively and literally (instr): no wildcards, and a
    // lower-case text does not find upper-case letters.
    bool caseSensitive = false;
    QString hitList = {};       // opened over the rows when there are several
    // OK with a key: the key padded with blanks and cut to this width (0: as typed).
    int resultWidth = 10;
    QString cancelResult = QStringLiteral("NOSHOW");
    // Cancel leaves the opener's blank instead of cancelResult.
    bool cancelKeepsBlank = false;
    QSize size = {};
    // The rows in the order they are stored (instead of by key).
    bool storedOrder = false;
    // Typed letters of the key input stay as typed (uppercase_key_input ignored).
    bool keyKeepsCase = false;
    // Only the key input and the coded conditions toggle: a filled one disables every other
    // input; a disabled input keeps its text, and the text still narrows the query.
    bool keysDisableOthers = false;
    // The rows found are written, in their order, to a temporary table (tempfile "F") that the
    // hit list shows; its files are erased before the window closes.
    bool rowsInTempTable = false;
    // With firstFilledOnly: the rows by key all the same (not by the condition's field).
    bool keyOrder = false;
    // The hit list shows the rows whatever their number (one or none too); its answer is the
    // window's result.
    bool alwaysHitList = false;
};

// A hit list: the rows of the query window that opened it, the key first.
struct HitListDecl {
    QString name;
    Caption title;
    QString key;
    QList<SeekColumn> columns;
    QString cancelResult = QStringLiteral("NOSHOW");   // or blanks of the key's width
    QSize size = {480, 360};
    bool blankOnEmptyOk = false;    // OK with no row answers a blank key of the cancel's width
};

} // namespace vm
