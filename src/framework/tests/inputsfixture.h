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
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace vm::testing {

class Site
{
public:
    Site()
    {
        vm::schema::registerAll();
        store = std::make_unique<db::Store>(db::Store::fileIn(site.filePath("data")));
        QString error;
        ok = store->open(&error);
        if (!ok)
            qWarning("store: %s", qPrintable(error));
        db::Store::setCurrent(store.get());
    }
    ~Site()
    {
        db::Store::setCurrent(nullptr);
        store->closeConnections();
    }

    QSqlDatabase db() { return store->connection(); }

    // Runs one statement with its values bound in order.
    bool exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
            return false;
        }
        return true;
    }
    // The values of one column, in the order given.
    QStringList column(const QString &sql)
    {
        QSqlQuery q(db());
        QStringList out;
        if (q.exec(sql))
            while (q.next())
                out << q.value(0).toString();
        return out;
    }

    vm::test::TempSite site;
    std::unique_ptr<db::Store> store;
    bool ok = false;
};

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

// Runs action on the modal window that opens next (a lookup window), once it is shown; gives up
// after two seconds.
inline void onNextModal(const std::function<void(QWidget *)> &action)
{
    auto tries = std::make_shared<int>(0);
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [action, attempt, tries] {
        if (QWidget *w = QApplication::activeModalWidget(); w && w->isVisible()) {
            action(w);
            *attempt = nullptr;   // breaks the cycle
            return;
        }
        if (++*tries < 100)
            QTimer::singleShot(20, [attempt] { if (*attempt) (*attempt)(); });
    };
    QTimer::singleShot(0, [attempt] { if (*attempt) (*attempt)(); });
}

// Types text as keys into w (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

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
