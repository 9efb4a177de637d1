/*
 * Registers the library settings once per process, and reads one as trimmed text with a fallback
 * for values that count as unset.
 */
#include "common/libsettings.h"

#include "common/settings.h"

namespace vm {

void registerLibrarySettings()
{
    static const bool done = [] {
        settings::registerEntries(settings::librarySettings);
        return true;
    }();
    Q_UNUSED(done)
}

QString librarySetting(const settings::Text &entry, const QString &fallback)
{
    const QString v = entry.text().trimmed();
    // "000" gives the fallback, while "10" is returned whole.
    bool onlyZeros = true;
    for (QChar c : v) {
        if (c != QLatin1Char('0')) {
            onlyZeros = false;
            break;
        }
    }
    return v.isEmpty() || onlyZeros ? fallback : v;
}

} // namespace vm
