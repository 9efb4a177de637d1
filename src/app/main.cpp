// vmerp_or: the front desk and books of a small lodging business.
// The site folder (settings file, data, reports, scripts) is the current folder at start.

#include "app/areas.h"
#include "shell/application.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vmerp_or"));
    vm::ApplicationHooks hooks;
    hooks.registerAreas = &vm::registerFeatureAreas;
    vm::runApplication(hooks);
    return 0;
}
