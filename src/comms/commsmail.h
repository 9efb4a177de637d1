#pragma once
// The two ways a mail leaves: through the mail client's own window (the desktop hand-over of
// common/mail.h, its program the setting `mail_client_command`, blank: mailCommand()) and at once
// (a MIME message on the standard input of the sendmail-style program `mail_send_command`, blank:
// "sendmail", run as `<program> -i -t`). Neither runs through a shell; the current folder is the
// same after a send as before it.

#include "platform/desktop/mail.h"

#include <QByteArray>
#include <QString>

namespace vm {

// The two program settings (string "i").
void registerCommsSettings();
QString mailWindowProgram();
QString mailSendProgram();

// One plain address: no blank, line break, comma or semicolon, one '@' with text on both sides,
// not beginning with '-'.
bool singleMailAddress(const QString &address);

// The message as the sendmail-style program reads it: UTF-8, the subject encoded so it can add no
// header, the text a base64 part, the attachment (when given) a base64 file part. Empty with
// *error set when the attachment cannot be read.
QByteArray mimeMail(const desktop::MailMessage &m, QString *error = nullptr);

// Sends at once. Fails on an address that is not one plain address, an attachment that cannot be
// read, a program that cannot start, ends with a non-zero code or is not done within waitMs.
desktop::MailResult sendMailNow(const desktop::MailMessage &m, int waitMs = 30000);
// Hands the message to the mail client's window.
desktop::MailResult mailThroughWindow(const desktop::MailMessage &m);

// The bulk text: every carriage return not followed by a line feed gets one, and a lone line
// feed gets its carriage return.
QString crlfLineEnds(const QString &text);

} // namespace vm
