// A second station for the settlement tests: opens the store given on the command line, waits
// for the start signal (a file appearing), then saves one settlement of 100 in cash on a stay, its
// balance moved inside the write of the settlement.
//
//   settle_station <store file> <start file> <settlement number> <stay number>

#include "payments/settlementrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "testsupport/station.h"

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 5, [](vm::db::Store &store, const QStringList &args) {
        const auto &reg = vm::db::SchemaRegistry::instance();
        using vm::db::BufferedView;
        BufferedView header(BufferedView::tableView(*reg.table(QStringLiteral("orcashin"))), store.connection());
        BufferedView lines(BufferedView::tableView(*reg.table(QStringLiteral("orcashtra"))), store.connection());
        const auto hundred = QVariant::fromValue(vm::text::Decimal(100));
        vm::db::WriteTransaction tx(store.connection());
        if (!tx.isActive())
            return 4;
        header.clear();
        lines.clear();
        header.appendValues({{QStringLiteral("cashino"), args.at(3)}, {QStringLiteral("cashpay"), hundred},
                             {QStringLiteral("totpay"), hundred}});
        lines.appendValues({{QStringLiteral("cashino"), args.at(3)}, {QStringLiteral("stayno"), args.at(4)},
                            {QStringLiteral("tpay"), hundred}});
        if (!vm::payments::moveBalances(store.connection(), QString(), &header, &lines).ok
            || !header.flush(BufferedView::WriteMode::Forced) || !lines.flush(BufferedView::WriteMode::Forced)
            || !tx.commit())
            return 5;
        return 0;
    });
}
