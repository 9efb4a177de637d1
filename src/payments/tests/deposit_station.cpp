// A station for the deposit tests: opens the store given on the command line, waits for the start
// signal (a file appearing), then saves one cash deposit on a booking, the booking's deposit total
// moved and spread inside the write of the deposit.
//
//   deposit_station <store file> <start file> <deposit number> <booking number> <amount>

#include "payments/depositrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "testsupport/station.h"

int main(int argc, char **argv)
{
    return vm::test::runStation(argc, argv, 6, [](vm::db::Store &store, const QStringList &args) {
        using vm::db::BufferedView;
        BufferedView deposit(BufferedView::tableView(*vm::db::SchemaRegistry::instance().table(QStringLiteral("orprepay"))),
                             store.connection());
        const auto amount = vm::text::Decimal::fromString(args.at(5));
        vm::db::WriteTransaction tx(store.connection());
        if (!tx.isActive())
            return 4;
        deposit.clear();
        deposit.appendValues({{QStringLiteral("orpno"), args.at(3)}, {QStringLiteral("salcno"), args.at(4)},
                              {QStringLiteral("cashpay"), QVariant::fromValue(amount)},
                              {QStringLiteral("totpay"), QVariant::fromValue(amount)}});
        if (!vm::payments::moveDeposit(store.connection(), {}, {args.at(4), amount}).ok
            || !deposit.flush(BufferedView::WriteMode::Forced) || !tx.commit())
            return 5;
        return 0;
    });
}
