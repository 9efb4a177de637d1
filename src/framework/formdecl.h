#pragma once
// Windows as data. A window states its name, title, table or views, key, order, picker, fields,
// pages and line grids; one shape class per kind of window builds, lays out, names, binds and
// wires the controls from the statement (framework/shapes.h):
//
//   FormDecl    master-data form and document form (masterform / docform)
//   ListDecl    list form: one view edited whole in a grid under the list bar (listform)
//   BrowseDecl  browse window: a read-only copy of a view with sort choice and quick find
//   SeekDef     pick list (framework/showgrid.h)
//
// Every control is named after its field (object name = field), as site scripts expect.

#include "framework/fgetkey.h"
#include "framework/showgrid.h"
#include "framework/xbrowse.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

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
};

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

// A line grid of a document form over a line view of the form's session.
struct LineGridDecl {
    QString view;               // the line view (registry name, opened under its own alias)
    QList<XColumn> columns;
    int page = 0;
    QString name = {};          // object name; xbrowse1, xbrowse2 ... when empty
};

// How a window gets its data session.
enum class SessionKind {
    Private,    // a private set of open tables of its own (Init mode 2)
    Opener,     // the opener's set: the session passed in the arguments, else a private one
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
    QString picker = {};        // the seek window of the key (F2) and of the browse button
    QList<FieldDecl> fields = {};
    QStringList pages = {};     // page captions; fields with page n go on page n
    QList<LineGridDecl> lines = {};   // document forms: up to ten line grids
    bool modal = false;
    SessionKind session = SessionKind::Private;
    QString helpTopic = {};     // the help strip's topic; no strip when empty
    QSize size = {};            // the window's size in pixels (the layout's when empty)
    int columns = 2;            // label/input pairs per row of the field layout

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
};
struct BrowseDecl {
    QString name;
    Caption title;
    QString view;
    QString key;                // the field a pick answers
    QList<SeekColumn> columns;
    QList<BrowseSort> sorts = {};   // the first is the initial order; none: the view's order
    QSize size = {640, 420};
};

} // namespace vm
