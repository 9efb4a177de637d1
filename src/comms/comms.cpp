#include "comms/comms.h"

#include "comms/commsmail.h"
#include "comms/mailwindow.h"
#include "comms/smsbulk.h"
#include "comms/smswindow.h"
#include "framework/formfactory.h"

namespace vm {

void registerComms()
{
    FormFactory &f = FormFactory::instance();
    registerCommsSettings();
    f.registerForm(QStringLiteral("addmsg2"), [] { return new addmsg2; });
    f.registerForm(QStringLiteral("addmail"), [] { return new addmail; });
    f.registerForm(QStringLiteral("smsgctm"), [] { return new smsgctm; });
    f.registerForm(QStringLiteral("mailctm"), [] { return new mailctm; });
}

} // namespace vm
