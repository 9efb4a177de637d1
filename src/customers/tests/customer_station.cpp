// A second station for the customer numbering test: opens the store given on the command line,
// waits for the start signal (a file appearing), then takes running customer numbers and prints
// each on its own line.
//
//   customer_station <store file> <start file> <count>

#include "customers/customerrules.h"
#include "testsupport/station.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 4, [](vm::db::Store &store, const QStringList &args) {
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
    });
}
