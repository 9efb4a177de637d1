#include "platform/desktop/mail.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace vm::desktop {

QStringList mailArguments(const MailMessage &m)
{
    QStringList args{QStringLiteral("--utf8")};
    if (!m.recipient.trimmed().isEmpty()) {
        // '@' and ',' keep their meaning in a mailto: address list; everything else is encoded.
        const QByteArray to = QUrl::toPercentEncoding(m.recipient.trimmed(), "@,");
        args << QStringLiteral("mailto:") + QString::fromLatin1(to);
    }
    if (!m.subject.isEmpty())
        args << QStringLiteral("--subject") << m.subject;
    if (!m.text.isEmpty())
        args << QStringLiteral("--body") << m.text;
    if (!m.attachment.trimmed().isEmpty())
        args << QStringLiteral("--attach") << QFileInfo(m.attachment.trimmed()).absoluteFilePath();
    return args;
}

MailResult handMail(const QString &program, const MailMessage &m, int waitMs)
{
    MailResult r;
    if (program.trimmed().isEmpty()) {
        r.error = QStringLiteral("no mail hand-over program is set");
        return r;
    }
    if (!m.attachment.trimmed().isEmpty()) {
        const QFileInfo fi(m.attachment.trimmed());
        if (!fi.isFile() || !fi.isReadable()) {
            r.error = QStringLiteral("attachment not readable: %1").arg(fi.absoluteFilePath());
            return r;
        }
    }

    // The process object outlives this call when the client keeps running: it deletes itself
    // when the program ends, so nothing waits for the user to close the compose window.
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments(mailArguments(m));
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardInputFile(QProcess::nullDevice());
    // The working folder of the application is never changed by the hand-over: the program runs
    // in a folder of its own choosing from the start.
    p->setWorkingDirectory(QDir::homePath());
    p->start();
    if (!p->waitForStarted(5000)) {
        r.error = QStringLiteral("cannot start %1: %2").arg(program, p->errorString());
        delete p;
        return r;
    }
    if (p->waitForFinished(waitMs)) {
        const int code = p->exitCode();
        const bool crashed = p->exitStatus() != QProcess::NormalExit;
        delete p;
        if (crashed || code != 0) {
            r.error = crashed ? QStringLiteral("%1 crashed").arg(program)
                              : QStringLiteral("%1 ended with code %2").arg(program).arg(code);
            return r;
        }
        r.ok = true;
        return r;
    }
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    r.ok = true;
    return r;
}

} // namespace vm::desktop
