// A station for the deposit tests: opens the store given on the command line, waits for the start
// signal (a file appearing), then saves one cash deposit on a booking, the booking's deposit total
// moved and spread inside the write of the deposit.
//
//   deposit_station <store file> <start file> <deposit number> <booking number> <amount>

#include "payments/depositrules.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "schema/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    vm::schema::registerAll();
    vm::db::Store store(args.at(1));
    store.setBusyTimeout(30000);
    QString error;
    if (!store.open(&error))
        return 3;
    const auto &reg = vm::db::SchemaRegistry::instance();
    using vm::db::BufferedView;
    BufferedView deposit(BufferedView::tableView(*reg.table(QStringLiteral("orprepay"))), store.connection());
    const auto amount = vm::text::Decimal::fromString(args.at(5));
    while (!QFile::exists(args.at(2)))
        QThread::usleep(200);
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
}
