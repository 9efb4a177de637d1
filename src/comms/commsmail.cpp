/*
 * Builds mail messages and gets them out, either by piping a MIME text into a send program or by
 * handing the message to a mail client. Both ways take their program from a setting with a
 * fallback, and both put the current folder back afterwards. The direct way checks the address and
 * builds the whole message before it starts any process.
 */
#include "comms/commsmail.h"

#include "common/mail.h"
#include "common/settingentries.h"
#include "common/settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace vm {

namespace {

QString programSetting(const settings::Text &entry)
{
    const QString v = entry.text().trimmed();
    // Text made up of zeros alone counts as not set, and so does empty text, where both counts are
    // 0. "mail0" has one zero in five characters and is kept.
    return v.count(QLatin1Char('0')) == v.size() ? QString() : v;
}

QByteArray base64Lines(const QByteArray &bytes)
{
    const QByteArray b = bytes.toBase64();
    QByteArray out;
    // 76 characters is the MIME limit for a base64 line. 60 bytes encode to 80 characters, giving
    // lines of 76 and 4; empty input gives no line.
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

QByteArray encodedWord(const QString &text)
{
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Keeps the application's folder whatever the program did.
struct KeepFolder
{
    QString folder = QDir::currentPath();
    ~KeepFolder()
    {
        if (QDir::currentPath() != folder)
            QDir::setCurrent(folder);
    }
};

} // namespace

void registerCommsSettings()
{
    settings::registerEntries(settings::mailCommandSettings);
}

QString mailWindowProgram()
{
    // Registered before each read, so the setting can be used even if registerComms has not run;
    // repeated calls are therefore normal.
    registerCommsSettings();
    const QString p = programSetting(settings::mailClientCommand);
    return p.isEmpty() ? mailCommand() : p;
}

QString mailSendProgram()
{
    registerCommsSettings();
    const QString p = programSetting(settings::mailSendCommand);
    return p.isEmpty() ? QStringLiteral("sendmail") : p;
}

bool singleMailAddress(const QString &address)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s,;<>\"@-][^\\s,;<>\"@]*@[^\\s,;<>\"@]+$"));
    return plain.match(address).hasMatch();
}

QByteArray mimeMail(const desktop::MailMessage &m, QString *error)
{
    QByteArray head = "To: " + m.recipient.toUtf8() + "\r\n";
    if (!m.subject.isEmpty())
        head += "Subject: " + encodedWord(m.subject) + "\r\n";
    head += "MIME-Version: 1.0\r\n";
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                                + base64Lines(m.text.toUtf8());
    // textPart brings its own headers and the blank line that ends them, so it completes a plain
    // message and also serves as the first part of a multipart one.
    if (m.attachment.isEmpty())
        return head + textPart;
    QFile f(m.attachment);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("attachment cannot be read");
        return {};
    }
    const QByteArray data = f.readAll();
    // Base64 has no underscore, so the boundary cannot turn up inside the encoded parts.
    const QByteArray boundary = "=_part_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    const QByteArray name = encodedWord(QFileInfo(m.attachment).fileName());
    return head + "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n" + "--" + boundary + "\r\n"
           + textPart + "--" + boundary + "\r\n" + "Content-Type: application/octet-stream; name=\"" + name
           + "\"\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=\"" + name
           + "\"\r\n\r\n" + base64Lines(data) + "--" + boundary + "--\r\n";
}

desktop::MailResult sendMailNow(const desktop::MailMessage &m, int waitMs)
{
    if (!singleMailAddress(m.recipient))
        return {false, QStringLiteral("not one plain address")};
    QString error;
    const QByteArray message = mimeMail(m, &error);
    // A built message has at least its To line, so empty can only mean failure.
    if (message.isEmpty())
        return {false, error};
    KeepFolder keep;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(mailSendProgram(), {QStringLiteral("-i"), QStringLiteral("-t")});
    if (!p.waitForStarted(5000))
        return {false, QStringLiteral("the send program cannot be started")};
    p.write(message);
    // Closing the channel marks the end of the input; without it the program would go on waiting
    // for more text.
    p.closeWriteChannel();
    // The caller is blocked throughout: with the default of 30000 ms, up to 5 s for the start, 30
    // s for the run and 1 s after a kill.
    if (!p.waitForFinished(waitMs)) {
        p.kill();
        p.waitForFinished(1000);
        return {false, QStringLiteral("the send program did not end")};
    }
    // The exit code means something only after a normal exit, so a crash is tested first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {false, QStringLiteral("the send program failed")};
    return {true, {}};
}

desktop::MailResult mailThroughWindow(const desktop::MailMessage &m)
{
    KeepFolder keep;
    return desktop::handMail(mailWindowProgram(), m);
}

QString crlfLineEnds(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            out += QLatin1String("\r\n");
            // Steps over the line feed of an existing pair, so "a\r\nb" stays as it is while
            // "a\rb" and "a\nb" both become "a\r\nb".
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace vm
