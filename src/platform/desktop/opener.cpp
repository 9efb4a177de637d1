#include "platform/desktop/opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace vm::desktop {

namespace {
QString &commandOverride()
{
    static QString command;
    return command;
}
bool &overrideSet()
{
    static bool set = false;
    return set;
}

// How long a hand-over is watched for an early failure.
constexpr int kWatchMs = 3000;

// Starts program with its one argument. It failed when it cannot be started or ends within the
// watch with a crash or a code other than 0; still running, it has taken the argument over and is
// left on its own (the process object deletes itself when the program ends).
bool handOver(const QString &program, const QString &argument)
{
    auto *p = new QProcess;
    p->setProgram(program);
    p->setArguments({argument});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setWorkingDirectory(QDir::homePath());
    p->start();
    if (!p->waitForStarted(kWatchMs)) {
        delete p;
        return false;
    }
    if (p->waitForFinished(kWatchMs)) {
        const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
        delete p;
        return ok;
    }
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    return true;
}

bool open(const QString &argument, const QUrl &url)
{
    QString program = openCommand().trimmed();
    if (program.isEmpty())
        program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty())
        return QDesktopServices::openUrl(url);
    return handOver(program, argument);
}
} // namespace

void setOpenCommand(const QString &program)
{
    commandOverride() = program;
    overrideSet() = true;
}

QString openCommand()
{
    if (overrideSet())
        return commandOverride();
    return qEnvironmentVariable("VMERP_OPEN_COMMAND");
}

bool openFile(const QString &path)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    return open(fi.absoluteFilePath(), QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool openUrl(const QString &url)
{
    const QString address = url.trimmed();
    if (address.isEmpty())
        return false;
    return open(address, QUrl::fromUserInput(address));
}

bool editFile(const QString &path, QObject *context, std::function<void()> returned)
{
    const QFileInfo fi(path);
    if (!fi.exists())
        return false;
    QString program = openCommand().trimmed();
    if (program.isEmpty())
        program = QStringLiteral("xdg-open");
    // Not a child of the context: closing the window must not end the clerk's picture program.
    auto *process = new QProcess;
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    if (context && returned)
        QObject::connect(process, &QProcess::finished, context, [returned] { returned(); });
    process->start(program, {fi.absoluteFilePath()});
    if (!process->waitForStarted(10000)) {
        process->deleteLater();
        return false;
    }
    return true;
}

} // namespace vm::desktop
