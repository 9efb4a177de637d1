// A second station for the numbering test: opens the store given on the command line, waits for
// the start signal (a file appearing), then takes numbers and prints each on its own line.
//
//   numbering_station <store file> <start file> <count> running|date

#include "common/numbering.h"
#include "common/tablehelpers.h"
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
    if (args.size() != 5)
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
    const int count = args.at(3).toInt();
    const bool running = args.at(4) == QLatin1String("running");
    vm::TableSet set(store.connection());
    for (int i = 0; i < count; ++i) {
        const QString n = running ? vm::getbotno(set, "seqno", "orsalcseqno", "B", "1")
                                  : vm::getbotn(set, "iseqno", "orsalcseqno", "", "1", "", "01130131", 2, "0");
        if (n.isEmpty())
            return 4;
        std::printf("%s\n", qPrintable(n));
        std::fflush(stdout);
    }
    return 0;
}
