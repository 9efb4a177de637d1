/*
 * Registers the touch settings and reads them as switches or whole numbers, always from the
 * current text.
 */
#include "touch/touchsettings.h"

#include "common/settings.h"

namespace vm::touch {

namespace {

int digitsOf(const QString &text)
{
    const QString t = text.trimmed();
    int n = 0;
    for (QChar c : t) {
        // The ASCII test matters because isDigit() also accepts digits of other scripts, for which
        // subtracting '0' gives a wrong value. "12" reads 12; "-5" and "1.5" read 0.
        if (!c.isDigit() || c.unicode() > 0x7f)
            return 0;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

} // namespace

void registerTouchSettings()
{
    // A function's static is initialised once, so later calls register nothing.
    static const bool done = [] {
        settings::registerEntries(settings::touchSettings);
        return true;
    }();
    Q_UNUSED(done);
}

QStringList touchSettingNames()
{
    QStringList out;
    for (const settings::Setting *s : settings::touchSettings)
        out << s->key();
    return out;
}

bool settingOn(const QString &name)
{
    return settingIs(name, QLatin1StringView("1"));
}

int settingCount(const QString &name)
{
    return digitsOf(setting(name));
}

int settingCount(const settings::Setting &entry)
{
    return digitsOf(entry.text());
}

} // namespace vm::touch
