#include "shell/shellforms.h"

#include "common/init.h"
#include "common/settings.h"
#include "framework/adjustwindows.h"
#include "framework/formfactory.h"
#include "shell/autondx.h"
#include "shell/funor.h"
#include "shell/getpass.h"
#include "shell/vmtool.h"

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
    // The single login password's hash; positions 345-359 of string 1 hold only a password that
    // an earlier installation or the console kept in clear, until it is first used.
    registerSetting({QStringLiteral("single_password"), QStringLiteral("1"), 254, 1, QString()});
    registerSetting({QStringLiteral("login_user_id"), QStringLiteral("1"), 335, 10, QString()});
    registerSetting({QStringLiteral("login_password"), QStringLiteral("1"), 345, 15, QString()});
    registerSetting({QStringLiteral("login_password_hash"), QStringLiteral("j"), 401, 100, QString()});
    setTechnicianConsole([] { showForm(QStringLiteral("vmtool")); });
}

} // namespace vm
