/*
 * Checks the command line, opens the store and only then waits for the start file, so the time
 * spent opening does not delay the work.
 */
#include "testsupport/station.h"

#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

namespace vm::test {

int runStation(int argc, char **argv, int argCount, const StationWork &work)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != argCount)
        return 2;
    schema::registerAll();
    db::Store store(args.at(1));
    store.setBusyTimeout(30000);
    QString error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    // The short poll lets waiting stations begin within a fraction of a millisecond of each other.
    while (!QFile::exists(args.at(2)))
        QThread::usleep(200);
    return work(store, args);
}

} // namespace vm::test
