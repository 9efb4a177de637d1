/*
 * Creates, reads, replaces, renames and removes files and folders with direct system calls. The
 * free functions work on paths, while a Folder keeps a descriptor open and reaches its entries
 * relative to it, so renaming the folder meanwhile does not redirect the work. Entry names are
 * checked to be plain before use, and failures are reported as an errno value with a text.
 * Replacing a file goes through a temporary file, a sync and a rename, in that order.
 */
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
    // The entry is looked at without following a link, so a link is unlinked itself and its target
    // stays. An entry that is already gone counts as removed.
    if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dir, name, 0) == 0 || errno == ENOENT;
    const int fd = ::openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns fd and closedir closes it; the explicit close is needed only when
    // fdopendir fails.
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
    // The folder itself goes last, since only an empty one can be removed, and it is not tried
    // when something inside remained.
    return ok && (::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

} // namespace

// A link to a folder is not a real folder here.
bool isRealFolder(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A link whose target is missing still counts as an entry.
bool entryExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(native(path).constData(), &st) == 0;
}

QString makeFreshFolder(const QString &parent, const QString &prefix, QString *error, int *code)
{
    // mkdtemp replaces the six X characters in this buffer, so the array holds the final name
    // afterwards. The parent must exist.
    QByteArray pattern = native(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    // Saved at once and put back below, so the calls in between cannot change the reason reported.
    const int failed = errno;
    if (code)
        *code = failed;
    errno = failed;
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
    // A path that ends in a slash has an empty file name and is refused, as are the two dot names.
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int dir = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Without a parent folder there is nothing to remove, which counts as success.
    if (dir < 0)
        return errno == ENOENT;
    const bool ok = removeAt(dir, name.constData());
    ::close(dir);
    return ok;
}

// An existing file at the target is replaced in one step. Both paths must be on the same file
// system, or the rename fails and both stay as they were.
bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (std::rename(native(from).constData(), native(to).constData()) == 0)
        return true;
    if (error)
        *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// Swaps the two names in one step, so neither is missing in between. Both entries must exist, and
// the file system must support the exchange; otherwise nothing changes.
bool exchangeEntries(const QString &a, const QString &b)
{
    return ::renameat2(AT_FDCWD, native(a).constData(), AT_FDCWD, native(b).constData(), RENAME_EXCHANGE) == 0;
}

// ---- Folder -------------------------------------------------------------------------------------

namespace {

// Returns false so that callers can return its result directly. The default takes errno at the
// call; a caller that closes or unlinks something first has to save the code and pass it.
bool setFault(FileFault *fault, const QString &what, int code = errno)
{
    if (fault) {
        fault->code = code;
        fault->detail = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(code)));
    }
    return false;
}

// One write may take only part of the data: if 60 of 100 bytes go out, the loop goes on with the
// 40 left. An interrupted call is repeated.
bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// A name made new in the folder for a file that grows there before it is renamed into place.
int freshFileAt(int dir, const QByteArray &base, QByteArray *name)
{
    // The process number separates running programs and the serial separates files within one.
    // O_EXCL refuses a name already there, and the next serial is tried, up to 100 times.
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = "." + base + ".tmp" + QByteArray::number(::getpid()) + "." + QByteArray::number(++serial);
        const int fd = ::openat(dir, name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A name without a slash that is not a dot entry keeps the calls relative to a descriptor inside
// that folder.
bool plainName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
        && name != QLatin1String("..");
}

} // namespace

Folder::Folder(const QString &path, bool noLink)
    : m_given(path)
{
    m_fd = ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (noLink ? O_NOFOLLOW : 0));
    // The constructor reports no failure itself; the reason stays here for later calls such as
    // write. Device and inode identify the folder that was really opened.
    m_error = m_fd < 0 ? errno : 0;
    struct stat st;
    if (m_fd >= 0 && ::fstat(m_fd, &st) == 0) {
        m_dev = quint64(st.st_dev);
        m_ino = quint64(st.st_ino);
    }
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

