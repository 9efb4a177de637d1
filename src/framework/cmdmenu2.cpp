/*
 * Drives a list form's button bar. A click refreshes the buttons with sync(), then run() calls the
 * form's replacement for that action or the built-in operation. The built-in operations read and
 * write the mode and flags of the stdforms found by formOf(), and sync() derives the enabled
 * buttons from that mode and the rights. The list view is looked up afresh for each operation, and
 * ListSave stores or reverts it.
 */
#include "framework/cmdmenu2.h"

#include "common/msgbox.h"

#include "common/changelog.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/buttonbar.h"
#include "framework/controls.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace vm {

namespace {
// The seven buttons, in the bar's order (cmdmenu2::Button), and the position in the rights
// string that governs each (0: none).
constexpr BarButton kButtons[cmdmenu2::Count] = {
    {"savebtn", "存檔", "Save", 'S', nullptr, nullptr, "vmsave.bmp"},
    {"abortbtn", "還原", "Undo", 'U', nullptr, nullptr, "vmundo.bmp"},
    {"prnbtn", "列印", "Print", 'P', nullptr, nullptr, "vmprint.bmp"},
    {"closebtn", "離開", "Quit", 'C', nullptr, nullptr, "vmclose.bmp"},
    {"editbtn", "修改", "Edit", 'E', nullptr, nullptr, "vmedit.bmp"},
    {"seabtn", "查詢", "Read", 'R', nullptr, nullptr, "vmlocate.bmp"},
    {"showbtn", "調整", "Modi", 'O', nullptr, nullptr, "vmsource.bmp"},
};
// Positions count from 1: the 6 of prnbtn reads rights.at(5). The entries must stay in the order
// of kButtons and of the Button enum, since one index serves all three.
constexpr int kRightsPos[cmdmenu2::Count] = {0, 0, 6, 0, 4, 3, 7};

// When this is false, sync() ignores the rights string, but stdforms::hiddenByRights() still
// applies.
bool loginRequired()
{
    return settings::loginRequired.is("1");
}
} // namespace

QString cmdmenu2::objectName(Button b)
{
    return QString::fromLatin1(kButtons[b].name);
}

cmdmenu2::cmdmenu2(QWidget *parent)
    : QFrame(parent)
{
    // The list is read by table index, and that index later becomes both the Button and the
    // Action, so the two enums must keep the same order.
    const QList<QToolButton *> made = buildButtonBar(this, "cmdmenu1", kButtons);
    for (int i = 0; i < Count; ++i) {
        QToolButton *b = made.at(i);
        b->setFocusPolicy(Qt::StrongFocus);
        m_buttons[i] = b;
        connect(b, &QToolButton::clicked, this, [this, i] {
            // Mode or rights may have changed since the last refresh; a button this call disables
            // or hides then does nothing.
            sync();
            if (m_buttons[i]->isEnabled() && !m_buttons[i]->isHidden())
                run(Action(i));
        });
    }
    // Undo stays reachable whatever the focused input holds.
    LeaveGuard::setFreeTarget(m_buttons[abortbtn]);
    if (settings::hideAdjustButtons.is("1"))
        hideButton(showbtn);
    sync();
}

db::BufferedView *cmdmenu2::view() const
{
    // m_view is a QPointer, so a destroyed view reads as null and the lookup by ptablename takes
    // over.
    if (m_view)
        return m_view;
    db::DataSession *s = formSession(this);
    return s ? s->view(ptablename) : nullptr;
}

void cmdmenu2::hideButton(Button b)
{
    // Nothing clears this flag, so sync() keeps the button hidden for the life of the bar.
    m_hidden[b] = true;
    m_buttons[b]->setEnabled(false);
    m_buttons[b]->hide();
}

void cmdmenu2::sync()
{
    stdforms *form = formOf(this);
    const bool editing = form && form->mode() == FormMode::Editing;
    const QString rights = form ? form->puserright.trimmed() : QString();
    for (int i = 0; i < Count; ++i) {
        QToolButton *w = m_buttons[i];
        // With login required and rights "1101", query (position 3) is refused and edit (position
        // 4) is allowed. Print (position 6) lies beyond the string and is not refused: only an
        // explicit '0' refuses.
        const int pos = kRightsPos[i];
        // The rights test of edit, query, print and adjust (login_required on).
        const bool refused = pos > 0 && loginRequired() && pos <= rights.size()
            && rights.at(pos - 1) == QLatin1Char('0');
        const bool hidden = m_hidden[i] || refused || stdforms::hiddenByRights(w);
        bool on = false;
        switch (Button(i)) {
        case savebtn:
        case abortbtn: on = editing; break;
        case showbtn: on = true; break;   // the bar never switches the adjust button
        default: on = !editing; break;
        }
        w->setEnabled(on && !hidden);
        if (hidden)
            w->hide();
    }
}

