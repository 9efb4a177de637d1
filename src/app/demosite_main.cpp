// vmerp_demo_site: sets up the demo site in the current folder. The program's own first start
// makes the site (settings, store, layouts); then every kind of document is numbered by a
// running number through the settings window's save. Run on a folder that has no site yet.

#include "app/areas.h"
#include "app/demosite.h"
#include "shell/application.h"
#include "shell/mainwindow.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vmerp_or"));
    vm::ApplicationHooks hooks;
    hooks.registerAreas = &vm::registerFeatureAreas;
    bool saved = false;
    QString message;
    hooks.built = [&saved, &message](vm::MainWindow *) {
        saved = vm::giveRunningNumbers(&message);
        vm::clearEvents();
    };
    const vm::StartupEnd end = vm::runApplication(hooks);
    if (vm::startFailed(end) || !saved) {
        std::fprintf(stderr, "vmerp_demo_site: the demo site was not set up. %s\n", qPrintable(message));
        return 1;
    }
    return 0;
}
