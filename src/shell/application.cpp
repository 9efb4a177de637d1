#include "shell/application.h"

#include "common/appcontext.h"
#include "common/exportscript.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/vmpreview.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "shell/getpass.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMdiArea>
#include <QScreen>

#include <memory>

namespace vm {

StartupEnd runApplication(const ApplicationHooks &hooks)
{
    schema::registerAll();
    registerShellForms();
    if (hooks.registerAreas)
        hooks.registerAreas();
    // Report runs in mode 3 open the preview and conversion window.
    installVmpreview();
    installExportScriptHost();   // ...and in mode 6 the window's export script.
    resetEventLoop();
    // Every window carries the application's icon, the console's included.
    QApplication::setWindowIcon(MainWindow::applicationIcon());

    db::Store store(db::Store::fileIn(QDir(app().programFolder()).filePath(QStringLiteral("data"))));
    db::Store::setCurrent(&store);
    std::unique_ptr<MainWindow> window;

    StartupWindows w;
    // A changed version opens the maintenance window for the structure update.
    w.structureUpdate = [] { showForm(QStringLiteral("autondx")); };
    w.openData = [&store] {
        if (store.isOpen())
            return true;
        QString error;
        if (store.open(&error)) {
            // Told now, not at the first save.
            if (store.isReadOnly()) {
                msgbox(QStringLiteral("S") + store.readOnlyNotice());
                return true;
            }
            // An existing store gets the indexes the tables have been given since it was built.
            QStringList skipped;
            db::StoreError failure;
            if (!db::updateIndexes(store.connection(), &skipped, &failure))
                msgbox(failure);
            else if (!skipped.isEmpty())
                msgbox(tr2("S下列資料有重複的編號,唯一索引未建立,請更正後再執行結構更新:",
                           "SThese tables hold duplicate numbers; their unique index was not made. Correct them and "
                           "update the structure again: ")
                       + skipped.join(QLatin1String(", ")));
            return true;
        }
        msgbox(QStringLiteral("W") + error);
        return false;
    };
    w.showMainWindow = [&window](const QString &caption) {
        window = std::make_unique<MainWindow>();
        window->dress(caption);
        FormFactory::instance().setMainArea(window->area());
        // Maximised also where no window manager does it.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->availableGeometry());
        window->showMaximized();
    };
    w.login = [] { return showForm(QStringLiteral("getpass")) == QLatin1String(kLoginOk); };
    w.buildMenuAndMainForm = [&window, &hooks] {
        mmenu(window.get());
        showForm(QStringLiteral("funor"));
        if (hooks.built)
            hooks.built(window.get());
    };
    w.runEventLoop = [] { runEventLoop(); };

    const StartupEnd end = runStartup(w);

    // Shutdown: every window closes; nothing is saved.
    FormFactory::instance().setMainArea(nullptr);
    if (window) {
        window->allowClose();
        window->close();
        window.reset();
    }
    store.closeConnections();
    db::Store::setCurrent(nullptr);
    return end;
}

} // namespace vm
