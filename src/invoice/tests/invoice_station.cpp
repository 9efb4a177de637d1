// A second station for the invoice number test: opens the store given on the command line,
// waits for the start signal (a file appearing), then takes numbers from the triplicate track
// of one range and prints each on its own line ("NODATA" once the track is used up).
//
//   invoice_station <store file> <start file> <count> <range id>

#include "invoice/invoicenumbers.h"
#include "testsupport/station.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 5, [](vm::db::Store &store, const QStringList &args) {
        const int count = args.at(3).toInt();
        for (int i = 0; i < count; ++i) {
            const auto n = vm::invoice::takeInvoiceNumber(store.connection(), vm::invoice::Track::Triplicate, args.at(4));
            if (n.status == vm::invoice::InvoiceNumber::Status::Failed) {
                std::fprintf(stderr, "%s\n", qPrintable(n.error.text));
                return 4;
            }
            std::printf("%s\n", qPrintable(n.number));
            std::fflush(stdout);
        }
        return 0;
    });
}
