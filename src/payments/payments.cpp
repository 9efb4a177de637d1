/*
 * Makes the payments windows available to the rest of the program: the form classes are registered
 * under the names that open them, together with the pick and search windows that go with them, and
 * the record lock table is made known to the schema registry.
 */
#include "payments/payments.h"

#include "framework/shapes.h"
#include "payments/orcashin.h"
#include "payments/docsearch.h"
#include "payments/orprepay.h"
#include "payments/recordlock.h"
#include "payments/revoke.h"
#include "payments/settlementprint.h"
#include "payments/settlementsearch.h"

namespace vm {

void registerPayments()
{
    registerShape<payments::SettlementForm>(QStringLiteral("orcashin"));
    // The number box's pick list, under both names the windows use.
    for (const char *name : {"seekcashin", "seekorcashin"})
        registerSeekWindow({QString::fromLatin1(name),
                            QStringLiteral("沖帳單選擇視窗"),
                            QStringLiteral("orcashin_sv"),
                            {{QStringLiteral("cashino"), QStringLiteral("沖帳序號")},
                             {QStringLiteral("salcno"), QStringLiteral("訂房單號")},
                             {QStringLiteral("stayno"), QStringLiteral("住宿單號")}}});
    registerShape<payments::DepositForm>(QStringLiteral("orprepay"));
    payments::registerDocumentSearch(payments::depositSearchDecl());
    registerShape<payments::RefundForm>(QStringLiteral("revoke"));
    payments::registerDocumentSearch(payments::refundSearchDecl());
    // This only announces the table's name; RecordLock creates the table itself when a lock
    // operation first needs it.
    payments::RecordLock::registerTable();
    payments::registerRemarkWindows();
    payments::registerSettlementSearch();
    registerShape<payments::SettlementPrint>(QStringLiteral("pcashi"));
}

} // namespace vm
