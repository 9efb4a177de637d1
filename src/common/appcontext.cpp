/*
 * Holds the program-wide state behind one shared AppContext, together with the rights table it
 * works beside. Paths are resolved against the program folder, which is settled on first use and
 * survives reset(). The other accessors turn stored settings into usable values: a mark by its
 * one-character key, the temporary folder as a full path, and the form colour from a packed
 * number.
 */
#include "common/appcontext.h"

#include <QDir>

namespace vm {

// Pads and bars count from 1 and are folded into one key, so pad 1, bar 1 is key 0 and pad 2, bar
// 1 is key kBars. Out of range and not set both give nullopt, which differs from a cell set to an
// empty string.
std::optional<QString> RightsTable::cell(int pad, int bar) const
{
    if (pad < 1 || pad > kPads || bar < 1 || bar > kBars)
        return std::nullopt;
    const auto it = m_cells.constFind((pad - 1) * kBars + (bar - 1));
    if (it == m_cells.constEnd())
        return std::nullopt;
    return *it;
}

void RightsTable::setCell(int pad, int bar, const QString &rights)
{
    if (pad < 1 || pad > kPads || bar < 1 || bar > kBars)
        return;
    m_cells.insert((pad - 1) * kBars + (bar - 1), rights);
}

AppContext::AppContext() = default;

AppContext &AppContext::instance()
{
    static AppContext ctx;
    return ctx;
}

// The object is assigned over in place, so references from instance() stay valid while the other
// members return to their defaults.
void AppContext::reset()
{
    const QString folder = m_programFolder;
    *this = AppContext();
    m_programFolder = folder;
}

QString AppContext::programFolder() const
{
    // The current directory is remembered at the first call, so a later change of directory does
    // not move the program folder.
    if (m_programFolder.isEmpty())
        const_cast<AppContext *>(this)->m_programFolder = QDir::currentPath();
    return m_programFolder;
}

void AppContext::setProgramFolder(const QString &folder)
{
    // An empty folder clears the stored one, and the next programFolder() call takes the current
    // directory again.
    m_programFolder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString AppContext::programPath(const QString &relative) const
{
    return QDir(programFolder()).filePath(relative);
}

// The key is trimmed and lower-cased, so " A " finds the same mark as "a", and blank means the
// first mark. Unknown or longer keys such as "10" give nullptr, which callers must check.
const QString *AppContext::sysmark(const QString &which) const
{
    const QString w = which.trimmed().toLower();
    if (w.isEmpty() || w == QLatin1String("1"))
        return &_xsysmark;
    if (w.size() != 1)
        return nullptr;
    switch (w.at(0).toLatin1()) {
    case '2': return &_xsysmark2;
    case '3': return &_xsysmark3;
    case '4': return &_xsysmark4;
    case '5': return &_xsysmark5;
    case '6': return &_xsysmark6;
    case '7': return &_xsysmark7;
    case '8': return &_xsysmark8;
    case '9': return &_xsysmark9;
    case '0': return &_xsysmark0;
    case 'a': return &_xsysmarka;
    case 'b': return &_xsysmarkb;
    case 'c': return &_xsysmarkc;
    case 'd': return &_xsysmarkd;
    case 'e': return &_xsysmarke;
    case 'f': return &_xsysmarkf;
    case 'g': return &_xsysmarkg;
    case 'h': return &_xsysmarkh;
    case 'i': return &_xsysmarki;
    case 'j': return &_xsysmarkj;
    default: return nullptr;
    }
}

QString *AppContext::sysmark(const QString &which)
{
    return const_cast<QString *>(static_cast<const AppContext *>(this)->sysmark(which));
}

QString AppContext::tempFolder() const
{
    // A folder stored with backslashes (as the settings window of another station wrote it) works too.
    QString t = _xtemppath.trimmed();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (t.isEmpty())
        return {};
    // A relative folder is placed under the program folder: work\tmp with the program in /srv/app
    // gives /srv/app/work/tmp/. cleanPath() drops a trailing slash, so it is added afterwards and
    // callers can append a file name directly.
    QString path = QDir::isAbsolutePath(t) ? t : QDir(programFolder()).filePath(t);
    path = QDir::cleanPath(path);
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}

QColor AppContext::formColor() const
{
    // Red sits in the lowest byte, then green, then blue: 255 is pure red and 65280 pure green.
    const auto v = static_cast<long long>(_xformrgb);
    return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}

} // namespace vm
