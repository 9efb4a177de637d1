#pragma once
// Files and folders replaced without a gap, in folders that others can write to (a backup disk):
// a working folder is made new under a name nobody could have chosen before, an entry is put in
// place of another by one rename, and removal takes a link away itself, never what it points to.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vm::db {

// Whether path is a folder itself (not a link to one).
bool isRealFolder(const QString &path);

// Whether anything is at path, a dangling link included.
bool entryExists(const QString &path);

// A new empty folder in parent named prefix followed by six characters that the system picks
// when it makes the folder (mkdtemp): never an entry that was there before, never reached
// through a link. Empty with *error (and the system's error number in *code) set when it cannot
// be made.
QString makeFreshFolder(const QString &parent, const QString &prefix, QString *error = nullptr, int *code = nullptr);

// Removes path and, when it is a real folder, everything in it. A link, wherever it is met, is
// removed itself and never followed. True when nothing is left at path.
bool removeTree(const QString &path);

// Puts from in place of to in one step: an existing file or empty folder at to is replaced, a
// link at to is replaced itself. False with *error set.
bool renameOver(const QString &from, const QString &to, QString *error = nullptr);

// Swaps two entries of one file system in one step. False where the file system cannot
// (nothing changed then).
bool exchangeEntries(const QString &a, const QString &b);

// What a file operation met: the system's error number (0: none, or not a system error) and the
// entry it concerned, for a log.
struct FileFault
{
    int code = 0;
    QString detail;
};

// A folder opened once: every step below works relative to it, so the folder renamed, or another
// put in its place (a link included), while the work runs cannot lead the work elsewhere. The
// identity (device and inode) is the folder's own, whatever path reaches it.
class Folder
{
public:
    Folder() = default;
    // Opens the folder at path; with noLink, a link at path is refused rather than followed.
    explicit Folder(const QString &path, bool noLink = false);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;
    Folder(Folder &&other) noexcept;
    Folder &operator=(Folder &&other) noexcept;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    int openError() const { return m_error; }
    // The path it was opened by.
    QString given() const { return m_given; }
    // A path that reaches this very folder while it is open (through the process's own open
    // folder where the system offers that, else the path it was opened by).
    QString path() const;
    QString filePath(const QString &name) const;
    quint64 device() const { return m_dev; }
    quint64 inode() const { return m_ino; }
    bool sameAs(quint64 device, quint64 inode) const { return isOpen() && m_dev == device && m_ino == inode; }

    // What is at name in the folder, links not followed: 0 nothing, 'f' a file, 'd' a folder,
    // 'l' a link, 'o' anything else.
    char kindOf(const QString &name) const;
    // The plain names of the folder's entries (dot entries left out), in name order.
    QStringList entries() const;
    // A sub-folder opened through this one, never through a link.
    Folder sub(const QString &name) const;

    // The whole content of the file name, no link followed and no more than maxBytes. False
    // with fault set (ELOOP for a link, EFBIG for a longer file).
    bool read(const QString &name, QByteArray *bytes, qint64 maxBytes, FileFault *fault = nullptr) const;
    // Writes bytes as the file name: a file made new beside it (never reached through a link),
    // put on the disk and renamed over name, so a link planted at name is replaced itself and
    // its target never written.
    bool write(const QString &name, const QByteArray &bytes, FileFault *fault = nullptr) const;
    // Copies the plain file name of this folder (never a link) as toName into folder to, made new
    // there and put on the disk.
    bool copyTo(const QString &name, const Folder &to, const QString &toName, FileFault *fault = nullptr) const;
    // Renames name of this folder over toName of folder to (a link at toName replaced itself).
    bool renameTo(const QString &name, const Folder &to, const QString &toName, FileFault *fault = nullptr) const;
    // Removes the entry name (a folder with everything in it; a link itself). True when nothing
    // is left there.
    bool remove(const QString &name) const;
    // Puts the folder's entries on the disk.
    bool sync() const;

private:
    int m_fd = -1;
    int m_error = 0;
    QString m_given;
    quint64 m_dev = 0;
    quint64 m_ino = 0;
};

} // namespace vm::db
