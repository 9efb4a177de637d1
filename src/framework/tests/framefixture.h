#pragma once
// A site with a store for the framework's widget tests: a temporary site folder (scripted
// messenger installed), the five databases in its data folder, and the example staff form.

#include "staffform.h"

#include "common/changelog.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QPointer>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace vm::example {

class Fixture : public test::StoreSite
{
public:
    explicit Fixture(const std::function<void(AppContext &)> &before = {})
        : test::StoreSite(before)
    {
        registerSeekWindow(seeksalesDef());
    }
    ~Fixture() override
    {
        // Deleting a window deletes the popups it owns (a combo's list): hold them by QPointer.
        vm::test::closeOpenForms();
    }

    void addStaff(const QString &no, const QString &name)
    {
        QVERIFY(add(QStringLiteral("sales"), {{QStringLiteral("salesno"), no}, {QStringLiteral("salesname"), name}}) > 0);
    }

    QStringList storedKeys() const { return column(QStringLiteral("SELECT salesno FROM sales ORDER BY salesno")); }

    QString storedName(const QString &no) const
    {
        const QStringList names = column(QStringLiteral("SELECT salesname FROM sales WHERE salesno = ?"), {no});
        return names.isEmpty() ? QStringLiteral("<none>") : names.first();
    }

    // Opens the staff form as the form factory would and shows it.
    StaffForm *openForm(const QVariantList &args = {})
    {
        auto *f = new StaffForm;
        f->open(args);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("staff form not exposed");
        return f;
    }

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

using test::typeText;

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
