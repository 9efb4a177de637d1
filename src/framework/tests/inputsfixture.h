#pragma once
// The fixture of the input and grid tests: a temporary site with its store built from the
// registry, and a standard form holding the inputs under test over a data session of its own.

#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace vm::testing {

// The temporary site with its store of the shared test support.
using Site = vm::test::StoreSite;

// A standard form whose controls the test puts on it; it owns a data session.
class TestForm : public stdforms
{
public:
    explicit TestForm(const std::function<void(TestForm *)> &build = {})
        : stdforms(QStringLiteral("tstinputs")), m_build(build)
    {
        session = new db::DataSession(db::Store::current()->connection(), db::DataSession::Kind::Shared,
                                      {}, this);
        new QVBoxLayout(this);
    }
    // Adds a control (with its object name) to the form's layout.
    template<class W>
    W *add(W *w, const QString &name)
    {
        w->setParent(this);
        w->setObjectName(name);
        layout()->addWidget(w);
        return w;
    }
    // Opens, shows and activates the form.
    bool showUp()
    {
        open();
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    db::DataSession *session = nullptr;

protected:
    void buildControls() override
    {
        if (m_build)
            m_build(this);
    }

private:
    std::function<void(TestForm *)> m_build;
};

using test::onNextModal;
using test::typeText;

// A seek view over a whole table from the start value on, ordered by key, when the registry
// has none of that name yet.
inline void ensureSeekView(const QString &name, const QString &table, const QString &key)
{
    auto &reg = db::SchemaRegistry::instance();
    if (reg.view(name) || !reg.table(table))
        return;
    db::ViewDef v;
    v.database = reg.table(table)->database;
    v.name = name;
    v.kind = db::ViewKind::Seek;
    v.sourceTables = {table};
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const QString &f : reg.table(table)->fieldNames())
        cols << QLatin1Char('"') + f + QLatin1Char('"');
    v.sql = QStringLiteral("SELECT %1 FROM \"%2\" WHERE \"%3\" >= :pkeyvalue ORDER BY \"%3\", \"_id\"")
                .arg(cols.join(QStringLiteral(", ")), table, key);
    v.params = {db::ViewParam{QStringLiteral("pkeyvalue"), db::ViewParam::Source::StartValue, {}, {}}};
    reg.addView(v);
}

} // namespace vm::testing
