/*
 * Registers a creator for each of these windows under its name with the form factory, then calls
 * the two functions that register settings. No window is built here, as each creator makes a new
 * one when it is called. It has to run before a window is opened by one of these names.
 */
#include "shell/settingsforms.h"

#include "framework/formfactory.h"
#include "shell/datacopyforms.h"
#include "shell/phraseform.h"
#include "shell/settingswindows.h"
#include "shell/settitle.h"
#include "shell/versview.h"

namespace vm {

void registerSettingsForms()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("settitle"), [] { return new settitle; });
    f.registerForm(QStringLiteral("pbackup"), [] { return new pbackup; });
    f.registerForm(QStringLiteral("preduce"), [] { return new preduce; });
    f.registerForm(QStringLiteral("phrase"), [] { return new phraseform; });
    f.registerForm(QStringLiteral("versview"), [] { return new versview; });
    f.registerForm(QStringLiteral("setmark"), [] { return new setmark; });
    f.registerForm(QStringLiteral("advmark"), [] { return new advmark; });
    registerAboutSettings();
    registerSettingsWindowSettings();
}

} // namespace vm
