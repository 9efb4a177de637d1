/*
 * Keeps table and view definitions in two lists in the order they were first added, each with a
 * hash from lower-case name to list position. Lookups go through the hash, listings walk the list,
 * and both hand out pointers into the registry's own storage. A later add may move or overwrite
 * that storage, so fetch a pointer again after adding.
 */
#include "schema.h"

namespace vm::db {

const FieldDef *TableDef::field(const QString &n) const
{
    for (const FieldDef &f : fields)
        if (f.name.compare(n, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

QStringList TableDef::fieldNames() const
{
    QStringList out;
    for (const FieldDef &f : fields)
        out << f.name;
    return out;
}

SchemaRegistry &SchemaRegistry::instance()
{
    static SchemaRegistry reg;
    return reg;
}

// A name already known, in any letter case, is replaced in its old place: adding "a", "b", then
// "A" leaves "A", "b". The generation rises for a replacement too. The key is taken before the
// move empties t.
void SchemaRegistry::addTable(TableDef t)
{
    ++m_generation;
    const QString key = t.name.toLower();
    if (auto it = m_tableIndex.constFind(key); it != m_tableIndex.constEnd()) {
        m_tables[*it] = std::move(t);
        return;
    }
    m_tableIndex.insert(key, m_tables.size());
    m_tables.append(std::move(t));
}

void SchemaRegistry::addView(ViewDef v)
{
    ++m_generation;
    const QString key = v.name.toLower();
    if (auto it = m_viewIndex.constFind(key); it != m_viewIndex.constEnd()) {
        m_views[*it] = std::move(v);
        return;
    }
    m_viewIndex.insert(key, m_views.size());
    m_views.append(std::move(v));
}

const TableDef *SchemaRegistry::table(const QString &name) const
{
    const auto it = m_tableIndex.constFind(name.trimmed().toLower());
    return it == m_tableIndex.constEnd() ? nullptr : &m_tables.at(*it);
}

const ViewDef *SchemaRegistry::view(const QString &name) const
{
    const auto it = m_viewIndex.constFind(name.trimmed().toLower());
    return it == m_viewIndex.constEnd() ? nullptr : &m_views.at(*it);
}

// An empty database name selects every table.
QList<const TableDef *> SchemaRegistry::tables(const QString &database) const
{
    QList<const TableDef *> out;
    for (const TableDef &t : m_tables)
        if (database.isEmpty() || t.database.compare(database, Qt::CaseInsensitive) == 0)
            out << &t;
    return out;
}

QList<const ViewDef *> SchemaRegistry::views(const QString &database) const
{
    QList<const ViewDef *> out;
    for (const ViewDef &v : m_views)
        if (database.isEmpty() || v.database.compare(database, Qt::CaseInsensitive) == 0)
            out << &v;
    return out;
}

} // namespace vm::db
