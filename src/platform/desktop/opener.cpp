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

} // namespace vm::desktop
