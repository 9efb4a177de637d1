#pragma once
// A store site with the master-data windows registered and the settings the tests rely on, and
// the helpers that drive the modal windows the editors open.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "masterdata/masterdata.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace vm::test {

class MasterSite : public StoreSite
{
public:
    explicit MasterSite(const std::function<void(AppContext &)> &before = {}) : StoreSite(before)
    {
        registerMasterdata();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        app()._xtoday = QDate(2024, 5, 20);
    }
    ~MasterSite() override
    {
        QList<QPointer<stdforms>> open;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w))
                open << f;
        for (const QPointer<stdforms> &f : open)
            if (f) {
                f->release();
                delete f.data();
            }
    }

    // Opens a registered window as the menu would (without a modal loop) and shows it.
    template<class W = stdforms>
    W *open(const QString &name, const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(name);
        if (!f)
            return nullptr;
        f->open(args, name);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("%s not exposed", qPrintable(name));
        return qobject_cast<W *>(f);
    }
};

// Runs step on the window of class W as soon as one is shown (the opener waits in its own loop).
template<class W>
void whenOpen(const std::function<void(W *)> &step)
{
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [step, poll, tries] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<W *>(w); s && s->isVisible() && !s->isReleased()) {
                step(s);
                *poll = nullptr;
                return;
            }
        if (++*tries < 300)
            QTimer::singleShot(10, [poll] { if (*poll) (*poll)(); });
    };
    QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
}

inline void retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    box->del();
    typeText(box, text);
}

inline void leave(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_Tab);
}

} // namespace vm::test
