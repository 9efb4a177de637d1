#pragma once
// The command bar `cmdmenu` of the master-file and document forms: nine buttons that move the
// form between its modes (vm::FormMode: adding, idle, editing, deleting, undoing), switch
// the record navigator, apply the user's rights, and carry out add, query, edit, delete, print,
// adjust, close, save and undo.
//
//   CmdButtons   the nine buttons' enabled/hidden state (no widgets)
//   CommandBar   the mode state machine and the actions over the form's views (no widgets);
//                the data side of add, edit, save, delete and undo is the document save
//                controller (framework/docsave.h)
//   cmdmenu      the bar of buttons on Form1 (object name cmdmenu1) over a CommandBar
//
// A form adds its own steps to an action through steps(action): `before` runs first and may stop
// the action by returning false, `replace` stands in for the standard step, `after` runs last.
// The query and print actions call the hooks seekprg and printprg.
//
// A failed save keeps what the clerk typed: the transaction is rolled back, the buffers stay as
// they were, the result code is shown and the form stays in its mode with save and undo enabled.

#include "framework/formmode.h"
#include "platform/db/bufferedview.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include <QToolButton>

namespace vm {

namespace db {
class DataSession;
}
class stdforms;
class FPointerNav;
class DocSave;

class CmdButtons
{
public:
    // In the bar's order.
    enum Button { newbtn, seabtn, editbtn, delbtn, closebtn, savebtn, abortbtn, prnbtn, showbtn };
    static constexpr int Count = 9;

    static QString objectName(Button b);
    // Position in the rights string that governs the button (2 to 7), or 0 when none does.
    static int rightsPosition(Button b);

    CmdButtons();   // the idle set

    // Eight two-character codes in any order: first character the button ("N"/"1" add,
    // "S"/"2" query, "E"/"3" edit, "D"/"4" delete, "I"/"5" save, "A"/"6" undo,
    // "P"/"7" print and adjust, "C"/"8" close), second "0" disables, anything else enables.
    // "ALL" as the first code is the idle set. Unknown codes are ignored.
    void onoffcmd(const QStringList &codes);
    void setIdle();      // add, query, edit, delete, close, print, adjust on; save, undo off
    void setEditing();   // save, undo on; all others off
    void setBusy();      // all off

    bool isEnabled(Button b) const { return m_enabled[b] && !m_refused[b] && !m_unavailable[b]; }
    // Shown but disabled whatever the mode says: the window the button opens is not there yet.
    void setUnavailable(Button b, bool on) { m_unavailable[b] = on; }
    bool isUnavailable(Button b) const { return m_unavailable[b]; }
    bool isHidden(Button b) const { return m_hidden[b] || m_refused[b]; }

    // The form's design hides a button; enabling does not show it again.
    void hide(Button b) { m_hidden[b] = true; }
    // Disabled and hidden for good (rights refused, hide_adjust_buttons).
    void refuse(Button b) { m_refused[b] = true; }
    bool isRefused(Button b) const { return m_refused[b]; }

    // The rights check: with login_required on, each button whose position in the rights
    // string (blanks trimmed off both ends) holds '0' is refused. Returns what it refused.
    QList<Button> applyRights(const QString &puserright, bool loginRequired);

private:
    void set(Button b, bool on) { m_enabled[b] = on; }
    bool m_enabled[Count];
    bool m_hidden[Count];
    bool m_refused[Count];
    bool m_unavailable[Count] = {};
};

class CommandBar : public QObject
{
    Q_OBJECT
public:
    enum Action { Add, Query, Edit, Delete, Print, Adjust, Close, Save, Undo };
    static constexpr int ActionCount = 9;

    struct Steps {
        std::function<bool()> before;    // false stops the action
        std::function<void()> replace;   // stands in for the standard step
        std::function<void()> after;
    };

    explicit CommandBar(QObject *parent = nullptr);
    ~CommandBar() override;

    // ---- what the bar drives ----
    void setForm(stdforms *form);
    stdforms *form() const { return m_form; }
    void setNavigator(FPointerNav *nav);
    // The navigator set, else the one the form's ppointer names.
    FPointerNav *navigator() const;
    // The master and its line views in order (pitemtable, pitemtable2 .. pitemtablea).
    void setMaster(db::BufferedView *master);
    db::BufferedView *master() const;
    void setLineViews(const QList<db::BufferedView *> &views);
    QList<db::BufferedView *> lineViews() const;
    // Resolves ptablename and the pitemtable names in a data session.
    void bindViews(db::DataSession *session);

