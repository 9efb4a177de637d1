#pragma once
// stdforms: the base of every window. One widget stands for the form set and its Form1: its
// object name is "Form1", so the object paths of the properties ("Form1.cmdmenu1") resolve from
// it; formName() is the form set's own name (the name its per-form script is built from).
//
// Opening is a template method (open()), run once by the form factory:
//   1. buildControls()            the window's controls (command bars show their idle buttons)
//   2. Form1 initialisation       colour, per-form script, entry line in the change log, placement;
//                                 then onForm1Init()
//   3. form-set initialisation    rights resolved from the arguments; then onInit(args)
//   4. activation                 on every activation the rights are applied to the buttons
// A form adds its own steps in the hooks and cannot skip the framework's.
//
// The window has no close box: it closes only through release(), which its own buttons call. A
// close that the window manager asks for anyway runs the window's exit step (setCloseStep).

#include "framework/formmode.h"

#include <QMargins>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QAbstractButton;
class QMenu;

namespace vm {

class stdforms : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(int pcondflag READ pcondflag WRITE setPcondflag NOTIFY pcondflagChanged)

public:
    explicit stdforms(const QString &formName, QWidget *parent = nullptr);
    ~stdforms() override;

    // The form set's own name ("housetype"); the name the form was opened by is openedName().
    QString formName() const { return m_formName; }
    QString openedName() const { return m_openedName; }

    // ---- properties, with their defaults ----
    FormMode mode() const { return m_mode; }
    void setMode(FormMode mode);
    // The mode as site scripts read and write it (the pcondflag property).
    int pcondflag() const { return pcondflagOf(m_mode); }
    void setPcondflag(int mode) { setMode(formModeOf(mode)); }
    // Whether the inputs take input now: adding or editing.
    bool editing() const { return modeTakesInput(m_mode); }

    QString puserright = QString(10, QLatin1Char(' '));
    QString pmenucol, pmenurow;
    QString pkeyvalue;
    QString pgetkey = QStringLiteral("Form1.fgetkey1.text1");
    QString ppointer = QStringLiteral("Form1.fpointer1");
    QString pcmdmenu = QStringLiteral("Form1.cmdmenu1");
    QString pfocus_f5 = QStringLiteral("Form1.fgetkey1");
    QString pfocus_f6 = QStringLiteral("Form1.xbrowse1.grid1");
    QString pfocus_f7 = QStringLiteral("Form1.getkey1");
    QString pfocus_f8, pfocus_f9, pfocus_f10, pfocus_f11, pfocus_f12;
    int pnowpos = 0;
    bool pnewflag = false;
    bool pupdmode = false;
    int pshowfind = 0;
    bool pshowmark = false;
    QVariant pfuture1, pfuture2;
    int psetbackcolor = 1;
    QString pscrprg;
    int pxytype = 0;
    QString pshortcut1, pshortcut2, pshortcut3, pshortcut4, pshortcut5;
    QString peoffile = QStringLiteral("@");
    QString pdispkey;
    // Remote variants: no window of this application switches them on.
    bool psqlquery = false;
    QString psqlmainfield = QStringLiteral("tradeno");
    QString psqlmaindbf = QStringLiteral("outp");
    QString psqlmaintable = QStringLiteral("outp_v");
    QString psqlitemtable, psqlitem2table, psqlitem3table, psqlitem4table, psqlitem5table,
        psqlitem6table, psqlitem7table, psqlitem8table, psqlitem9table, psqlitematable;
    QString psqlwhere;
    bool pcsview = false;
    // Off for a window whose entry writes no change-log line and runs no per-form script.
    bool pentrysteps = true;

    // Pickers, search and input windows open modally and hand pkeyvalue back; the others open
    // modeless inside the main window.
    virtual bool isModalWindow() const { return false; }
    // The same for an opening with these arguments (a window that some arguments make modal).
    virtual bool isModalFor(const QVariantList &args) const
    {
        Q_UNUSED(args)
        return isModalWindow();
    }
    // A modeless window opens in a sub-window of the main window's working area; the main form
    // lies in the area itself.
    virtual bool inSubWindow() const { return true; }

    // ---- opening and closing ----

    // Runs the opening sequence once. `openedName` is the name the factory opened it by.
    void open(const QVariantList &args = {}, const QString &openedName = QString());
    bool isOpened() const { return m_opened; }
    // Closes the window (its own buttons call this); the window is deleted afterwards.
    void release();
    bool isReleased() const { return m_released; }
    // The window's own exit step, which a close asked for from outside (the window manager's close
    // box, Alt+F4) runs: its exit button, clicked when it is shown and enabled (a disabled one
    // keeps the window open), or a step of its own. Without one the close looks for the usual
    // exit buttons by name (closeRequested()).
    void setCloseStep(QAbstractButton *exitButton);
    void setCloseStep(std::function<void()> step);

    // ---- names and rights ----

