#pragma once
// Driving real widgets as the clerk does: typing (Chinese text included), clicking, and
// answering the modal window that opens next (a picker or an input window runs its own loop, so
// the answer is queued before the click that opens it).

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace vm::test {

// Types text into a widget key by key as the keyboard would (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w,
                            c.unicode() < 128 ? QTest::asciiToKey(char(c.unicode())) : Qt::Key_unknown,
                            QString(c), Qt::NoModifier);
}

// Clicks near the button's left edge, where check boxes and option buttons have their mark
// (a stretched check box does not take a click in the empty part right of its text).
inline void click(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(qMin(8, button->width() / 2), button->height() / 2));
}

// Runs action on the modal window that opens next, once it is shown; gives up after two seconds.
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

// The same for a modal window of a given class.
template<class W>
void onNextModal(const std::function<void(W *)> &action)
{
    onNextModal([action](QWidget *w) {
        if (auto *t = qobject_cast<W *>(w))
            action(t);
    });
}

} // namespace vm::test
