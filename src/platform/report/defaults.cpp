/*
 * Lists the files shipped in the program's resources and copies them to folders on disk. Both
 * install functions go through copyShipped and differ only in the resource folder and the error
 * texts.
 */
#include "platform/report/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vm::report {

namespace {

const QString kResourceFolder = QStringLiteral(":/reports");
const QString kScriptResources = QStringLiteral(":/scripts");

// Copies the shipped files of `resources` that `folder` lacks; the site's own stay as they are.
int copyShipped(const QString &resources, const QString &folder, const QString &folderError,
                const QString &fileError, QString *error)
{
    QDir dir(folder);
    // mkpath also makes missing parent folders and is called only when the folder is absent.
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = folderError + folder;
        return -1;
    }
    int copied = 0;
    // Only files directly in the resource folder are taken, in name order; subfolders are not
    // entered.
    for (const QString &name : QDir(resources).entryList(QDir::Files, QDir::Name)) {
        const QString target = dir.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        // A failure ends the loop but leaves the files copied so far. A later call skips those and
        // goes on with the rest, so its count covers only the new ones.
        if (!QFile::copy(resources + QLatin1Char('/') + name, target)) {
            if (error)
                *error = fileError + target;
            return -1;
        }
        // Resource files are read-only; the site's copy must be editable.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ReadOther);
        ++copied;
    }
    return copied;
}

} // namespace

QStringList defaultLayoutFiles()
{
    return QDir(kResourceFolder).entryList(QDir::Files, QDir::Name);
}

int installDefaultLayouts(const QString &folder, QString *error)
{
    return copyShipped(kResourceFolder, folder, QStringLiteral("無法建立報表資料夾:"),
                       QStringLiteral("無法寫入報表格式檔:"), error);
}

int installExportTemplate(const QString &scriptFolder, QString *error)
{
    return copyShipped(kScriptResources, scriptFolder, QStringLiteral("無法建立程式資料夾:"),
                       QStringLiteral("無法寫入檔案:"), error);
}

} // namespace vm::report
