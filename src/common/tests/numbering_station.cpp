// A second station for the numbering test: opens the store given on the command line, waits for
// the start signal (a file appearing), then takes numbers and prints each on its own line.
//
//   numbering_station <store file> <start file> <count> running|date

#include "common/numbering.h"
#include "common/tablehelpers.h"
#include "testsupport/station.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 5, [](vm::db::Store &store, const QStringList &args) {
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
    });
}
