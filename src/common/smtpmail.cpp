/*
 * Builds a MIME message in memory and hands it to an SMTP server over a TLS socket, one command
 * and one reply at a time. SendMailByGmail settles the account, password and recipients and calls
 * send, which checks the addresses, reads the attachments and builds the whole message before it
 * opens a connection. A step returns an empty optional when it went well and a Failure otherwise;
 * after the first Failure the remaining commands are skipped, but the session is still closed.
 * That one Failure, or its absence, decides which box the user sees.
 */
#include "common/smtpmail.h"

#include "common/libsettings.h"
#include "common/msgbox.h"
#include "platform/desktop/keyring.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSslSocket>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

namespace vm {

namespace {

// Limits each single wait, for the handshake or for more reply data, not the whole sending.
constexpr int kStepTimeoutMs = 30000;

// The code is the server's reply code when a reply was refused, a socket or file error number when
// reading or writing failed, and 0 for checks made here, such as a bad address.
struct Failure
{
    SmtpStep step = SmtpStep::Message;
    int code = 0;
    QString message;
};

// Base64 in lines of 76 characters.
QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Each full line adds two bytes and the last one two more: 100 base64 characters become lines
    // of 76 and 24, and 100 + 2 + 2 = 104 bytes.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// A header text as encoded words when it is not plain ASCII; never splits a character.
QByteArray headerText(const QString &text)
{
    bool ascii = true;
    for (QChar c : text) {
        // Control characters count as not plain too, so a line break in a subject is encoded
        // instead of ending the header line.
        if (c.unicode() > 126 || c.unicode() < 32)
            ascii = false;
    }
    if (ascii)
        return text.toLatin1();
    QByteArray out;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString ch(text.at(i));
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            ch += text.at(++i);
        const QByteArray bytes = ch.toUtf8();
        // 45 bytes become 60 base64 characters, and with the 12 around them 72, within the 75 an
        // encoded word may have. Fifteen Chinese characters of three bytes fill a word exactly.
        // Further words go on folded lines that begin with a blank.
        if (chunk.size() + bytes.size() > 45) {
            out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
            chunk.clear();
        }
        chunk += bytes;
    }
    if (!chunk.isEmpty())
        out += (out.isEmpty() ? "" : "\r\n ") + QByteArray("=?UTF-8?B?") + chunk.toBase64() + "?=";
    return out;
}

// A mail address that can stand in an envelope command and a header as it is.
bool plainAddress(const QString &a)
{
    static const QRegularExpression re(QStringLiteral("^[^\\s<>()\\[\\],;:\"@]+@[^\\s<>()\\[\\],;:\"@]+$"));
    return re.match(a).hasMatch();
}

struct Attachment
{
    QString name;
    QByteArray data;
};

// One connection, used in the order connect, command as often as needed, quit. A command waits for
// its reply before it returns, so replies cannot be matched to the wrong command.
class Session
{
public:
    Session(const QString &host, quint16 port)
        : m_host(host), m_port(port)
    {
    }

    std::optional<Failure> connect()
    {
        // TLS starts with the first byte and there is no STARTTLS, so the port must expect
        // encryption at once.
        m_socket.connectToHostEncrypted(m_host, m_port);
        if (!m_socket.waitForEncrypted(kStepTimeoutMs))
            return fail(SmtpStep::Connect, int(m_socket.error()), m_socket.errorString());
        return reply(SmtpStep::Greeting, {220});
    }

    // Sends one command (or the message) and checks the reply.
    std::optional<Failure> command(SmtpStep step, const QByteArray &line, QList<int> accepted)
    {
        // The write only queues the bytes; they go out while reply waits for the answer.
        if (m_socket.write(line + "\r\n") < 0)
            return fail(step, int(m_socket.error()), m_socket.errorString());
        return reply(step, accepted);
    }

    void quit()
    {
        // The answer to QUIT is not looked at, and a silent server costs about four seconds at
        // most.
        if (m_socket.state() == QAbstractSocket::ConnectedState) {
            m_socket.write("QUIT\r\n");
            m_socket.waitForBytesWritten(2000);
            m_socket.waitForReadyRead(2000);
        }
        m_socket.abort();
    }

private:
    static std::optional<Failure> fail(SmtpStep step, int code, const QString &message)
    {
        return Failure{step, code, message};
    }

    std::optional<Failure> reply(SmtpStep step, const QList<int> &accepted)
    {
        QString text;
        int code = 0;
        for (;;) {
            // A line can arrive in several pieces, so it is read only once its end is there.
            while (!m_socket.canReadLine()) {
                if (!m_socket.waitForReadyRead(kStepTimeoutMs))
                    return fail(step, int(m_socket.error()), m_socket.errorString());
            }
            const QString line = QString::fromUtf8(m_socket.readLine()).trimmed();
            code = line.left(3).toInt();
            if (!text.isEmpty())
                text += QLatin1Char(' ');
            text += line.mid(4);
            // A hyphen after the code means more lines follow: "250-SIZE" goes on, "250 HELP" ends
            // the reply. The last line's code is the one checked; text without a number gives 0,
            // which no caller accepts.
            if (line.size() < 4 || line.at(3) != QLatin1Char('-'))
                break;
        }
        if (!accepted.contains(code))
            return fail(step, code, text);
        return std::nullopt;
    }