    // The control an object path names ("Form1.cmdmenu1.savebtn", or without "Form1."), or null.
    // Each part is a named control somewhere below the previous one.
    QWidget *control(const QString &path) const;
    // The right at 1-based position `pos` of puserright is '0' (refused).
    bool rightRefused(int pos) const;
    // Disables and hides every command-bar and report-bar button whose right is '0' (when
    // login_required is '1'). Run on every activation.
    void applyRights();
    // One activation of the window: the rights applied to the buttons, then onActivate().
    void activate();
    // The button was hidden by the rights check: it stays hidden for the life of the window.
    static bool hiddenByRights(const QWidget *button);
    // The rights cell the window's rights come from: the one it was opened with, else (a window
    // opened by another window) the menu's cell for its name, else its opener's; none when it
    // has none of these.
    std::optional<std::pair<int, int>> rightsCell() const { return m_rightsCell; }
    // The menu's rights cell of a window name (the first bar that opens it), filled by the menu.
    using MenuCellLookup = std::function<std::optional<std::pair<int, int>>(const QString &name)>;
    static void setMenuCellLookup(MenuCellLookup lookup);
    // The window another window is being opened from now: the open window activated last.
    static stdforms *currentOpener(const stdforms *except = nullptr);

    // ---- keys and menus ----

    // The control the focus goes to when the window changes mode: while adding or editing the
    // first control of its tab order that takes the focus and is no button of the command bar
    // or the navigator; otherwise the first such button. Null when there is none.
    virtual QWidget *firstInput() const;
    // Puts the focus on firstInput() unless an enabled control of the window holds it, so that
    // the access keys of the window's buttons (which answer only while the focus is inside the
    // window) keep working after a mode change.
    void keepFocusInside();
    // After New and Edit: the focus on the first input that takes entry (enabled, shown, not
    // read-only), unless such an input of the window holds it already, so that what the clerk
    // types at once is not lost.
    void focusFirstEntry();
    // Moves the focus on from `from` as Tab there would, by the window's own Tab order (a line
    // grid leaving its last cell).
    void tabFrom(QWidget *from);

    // F3 to F12 as the keyboard contract says (F2 belongs to the key inputs). True when handled.
    bool functionKey(int key);
    // The edit menu with the window's extra entries; actions work on the focused input.
    QMenu *createEditMenu(QWidget *parent);
    // Shows that menu for an input at a screen position; it deletes itself when closed.
    void popupEditMenu(QWidget *input, const QPoint &globalPos);

    // Character-based units (the placement anchors) to pixels: rows of the application font's
    // height, columns of its average character width. The point holds the top in x and the left
    // in y, in the order of the arguments: transpose it for a position.
    static QPoint unitsToPixels(double top, double left);
    // The size the window gave itself while building its controls, when it gave one.
    QSize sizeHint() const override;
    static double pixelsToRows(int y);
    static double pixelsToColumns(int x);

Q_SIGNALS:
    void pcondflagChanged(int mode);
    // Emitted once when the window closes, with its result.
    void released(const QString &pkeyvalue);

protected:
    // The window's controls.
    virtual void buildControls() {}
    // After the framework's Form1 initialisation.
    virtual void onForm1Init() {}
    // After the rights are resolved: the window's own arguments (pickers: start value, top, left).
    virtual void onInit(const QVariantList &args) { Q_UNUSED(args) }
    // After the rights are applied on an activation.
    virtual void onActivate() {}

    // Resolves puserright (and pmenucol/pmenurow) from the opening arguments.
    void resolveRights(const QVariantList &args);
    // The cell a window opened without one takes (rightsCell()).
    std::optional<std::pair<int, int>> rightsCellByName() const;
    // The rights cell at the front of opening arguments, if they start with one.
    static std::optional<std::pair<int, int>> cellOfArguments(const QVariantList &args);
    void noteActivation();
    // A plain window (the login window) takes no common colour, runs no site script, writes no
    // entry line and resolves and applies no rights.
    void setPlainWindow(bool plain) { m_plain = plain; }

    void closeEvent(QCloseEvent *event) override;
    // A close that the window manager asks for (its close box where it shows one anyway, Alt+F4)
    // goes through the window's own close step: the one set by setCloseStep(), else the command
    // bar's close button when it is enabled, else the cancel button of a pick list, else the
    // window's own exit button (the report bar's, a settings, copy, about or input window's quit
    // or close). Nothing else closes the window.
    void closeRequested();
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tellGridKeys();
    void form1Init();
    void runSiteScript();
    void place();
    // On the first showing: a window of its own takes its own position from the main window's
    // working area, then it is kept inside that area, once before the window manager frames it
    // (with the frame it is expected to get) and once after (with the frame it got).
    void placeOnFirstShow();
    // Shrinks the window (its sub-window, or its frame on the desktop) to the main window's
    // working area as far as its contents allow, widens it for its grids' headings as far as the
    // area allows, and moves it so that it lies inside the area, its top left corner first when
    // it is larger. frameMargins: the frame a window of its own will get, when it has none yet.
    void keepInsideMainArea(std::optional<QMargins> frameMargins = std::nullopt);
    void runShortcut(const QString &command);

    QString m_formName;
    QString m_openedName;
    FormMode m_mode = FormMode::Idle;
    bool m_opened = false;
    bool m_released = false;
    bool m_plain = false;
    std::optional<std::pair<int, int>> m_rightsCell;
    bool m_closeQueued = false;
    bool m_hasCloseButton = false;
    QPointer<QAbstractButton> m_closeButton;
    std::function<void()> m_closeStep;
    bool m_keptInside = false;
    QSize m_designSize;
};

} // namespace vm
