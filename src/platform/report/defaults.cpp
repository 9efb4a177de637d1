#include "platform/report/defaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vm::report {

namespace {
const QString kResourceFolder = QStringLiteral(":/reports");
}

QStringList defaultLayoutFiles()
{
    return QDir(kResourceFolder).entryList(QDir::Files, QDir::Name);
}

int installDefaultLayouts(const QString &folder, QString *error)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("無法建立報表資料夾:") + folder;
        return -1;
    }
    int copied = 0;
    for (const QString &name : defaultLayoutFiles()) {
        const QString target = dir.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(kResourceFolder + QLatin1Char('/') + name, target)) {
            if (error)
                *error = QStringLiteral("無法寫入報表格式檔:") + target;
            return -1;
        }
        // Resource files are read-only; the site's copy must be editable.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                          | QFile::WriteGroup | QFile::ReadOther);
        ++copied;
    }
    return copied;
}

} // namespace vm::report