Folder::Folder(Folder &&other) noexcept
    : m_fd(other.m_fd), m_error(other.m_error), m_given(std::move(other.m_given)), m_dev(other.m_dev), m_ino(other.m_ino)
{
    // The moved-from object gives up the descriptor, or both destructors would close it.
    other.m_fd = -1;
}

Folder &Folder::operator=(Folder &&other) noexcept
{
    // Without this test, assigning an object to itself would close its own descriptor.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_error = other.m_error;
        m_given = std::move(other.m_given);
        m_dev = other.m_dev;
        m_ino = other.m_ino;
        other.m_fd = -1;
    }
    return *this;
}

QString Folder::path() const
{
    if (m_fd < 0)
        return m_given;
    // The path through /proc leads to the opened folder even after it was renamed, but only in
    // this process and while this object is open. Where /proc is absent, the path given at the
    // start is used. The test is made once.
    static const bool procFd = QFileInfo(QStringLiteral("/proc/self/fd")).isDir();
    return procFd ? QStringLiteral("/proc/self/fd/%1").arg(m_fd) : m_given;
}

QString Folder::filePath(const QString &name) const
{
    return path() + QLatin1Char('/') + name;
}

// Answers 0 for a missing entry, a name that is not plain or a folder that is not open. A link is
// reported as a link, whatever it points to.
char Folder::kindOf(const QString &name) const
{
    struct stat st;
    if (m_fd < 0 || !plainName(name) || ::fstatat(m_fd, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISREG(st.st_mode))
        return 'f';
    if (S_ISDIR(st.st_mode))
        return 'd';
    if (S_ISLNK(st.st_mode))
        return 'l';
    return 'o';
}

QStringList Folder::entries() const
{
    QStringList out;
    if (m_fd < 0)
        return out;
    // A new descriptor with its own reading position is opened, because closedir closes the one it
    // was given and m_fd must stay open.
    const int fd = ::openat(m_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return out;
    DIR *d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return out;
    }
    while (const dirent *e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            out << QFile::decodeName(e->d_name);
    }
    ::closedir(d);
    out.sort();
    return out;
}

// The result is a Folder even on failure, with its error set. A link is refused here in every
// case, while the constructor leaves that to noLink.
Folder Folder::sub(const QString &name) const
{
    Folder f;
    f.m_given = QDir(m_given).filePath(name);
    if (m_fd < 0 || !plainName(name)) {
        f.m_error = EINVAL;
        return f;
    }
    f.m_fd = ::openat(m_fd, native(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    f.m_error = f.m_fd < 0 ? errno : 0;
    struct stat st;
    if (f.m_fd >= 0 && ::fstat(f.m_fd, &st) == 0) {
        f.m_dev = quint64(st.st_dev);
        f.m_ino = quint64(st.st_ino);
    }
    return f;
}

bool Folder::read(const QString &name, QByteArray *bytes, qint64 maxBytes, FileFault *fault) const
{
    const QString what = QDir(m_given).filePath(name);
    if (!plainName(name))
        return setFault(fault, what, EINVAL);
    // O_NONBLOCK keeps the open from waiting on a named pipe without a writer; the check after it
    // then refuses whatever is not a regular file.
    const int fd = ::openat(m_fd, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return setFault(fault, what);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return setFault(fault, what, EINVAL);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return setFault(fault, what, EFBIG);
    }
    // Up to here a failure leaves the caller's bytes alone; a later one can leave part of the file
    // in them.
    bytes->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int code = errno;
            ::close(fd);
            return setFault(fault, what, code);
        }
        if (n == 0)
            break;
        bytes->append(buf, n);
        // The size was checked before, but the file may grow while it is read. Exactly maxBytes is
        // still accepted.
        if (bytes->size() > maxBytes) {
            ::close(fd);
            return setFault(fault, what, EFBIG);
        }
    }
    ::close(fd);
    return true;
}

bool Folder::write(const QString &name, const QByteArray &bytes, FileFault *fault) const
{
    const QString what = QDir(m_given).filePath(name);
    if (m_fd < 0 || !plainName(name))
        return setFault(fault, what, m_fd < 0 ? m_error : EINVAL);
    QByteArray temp;
    const int fd = freshFileAt(m_fd, native(name), &temp);
    if (fd < 0)
        return setFault(fault, what);
    // The bytes are synced before the rename, so the final name does not come to stand for
    // contents that have not reached the disk.
    if (!writeAll(fd, bytes.constData(), bytes.size()) || ::fsync(fd) != 0) {
        const int code = errno;
        ::close(fd);
        ::unlinkat(m_fd, temp.constData(), 0);
        return setFault(fault, what, code);
    }
    ::close(fd);
    // Until this rename a reader finds the old file, and from then on the complete new one. On
    // failure the temporary file is removed and the old one stays.
    if (::renameat(m_fd, temp.constData(), m_fd, native(name).constData()) != 0) {
        const int code = errno;
        ::unlinkat(m_fd, temp.constData(), 0);
        return setFault(fault, what, code);
    }
    ::fsync(m_fd);
    return true;
}

bool Folder::copyTo(const QString &name, const Folder &to, const QString &toName, FileFault *fault) const
{
    const QString what = QDir(m_given).filePath(name);
    const QString dest = QDir(to.m_given).filePath(toName);
    if (m_fd < 0 || to.m_fd < 0 || !plainName(name) || !plainName(toName))
        return setFault(fault, what, EINVAL);
    const int in = ::openat(m_fd, native(name).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return setFault(fault, what);
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return setFault(fault, what, EINVAL);
    }
    // The old target is removed only after the source proved to be a readable regular file. Unlike
    // write, this uses no temporary name, so a later failure leaves no file at the target.
    if (::unlinkat(to.m_fd, native(toName).constData(), 0) != 0 && errno != ENOENT) {
        const int code = errno;
        ::close(in);
        return setFault(fault, dest, code);
    }
    // O_EXCL makes sure a new file is created, so other hard links to the old target keep their
    // contents.
    const int out = ::openat(to.m_fd, native(toName).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        return setFault(fault, dest, code);
    }
    char buf[1 << 16];
    int code = 0;
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            code = errno;
            break;
        }
        if (n == 0)
            break;
        if (!writeAll(out, buf, n)) {
            code = errno;
            break;
        }
    }
    if (code == 0 && ::fsync(out) != 0)
        code = errno;
    ::close(in);
    // Closing can report a late write error, so its result counts, unless an earlier error is
    // already noted.
    if (::close(out) != 0 && code == 0)
        code = errno;
    if (code != 0) {
        ::unlinkat(to.m_fd, native(toName).constData(), 0);
        return setFault(fault, dest, code);
    }
    return true;
}

// Replaces an existing file of the target name and needs both folders on one file system. It does
// not sync; call sync on the folders when the change must last through a crash.
bool Folder::renameTo(const QString &name, const Folder &to, const QString &toName, FileFault *fault) const
{
    if (m_fd < 0 || to.m_fd < 0 || !plainName(name) || !plainName(toName))
        return setFault(fault, QDir(m_given).filePath(name), EINVAL);
    if (::renameat(m_fd, native(name).constData(), to.m_fd, native(toName).constData()) == 0)
        return true;
    return setFault(fault, QStringLiteral("%1 -> %2").arg(QDir(m_given).filePath(name), QDir(to.m_given).filePath(toName)));
}

// Removes a folder with all its contents, and a missing entry counts as removed.
bool Folder::remove(const QString &name) const
{
    return m_fd >= 0 && plainName(name) && removeAt(m_fd, native(name).constData());
}

bool Folder::sync() const
{
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

} // namespace vm::db
