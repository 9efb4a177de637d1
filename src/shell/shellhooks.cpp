/*
 * Keeps two hooks in variables that last for the whole run, so that callers reach other parts of
 * the program through std::function. A setter replaces the stored hook, and a getter returns a
 * reference to it, empty until set. The end-of-run check uses neither: it searches the live
 * widgets for a form taking input.
 */
#include "shell/shellhooks.h"

#include "common/msgbox.h"
#include "framework/stdforms.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace vm {

namespace {
Backup7Hook g_backup;
ScriptEditorHook g_editor;
} // namespace

void setBackup7Hook(Backup7Hook hook)
{
    g_backup = std::move(hook);
}

const Backup7Hook &backup7Hook()
{
    return g_backup;
}

void setScriptEditorHook(ScriptEditorHook hook)
{
    g_editor = std::move(hook);
}

const ScriptEditorHook &scriptEditorHook()
{
    return g_editor;
}

bool confirmEndOfRun()
{
    stdforms *typing = nullptr;
    // The first match is enough: one question covers the run, and No returns to that form.
    for (QWidget *w : QApplication::allWidgets()) {
        auto *f = qobject_cast<stdforms *>(w);
        if (f && f->isOpened() && !f->isReleased() && modeTakesInput(f->mode())) {
            typing = f;
            break;
        }
    }
    if (!typing)
        return true;
    if (msgbox(QStringLiteral("Y尚有視窗資料輸入中,尚未存檔,是否確定結束系統?")) == BoxYes)
        return true;
    // Back to the window that holds the input.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(typing->parentWidget())) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    typing->window()->raise();
    typing->window()->activateWindow();
    typing->setFocus();
    return false;
}

} // namespace vm
