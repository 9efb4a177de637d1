/*
 * Keeps one flock on the lock file of a data folder and tracks in m_state how this holder has it.
 * holdShared and tryExclusive open the descriptor on first need and ask for the lock without
 * waiting; endExclusive steps back to what was held before, and release drops the lock and closes
 * the file. m_sharedBefore carries an earlier shared hold across a stretch of exclusive use.
 */
#include "platform/db/stationlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vm::db {

QString StationPresence::lockFileIn(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("vmerp.lck"));
}

StationPresence::StationPresence(const QString &dataFolder)
    : m_file(lockFileIn(dataFolder))
{
}

StationPresence::~StationPresence()
{
    release();
}

bool StationPresence::ensureOpen(QString *error)
{
    if (m_fd >= 0)
        return true;
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    m_fd = ::open(QFile::encodeName(m_file).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(m_file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

bool StationPresence::holdShared(QString *error)
{
    if (m_state == State::Shared)
        return true;
    // The exclusive lock already covers a shared one, so only the wish is noted: endExclusive()
    // then goes back to shared instead of letting go.
    if (m_state == State::Exclusive) {
        m_sharedBefore = true;
        return true;
    }
    if (!ensureOpen(error))
        return false;
    if (::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        if (error)
            *error = errno == EWOULDBLOCK ? QStringLiteral("in exclusive use")
                                          : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    m_state = State::Shared;
    return true;
}

bool StationPresence::tryExclusive(QString *error)
{
    if (m_state == State::Exclusive)
        return true;
    if (!ensureOpen(error))
        return false;
    const bool wasShared = m_state == State::Shared;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved at once, because taking the shared lock again below can overwrite errno.
        const int why = errno;
        // A failed conversion may have dropped the shared lock on some systems: take it again.
        if (wasShared)
            ::flock(m_fd, LOCK_SH | LOCK_NB);
        if (error)
            *error = why == EWOULDBLOCK ? QStringLiteral("in use") : QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    m_sharedBefore = wasShared;
    m_state = State::Exclusive;
    return true;
}

void StationPresence::endExclusive()
{
    if (m_state != State::Exclusive)
        return;
    // No LOCK_NB here, so this step may wait: flock does not convert in one step and another
    // holder can get in between. If it fails, the lock is given up.
    if (m_sharedBefore && ::flock(m_fd, LOCK_SH) == 0) {
        m_state = State::Shared;
    } else {
        ::flock(m_fd, LOCK_UN);
        m_state = State::None;
    }
    m_sharedBefore = false;
}

void StationPresence::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    m_fd = -1;
    m_state = State::None;
    m_sharedBefore = false;
}

} // namespace vm::db
