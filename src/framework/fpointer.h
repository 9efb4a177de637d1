#pragma once
// The record navigator `fpointer`: first, previous, next and last record of a form's master,
// and the browse button that each form supplies.
//
// Before a step it re-reads a master view (pviewdbf), so each step sees what other stations
// saved; after a step it re-reads the line views (potom) and shows their first lines. The four
// moving buttons follow whether the master stands on its first or last row.
//
// FPointerNav is the navigator without widgets; fpointer is the row of five buttons over it.

#include "platform/db/bufferedview.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QToolButton;

namespace vm {


// The navigator's five buttons.
class NavButtons
{
public:
    enum Button { topbtn, backbtn, nextbtn, endbtn, browbtn };
    static constexpr int Count = 5;
    static QString objectName(Button b);

    NavButtons();   // all five enabled

    // 1 at the first row, 2 at the last row, 3 all four moving buttons on; other values nothing.
    // The browse button is never touched.
    void onoffbtn(int n);
    // The command bar's switch: "T"/"1" first, "B"/"2" previous, "N"/"3" next, "E"/"4" last;
    // second character "0" disables, anything else enables and also enables browse.
    // "ALL" as the first code enables all four (and browse).
    void onoffpor(const QStringList &codes);
    void setAll(bool on);   // every button, browse included

    bool isEnabled(Button b) const { return m_enabled[b]; }
    void setEnabled(Button b, bool on) { m_enabled[b] = on; }

private:
    bool m_enabled[Count];
};

// The plain box of the form toolkit (title "訊息視窗"), through the messenger. Used by the
// navigator and the delete question. Returns the result of the button chosen (vm::BoxResult).
enum class PlainIcon { Information, Exclamation, Question, Stop };
int plainBox(const QString &text, PlainIcon icon, const QList<int> &buttons, int defaultButton);

class FPointerNav : public QObject
{
    Q_OBJECT
public:
    explicit FPointerNav(QObject *parent = nullptr);

    // The master (a table opened as a view, or a header view) and its line views, in order
    // (pitemtable, pitemtable2 .. pitemtablea; at most ten).
    void setMaster(db::BufferedView *master) { m_master = master; }
    db::BufferedView *master() const { return m_master; }
    void setLineViews(const QList<db::BufferedView *> &views);
    QList<db::BufferedView *> lineViews() const;

    QString pmainkey;
    bool pviewdbf = false;
    bool potom = false;

    NavButtons &buttons() { return m_buttons; }
    const NavButtons &buttons() const { return m_buttons; }

    // The four steps. Each returns false when it stopped early (an empty master).
    bool top();
    bool back();
    bool next();
    bool end();

    void onoffbtn(int n);
    void onoffpor(const QStringList &codes);
    void setAllEnabled(bool on);

    // The common ending of a step: re-read the line views, each on its first line, and refresh.
    void rereadLines();

Q_SIGNALS:
    void buttonsChanged();
    // The form shows the new row (every control refreshes).
    void refreshRequested();

private:
    // Re-reads a view master and stands on the first key at or after the noted one.
    enum class Relocated { NotRead, Same, After, PastEnd };
    Relocated relocate();
    void finish();

    QPointer<db::BufferedView> m_master;
    QList<QPointer<db::BufferedView>> m_lines;
    NavButtons m_buttons;
};

// The row of five buttons: topbtn, backbtn, nextbtn, endbtn, browbtn.
class fpointer : public QFrame
{
    Q_OBJECT
public:
    explicit fpointer(QWidget *parent = nullptr);

    FPointerNav *nav() const { return m_nav; }
    QAbstractButton *button(NavButtons::Button b) const;

    // Forms extend the steps: they run the standard step and then derive their own fields.
    virtual void topClick();
    virtual void backClick();
    virtual void nextClick();
    virtual void endClick();
    // Has no standard behaviour: the form supplies its browse list.
    std::function<void()> browse;

    // Shows the state of the navigator's buttons.
    void sync();

private:
    FPointerNav *m_nav;
    QToolButton *m_buttons[NavButtons::Count] = {};
};

} // namespace vm
