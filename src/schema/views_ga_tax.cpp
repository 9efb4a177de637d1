// Views of the company database GA and the tax-invoice database TAX.

#include "views_dsl.h"

namespace vm::schema {

using vm::db::ViewKind;

void registerViewsGa(vm::db::SchemaRegistry &reg)
{
    addView(reg, seekList("GA", "company_sv", "company", "titleno"));
}

void registerViewsTax(vm::db::SchemaRegistry &reg)
{
    using M = ViewSpec::Marks;
    const QStringList monthno{QStringLiteral("monthno")};
    addView(reg, wholeUpdatable("TAX", "rphead_v", ViewKind::Document, "rphead", monthno, monthno));
    // monthno comes from the rphead_v row and is the same for every line shown, so line_no decides
    // the order.
    addView(reg, lineView("TAX", "rphitem_v", ViewKind::Line, "rphitem", "monthno", "rphead_v",
                          {QStringLiteral("monthno"), QStringLiteral("line_no")},
                          {QStringLiteral("monthno"), QStringLiteral("line_no")}));
    addView(reg, seekList("TAX", "rphead_sv", "rphead", "monthno"));
    addView(reg, seekList("TAX", "recpseq_sv", "recpseq", "tradeno", M::All));

    // Every track, read-only, in storage order.
    ViewSpec all;
    all.database = "TAX";
    all.name = "rphitem_cv";
    all.kind = ViewKind::Whole;
    all.table = "rphitem";
    // Marks every column updatable, but send stays false, so updateTable is empty and the view
    // sends no updates. With no order set, addView sorts by _id alone.
    all.marks = M::All;
    addView(reg, all);
}

} // namespace vm::schema
