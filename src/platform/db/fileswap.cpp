#include "platform/db/fileswap.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::db {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Removes the entry name of the open folder dir; a folder is opened without following a link,
// so a link put in its place meanwhile makes the open fail instead of being followed.
bool removeAt(int dir, const char *name)
{
    struct stat st;
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    // The names first: a folder is not changed while it is being read.
    QList<QByteArray> names;
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names << QByteArray(e->d_name);
    }
    bool ok = true;
    for (const QByteArray &n : names)
        ok = removeAt(::dirfd(d), n.constData()) && ok;
    ::closedir(d);
    return ok && (::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

} // namespace

bool isRealFolder(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool entryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

QString makeFreshFolder(const QString &parent, const QString &prefix, QString *error)
{
    QByteArray pattern = native(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir(parent).filePath(prefix), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

bool removeTree(const QString &path)
{
    if (path.isEmpty())
        return true;
    const QFileInfo fi(path);
    const QByteArray parent = native(fi.absolutePath());
    const QByteArray name = native(fi.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int dir = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return errno == ENOENT;
    const bool ok = removeAt(dir, name.constData());
    ::close(dir);
    return ok;
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool exchangeEntries(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) == 0;
}

} // namespace vm::db
