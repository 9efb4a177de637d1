// Views of the booking database OR, in creation order.

#include "views_dsl.h"

namespace vm::schema {

using vm::db::ViewKind;

namespace {

// Keeps the order written. The bytes are read as Latin-1, so the names have to be plain ASCII.
QStringList L(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QLatin1String(n);
    return out;
}

// Every field of a table as "table.field".
QStringList allOf(const vm::db::SchemaRegistry &reg, const char *table)
{
    // The table must already be registered, as its definition is read at once. A field hsno of
    // house comes out as house.hsno, in the form TemplateSpec::columns expects.
    QStringList out;
    for (const QString &f : reg.table(QLatin1String(table))->fieldNames())
        out << QLatin1String(table) + QLatin1Char('.') + f;
    return out;
}

} // namespace

// The sequence of calls is the creation order, so plain views and templates are interleaved and
// should keep their places. Marks::All on a seek list fills the updatable fields but leaves send
// false, so the view sends no updates; wholeUpdatable and lineView set both.
void registerViewsOr(vm::db::SchemaRegistry &reg)
{
    using M = ViewSpec::Marks;
    using TM = TemplateSpec::Marks;
    // Fixes the database and uses ctmno as the link, so the header view must supply ctmno; a view
    // linked by another field calls lineView itself.
    const auto line = [&](const char *name, ViewKind kind, const char *table, const char *header,
                          QStringList order, QStringList keys) {
        addView(reg, lineView("OR", name, kind, table, "ctmno", header, std::move(order), std::move(keys)));
    };

    // Customer code lists and customers.
    addView(reg, seekList("OR", "ckind_sv", "ckind", "ckindno"));
    addView(reg, wholeUpdatable("OR", "ckind_v", ViewKind::List, "ckind", L({"line_no"}), L({"line_no"})));
    addView(reg, wholeUpdatable("OR", "job_v", ViewKind::List, "job", L({"line_no"}), L({"line_no"})));
    addView(reg, wholeUpdatable("OR", "posin_v", ViewKind::List, "posin", L({"line_no"}), L({"line_no"})));
    addView(reg, wholeUpdatable("OR", "ctmarea_v", ViewKind::List, "ctmarea", L({"line_no"}), L({"line_no"})));
    addView(reg, seekList("OR", "ctm_sv", "ctm", "ctmno"));
    addView(reg, wholeUpdatable("OR", "ctm_v", ViewKind::Document, "ctm", L({"ctmno"}), L({"ctmno"})));
    // The filter leaves a single ctmno, so its place in the order changes nothing and line_no does
    // the sorting.
    line("ctmitem_v", ViewKind::Line, "ctmitem", "ctm_v", L({"ctmno", "line_no"}), L({"line_no", "ctmno"}));
    // ctmsitem is shown twice: this view follows the row of ctm_v, the next one that of ctmrec_v.
    // Both send their updates to the same table and select all its columns, so a change to the
    // table affects both.
    line("ctmsitem_uv", ViewKind::CustomerLine, "ctmsitem", "ctm_v", L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmsitem_v", ViewKind::Line, "ctmsitem", "ctmrec_v", L({"line_no"}), L({"ctmno", "line_no"}));

    // Talk records, contacts, product lists, the address tree.
    addView(reg, seekList("OR", "ctmrec_sv", "ctmrec", "ctmno"));
    // ctmno is filter, order and key together, so this view counts on one ctmrec row per customer:
    // the key could not tell two apart.
    line("ctmrec_uv", ViewKind::CustomerLine, "ctmrec", "ctm_v", L({"ctmno"}), L({"ctmno"}));
    addView(reg, wholeUpdatable("OR", "ctmrec_v", ViewKind::Document, "ctmrec", L({"ctmno"}), L({"ctmno"})));
    line("ctmritem_uv", ViewKind::CustomerLine, "ctmritem", "ctm_v", L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmritem_v", ViewKind::Line, "ctmritem", "ctmrec_v", L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmcitem_uv", ViewKind::CustomerLine, "ctmcitem", "ctm_v", L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmcitem_v", ViewKind::Line, "ctmcitem", "ctmrec_v", L({"line_no"}), L({"ctmno", "line_no"}));
    addView(reg, seekList("OR", "addr_sv", "addr", "serno", M::All));
    line("ctmaitem_v", ViewKind::Line, "ctmaitem", "ctmrec_v", L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmgitem_v", ViewKind::Line, "ctmgitem", "ctmrec_v", L({"line_no"}), L({"ctmno", "line_no"}));

    // Rooms and rest days.
    addView(reg, seekList("OR", "housetype_sv", "housetype", "hstno"));
    addView(reg, wholeUpdatable("OR", "rstday_v", ViewKind::Document, "rstday", L({"rstno"}), L({"rstno"})));
    addView(reg, seekList("OR", "rstday_sv", "rstday", "rstno"));
    addView(reg, lineView("OR", "rstitem_v", ViewKind::Line, "rstitem", "rstno", "rstday_v", L({"line_no"}),
                          L({"rstno", "line_no"})));
    addView(reg, seekList("OR", "house_sv", "house", "hsno", M::All));

    // Bookings (lines are created before their document view), deposits and refunds.
    addView(reg, seekList("OR", "orsalc_sv", "orsalc", "salcno", M::All));
    // orsalc_v is registered further down, which works because lineView keeps only the header's
    // name. The key uses pkno and not the line_no that sorts the rows, so renumbering lines leaves
    // the key alone.
    addView(reg, lineView("OR", "orsitem_v", ViewKind::Line, "orsitem", "salcno", "orsalc_v", L({"line_no"}),
                          L({"pkno", "salcno"})));
    addView(reg, lineView("OR", "orsitemg_v", ViewKind::Line, "orsitemg", "salcno", "orsalc_v", L({"line_no"}),
                          L({"pkno", "salcno"})));
    addView(reg, seekList("OR", "revoke_sv", "revoke", "rvkno", M::All));
    addView(reg, seekList("OR", "orprepay_sv", "orprepay", "orpno", M::All));
    addView(reg, lineView("OR", "stayg_v", ViewKind::Line, "stayg", "stayno", "stay_v", L({"line_no"}),
                          L({"pkno", "stayno"})));
    addView(reg, wholeUpdatable("OR", "stay_v", ViewKind::Document, "stay", L({"stayno"}), L({"stayno"})));
    addView(reg, wholeUpdatable("OR", "orsalc_v", ViewKind::Document, "orsalc", L({"salcno"}), L({"salcno"})));

    // Availability and front-desk templates: no row ever comes from the tables.
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "house_tv";
        t.sourceTables = L({"house"});
        t.columns = allOf(reg, "house");
        // One field is enough: with eatmark1 below -1 in no row, the result is empty and the view
        // supplies just the columns of house. Marks stay None, so none of them is updatable.
        t.emptyFilter = L({"house.eatmark1"});
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "orsitem_tv";
        t.sourceTables = L({"orsitem", "orsalc"});
        // Result columns carry the bare field name, so a field added from orsalc must not also
        // occur in orsitem.
        t.columns = allOf(reg, "orsitem") + L({"orsalc.ctmname", "orsalc.tkmark"});
        t.emptyFilter = L({"orsitem.pkno"});
        t.marks = TM::Listed;
        // Bare names, matching the result columns and not the table.field form; the orsitem fields
        // are left out, so only these two are updatable.
        t.updatable = L({"ctmname", "tkmark"});
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "counter1_tv";
        t.sourceTables = L({"orsitem", "orsalc"});
        t.columns = L({"orsitem.inmark", "orsitem.hsno", "orsitem.stdate", "orsitem.enddate", "orsalc.ctmname",
                       "orsalc.tel1", "orsalc.mobtel", "orsitem.salcno"});
        t.emptyFilter = L({"orsitem.inmark"});
        t.marks = TM::All;
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "counter2_tv";
        // house is t0 and housetype t1, so housetype.hstname becomes t1.hstname AS hstname.
        // Reordering this list changes the aliases but not the result names.
        t.sourceTables = L({"house", "housetype"});
        t.columns = L({"house.bedqty", "house.hsno", "housetype.hstname", "house.hsname", "house.hsqty",
                       "house.eatmark1", "house.eatmark2", "house.eatmark3", "housetype.eprice",
                       "housetype.hoprice"});
        t.emptyFilter = L({"house.hsqty"});
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "orsitem2_tv";
        t.sourceTables = L({"orsitem", "house"});
        t.columns = allOf(reg, "orsitem") + L({"house.bedqty"});
        t.emptyFilter = L({"orsitem.pkno"});
        addTemplate(reg, t);
    }

    // Settlements, stays.
    addView(reg, seekList("OR", "orcashin_sv", "orcashin", "cashino"));
    addView(reg, seekList("OR", "stay_sv", "stay", "stayno", M::All));
    addView(reg, wholeUpdatable("OR", "orcashin_v", ViewKind::Document, "orcashin", L({"cashino"}), L({"cashino"})));
    // Sorted by salcno and, where that repeats, by _id. The key is stayno with cashino, so salcno
    // takes no part in identifying a line.
    addView(reg, lineView("OR", "orcashtra_v", ViewKind::Line, "orcashtra", "cashino", "orcashin_v", L({"salcno"}),
                          L({"stayno", "cashino"})));

    // Ledger. The voucher lines come in storage order within their voucher.
    addView(reg, lineView("OR", "cashi_v", ViewKind::Line, "cashi", "tradeno", "cash_v", L({"tradeno"}),
                          L({"tradeno", "line_no"})));
    addView(reg, seekList("OR", "cash_sv", "cash", "tradeno", M::All));
    addView(reg, wholeUpdatable("OR", "cash_v", ViewKind::Document, "cash", L({"tradeno"}), L({"tradeno"})));
    addView(reg, seekList("OR", "costi_sv", "costi", "itemno", M::All));
    addView(reg, wholeUpdatable("OR", "costi_v", ViewKind::List, "costi", L({"itemno"}), L({"itemno"})));

    // Today lists and histories.
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "todayin_tv";
        t.sourceTables = L({"stay"});
        t.columns = allOf(reg, "stay");
        t.emptyFilter = L({"stay.hamount"});
        t.order = L({"stayno"});
        t.marks = TM::All;
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "todayavai_tv";
        t.sourceTables = L({"house", "housetype"});
        t.columns = L({"house.bedqty", "house.hsno", "housetype.hstname", "house.hsname", "house.hsqty",
                       "house.eatmark1", "house.eatmark2", "house.eatmark3", "housetype.listprice",
                       "housetype.eprice", "housetype.hoprice", "housetype.addprice", "house.viewrem",
                       "house.buildno", "house.flno"});
        // Each condition alone would empty the result, and AND can only narrow it. The first
        // applies to t0, the second to t1.
        t.emptyFilter = L({"house.eatmark1", "housetype.eprice"});
        // A field of the result, without its table: orderBy quotes each entry whole, so house.hsno
        // would be taken as one column name.
        t.order = L({"hsno"});
        t.marks = TM::All;
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "todayunin_tv";
        t.sourceTables = L({"orsitem", "orsalc", "house"});
        t.columns = L({"orsitem.stdate", "orsitem.enddate", "orsitem.datadate", "orsitem.hsno", "house.hsname",
                       "house.hsqty", "orsalc.ctmname", "orsalc.tel1", "orsalc.mobtel", "orsitem.rem",
                       "orsitem.salcno", "orsitem.addqty"});
        // One field per source table. A filter field need not be selected: taxmark and eatmark1
        // are not among the columns above.
        t.emptyFilter = L({"orsitem.addqty", "orsalc.taxmark", "house.eatmark1"});
        t.order = L({"salcno"});
        t.marks = TM::All;
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "orcashinb_tv";
        t.sourceTables = L({"orcashtra", "stay"});
        t.columns = L({"orcashtra.cashino", "orcashtra.datadate", "orcashtra.salcno", "orcashtra.stayno",
                       "stay.stdate", "stay.hamount", "stay.samount", "stay.tax", "stay.tamount", "stay.orpay",
                       "stay.moneypay", "stay.discount", "orcashtra.tdis", "orcashtra.tpay"});
        t.emptyFilter = L({"orcashtra.tpay", "stay.amount"});
        t.order = L({"cashino"});
        t.marks = TM::All;
        addTemplate(reg, t);
    }
    {
        TemplateSpec t;
        t.database = "OR";
        t.name = "ctmstay_tv";
        t.sourceTables = L({"stay", "house", "housetype"});
        // The three sources become t0, t1 and t2. hsno is read from stay and not from house, which
        // has it as well, since the result can use the name only once.
        t.columns = L({"stay.stayno", "stay.hsno", "house.hsname", "housetype.hstname", "stay.stdate",
                       "stay.enddate", "stay.hamount", "stay.samount", "stay.tax", "stay.tamount"});
        t.emptyFilter = L({"stay.spkno", "house.eatmark1", "housetype.listprice"});
        t.order = L({"stayno"});
        // Covers the ten result names above, but addTemplate sets sendUpdates to false, so edits
        // to them are not sent to the source tables.
        t.marks = TM::All;
        addTemplate(reg, t);
    }
}

} // namespace vm::schema
