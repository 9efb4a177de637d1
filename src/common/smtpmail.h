#pragma once
// One mail through an SMTP server over TLS (port 465 unless the server setting names another),
// and the text splitter it uses for its attachments.
//
// The server is the setting smtp_server (host or host:port, default smtp.gmail.com:465) and the
// account the setting smtp_account. The password is the caller's, or the one kept for the account
// in the desktop keyring (service kMailKeyringService); it is never written to a file or a log.
// The server's certificate is verified against the system's trusted certificates.

#include <QString>
#include <QStringList>

#include <optional>

namespace vm {

// The keyring service under which the mail account's password is kept.
inline constexpr auto kMailKeyringService = "vmerp_or mail";

// Keeps the password of the mail account in the desktop keyring. False when the keyring cannot
// be reached.
bool storeMailPassword(const QString &account, const QString &password);

// The text in count pieces: piece i runs from the end of the (i-1)-th separator (the start of the
// text for the first) up to the i-th one; without an i-th separator it is the rest of the text,
// and once the text is used up the pieces are empty. The separator is trimmed; a blank one is
// one blank.
QStringList M_Carray(const QString &text, const QString &separator, int count);

// Sends the mail from the sender to the recipients (parted by ";" or ","), with a blind copy to
// the sender. A body whose first six characters are "<HTML>" in any case goes as HTML, any other
// as plain text. Attachments: names parted by ";" (at most 99, stopping at the first empty one),
// or one name; names of files that do not exist are passed over. Without an account the setting's
// account is used, without a password the keyring's. The outcome is shown: the box "傳送成功"
// with "郵件已傳送成功至" and the recipients, or the stop box "傳送失敗" with the error code (the
// server's reply code, or the connection's error number), the failing step and the message.
// Nothing is sent twice: a failed step is not retried. Always true.
bool SendMailByGmail(const QString &from, const QString &to, const QString &subject, const QString &body,
                     const QString &attachments, const std::optional<QString> &account = std::nullopt,
                     const std::optional<QString> &password = std::nullopt);

// The steps of a sending, as the failure box numbers them.
enum class SmtpStep { Message = 1, Connect, Greeting, Hello, Login, Sender, Recipients, Data, Content, Quit };

} // namespace vm
