// vmerp_or: the front desk and books of a small lodging business.
// The site folder (settings file, data, reports, scripts) is the current folder at start.

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/startup.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "shell/mainwindow.h"
#include "shell/getpass.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QScreen>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vmerp_or"));
    vm::schema::registerAll();
    vm::registerShellForms();

    vm::db::Store store(vm::db::Store::fileIn(QDir(vm::app().programFolder()).filePath(QStringLiteral("data"))));
    vm::db::Store::setCurrent(&store);
    std::unique_ptr<vm::MainWindow> window;

    vm::StartupWindows w;
    w.structureUpdate = [] { vm::updateStoreStructure(); };
    w.openData = [&store] {
        if (store.isOpen())
            return true;
        QString error;
        if (store.open(&error))
            return true;
        vm::msgbox(error);
        return false;
    };
    w.showMainWindow = [&window](const QString &caption) {
        window = std::make_unique<vm::MainWindow>();
        window->dress(caption);
        vm::FormFactory::instance().setMainArea(window->area());
        // Maximised also where no window manager does it.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->availableGeometry());
        window->showMaximized();
    };
    w.login = [] { return vm::showForm(QStringLiteral("getpass")) == QLatin1String(vm::kLoginOk); };
    w.buildMenuAndMainForm = [&window] {
        vm::mmenu(window.get());
        vm::showForm(QStringLiteral("funor"));
    };
    w.runEventLoop = [] { vm::runEventLoop(); };

    vm::runStartup(w);

    // Shutdown: every window closes; nothing is saved.
    vm::FormFactory::instance().setMainArea(nullptr);
    if (window) {
        window->allowClose();
        window->close();
        window.reset();
    }
    store.closeConnections();
    vm::db::Store::setCurrent(nullptr);
    return 0;
}
