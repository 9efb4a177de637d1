/*
 * Sets the process's file mask and creates or tightens files so that other accounts get no rights.
 */
#include "platform/db/filemodes.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::db {

void restrictNewFileModes()
{
    // Reading the mask means setting one, so both paths below set it again.
    const mode_t current = ::umask(0);
    if (current & S_IRGRP) {
        ::umask(current | S_IRWXG | S_IRWXO);
        return;
    }
    // Copies the owner's bits to the group: 0022 becomes 0007.
    const mode_t owner = current & S_IRWXU;
    ::umask(owner | (owner >> 3) | S_IRWXO);
}

bool createSiteFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST;
    ::close(fd);
    return true;
}

void withholdFromOthers(const QString &path)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    // Links are left alone, as chmod would follow them.
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IRWXO) == 0)
        return;
    ::chmod(name.constData(), st.st_mode & 07770);
}

} // namespace vm::db
