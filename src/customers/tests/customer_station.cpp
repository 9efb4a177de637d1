// A second station for the customer numbering test: opens the store given on the command line,
// waits for the start signal (a file appearing), then takes running customer numbers and prints
// each on its own line.
//
//   customer_station <store file> <start file> <count>

#include "customers/customerrules.h"
#include "platform/db/store.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4)
        return 2;
    vm::schema::registerAll();
    vm::db::Store store(args.at(1));
    store.setBusyTimeout(30000);
    QString error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    while (!QFile::exists(args.at(2)))
        QThread::usleep(200);
    vm::customers::CustomerNumbering numbering(store.connection());
    for (int i = 0, n = args.at(3).toInt(); i < n; ++i) {
        const vm::customers::NumberResult r = numbering.take(QStringLiteral("C"));
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 4;
        }
        std::printf("%s\n", qPrintable(r.code));
        std::fflush(stdout);
    }
    return 0;
}