    // ---- properties of the bar ----
    QString ptablename;
    QString pitemtable;
    QString pitemtable2, pitemtable3, pitemtable4, pitemtable5, pitemtable6, pitemtable7,
        pitemtable8, pitemtable9, pitemtablea;
    QString pmainfield;
    bool potom = false;
    bool pviewdbf = false;
    bool pdelask = true;
    bool pkillmark = true;
    bool psqlview = false;   // remote views: no form of this application sets it
    QString psqlmaindbf = QStringLiteral("outp");
    QString psqlwhere;

    CmdButtons &buttons() { return m_buttons; }
    const CmdButtons &buttons() const { return m_buttons; }
    void onoffcmd(const QStringList &codes);
    void onoffpor(const QStringList &codes);

    // ---- actions (each through its steps) ----
    void run(Action a);
    void add() { run(Add); }
    void query() { run(Query); }
    void edit() { run(Edit); }
    void del() { run(Delete); }
    void print() { run(Print); }
    void adjust() { run(Adjust); }
    void close() { run(Close); }
    void save() { run(Save); }
    void undo() { run(Undo); }

    Steps &steps(Action a) { return m_steps[a]; }
    // The values of a new record, set after every add and before the add's own after step.
    std::function<void()> newValues;
    std::function<void()> seekprg;
    std::function<void()> printprg;
    // The adjust window of the form (opened by the adjust button). Unset: the window registered
    // under the per-form script's name (pscrprg, or Scr_ and the form's name), when there is one.
    std::function<void()> adjustWindow;
    // A check run inside the save's transaction before anything is written (DocSave::setSaveCheck).
    std::function<QString()> saveCheck;
    // The same inside the delete's transaction (DocSave::setDeleteCheck), and the form's own texts
    // of a failed save and of the question after a save (DocSave::setSaveFailedText, setContinueText).
    std::function<QString()> deleteCheck;
    QString saveFailedText;
    QString continueText;
    QString deleteFailedText;   // the message of a failed delete (DocSave::setDeleteFailedText)

    // The save result code of the last save ("" before any; 11 characters).
    QString lastSaveCode() const { return m_lastCode; }
    // Whether the last save or delete stored its rows.
    bool lastWriteOk() const { return m_lastOk; }

    // The standard steps, for forms that replace an action and still want the framework's.
    void standardAdd();
    void standardQuery();
    bool standardEdit();
    void standardDelete();
    void standardPrint();
    void standardAdjust();
    void standardClose();
    bool standardSave();
    void standardUndo();

Q_SIGNALS:
    void buttonsChanged();
    // The form shows its current row again (every control refreshes).
    void refreshRequested();

private:
    int recordNumber() const;
    void setMode(FormMode mode, bool newflag, bool updmode);
    void focusKeyInput();
    QString documentKey() const;
    bool hasRows(const QString &table) const;
    bool runAction(Action a);
    // The document save controller over the master and the line views (save, delete, undo).
    DocSave &doc();
    void takeFlags();

    QPointer<stdforms> m_form;
    QPointer<FPointerNav> m_nav;
    QPointer<db::BufferedView> m_master;
    QList<QPointer<db::BufferedView>> m_lines;
    CmdButtons m_buttons;
    Steps m_steps[ActionCount];
    QString m_lastCode;
    bool m_lastOk = false;
    std::unique_ptr<DocSave> m_doc;
    QString m_docKeyField;
    bool m_continueRefused = false;
};

// The bar of nine buttons. Its object name is cmdmenu1, the name every form gives it.
class cmdmenu : public QFrame
{
    Q_OBJECT
public:
    explicit cmdmenu(QWidget *parent = nullptr);

    CommandBar *bar() const { return m_bar; }
    QAbstractButton *button(CmdButtons::Button b) const { return m_buttons[b]; }

    // Shows the bar's state: enabled buttons, hidden ones (a hidden button never shows again).
    void sync();

protected:
    bool event(QEvent *e) override;

private:
    QToolButton *m_buttons[CmdButtons::Count] = {};
    CommandBar *m_bar;
};

} // namespace vm