    QSslSocket m_socket;
    QString m_host;
    quint16 m_port;
};

// The addresses are written as they are, so they must have passed plainAddress. Only the given
// recipients appear in the To line, not the sender's own copy.
QByteArray buildMessage(const QString &from, const QStringList &to, const QString &subject,
                        const QString &body, const QList<Attachment> &files)
{
    const bool html = body.left(6).toUpper() == QLatin1String("<HTML>");
    const QByteArray bodyType = html ? "text/html" : "text/plain";
    QByteArray m;
    m += "From: " + from.toUtf8() + "\r\n";
    m += "To: " + to.join(QStringLiteral(", ")).toUtf8() + "\r\n";
    m += "Subject: " + headerText(subject) + "\r\n";
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    // This piece begins with its own headers, so it can either finish the main header of a simple
    // mail or stand as the first part of a multipart one.
    const QByteArray part = "Content-Type: " + bodyType + "; charset=utf-8\r\n"
                            "Content-Transfer-Encoding: base64\r\n\r\n" + base64Lines(body.toUtf8());
    if (files.isEmpty())
        return m + part;
    // The underscore is not a base64 character, so the boundary cannot turn up inside an encoded
    // body or file.
    const QByteArray boundary = "=_vmerp_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n" + part;
    for (const Attachment &a : files) {
        // Keeps the header ASCII whatever the file name holds: a blank becomes %20, a Chinese
        // character three %XX groups.
        const QByteArray encodedName = QUrl::toPercentEncoding(a.name);
        m += "--" + boundary + "\r\n";
        m += "Content-Type: application/octet-stream\r\n";
        m += "Content-Disposition: attachment; filename*=UTF-8''" + encodedName + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(a.data);
    }
    m += "--" + boundary + "--\r\n";
    return m;
}

// The existing files among the attachment names.
std::optional<Failure> readAttachments(const QString &attachments, QList<Attachment> &files)
{
    QStringList names;
    if (attachments.contains(QLatin1Char(';'))) {
        for (const QString &n : M_Carray(attachments, QStringLiteral(";"), 99)) {
            // M_Carray pads its result to 99 pieces, so the first blank one is also the normal
            // end. "a.pdf;;b.pdf" attaches only a.pdf.
            if (n.trimmed().isEmpty())
                break;
            names << n.trimmed();
        }
    } else if (!attachments.trimmed().isEmpty()) {
        names << attachments.trimmed();
    }
    for (const QString &n : names) {
        const QFileInfo fi(n);
        if (!fi.isFile())
            continue;
        QFile f(fi.absoluteFilePath());
        // A missing file is skipped, but one that exists and cannot be opened stops the mail
        // before any connection is made.
        if (!f.open(QIODevice::ReadOnly))
            return Failure{SmtpStep::Message, int(f.error()), f.errorString() + QStringLiteral(": ") + n};
        files.append({fi.fileName(), f.readAll()});
    }
    return std::nullopt;
}

std::optional<Failure> send(const QString &from, const QStringList &to, const QString &subject,
                            const QString &body, const QString &attachments, const QString &account,
                            const QString &password)
{
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
    if (!plainAddress(from))
        return Failure{SmtpStep::Message, 0, QStringLiteral("寄件人地址不正確: ") + QString(from).replace(breaks, QStringLiteral(" "))};
    if (to.isEmpty())
        return Failure{SmtpStep::Message, 0, QStringLiteral("未設定收件人")};
    for (const QString &r : to) {
        if (!plainAddress(r)) {
            return Failure{SmtpStep::Message, 0, QStringLiteral("收件人地址不正確: ") + QString(r).replace(breaks, QStringLiteral(" "))};
        }
    }
    QList<Attachment> files;
    if (auto f = readAttachments(attachments, files))
        return f;
    const QByteArray message = buildMessage(from, to, subject, body, files);

    const QString server = librarySetting(settings::smtpServer, QStringLiteral("smtp.gmail.com"));
    QString host = server;
    quint16 port = 465;
    // "mail.example:2465" gives host mail.example and port 2465. Without a colon the whole setting
    // is the host and port 465 stays.
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const uint p = server.mid(colon + 1).toUInt(&ok);
        if (!ok || p == 0 || p > 65535)
            return Failure{SmtpStep::Connect, 0, QStringLiteral("郵件伺服器設定不正確: ") + server};
        host = server.left(colon);
        port = quint16(p);
    }