bool cmdmenu2::event(QEvent *e)
{
    // The bar can be built before it stands on its form, so the form is looked up again on each of
    // these events. The unique connection keeps repeated shows from calling sync() several times
    // per change.
    if (e->type() == QEvent::ParentChange || e->type() == QEvent::Show) {
        if (stdforms *f = formOf(this))
            connect(f, &stdforms::pcondflagChanged, this, &cmdmenu2::sync, Qt::UniqueConnection);
        sync();
    }
    return QFrame::event(e);
}

// The current row counted from 1 (row 0 gives 1); 0 without a view or at its end.
int cmdmenu2::recordNumber() const
{
    db::BufferedView *v = view();
    return v && !v->eof() ? v->currentRow() + 1 : 0;
}

void cmdmenu2::run(Action a)
{
    // A replacement takes over the whole operation, including the mode change and sync(). Calling
    // save() or edit() directly bypasses it.
    if (m_replaced[a]) {
        m_replaced[a]();
        return;
    }
    switch (a) {
    case Save: save(); break;
    case Undo: undo(); break;
    case Print: print(); break;
    case Close: close(); break;
    case Edit: edit(); break;
    case Query: query(); break;
    case Adjust: adjust(); break;
    }
}

void cmdmenu2::toIdle()
{
    if (stdforms *f = formOf(this)) {
        f->setMode(FormMode::Idle);
        f->pnewflag = false;
        f->pupdmode = false;
    }
    // Called outside the form test so that a bar without a form is refreshed too.
    sync();
}

void cmdmenu2::edit()
{
    if (stdforms *f = formOf(this)) {
        f->pnowpos = recordNumber();
        f->setMode(FormMode::Editing);
        f->pnewflag = false;
        f->pupdmode = true;
    }
    sync();
}

bool cmdmenu2::save()
{
    db::BufferedView *v = view();
    if (!v) {
        // A list bar that finds no list has nothing to write: it says so, never silently.
        qWarning("list bar: the form's session has no view named \"%s\" (ptablename)", qPrintable(ptablename));
        msgbox(tr2("W存檔不成功!請重存!", "WSave unsuccessful,please check and re-save!"));
        return false;
    }
    // The focused input is checked first: a refused value keeps the focus and nothing is saved.
    if (!LeaveGuard::instance().checkFocused())
        return false;
    // Built only after the focused input has passed its check, so that a value still being typed
    // is settled before the list is written.
    ListSave list(v, pdelkey, pviewdbf);
    list.startEdit();
    const ListSave::Result r = list.save();
    if (!r.ok)
        return false;   // the list stays as the clerk had it, still editing
    // Only a successful save leaves editing mode.
    toIdle();
    return true;
}

void cmdmenu2::undo()
{
    if (db::BufferedView *v = view()) {
        ListSave list(v, pdelkey, pviewdbf);
        list.undo();
    }
    // The form returns to idle even when there was no view to revert.
    toIdle();
}

void cmdmenu2::query()
{
    if (stdforms *f = formOf(this))
        f->pnowpos = recordNumber();
    toIdle();
}

void cmdmenu2::print()
{
    toIdle();
}

void cmdmenu2::close()
{
    stdforms *form = formOf(this);
    const QString blank(QLatin1Char(' '));
    // The log entry comes first because it needs the form's title; after release() neither the
    // form nor the bar is touched.
    if (changeLogExists())
        insertlog(form ? form->windowTitle() : QString(), tr2("離開處理", "Quit"),
                  QStringLiteral("closebtn"), blank, blank, blank, QStringLiteral("DBF"));
    if (form)
        form->release();
}

void cmdmenu2::adjust()
{
    stdforms *form = formOf(this);
    if (!form)
        return;
    // The form's adjust window, else the standard one for the form.
    const QString own = form->pscrprg.trimmed().isEmpty() ? QStringLiteral("Scr_") + form->formName()
                                                          : form->pscrprg.trimmed();
    // With a blank pscrprg, form "abc" looks for "Scr_abc"; if that is not registered, scr_stdadj
    // is shown with "Scr_abc" as its argument. When neither is registered nothing opens.
    if (FormFactory::instance().has(own))
        showForm(own);
    else if (FormFactory::instance().has(QStringLiteral("scr_stdadj")))
        showForm(QStringLiteral("scr_stdadj"), {QStringLiteral("Scr_") + form->formName()});
}

} // namespace vm
