// A second station for the maintenance tests, a process of its own on the store given:
//
//   maint_station hold <data folder>       opens the store (the station is then present), prints
//                                           "ready" and waits until its input is closed
//   maint_station update <program folder>  runs a structure update from "BAK\" and, when the new
//                                           store is complete, prints "built" and waits to be
//                                           killed before it is swapped in

#include "platform/db/store.h"
#include "platform/db/structureupdate.h"
#include "schema/maintenancelist.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    vm::schema::registerAll();
    if (args.at(1) == QLatin1String("hold")) {
        vm::db::Store store(vm::db::Store::fileIn(args.at(2)));
        QString error;
        if (!store.open(&error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 3;
        }
        std::printf("ready\n");
        std::fflush(stdout);
        char buffer[64];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
        }
        return 0;
    }
    if (args.at(1) == QLatin1String("update")) {
        vm::db::Store store(vm::db::Store::fileIn(QDir(args.at(2)).filePath(QStringLiteral("data"))));
        QString error;
        if (!store.open(&error))
            return 3;
        vm::db::UpdateRequest request;
        request.programFolder = args.at(2);
        request.text = QStringLiteral("BAK\\");
        request.list = vm::schema::maintenanceList();
        request.beforeSwap = [] {
            std::printf("built\n");
            std::fflush(stdout);
            for (;;)
                QThread::sleep(1);
        };
        const vm::db::UpdateResult r = vm::db::updateStructure(store, request);
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return 4;
    }
    return 2;
}
