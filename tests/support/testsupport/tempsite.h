#pragma once
// A temporary site folder for tests: the settings file with the shipped defaults, Init mode 1
// applied (folders, change-log table, working date), a scripted messenger installed; on
// destruction Init mode 0, the folder removed and the previous program folder put back.
//
//   vm::test::TempSite site;                 // or TempSite site([](vm::AppContext &c) { ... });
//   vm::setSetting("log_changes", "0");      // in memory, as the settings windows do
//   site.messenger().answer(vm::BoxYes);

#include "common/appcontext.h"
#include "common/init.h"
#include "testsupport/scriptedmessenger.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace vm::test {

class TempSite
{
public:
    // before: changes the shipped settings before the file is written and Init runs.
    explicit TempSite(const std::function<void(AppContext &)> &before = {});
    ~TempSite();
    TempSite(const TempSite &) = delete;
    TempSite &operator=(const TempSite &) = delete;

    bool isValid() const { return m_dir.isValid() && m_init.ok; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }
    const InitResult &initResult() const { return m_init; }
    ScriptedMessenger &messenger() { return *m_messenger; }

    // Writes the settings in memory to the site's file and runs Init mode 1 again.
    InitResult restart();

private:
    QTemporaryDir m_dir;
    QString m_previousFolder;
    std::unique_ptr<ScriptedMessenger> m_messenger;
    InitResult m_init;
};

} // namespace vm::test
