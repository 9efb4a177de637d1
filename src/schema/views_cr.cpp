// Views of the message database CR.

#include "views_dsl.h"

namespace vm::schema {

using vm::db::ViewKind;

void registerViewsCr(vm::db::SchemaRegistry &reg)
{
    using M = ViewSpec::Marks;

    // Seek list of the message-number picker; every column marked updatable, nothing sent.
    addView(reg, seekList("CR", "svevent_sv", "svevent", "tradeno", M::All));

    // The open messages (this list returns rows, unlike the templates of OR).
    ViewSpec open;
    open.database = "CR";
    open.name = "svevent_tv";
    open.kind = ViewKind::Template;
    open.table = "svevent";
    open.filter = QStringLiteral("\"clsmark\" <> 1");
    open.order = {QStringLiteral("tradedate"), QStringLiteral("tradetime")};
    addView(reg, open);

    addView(reg, seekList("CR", "wkmsg_sv", "wkmsg", "tradeno"));

    ViewSpec todo = open;
    todo.name = "wkmsg_tv";
    todo.table = "wkmsg";
    todo.filter = QStringLiteral("\"okmark\" <> 1");
    addView(reg, todo);
}

} // namespace vm::schema
