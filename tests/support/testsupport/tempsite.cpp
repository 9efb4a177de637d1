/*
 * Points the shared application context at a new folder, runs Init there, and undoes both on
 * destruction. The context is global, so two sites alive together would share its settings.
 */
#include "testsupport/tempsite.h"

#include "common/settings.h"

#include <QtDebug>

namespace vm::test {

TempSite::TempSite(const std::function<void(AppContext &)> &before)
    : m_previousFolder(app().programFolder())
    , m_messenger(std::make_unique<ScriptedMessenger>())
{
    if (!m_dir.isValid()) {
        qWarning("TempSite: no temporary folder");
        m_init.ok = false;
        return;
    }
    AppContext &ctx = app();
    ctx.setProgramFolder(m_dir.path());
    if (before) {
        // The shipped settings as a new site gets them, changed by the test, written as the file.
        ctx.reset();
        for (const QString &v : requiredSettingsVariables())
            applyShippedDefault(ctx, v);
        shapeSettingsStrings(ctx);
        // Runs after the defaults are applied and before the file is written, so the test's values
        // are the ones saved.
        before(ctx);
        QString error;
        if (!writeSettings(&error))
            qWarning("TempSite: %s", qPrintable(error));
    }
    m_init = Init(1);
    if (!m_init.ok)
        qWarning("TempSite: Init failed: %s", qPrintable(m_init.message));
}

TempSite::~TempSite()
{
    // Init mode 0 runs while the program folder is still the temporary one.
    Init(0);
    app().setProgramFolder(m_previousFolder);
}

InitResult TempSite::restart()
{
    QString error;
    if (!writeSettings(&error))
        qWarning("TempSite: %s", qPrintable(error));
    m_init = Init(1);
    return m_init;
}

} // namespace vm::test
