#include "platform/desktop/opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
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
    const QString program = openCommand().trimmed();
    if (!program.isEmpty())
        return QProcess::startDetached(program, {fi.absoluteFilePath()});
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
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
