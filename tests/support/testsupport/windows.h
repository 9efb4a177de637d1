#pragma once
// Opening, finding and closing the program's windows in tests, and the small steps on their
// inputs that several areas' tests take (header only: the tests that use it link the framework).
//
//   auto *w = openWindow<searchwindow>("staysfmt", {...});   // shown, no modal loop
//   whenOpen<hitlist>([](hitlist *h) { ... });               // the window an opener shows next
//   QCOMPARE(keys(grid->model()), QStringList{"S01"});       // a column's texts, trimmed
//   closeOpenForms();                                        // a site's end: every form away

#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "testsupport/drive.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace vm::test {

// The texts of a model's column, trimmed, row by row.
inline QStringList keys(QAbstractItemModel *m, int column = 0)
{
    QStringList out;
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString().trimmed();
    return out;
}

// Opens a registered window as its opener does and returns it shown (the caller answers it).
template <class W>
W *openWindow(const QString &name, const QVariantList &args)
{
    stdforms *f = FormFactory::instance().create(name);
    if (!f)
        return nullptr;
    f->open(args, name);
    f->show();
    return qobject_cast<W *>(f);
}

// Runs step on the window of class W as soon as one is shown (the opener waits in its own loop).
template <class W>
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
            QTimer::singleShot(10, [poll] {
                if (*poll)
                    (*poll)();
            });
    };
    QTimer::singleShot(0, [poll] {
        if (*poll)
            (*poll)();
    });
}

// Types text over what a box holds.
inline void retype(QLineEdit *box, const QString &text)
{
    box->setFocus();
    box->selectAll();
    box->del();
    typeText(box, text);
}

// Leaves a box as the clerk does, with Tab.
inline void leave(QWidget *box)
{
    QTest::keyClick(box, Qt::Key_Tab);
}

// Releases and deletes every form still open (the end of a test's site).
inline void closeOpenForms()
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

} // namespace vm::test
