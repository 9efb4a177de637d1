// The company database: the seller companies of the tax invoices.

#include "schema/tabledsl.h"

namespace vm::schema {

// Both tags index titleno and neither is unique, so the indexes by themselves do not keep two
// companies from sharing a titleno.
void registerTablesGa(vm::db::SchemaRegistry &reg)
{
    // The order of this list is the stored order of the fields, so a field moved here changes the
    // record's layout.
    reg.addTable(table("GA", "company",
        {
            C("titleno", 10),
            D("datadate"),
            C("titlename", 60),
            C("titlepath", 20),
            N("prntype", 2, 0),
            C("addresss", 60),
            C("tel1", 20),
            C("fax1", 20),
            C("indo", 8),
            C("president", 20),
            C("taxno", 10),
            C("idno", 14),
            C("areano", 10),
            D("clsdate"),
            D("clsdate1"),
            C("busitypeno", 1),
            C("tpayno", 1),
            N("chkrpno", 2, 0),
            N("recpform", 2, 0),
            C("ap401no", 8),
        },
        {
            tag("titlen", {"titleno"}, "titleno"),
            tag("companyn", {"titleno"}, "titleno"),
        }));
}

} // namespace vm::schema
