// Views of the staff and goods database ST.

#include "views_dsl.h"

namespace vm::schema {

using vm::db::ViewKind;

void registerViewsSt(vm::db::SchemaRegistry &reg)
{
    using M = ViewSpec::Marks;
    const auto L = [](std::initializer_list<const char *> names) {
        QStringList out;
        for (const char *n : names)
            out << QLatin1String(n);
        return out;
    };

    addView(reg, seekList("ST", "sales_sv", "sales", "salesno"));
    // The explicit order replaces the default of the key alone. goodno still comes first, so the
    // list runs on from the start value; goodname and spec only sort rows of equal goodno.
    addView(reg, seekList("ST", "goods_sv", "goods", "goodno", M::All, L({"goodno", "goodname", "spec"})));
    // Only the two columns listed last are selected and updatable. Rows sort by line_no but are
    // identified by kindno.
    addView(reg, wholeUpdatable("ST", "kind_v", ViewKind::List, "kind", L({"line_no"}), L({"kindno"}),
                                L({"line_no", "kindno"})));
    addView(reg, wholeUpdatable("ST", "cur_v", ViewKind::List, "currency", L({"curtype"}), L({"curtype"})));
    // usermark_v, registered below, supplies logno; just its name is stored here.
    addView(reg, lineView("ST", "useritem_v", ViewKind::Line, "useritem", "logno", "usermark_v",
                          L({"logno", "funno"}), L({"logno", "funno"})));
    addView(reg, seekList("ST", "usermark_sv", "usermark", "logno"));
    addView(reg, wholeUpdatable("ST", "usermark_v", ViewKind::Document, "usermark", L({"logno"}), L({"logno"})));
    addView(reg, wholeUpdatable("ST", "phrase_v", ViewKind::List, "phrase", L({"phrasename"}), L({"phrasename"}),
                                L({"phraseno", "phrasename"})));
    ViewSpec phraseSeek = seekList("ST", "phrase_sv", "phrase", "phrasename", M::All);
    // Has to be set before addView, which resolves Marks::All from the columns: the updatable
    // fields then shrink to these two as well.
    phraseSeek.columns = L({"phraseno", "phrasename"});
    addView(reg, phraseSeek);
    ViewSpec voided = seekList("ST", "badrecp_sv", "badrecp", "recpno", M::All);
    voided.columns = L({"recpno", "datadate", "rem"});
    addView(reg, voided);
}

} // namespace vm::schema
