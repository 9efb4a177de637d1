#pragma once
// Handing a new message to the desktop mail client.
//
// The message is given to a hand-over program (by default `xdg-email` of xdg-utils) as a list of
// arguments, never through a shell: recipient, subject, text and attachment reach the client as
// they were typed, whatever characters they hold. The client opens its own compose window and the
// user sends or discards the message there.

#include <QString>
#include <QStringList>

namespace vm::desktop {

// What the caller knows of the message; every part may be blank.
struct MailMessage {
    QString recipient;   // an address or several separated by commas
    QString subject;
    QString text;
    QString attachment;  // path of one file to attach; blank = none
};

// Result of a hand-over. ok false carries a short reason (in English: it is for the log and for
// the caller's own message, which is in the system's words).
struct MailResult {
    bool ok = false;
    QString error;
};

// The arguments the hand-over program gets for a message (in xdg-email's syntax):
//   --utf8 [mailto:<recipient, percent-encoded>] [--subject S] [--body T] [--attach <absolute path>]
// The recipient travels inside a mailto: URI, so a value beginning with '-' can never be read as
// an option, and '?' or '&' in it cannot add fields of their own.
QStringList mailArguments(const MailMessage &m);

// Runs program with mailArguments(m). Fails when the attachment names no readable file, when the
// program cannot be started, or when it ends with a non-zero code within waitMs. A program still
// running after waitMs (a client that keeps its window open) counts as handed over: it is left
// running on its own.
MailResult handMail(const QString &program, const MailMessage &m, int waitMs = 15000);

} // namespace vm::desktop
