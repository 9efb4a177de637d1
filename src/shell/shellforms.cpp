#include "shell/shellforms.h"

#include "common/backup7.h"
#include "common/init.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/adjustwindows.h"
#include "framework/formfactory.h"
#include "framework/scripteditor.h"
#include "framework/stdforms.h"
#include "platform/db/schema.h"
#include "shell/autondx.h"
#include "shell/settingsforms.h"
#include "shell/funor.h"
#include "shell/getpass.h"
#include "shell/pusermark.h"
#include "shell/shellhooks.h"
#include "shell/smsgateway.h"
#include "shell/menuitems.h"
#include "shell/mmenu.h"
#include "shell/usermark.h"
#include "shell/versview.h"
#include "shell/vmtool.h"

#include <QFile>

namespace vm {

void registerShellForms()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("getpass"), [] { return new getpass; });
    f.registerForm(QStringLiteral("funor"), [] { return new funor; });
    f.registerForm(QStringLiteral("vmtool"), [] { return new vmtool; });
    registerMaintenanceForms();
    // The adjust windows of every form (the framework's family).
    registerAdjustWindows();
    registerUserWindows();
    registerUserPrint();
    // The function list lives in the store beside the registry's tables.
    db::SchemaRegistry::instance().addProgramTable(QStringLiteral("menuitem"));
    // The main form's backup icon runs the seven-day backup; the run ends once it copied.
    setBackup7Hook([] { return backup7(); });
    // The main form's adjust icon edits and checks its script in the adjust windows' editor.
    setScriptEditorHook({[](const QString &path) {
                             ScriptEditor editor(path);
                             scriptEditorRunner()(editor);
                             return true;
                         },
                         [](const QString &path, QString *error) {
                             QFile f(path);
                             if (!f.open(QIODevice::ReadOnly)) {
                                 *error = f.errorString();
                                 return false;
                             }
                             const ScriptCheck check = checkScriptSyntax(QString::fromUtf8(f.readAll()));
                             if (!check.ok)
                                 *error = QStringLiteral("%1 (%2)").arg(check.message).arg(check.line);
                             return check.ok;
                         }});
    registerSettingsForms();
    // The about window's adjust button edits and checks its script in the same editor.
    versview::scriptEditor() = [](const QString &path) {
        editSiteScript(path, QStringLiteral("S欄位名稱調整檔("));
    };
    // The single login password's hash; positions 345-359 of string 1 hold only a password that
    // an earlier installation or the console kept in clear, until it is first used.
    settings::registerEntries(settings::loginSettings);
    setTechnicianConsole([] { showForm(QStringLiteral("vmtool")); });
    // An SMS gateway password that reaches a settings string by any road is kept in the keyring.
    setSmsPasswordKeeper([](const QString &account, const QString &password) {
        return storeSmsPassword(account, password);
    });
    // A window another window opens without a rights cell takes the cell of the first bar that
    // opens a window of that name.
    stdforms::setMenuCellLookup([](const QString &name) -> std::optional<std::pair<int, int>> {
        for (int pad = 1; pad <= menuPadCaptions().size(); ++pad)
            for (const MenuBarItem &item : menuPad(pad))
                if (item.kind != MenuBarItem::AlwaysOff && item.kind != MenuBarItem::Exit && item.pad > 0
                    && !item.submenu && item.form.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                    return std::make_pair(item.pad, item.bar);
        return std::nullopt;
    });
}

} // namespace vm
