#pragma once
// A form's data environment: the views and tables it opens, by alias, over one connection.
//
// A line view's header-row parameter is answered from the view of that name in the same
// session (its current row; blank at EOF). A form with a private session gets its own copies of
// the views and re-applies the environment when the session is made; a picker opened from a
// document shares the document's session and works on its views.

#include "platform/db/bufferedview.h"

#include <QObject>
#include <QSqlDatabase>

#include <functional>
#include <map>
#include <memory>

namespace vm::db {

class DataSession : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Shared, Private };

    // environment runs once when a private session is made (the forms pass Init mode 2).
    explicit DataSession(const QSqlDatabase &db, Kind kind = Kind::Shared,
                         const std::function<void()> &environment = {}, QObject *parent = nullptr);
    ~DataSession() override;

    Kind kind() const { return m_kind; }
    QSqlDatabase database() const { return m_db; }

    // Opens a view of the registry under an alias (its name when empty). withData requeries it
    // at once; without data it holds no rows until its screen requeries or fills it. Opening an
    // alias that is already open returns the open view unchanged. nullptr for an unknown view.
    // reading: how the view opened reads its rows (a window's master view reads on demand).
    BufferedView *openView(const QString &viewName, bool withData = true, const QString &alias = {},
                           BufferedView::Reading reading = BufferedView::Reading::Whole);
    // Opens a table itself (all its fields, written back by _id) in the order of orderFields.
    BufferedView *openTable(const QString &tableName, BufferedView::Buffering buffering,
                            const QStringList &orderFields = {}, bool withData = true,
                            const QString &alias = {},
                            BufferedView::Reading reading = BufferedView::Reading::Whole);

    // Opens a view that is not in the registry (its tables found through `tables`), as openView.
    BufferedView *openOwnView(const ViewDef &def, const BufferedView::TableLookup &tables, bool withData = true,
                              const QString &alias = {});

    BufferedView *view(const QString &alias) const;
    bool isOpen(const QString &alias) const { return view(alias) != nullptr; }
    QStringList aliases() const;
    void close(const QString &alias);
    void closeAll();

private:
    BufferedView *adopt(std::unique_ptr<BufferedView> v, const QString &alias, bool withData);
    QVariant resolve(const ViewParam &p) const;

    QSqlDatabase m_db;
    Kind m_kind;
    std::map<QString, std::unique_ptr<BufferedView>> m_views;   // by lower-case alias
    QStringList m_order;                                          // aliases in opening order
};

} // namespace vm::db
