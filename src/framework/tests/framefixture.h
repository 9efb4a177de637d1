#pragma once
// A site with a store for the framework's widget tests: a temporary site folder (scripted
// messenger installed), the five databases in its data folder, and the example staff form.

#include "staffform.h"

#include "common/changelog.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/tempsite.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace vm::example {

class Fixture
{
public:
    explicit Fixture(const std::function<void(AppContext &)> &before = {})
        : m_site(before)
    {
        schema::registerAll();
        m_store = std::make_unique<db::Store>(db::Store::fileIn(m_site.filePath(QStringLiteral("data"))));
        QString error;
        if (!m_store->open(&error))
            qWarning("store: %s", qPrintable(error));
        db::Store::setCurrent(m_store.get());
        registerSeekWindow(seeksalesDef());
    }
    ~Fixture()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *f = qobject_cast<stdforms *>(w)) {
                f->release();
                delete f;
            }
        }
        db::Store::setCurrent(nullptr);
        m_store->closeConnections();
    }

    bool isValid() const { return m_site.isValid() && m_store->isOpen(); }
    test::ScriptedMessenger &messenger() { return m_site.messenger(); }
    QSqlDatabase db() const { return m_store->connection(); }
    // A second station: another connection to the same store.
    QSqlDatabase otherStation() const { return m_store->connection(QStringLiteral("station2")); }

    void addStaff(const QString &no, const QString &name)
    {
        const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("sales"));
        db::WriteTransaction tr(db());
        db::StoreError message;
        QVERIFY2(db::insertRow(db(), *t, {{QStringLiteral("salesno"), no}, {QStringLiteral("salesname"), name}},
                               &message) > 0,
                 qPrintable(message.text));
        QVERIFY(tr.commit());
    }

    QStringList storedKeys() const
    {
        QStringList keys;
        QSqlQuery q(db());
        q.exec(QStringLiteral("SELECT salesno FROM sales ORDER BY salesno"));
        while (q.next())
            keys << q.value(0).toString();
        return keys;
    }

    QString storedName(const QString &no) const
    {
        QSqlQuery q(db());
        q.prepare(QStringLiteral("SELECT salesname FROM sales WHERE salesno = ?"));
        q.addBindValue(no);
        q.exec();
        return q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }

    // Opens the staff form as the form factory would and shows it.
    StaffForm *openForm(const QVariantList &args = {})
    {
        auto *f = new StaffForm(db());
        f->open(args);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("staff form not exposed");
        return f;
    }

private:
    test::TempSite m_site;
    std::unique_ptr<db::Store> m_store;
};

// Runs `step` on the modal seek window as soon as it is open (the opener waits in its own loop).
inline void whenSeekOpens(const std::function<void(seekwindow *)> &step)
{
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [step, poll] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *s = qobject_cast<seekwindow *>(w); s && s->isVisible() && !s->isReleased()) {
                step(s);
                return;
            }
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

inline QString enabledSet(cmdmenu *bar)
{
    QString s;
    for (int i = 0; i < CmdButtons::Count; ++i)
        s += bar->button(CmdButtons::Button(i))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

inline QString hiddenSet(cmdmenu *bar)
{
    QString s;
    for (int i = 0; i < CmdButtons::Count; ++i)
        s += bar->button(CmdButtons::Button(i))->isVisible() ? QLatin1Char('0') : QLatin1Char('1');
    return s;
}

inline QString navSet(fpointer *nav)
{
    QString s;
    for (int i = 0; i < NavButtons::Count; ++i)
        s += nav->button(NavButtons::Button(i))->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Types text into a widget key by key (Chinese text included) as the keyboard would.
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

inline void click(cmdmenu *bar, CmdButtons::Button b)
{
    QTest::mouseClick(bar->button(b), Qt::LeftButton);
}

inline void click(fpointer *nav, NavButtons::Button b)
{
    QTest::mouseClick(nav->button(b), Qt::LeftButton);
}

// The enabled sets in the bar's order: new, query, edit, delete, close, save, undo, print, adjust.
inline const QString kIdle = QStringLiteral("111110011");
inline const QString kEditing = QStringLiteral("000001100");

} // namespace vm::example
