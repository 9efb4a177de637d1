// vmerp_or: the front desk and books of a small lodging business.
// The site folder (settings file, data, reports, scripts) is the current folder at start.

#include "app/areas.h"
#include "common/startup.h"
#include "shell/application.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

namespace {

// --help and --version answer and end before anything looks at the current folder.
bool answerOption(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("vmerp_or %s\n", vm::kVersion);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: vmerp_or [--help] [--version]\n"
                        "Runs the front desk in the current folder, its site folder: the settings\n"
                        "file sysinit.ovl, the data folder data and the report, script, picture,\n"
                        "archive and backup folders (made on the first start).\n"
                        "  -h, --help     show this text and end\n"
                        "  -v, --version  show the program's version and end\n");
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    if (answerOption(argc, argv))
        return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vmerp_or"));
    vm::ApplicationHooks hooks;
    hooks.registerAreas = &vm::registerFeatureAreas;
    // A start that cannot go on has said why; the status tells the desktop it failed.
    return vm::startFailed(vm::runApplication(hooks)) ? 1 : 0;
}
