/*
 * Holds the maintenance order as constant data: database names, each paired with the names of its
 * tables, in one list that callers read through a const reference.
 */
#include "schema/maintenancelist.h"

namespace vm::schema {

// The order of the entries is the order of the walk, so moving a line changes the run. The names
// are plain strings that the compiler cannot check: GA with company has to be spelled as in
// registerTablesGa().
const db::MaintenanceList &maintenanceList()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls cost nothing. The tables count 5 + 33 + 8 + 1 + 7 = 54, the number the
    // header gives.
    static const db::MaintenanceList list = {
        {QStringLiteral("CR"), {QStringLiteral("crseqno"), QStringLiteral("crwkseqno"), QStringLiteral("sveseqno"),
                                QStringLiteral("svevent"), QStringLiteral("wkmsg")}},
        {QStringLiteral("OR"), {QStringLiteral("addr"), QStringLiteral("cash"), QStringLiteral("cashi"), QStringLiteral("ckind"),
                                QStringLiteral("costi"), QStringLiteral("ctm"), QStringLiteral("ctmaitem"), QStringLiteral("ctmarea"),
                                QStringLiteral("ctmcitem"), QStringLiteral("ctmgitem"), QStringLiteral("ctmitem"), QStringLiteral("ctmrec"),
                                QStringLiteral("ctmritem"), QStringLiteral("ctmsitem"), QStringLiteral("house"), QStringLiteral("housetype"),
                                QStringLiteral("iseqno"), QStringLiteral("job"), QStringLiteral("orcashin"), QStringLiteral("orcashtra"),
                                QStringLiteral("orprepay"), QStringLiteral("orsalc"), QStringLiteral("orsitem"), QStringLiteral("orsitemg"),
                                QStringLiteral("posin"), QStringLiteral("revoke"), QStringLiteral("rstday"), QStringLiteral("rstitem"),
                                QStringLiteral("seqno"), QStringLiteral("sseqno"), QStringLiteral("stay"), QStringLiteral("stayg"),
                                QStringLiteral("id_recp")}},
        {QStringLiteral("ST"), {QStringLiteral("currency"), QStringLiteral("goods"), QStringLiteral("kind"), QStringLiteral("phrase"),
                                QStringLiteral("sales"), QStringLiteral("useritem"), QStringLiteral("usermark"), QStringLiteral("badrecp")}},
        {QStringLiteral("GA"), {QStringLiteral("company")}},
        {QStringLiteral("TAX"), {QStringLiteral("busitype"), QStringLiteral("recpseq"), QStringLiteral("rphead"), QStringLiteral("rphitem"),
                                 QStringLiteral("taxarea"), QStringLiteral("tpay"), QStringLiteral("tseqno")}},
    };
    return list;
}

} // namespace vm::schema
