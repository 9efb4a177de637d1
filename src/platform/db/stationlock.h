#pragma once
// Station presence: every run that has the store of a data folder open holds a shared lock
// (flock) on the lock file of that folder. Work that needs the data alone (maintenance,
// structure update, backup and restore) takes the lock exclusively, without waiting; it is
// refused while any other run, on this machine or on another station of the same shared
// folder, still holds it shared. Locks belong to an open file, so two stores of one program
// are two holders as well.
//
// The lock file is opened close-on-exec: a program started by this one (a player, the mail
// hand-over) never keeps a station present.

#include <QString>

namespace vm::db {

class StationPresence
{
public:
    // The lock file of a data folder.
    static QString lockFileIn(const QString &dataFolder);

    explicit StationPresence(const QString &dataFolder);
    ~StationPresence();
    StationPresence(const StationPresence &) = delete;
    StationPresence &operator=(const StationPresence &) = delete;

    // Takes the shared lock without waiting. False (error set) when the folder is in exclusive
    // use by a maintenance run, or the lock file cannot be made. Holding it already is true.
    bool holdShared(QString *error = nullptr);

    // Takes the lock for this holder alone, without waiting; a shared lock held by this holder
    // is turned into it. False while any other holder has it (or the file cannot be made).
    bool tryExclusive(QString *error = nullptr);

    // Gives the exclusive lock up: back to shared when this holder held it shared before,
    // otherwise released.
    void endExclusive();

    // Releases whatever this holder holds.
    void release();

    bool isShared() const { return m_state == State::Shared; }
    bool isExclusive() const { return m_state == State::Exclusive; }
    QString lockFile() const { return m_file; }

private:
    enum class State { None, Shared, Exclusive };
    bool ensureOpen(QString *error);

    QString m_file;
    int m_fd = -1;
    State m_state = State::None;
    bool m_sharedBefore = false;
};

// Exclusive use for one piece of work: taken on construction, given up on destruction.
class ExclusiveUse
{
public:
    explicit ExclusiveUse(StationPresence &presence)
        : m_presence(presence)
        , m_held(presence.tryExclusive(&m_error))
    {
    }
    ~ExclusiveUse()
    {
        if (m_held)
            m_presence.endExclusive();
    }
    ExclusiveUse(const ExclusiveUse &) = delete;
    ExclusiveUse &operator=(const ExclusiveUse &) = delete;

    explicit operator bool() const { return m_held; }
    QString error() const { return m_error; }

private:
    StationPresence &m_presence;
    QString m_error;
    bool m_held = false;
};

} // namespace vm::db