    Session s(host, port);
    std::optional<Failure> f = s.connect();
    QByteArray hello = QSysInfo::machineHostName().toLatin1();
    // EHLO takes a single word, so blanks in the machine name are replaced.
    hello.replace(' ', '-');
    if (hello.isEmpty())
        hello = "localhost";
    if (!f)
        f = s.command(SmtpStep::Hello, "EHLO " + hello, {250});
    // An empty account skips the login, for servers that take mail without one.
    if (!f && !account.isEmpty()) {
        // AUTH PLAIN wants three fields parted by zero bytes: an empty identity to act for, the
        // account and the password.
        QByteArray plain = QByteArray(1, '\0') + account.toUtf8() + QByteArray(1, '\0') + password.toUtf8();
        f = s.command(SmtpStep::Login, "AUTH PLAIN " + plain.toBase64(), {235});
        plain.fill('\0');
    }
    if (!f)
        f = s.command(SmtpStep::Sender, "MAIL FROM:<" + from.toUtf8() + ">", {250});
    QStringList envelope = to;
    // The envelope decides who receives the mail, the To header only what is shown. A sender
    // already among the recipients, in any case, is not added again.
    if (!envelope.contains(from, Qt::CaseInsensitive))
        envelope << from;   // the blind copy to the sender
    for (const QString &r : envelope) {
        if (f)
            break;
        // 251 means the server will forward the mail. One refused recipient stops the mail for all
        // of them, since DATA is then never sent.
        f = s.command(SmtpStep::Recipients, "RCPT TO:<" + r.toUtf8() + ">", {250, 251});
    }
    if (!f)
        f = s.command(SmtpStep::Data, "DATA", {354});
    if (!f) {
        // Lines beginning with a point get a second one; the message ends with a lone point.
        QByteArray data = message;
        if (data.startsWith('.'))
            data.prepend('.');
        data.replace("\r\n.", "\r\n..");
        if (!data.endsWith("\r\n"))
            data += "\r\n";
        // The data ends with a line break here and command adds another after the point, which
        // together form the end mark the server waits for.
        f = s.command(SmtpStep::Content, data + ".", {250});
    }
    // Runs after a failure too, and its own outcome leaves the result as it is: mail accepted at
    // the content step counts as sent.
    s.quit();
    return f;
}

void showBox(const QString &caption, BoxIcon icon, const QString &text)
{
    BoxRequest r;
    r.code = icon == BoxIcon::Stop ? QLatin1Char('W') : QLatin1Char('S');
    r.caption = caption;
    r.icon = icon;
    r.text = text;
    r.buttons = {BoxOk};
    r.original = text;
    messenger()->ask(r);
}

} // namespace

bool storeMailPassword(const QString &account, const QString &password)
{
    return desktop::storeSecret(QString::fromLatin1(kMailKeyringService), account,
                                QStringLiteral("vmerp_or mail ") + account, password);
}

QStringList M_Carray(const QString &text, const QString &separator, int count)
{
    QString sep = separator.trimmed();
    // An empty separator would match at every position without moving on.
    if (sep.isEmpty())
        sep = QStringLiteral(" ");
    QStringList out;
    qsizetype pos = 0;
    bool usedUp = false;
    // The result has exactly count pieces: "a;b" with 4 gives "a", "b" and two empty ones, while
    // "a;b;c" with 2 drops "c".
    for (int i = 0; i < count; ++i) {
        if (usedUp) {
            out << QString();
            continue;
        }
        const qsizetype at = text.indexOf(sep, pos);
        if (at < 0) {
            out << text.mid(pos);
            usedUp = true;
        } else {
            out << text.mid(pos, at - pos);
            pos = at + sep.size();
        }
    }
    return out;
}

bool SendMailByGmail(const QString &from, const QString &to, const QString &subject, const QString &body,
                     const QString &attachments, const std::optional<QString> &account,
                     const std::optional<QString> &password)
{
    // An account passed in but empty still counts as given: the setting is not asked and no login
    // takes place.
    const QString user = account ? account->trimmed() : librarySetting(settings::smtpAccount);
    QString secret;
    if (password)
        secret = *password;
    else if (!user.isEmpty())
        secret = desktop::lookupSecret(QString::fromLatin1(kMailKeyringService), user);

    QStringList recipients;
    for (const QString &r : QString(to).replace(QLatin1Char(','), QLatin1Char(';')).split(QLatin1Char(';'))) {
        if (!r.trimmed().isEmpty())
            recipients << r.trimmed();
    }
    const std::optional<Failure> f = send(from.trimmed(), recipients, subject, body, attachments, user, secret);
    secret.fill(QLatin1Char('\0'));
    if (!f) {
        showBox(QStringLiteral("傳送成功"), BoxIcon::Information, QStringLiteral("郵件已傳送成功至\n") + to);
    } else {
        // The second number is the step, not a source line: a login refused with 535 shows 535 and
        // 5. The message is filled in last, so a percent mark in it is not taken for a
        // placeholder.
        showBox(QStringLiteral("傳送失敗"), BoxIcon::Stop,
                QStringLiteral("錯誤代號: %1\n錯誤行號: %2\n錯誤訊息: %3")
                    .arg(f->code, 10)
                    .arg(int(f->step), 10)
                    .arg(f->message));
    }
    return true;
}

} // namespace vm
