/*
 * Hands out random names and deletes the files made under them. tempfile keeps drawing until a
 * name is neither in the process-wide issued set nor, for kind "F", taken in the temporary folder,
 * then records it before returning. erasetemp works from the path alone and leaves the issued set
 * as it is, so a name stays used up after its files are gone.
 */
#include "common/tempfile.h"

#include "common/appcontext.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>

namespace vm {

namespace {

QSet<QString> &issued()
{
    static QSet<QString> names;
    return names;
}

QString newName()
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    auto *rng = QRandomGenerator::global();
    QString name(10, QLatin1Char('_'));
    // Starts at 1 to keep the leading underscore; bounded(36) gives 0 to 35, which leaves out the
    // array's terminating zero.
    for (int i = 1; i < 10; ++i)
        name[i] = QLatin1Char(alphabet[rng->bounded(36)]);
    return name;
}

// A file of that bare name, with any extension or none, exists in the folder.
bool usedInFolder(const QString &folder, const QString &name)
{
    if (folder.isEmpty())
        return false;
    const QDir dir(folder);
    if (!dir.exists())
        return false;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0
            || e.startsWith(name + QLatin1Char('.'), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString tempfile(const QString &kind)
{
    const bool file = kind == QLatin1String("F");
    const QString folder = file ? app().tempFolder() : QString();
    QString name;
    do {
        name = newName();
    } while (issued().contains(name) || (file && usedInFolder(folder, name)));
    issued().insert(name);
    app()._xalias = name;
    return file ? folder + name : name;
}

void erasetemp(const QString &path)
{
    if (path.isEmpty())
        return;
    const QFileInfo fi(path);
    const QString base = fi.fileName();
    if (base.isEmpty())
        return;
    QDir dir = fi.absoluteDir();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    // For base _AB this removes _AB.dbf, but keeps _AB, _ABC.dbf and a bare "_AB.".
    for (const QString &e : entries) {
        // literal comparison: the name is never taken as a wildcard pattern
        if (e.size() > base.size() + 1 && e.startsWith(base + QLatin1Char('.')))
            dir.remove(e);
    }
}

} // namespace vm
