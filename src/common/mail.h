#pragma once
// vmmail: a new message in the desktop mail client, filled in with whatever the caller knows.
//
// The program that hands the message over is the site setting mailCommand() (by default
// `xdg-email`); tests point it at a recording program. vmmail shows nothing itself: the caller
// guards the call and shows mailFailureText() when it fails.

#include "platform/desktop/mail.h"

#include <QString>

namespace vm {

// The hand-over program. Unless set, the environment variable VMERP_MAIL_COMMAND, else "xdg-email".
QString mailCommand();
void setMailCommand(const QString &program);   // blank: back to the default

// Opens a new message with recipient, subject, text and one attachment; blank parts stay empty.
// The current folder of the application is the same after the call as before it.
vm::desktop::MailResult vmmail(const QString &recipient, const QString &subject,
                               const QString &text, const QString &attachment);

// The callers' message for a failed hand-over ("W電子郵件服務程式未安裝完整,請洽硬體資訊人員").
QString mailFailureText();

} // namespace vm
