/*
 * Turns view descriptions into SELECT statements and registers them as ViewDefs. Small builders
 * fill a ViewSpec for a recurring shape, which a caller may still adjust; addView then checks it
 * against the table definition, writes the SQL and passes the result to the registry. Templates
 * over several tables go through addTemplate instead, whose condition is meant to match no row, so
 * they supply columns only. registerViews runs the per-database functions on one shared registry,
 * where both paths look up their fields, so the tables have to be in it first.
 */
#include "views_dsl.h"
#include "platform/db/store.h"

#include <QtGlobal>

namespace vm::schema {

using vm::db::FieldDef;
using vm::db::FieldType;
using vm::db::SchemaRegistry;
using vm::db::TableDef;
using vm::db::ViewDef;
using vm::db::ViewKind;
using vm::db::ViewParam;

namespace {

QString q(const QString &ident)
{
    return vm::db::quoteName(ident);
}

QString orderBy(const QStringList &order, const QString &prefix = QString())
{
    QStringList parts;
    for (const QString &o : order)
        parts << prefix + q(o);
    return parts.join(QStringLiteral(", "));
}

// "below -1" in the stored form of a numeric field (N is stored scaled by 10^decimals).
QString belowMinusOne(const FieldDef &f)
{
    // A Numeric with 2 decimals reaches scale 1 * 10 * 10 = 100 and gives "< -100"; a type other
    // than Numeric keeps scale 1 and gives "< -1".
    qint64 scale = 1;
    if (f.type == FieldType::Numeric)
        for (int i = 0; i < f.decimals; ++i)
            scale *= 10;
    return QStringLiteral("< %1").arg(-scale);
}

} // namespace

ViewSpec seekList(const char *database, const char *name, const char *table, const char *key,
                  ViewSpec::Marks marks, QStringList order)
{
    ViewSpec s;
    s.database = database;
    s.name = name;
    s.kind = ViewKind::Seek;
    s.table = table;
    // For key tradeno the condition is tradeno >= :pkeyvalue, so a row equal to the start value is
    // included.
    s.filter = q(QLatin1String(key)) + QStringLiteral(" >= :pkeyvalue");
    s.params = {ViewParam{QStringLiteral("pkeyvalue"), ViewParam::Source::StartValue, {}, {}}};
    s.order = order.isEmpty() ? QStringList{QLatin1String(key)} : order;
    s.marks = marks;
    return s;
}

ViewSpec lineView(const char *database, const char *name, ViewKind kind, const char *table,
                  const char *field, const char *headerView, QStringList order, QStringList keys)
{
    ViewSpec s;
    s.database = database;
    s.name = name;
    s.kind = kind;
    s.table = table;
    const QString f = QLatin1String(field);
    // One name serves as column, parameter and header field: salcno gives salcno = :salcno, filled
    // from the header view's row. The header is kept by name and not looked up here, so it may be
    // registered later.
    s.filter = q(f) + QStringLiteral(" = :") + f;
    s.params = {ViewParam{f, ViewParam::Source::HeaderRow, QLatin1String(headerView), f}};
    s.order = std::move(order);
    s.keys = std::move(keys);
    s.marks = ViewSpec::Marks::All;
    s.send = true;
    return s;
}

ViewSpec wholeUpdatable(const char *database, const char *name, ViewKind kind, const char *table,
                        QStringList order, QStringList keys, QStringList columns)
{
    ViewSpec s;
    s.database = database;
    s.name = name;
    s.kind = kind;
    s.table = table;
    s.columns = std::move(columns);
    s.order = std::move(order);
    s.keys = std::move(keys);
    s.marks = ViewSpec::Marks::All;
    s.send = true;
    return s;
}

void addView(SchemaRegistry &reg, const ViewSpec &decl)
{
    const TableDef *t = reg.table(QLatin1String(decl.table));
    Q_ASSERT_X(t, "addView", decl.table);
    // The assertion vanishes in release builds; there an unknown table leaves the view
    // unregistered.
    if (!t)
        return;
    const QStringList columns = decl.columns.isEmpty() ? t->fieldNames() : decl.columns;
    // _id goes into the select list but not into columns, so Marks::All does not make it
    // updatable.
    QStringList select{q(QStringLiteral("_id"))};
    for (const QString &c : columns) {
        Q_ASSERT_X(t->hasField(c), decl.name, qPrintable(c));
        select << q(c);
    }
    ViewDef v;
    v.database = QLatin1String(decl.database);
    v.name = QLatin1String(decl.name);
    v.kind = decl.kind;
    v.sourceTables = {t->name};
    v.updateTable = decl.send ? t->name : QString();
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(select.join(QStringLiteral(", ")), q(t->name));
    if (!decl.filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + decl.filter;
    // _id comes last, which also keeps the clause valid for an empty order: it becomes ORDER BY
    // _id alone.
    sql += QStringLiteral(" ORDER BY ") + orderBy(decl.order + QStringList{QStringLiteral("_id")});
    v.sql = sql;
    v.params = decl.params;
    v.keyFields = decl.keys;
    switch (decl.marks) {
    case ViewSpec::Marks::None: break;
    case ViewSpec::Marks::All: v.updatableFields = columns; break;
    case ViewSpec::Marks::Listed: v.updatableFields = decl.updatable; break;
    }
    v.sendUpdates = decl.send;
    reg.addView(std::move(v));
}

void addTemplate(SchemaRegistry &reg, const TemplateSpec &decl)
{
    // Each source table gets an alias t0, t1 ... in the order of sourceTables.
    auto alias = [&](const QString &table) {
        // A table absent from sourceTables would get index -1 and the alias t-1, so columns and
        // emptyFilter may name listed tables only.
        return QStringLiteral("t%1").arg(decl.sourceTables.indexOf(table));
    };
    auto split = [](const QString &tf) { return tf.split(QLatin1Char('.')); };
    QStringList select, from, where;
    QStringList names;
    for (const QString &c : decl.columns) {
        const QStringList p = split(c);
        Q_ASSERT_X(reg.table(p.at(0)) && reg.table(p.at(0))->hasField(p.at(1)), decl.name, qPrintable(c));
        // With orsalc second in sourceTables, orsalc.ctmname becomes t1.ctmname AS ctmname. The
        // result name drops the table, so two columns must not share a field name.
        select << alias(p.at(0)) + QLatin1Char('.') + q(p.at(1)) + QStringLiteral(" AS ") + q(p.at(1));
        names << p.at(1);
    }
    for (const QString &t : decl.sourceTables)
        from << q(t) + QStringLiteral(" AS ") + alias(t);
    for (const QString &c : decl.emptyFilter) {
        const QStringList p = split(c);
        const TableDef *t = reg.table(p.at(0));
        const FieldDef *f = t ? t->field(p.at(1)) : nullptr;
        Q_ASSERT_X(f, decl.name, qPrintable(c));
        if (f)
            where << alias(p.at(0)) + QLatin1Char('.') + q(p.at(1)) + QLatin1Char(' ') + belowMinusOne(*f);
    }
    ViewDef v;
    v.database = QLatin1String(decl.database);
    v.name = QLatin1String(decl.name);
    v.kind = ViewKind::Template;
    v.sourceTables = decl.sourceTables;
    // The tables are joined by commas with no linking condition; the filter alone keeps the
    // product empty. It needs at least one entry, or nothing would follow WHERE.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(select.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")),
                           where.join(QStringLiteral(" AND ")));
    if (!decl.order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy(decl.order);
    v.sql = sql;
    switch (decl.marks) {
    case TemplateSpec::Marks::None: break;
    case TemplateSpec::Marks::All: v.updatableFields = names; break;
    case TemplateSpec::Marks::Listed: v.updatableFields = decl.updatable; break;
    }
    v.sendUpdates = false;
    reg.addView(std::move(v));
}

void registerViews()
{
    SchemaRegistry &reg = SchemaRegistry::instance();
    // In the creation order of the build programs: CR, OR, ST, GA, TAX.
    registerViewsCr(reg);
    registerViewsOr(reg);
    registerViewsSt(reg);
    registerViewsGa(reg);
    registerViewsTax(reg);
}

} // namespace vm::schema
