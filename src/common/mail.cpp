/*
 * Hands a new message to an external mail program. The program is looked up again on each call:
 * the configured value first, then the environment, then the built-in name.
 */
#include "common/mail.h"

#include "common/settings.h"

#include <QDir>

namespace vm {

namespace {
QString &configuredCommand()
{
    static QString s;
    return s;
}
} // namespace

QString mailCommand()
{
    // A value of only blanks counts as unset, which is how setMailCommand with blank text goes
    // back to the environment or the built-in name.
    if (!configuredCommand().trimmed().isEmpty())
        return configuredCommand().trimmed();
    const QString env = qEnvironmentVariable("VMERP_MAIL_COMMAND").trimmed();
    return env.isEmpty() ? QStringLiteral("xdg-email") : env;
}

void setMailCommand(const QString &program)
{
    configuredCommand() = program;
}

vm::desktop::MailResult vmmail(const QString &recipient, const QString &subject,
                               const QString &text, const QString &attachment)
{
    const QString folder = QDir::currentPath();
    const auto r = vm::desktop::handMail(mailCommand(), {recipient, subject, text, attachment});
    if (QDir::currentPath() != folder)
        QDir::setCurrent(folder);
    return r;
}

QString mailFailureText()
{
    return tr2("W電子郵件服務程式未安裝完整,請洽硬體資訊人員",
               "W The e-mail service is not install the full Please contact hardware information staff");
}

} // namespace vm
