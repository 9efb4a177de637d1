#include "common/libsettings.h"

#include "common/settings.h"

namespace vm {

void registerLibrarySettings()
{
    static const bool done = [] {
        const auto h = QStringLiteral("h");
        registerSetting({QStringLiteral("fax_faxstat_program"), h, 1, 100, {}});
        registerSetting({QStringLiteral("fax_sendfax_program"), h, 101, 100, {}});
        registerSetting({QStringLiteral("smtp_server"), h, 201, 60, {}});
        registerSetting({QStringLiteral("smtp_account"), h, 261, 60, {}});
        registerSetting({QStringLiteral("pole_display_ports"), h, 321, 100, {}});
        return true;
    }();
    Q_UNUSED(done)
}

QString librarySetting(const QString &name, const QString &fallback)
{
    registerLibrarySettings();
    const QString v = setting(name).trimmed();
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
