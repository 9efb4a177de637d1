/*
 * Puts together the text of a freedesktop.org desktop entry in memory and writes it in one go to
 * the user's desktop folder, and names the running operating system. genlnk passes each variable
 * value through one of two helpers: entryValue for plain strings, execValue for the command, which
 * ends by calling entryValue itself. An empty result is the one sign of failure; a non-empty one
 * is the path of an entry that was committed.
 */
#include "common/desktopentry.h"

#include "common/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>

namespace vm {

namespace {

// A string value of a desktop entry: escapes of the entry format.
QString entryValue(QString s)
{
    // Backslashes go first; done later, this step would double the ones that the next three
    // replacements put in.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    s.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    s.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return s;
}

// The program as the one word of an Exec key: always quoted, so blanks and reserved characters
// stay part of the path, and "%" doubled so it is never a field code.
QString execValue(const QString &program)
{
    QString q;
    for (QChar c : program) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        q += c;
    }
    // Two layers of escapes apply, the quoting of the Exec key inside and the string escapes
    // outside. For /opt/a$b 5% the loop gives /opt/a\$b 5%, the percent sign becomes %%, and
    // entryValue doubles the backslash: "/opt/a\\$b 5%%".
    q.replace(QLatin1Char('%'), QLatin1String("%%"));
    return entryValue(QLatin1Char('"') + q + QLatin1Char('"'));
}

} // namespace

QString genlnk(const QString &name, const QString &target, const QString &icon, const QString &workingFolder)
{
    // The trimmed name serves as both file name and Name value, so a slash, "." and ".." are
    // refused before a path is built from it.
    const QString base = name.trimmed();
    if (base.isEmpty() || base.contains(QLatin1Char('/')) || base == QLatin1String(".")
        || base == QLatin1String(".."))
        return {};
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return {};
    const QString path = QDir(folder).filePath(base + QStringLiteral(".desktop"));
    const QString description = englishUi()
        ? QStringLiteral("Guest house booking system 2005.05.10")
        : QStringLiteral("民宿訂房管理系統 2005.05.10");

    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nVersion=1.0\n");
    text += QStringLiteral("Name=%1\n").arg(entryValue(base));
    text += QStringLiteral("Comment=%1\n").arg(entryValue(description));
    text += QStringLiteral("Exec=%1\n").arg(execValue(QFileInfo(target.trimmed()).absoluteFilePath()));
    // A blank folder leaves the Path key out; a relative one is made absolute, since the entry is
    // started from elsewhere.
    if (!workingFolder.trimmed().isEmpty())
        text += QStringLiteral("Path=%1\n").arg(entryValue(QFileInfo(workingFolder.trimmed()).absoluteFilePath()));
    // The icon is written as given, not made absolute, so the name of a theme icon works as well
    // as a path.
    if (!icon.trimmed().isEmpty())
        text += QStringLiteral("Icon=%1\n").arg(entryValue(icon.trimmed()));
    text += QStringLiteral("Terminal=false\n");

    // QSaveFile writes beside the target and replaces it on commit, so a failed write leaves an
    // earlier entry of the same name whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        return {};
    // The execute bits are added to the permissions the file already has, after the commit has put
    // it under its final name.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

QString getOS()
{
    // Where the product name is unknown, the kernel's type and version stand in for it.
    QString name = QSysInfo::prettyProductName();
    if (name.isEmpty())
        name = QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    // Tests the architecture of the processor's system, not of this program: x86_64 and arm64
    // contain "64", i386 and arm do not.
    const bool wide = QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
    return name + (wide ? QStringLiteral(" (64-bit)") : QStringLiteral(" (32-bit)"));
}

} // namespace vm
