#pragma once
// One way for any input to refuse being left while it holds a bad value.
//
// Qt moves the focus first and tells the widget afterwards; it has no veto. The guard checks the
// input *before* the focus moves wherever it can see the move coming, and puts the focus back
// afterwards where it cannot:
//
//  - Tab / Backtab (and Enter when the input asks to move on with it) in the guarded input,
//  - a mouse press or double click on another widget of the application,
//  - a shortcut (an access key such as Alt+S of a save button) that targets another widget:
//    the check runs first; a refusal swallows the event, so the focus stays and nothing is pressed.
//  - any other loss of focus inside the window (a programmatic setFocus): the check runs when the
//    focus has gone; a refusal puts it back.
//
// Moves that are no leave are never checked: a popup (the edit menu), another window becoming
// active (a lookup window, a message box), a target marked free (an undo button: undo must stay
// reachable whatever the input holds).
//
// The check is the input's own: it decides, and shows its message itself. For one leave attempt
// it runs once, so the message shows once.

#include <QObject>
#include <QKeySequence>
#include <QList>
#include <QPointer>
#include <functional>

class QWidget;

namespace vm {

class LeaveGuard : public QObject
{
    Q_OBJECT
public:
    // true: the value may be left; false: the focus stays (the check has told the user why).
    using Check = std::function<bool()>;

    static LeaveGuard &instance();

    // Guards an input (the widget that holds the focus). Guarding again replaces the check.
    void guard(QWidget *input, Check check);
    void unguard(QWidget *input);
    bool isGuarded(const QWidget *input) const;

    // Marks a widget (and everything inside it), a shortcut or an action as a free target:
    // moving there, or pressing it, never checks.
    static void setFreeTarget(QObject *target, bool free = true);
    static bool isFreeTarget(const QObject *target);
    // A key whose shortcut is free wherever it is bound. F4 (the framework's undo key) is free
    // from the start.
    void setFreeKey(const QKeySequence &key, bool free = true);

    // Runs the check of the focused input now (for an action that must not run on a bad value,
    // e.g. before a save started without the focus moving). true when nothing is guarded.
    bool checkFocused();

    // Runs the check of input now (true when it is not guarded).
    bool check(QWidget *input);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit LeaveGuard(QObject *parent = nullptr);
    QWidget *guardedFocus() const;
    bool runCheck(QWidget *input);
    void refuseAfterMove(QWidget *input);
    void markPassed(QWidget *input);

    struct Entry {
        QPointer<QWidget> widget;
        Check check;
    };
    QList<Entry> m_entries;
    QList<QKeySequence> m_freeKeys;
    bool m_running = false;       // a check is running (its message box may move the focus)
    bool m_restoring = false;     // the guard itself is putting the focus back
    QPointer<QWidget> m_passed;   // the input whose check passed for the move now going on
    QPointer<QWidget> m_refused;  // target of the last refused press: its release and double
    qint64 m_refusedAt = 0;       // click belong to the same attempt and are swallowed unchecked
};

} // namespace vm
