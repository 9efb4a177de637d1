// The tax-invoice database: business types, tax areas, tax-payment types, invoice number ranges,
// filing periods with their letter tracks, and one counter.

#include "schema/tabledsl.h"

namespace vm::schema {

void registerTablesTax(vm::db::SchemaRegistry &reg)
{
    reg.addTable(table("TAX", "busitype",
        {
            C("busitypeno", 1),
            C("busitypena", 20),
        },
        {
            tag("busitypen", {"busitypeno"}, "busitypeno"),
        }));
    reg.addTable(table("TAX", "taxarea",
        {
            C("areano", 10),
            C("areaname", 20),
        },
        {
            tag("taxarean", {"areano"}, "areano"),
        }));
    reg.addTable(table("TAX", "tpay",
        {
            C("tpayno", 1),
            C("tpayname", 30),
        },
        {
            tag("tpayn", {"tpayno"}, "tpayno"),
        }));
    reg.addTable(table("TAX", "recpseq",
        {
            C("tradeno", 10),
            D("datadate"),
            C("titleno", 10),
            C("brecpmoth", 6),
            C("erecpmoth", 6),
            C("rphead3", 2),
            C("rphead2", 2),
            C("init3", 8),
            C("init2", 8),
            C("final3", 8),
            C("final2", 8),
            C("nowcount3", 8),
            C("nowcount2", 8),
            C("monthno", 10),
            D("rpdate3"),
            D("rpdate2"),
            I("rfixmark"),
        },
        {
            tag("recpseqn", {"tradeno"}, "tradeno"),
            tag("recpseqd", {"datadate"}, "datadate"),
        }));
    reg.addTable(table("TAX", "rphitem",
        {
            C("monthno", 10),
            D("rpbdate"),
            D("rpedate"),
            N("line_no", 5, 1),
            C("taxtype", 1),
            C("recphead", 2),
            C("rem", 20),
        },
        {
            tag("rphitemn", {"monthno"}, "monthno"),
        }));
    reg.addTable(table("TAX", "rphead",
        {
            C("monthno", 10),
            D("rpbdate"),
            D("rpedate"),
        },
        {
            tag("rpheadn", {"monthno"}, "monthno"),
        }));
    reg.addTable(table("TAX", "tseqno",
        {
            C("recpseqno", 10),
        },
        {}));
}

} // namespace vm::schema
