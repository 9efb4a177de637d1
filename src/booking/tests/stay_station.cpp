// A second station for the stay tests: opens the store given on the command line, waits for the
// start signal (a file appearing), then saves stays under running numbers, each number taken
// inside the write of its stay, and prints each number on its own line.
//
//   stay_station <store file> <start file> <count> <prefix>

#include "booking/stayrules.h"
#include "common/settings.h"
#include "platform/db/schema.h"
#include "testsupport/station.h"

#include <cstdio>

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 5, [](vm::db::Store &store, const QStringList &args) {
        vm::setSetting(QStringLiteral("stay_numbering"), QStringLiteral("1"));
        vm::setSetting(QStringLiteral("stay_number_prefix"), args.at(4));
        const vm::db::TableDef *stay = vm::db::SchemaRegistry::instance().table(QStringLiteral("stay"));
        if (!stay)
            return 3;
        const int count = args.at(3).toInt();
        for (int i = 0; i < count; ++i) {
            vm::db::WriteTransaction tx(store.connection());
            if (!tx.isActive())
                return 4;
            const QString n = vm::booking::stayNumber(store.connection(), vm::booking::StayNumbering::Running, {}, true);
            vm::db::StoreError failed;
            if (n.isEmpty()
                || vm::db::insertRow(store.connection(), *stay, {{QStringLiteral("stayno"), n}}, &failed) <= 0
                || !tx.commit())
                return 5;
            std::printf("%s\n", qPrintable(n));
            std::fflush(stdout);
        }
        return 0;
    });
}
