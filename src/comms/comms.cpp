/*
 * Fills the form factory and the settings registry for the communication windows, so that other
 * code can open a window by its name without knowing its class.
 */
#include "comms/comms.h"

#include "comms/addmsg.h"
#include "comms/commsmail.h"
#include "comms/commsreports.h"
#include "comms/dialwindows.h"
#include "comms/mailwindow.h"
#include "comms/openlists.h"
#include "comms/smsbulk.h"
#include "comms/smswindow.h"
#include "comms/sveventform.h"
#include "comms/svfinders.h"
#include "comms/todofinders.h"
#include "comms/tunknow.h"
#include "comms/wkmsgform.h"
#include "framework/formfactory.h"
#include "framework/phrasepicker.h"
#include "shell/settingswindows.h"

namespace vm {

void registerComms()
{
    FormFactory &f = FormFactory::instance();
    registerCommsSettings();
    registerSettingsWindowSettings();   // caller_id_folder among them
    // The factory stores a function, so a window is built only when its name is asked for. The
    // names are the link to the callers: addmsg opens "addmsg2" and "addmail" by these strings, so
    // a rename has to be made on both sides.
    f.registerForm(QStringLiteral("addmsg2"), [] { return new addmsg2; });
    f.registerForm(QStringLiteral("addmail"), [] { return new addmail; });
    f.registerForm(QStringLiteral("smsgctm"), [] { return new smsgctm; });
    f.registerForm(QStringLiteral("mailctm"), [] { return new mailctm; });
    registerPhrasePicker();
    registerShape<comms::SveventForm>(QStringLiteral("svevent"));
    comms::registerMessageFinders();
    comms::registerDialWindows();
    f.registerForm(QStringLiteral("tunknow"), [] { return new comms::tunknow; });
    f.registerForm(QStringLiteral("addmsg"), [] { return new comms::addmsg; });
    registerShape<comms::WkmsgForm>(QStringLiteral("wkmsg"));
    comms::registerTodoFinders();
    comms::registerCommsReports();
    comms::registerOpenLists();
}

} // namespace vm
