// A second station for the invoice number test: opens the store given on the command line,
// waits for the start signal (a file appearing), then takes numbers from the triplicate track
// of one range and prints each on its own line ("NODATA" once the track is used up).
//
//   invoice_station <store file> <start file> <count> <range id>

#include "invoice/invoicenumbers.h"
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
}
