#include "common/sitefiles.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/settings.h"

#include <QDir>
#include <QStringList>

#include <filesystem>
#include <system_error>

namespace vm {

namespace {

// No more links are followed on one road than the system itself would (its loop limit).
constexpr int kLinkLimit = 40;

QString joined(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString &path)
{
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    return cut <= 0 ? QStringLiteral("/") : path.left(cut);
}

// Walks the path one name at a time as the system does: a link is replaced by what it points
// to (relative to the folder it stands in) before the next name, so ".." after a link leaves the
// folder the link leads to.
QString walk(const QString &path, int links)
{
    const QString absolute = QDir::isAbsolutePath(path) ? path : joined(QDir::currentPath(), path);
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = parentOf(current);
            continue;
        }
        const QString next = joined(current, part);
        std::error_code ec;
        const std::filesystem::path native(next.toStdString());
        if (links < kLinkLimit && std::filesystem::is_symlink(std::filesystem::symlink_status(native, ec))) {
            const std::filesystem::path pointed = std::filesystem::read_symlink(native, ec);
            if (!ec) {
                QString target = QString::fromStdString(pointed.string());
                if (!QDir::isAbsolutePath(target))
                    target = joined(current, target);
                const QStringList rest = parts.mid(i + 1);
                if (!rest.isEmpty())
                    target = joined(target, rest.join(QLatin1Char('/')));
                return walk(target, links + 1);
            }
        }
        current = next;
    }
    return current;
}

bool sameName(const QString &a, const QString &b)
{
    // A site folder may lie on a share that ignores case: sysinit.exe and SYSINIT.EXE are one file.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool inside(const QString &path, const QString &folder)
{
    return sameName(path, folder) || path.startsWith(joined(folder, QString()), Qt::CaseInsensitive);
}

} // namespace

QString resolvedTarget(const QString &target)
{
    return walk(target, 0);
}

bool isSiteFile(const QString &target)
{
    if (target.trimmed().isEmpty())
        return false;
    const QString path = resolvedTarget(target);
    const QString site = resolvedTarget(app().programFolder());
    for (const char *folder : {"data", "rpt", kBackupFolder}) {
        if (inside(path, joined(site, QString::fromLatin1(folder))))
            return true;
    }
    const QString log = QString::fromLatin1(kChangeLogFileName);
    for (const QString &name : {QString::fromLatin1(kSettingsFileName), QString::fromLatin1(kConsoleMarker),
                                QStringLiteral("sysinit.set"), QStringLiteral("sysinit.pas"), log,
                                log + QStringLiteral("-journal"), log + QStringLiteral("-wal"),
                                log + QStringLiteral("-shm")}) {
        if (sameName(path, joined(site, name)))
            return true;
    }
    return false;
}

QString siteFileRefusal(const QString &target)
{
    if (!isSiteFile(target))
        return QString();
    return tr2(QStringLiteral("S檔案名稱:") + target + QStringLiteral(" 為系統檔案,不可做為轉檔檔案,請改用其他檔名"),
               QStringLiteral("SFilename: ") + target
                   + QStringLiteral(" is a file of the system and cannot be a conversion file, please use another name"));
}

} // namespace vm
