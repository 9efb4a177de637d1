#pragma once
// cmdmenu2: the button bar of the list forms, on which one small table is shown whole in a detail
// grid (xbrowse), edited row by row and written back as a whole. Seven buttons: save, undo,
// print, close, edit, query, adjust. There is no add or delete: rows are inserted, copied and
// removed with the grid's own buttons while editing, and every row whose key (pdelkey) is left
// blank is dropped when the list is saved, in the same forced transaction (ListSave).
//
// Two modes: idle (query, edit, print, close, adjust enabled) and editing (save,
// undo, adjust). A failed save keeps the list as the clerk had it, still editing.
// The bar's object name is cmdmenu1, so F3/F4 of the form and its rights walk reach it.

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>

class QToolButton;

namespace vm {

namespace db {
class BufferedView;
}

class cmdmenu2 : public QFrame
{
    Q_OBJECT
public:
    enum Button { savebtn, abortbtn, prnbtn, closebtn, editbtn, seabtn, showbtn };
    static constexpr int Count = 7;
    enum Action { Save, Undo, Print, Close, Edit, Query, Adjust };

    explicit cmdmenu2(QWidget *parent = nullptr);

    // ---- properties ----
    QString ptablename;
    QString pdelkey;   // the key field whose blank rows are dropped
    bool pviewdbf = true;

    // The list view (else the alias ptablename of the form's data session).
    void setView(db::BufferedView *view) { m_view = view; }
    db::BufferedView *view() const;

    QToolButton *button(Button b) const { return m_buttons[b]; }
    static QString objectName(Button b);
    // The form's design hides a button (query and print on every list form of this application).
    void hideButton(Button b);

    // A form replaces an operation with its own.
    void replace(Action a, std::function<void()> f) { m_replaced[a] = std::move(f); }

    // ---- operations (each press) ----
    void run(Action a);
    void edit();
    bool save();      // true when the list was stored
    void undo();
    void query();
    void print();
    void close();
    void adjust();

    // Shows the buttons of the form's mode (rights and the design's hidden buttons stay).
    void sync();

protected:
    bool event(QEvent *e) override;

private:
    void toIdle();
    int recordNumber() const;

    QToolButton *m_buttons[Count];
    bool m_hidden[Count] = {};
    QPointer<db::BufferedView> m_view;
    std::function<void()> m_replaced[7];
};

} // namespace vm
