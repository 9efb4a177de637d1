#pragma once
// xbrowse: the lines of a document (or the rows of a list) in a grid over a buffered line view,
// with three buttons: insert a line after the current one, delete the current line, copy the
// current line to the end.
//
// The grid follows the form's mode like the other inputs: only while adding or editing
// can it be entered and edited and do the buttons act; entering it then gives an empty source
// one blank row, applies the read-only mask pbrowmark (character n '0': column n read-only) and
// returns to the cell last used. Moving down from the last row appends a blank row.
//
// Line numbers: when the view has a numeric field line_no (else no), insert and copy number the
// rows 1..n in their order; delete does so only when keep_line_numbers is '0'.
//
// The buffer inserts, deletes and copies in place, so there is no rebuild through a temporary
// copy: the save (docsave) writes deletions, changed numbers and new rows in one transaction.

#include "framework/fgetkey.h"

#include <QFrame>
#include <functional>
#include <QStringList>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QTableView;
class QToolButton;

namespace vm {

namespace db {
class BufferedView;
}

// One column of the grid.
struct XColumn
{
    XColumn(const QString &f = {}, const QString &c = {}, bool k = false,
            const KeyInputProps &p = KeyInputProps::bare())
        : field(f), caption(c), key(k), keyProps(p) {}
    QString field;              // a column of the line view
    QString caption;            // header caption
    bool key = false;           // the cell is a coded key input (bgetkey) with keyProps
    KeyInputProps keyProps;
    QStringList choices = {};   // a drop-down of these texts that also takes a typed value
    bool tick = false;          // a logical field shown and changed as a tick box
                                // (a number field: 1 ticked, 0 not)
    bool readOnly = false;      // shown only, in every mode
    // A shown-only column worked out from the line (a name looked up by the row's code, a
    // product), never edited; field unused (may be empty). A Decimal value shows with `decimals`.
    std::function<QVariant(const db::BufferedView &, int row)> value = {};
    // Numbers shown and typed with this many decimals (-1: as the field holds them); a typed
    // number with more than wholeDigits whole digits (0: any) is refused on leaving.
    int decimals = -1;
    int wholeDigits = 0;
    // The cell's own check on leaving (also of a tick): the refusal's message, or "" to accept.
    std::function<QString(const QString &text, int row)> check = {};
    // A button of this caption in every row; a click emits xbrowse::buttonClicked (in every mode).
    QString buttonText = {};
    // Run with the row after a typed value of the cell was taken (the cell was left).
    std::function<void(int row)> onLeave = {};
    // A double click on the cell while the grid takes input runs this instead of the editor.
    std::function<void(int row)> onDoubleClick = {};
};

class xbrowse : public QFrame
{
    Q_OBJECT
public:
    explicit xbrowse(QWidget *parent = nullptr);
    ~xbrowse() override;

    QTableView *Grid1() const { return m_grid; }
    QToolButton *Scmdbtn1() const { return m_insert; }
    QToolButton *Scmdbtn2() const { return m_delete; }
    QToolButton *Scmdbtn3() const { return m_copy; }

    // ---- properties ----
    QString pbrowselect;
    QString pbrowcolname;                 // kept for the forms; the grid reaches its columns itself
    QString pbrowmark = QStringLiteral("1111111");
    int pactivecol = 1;
    int pactiverow = 1;
    int pnowrecno = 0;
    QString pbrowgrid;
    // Rows come only from the form (a rights grid): no blank row on entry or below the last row,
    // and the three line buttons hidden and inactive.
    void setFixedRows(bool fixed);
    bool pfixedrows = false;
    // The line number of a row still at 0 becomes the row's position (1 for the first row) when
    // the cursor enters the line-number column while the grid takes input.
    bool pnumberonenter = false;

    // The line view (else the alias pbrowselect of the form's data session) and the columns.
    void setView(db::BufferedView *view);
    db::BufferedView *view() const;
    void setColumns(const QList<XColumn> &columns);
    const QList<XColumn> &columns() const { return m_columns; }

    // The line-number field of the view ("line_no", "no" or empty).
    QString lineNumberField() const;
    // Whether column n (1-based, grid order) may be edited now.
    bool columnEditable(int n) const;
    // Whether the grid and its buttons act now (adding or editing).
    bool open() const;

    // ---- operations ----
    // The grid entry test; true when the grid may take the focus. toRemembered: return to the
    // remembered cell (not when a click chooses the cell).
    bool enter(bool toRemembered = true);
    bool insertLine();   // Scmdbtn1
    bool deleteLine();   // Scmdbtn2
    bool copyLine();     // Scmdbtn3
    // Ctrl+Tab (Ctrl+Shift+Tab) in the grid or a cell: the focus goes on to the window's next
    // (previous) control past the grid, which keeps Tab for its cells.
    void leaveGrid(bool next);
    // The current cell is the last shown cell of the last line (or the grid has no lines).
    bool atLastCell() const;
    // Leaves the grid as Tab leaves an input of its window.
    void tabOut();

    // The form's steps: a cell left with its value taken (row, the column's field); a double
    // click on a cell while the grid acts (true: handled, no editor opens); after a copy (the
    // copy's row) and after a delete.
    std::function<void(int row, const QString &field)> cellCommitted;
    std::function<bool(int row, const QString &field)> cellDoubleClicked;
    std::function<void(int row)> lineCopied;
    // After a copy the copied line stays current instead of the copy.
    bool copyKeepsCurrent = false;
    std::function<void()> lineDeleted;

Q_SIGNALS:
    // The button of a button column was clicked on that row.
    void buttonClicked(int row, const QString &field);

public:

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void attachForm();
    void applyMode();
    void cellChanged();
    void focusFirstColumn(int row);
    int viewColumn(int n) const;   // view column of grid column n (1-based)

    QTableView *m_grid;
    QToolButton *m_insert;
    QToolButton *m_delete;
    QToolButton *m_copy;
    QPointer<db::BufferedView> m_view;
    // Two unbound columns until the form sets its own.
    QList<XColumn> m_columns{{QString(), QStringLiteral("Header1")}, {QString(), QStringLiteral("Header1")}};
    QPointer<QObject> m_formConnected;
    class XbrowseDelegate *m_delegate;
};

} // namespace vm
