/*
 * Keeps a set of open views under case-insensitive aliases and owns them. The open functions first
 * look for the alias, then build and configure a view and pass it to adopt, which registers it and
 * may load its rows. Each adopted view asks the session for its parameters through resolve, which
 * reads the current row of another view in the same session. A header view must therefore be open
 * before a line view that depends on it is loaded.
 */
#include "datasession.h"

#include "platform/db/values.h"

namespace vm::db {

// A shared session ignores environment. For a private one it runs inside the constructor, before
// the caller has a pointer to the new session.
DataSession::DataSession(const QSqlDatabase &db, Kind kind, const std::function<void()> &environment,
                         QObject *parent)
    : QObject(parent), m_db(db), m_kind(kind)
{
    if (kind == Kind::Private && environment)
        environment();
}

DataSession::~DataSession() = default;

// Expects an alias that is not open yet, which the callers check through view(); otherwise the old
// view would be replaced and its key listed twice in m_order.
BufferedView *DataSession::adopt(std::unique_ptr<BufferedView> v, const QString &alias, bool withData)
{
    const QString key = alias.trimmed().toLower();
    // Set before the requery below, which may need parameter values. The lambda holds this, so the
    // view must not outlive the session.
    v->setParamResolver([this](const ViewParam &p) { return resolve(p); });
    BufferedView *raw = v.get();
    m_views[key] = std::move(v);
    m_order << key;
    if (withData)
        raw->requery();
    return raw;
}

BufferedView *DataSession::openView(const QString &viewName, bool withData, const QString &alias,
                                    BufferedView::Reading reading)
{
    const QString a = alias.isEmpty() ? viewName : alias;
    if (BufferedView *open = view(a))
        return open;
    auto v = BufferedView::open(viewName, m_db);
    if (!v)
        return nullptr;
    // Has to come before adopt, which may read the rows at once.
    v->setReading(reading);
    return adopt(std::move(v), a, withData);
}

BufferedView *DataSession::openTable(const QString &tableName, BufferedView::Buffering buffering,
                                     const QStringList &orderFields, bool withData, const QString &alias,
                                     BufferedView::Reading reading)
{
    const QString a = alias.isEmpty() ? tableName : alias;
    if (BufferedView *open = view(a))
        return open;
    const TableDef *t = SchemaRegistry::instance().table(tableName);
    if (!t)
        return nullptr;
    auto v = std::make_unique<BufferedView>(BufferedView::tableView(*t, orderFields), m_db);
    v->setBuffering(buffering);
    v->setReading(reading);
    return adopt(std::move(v), a, withData);
}

BufferedView *DataSession::openOwnView(const ViewDef &def, const BufferedView::TableLookup &tables, bool withData,
                                       const QString &alias)
{
    const QString a = alias.isEmpty() ? def.name : alias;
    if (BufferedView *open = view(a))
        return open;
    return adopt(std::make_unique<BufferedView>(def, m_db, tables), a, withData);
}

BufferedView *DataSession::view(const QString &alias) const
{
    // Uses the same key form as adopt, so " Orders " and "orders" find one view.
    const auto it = m_views.find(alias.trimmed().toLower());
    return it == m_views.end() ? nullptr : it->second.get();
}

QStringList DataSession::aliases() const
{
    return m_order;
}

// Destroys the view, so pointers handed out for it earlier become invalid. An alias that is not
// open is ignored.
void DataSession::close(const QString &alias)
{
    const QString key = alias.trimmed().toLower();
    m_views.erase(key);
    m_order.removeAll(key);
}

void DataSession::closeAll()
{
    m_views.clear();
    m_order.clear();
}

// The header view is found by its name among the session's views (the alias of a view opened
// under its own name, or any alias whose view has that name).
QVariant DataSession::resolve(const ViewParam &p) const
{
    if (p.source != ViewParam::Source::HeaderRow)
        return {};
    BufferedView *header = view(p.headerView);
    if (!header) {
        // An alias match wins; otherwise the earliest opened view with that name answers.
        for (const QString &a : m_order) {
            BufferedView *v = view(a);
            if (v && v->name().compare(p.headerView, Qt::CaseInsensitive) == 0) {
                header = v;
                break;
            }
        }
    }
    if (!header)
        return {};
    const int c = header->columnIndex(p.headerField);
    if (c < 0)
        return {};
    // Read anew on each call, so the answer follows the header's row at that moment.
    return toStorage(header->column(c), header->value(header->currentRow(), c));
}

} // namespace vm::db
