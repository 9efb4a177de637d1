#include "framework/leaveguard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vm {

namespace {
constexpr const char *kFreeProperty = "vmLeaveFree";

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// The widget that a mouse press on w would give the focus to, as Qt picks it (the first widget
// from w upwards, inside its window, that takes focus by click); null when the focus stays.
// The widget of the window under pos (window coordinates).
QWidget *widgetUnder(QWindow *window, const QPoint &pos)
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) {
            QWidget *child = top->childAt(pos);
            return child ? child : top;
        }
    }
    return nullptr;
}

QWidget *clickFocusTarget(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        if (p->isEnabled() && (p->focusPolicy() & Qt::ClickFocus))
            return p;
        if (p->isWindow())
            break;
    }
    return nullptr;
}
} // namespace

LeaveGuard &LeaveGuard::instance()
{
    static LeaveGuard *g = [] {
        auto *guard = new LeaveGuard(qApp);
        qApp->installEventFilter(guard);
        return guard;
    }();
    return *g;
}

LeaveGuard::LeaveGuard(QObject *parent) : QObject(parent), m_freeKeys{QKeySequence(Qt::Key_F4)} {}

void LeaveGuard::setFreeKey(const QKeySequence &key, bool free)
{
    m_freeKeys.removeAll(key);
    if (free)
        m_freeKeys.append(key);
}

void LeaveGuard::guard(QWidget *input, Check check)
{
    if (!input)
        return;
    for (auto &e : m_entries) {
        if (e.widget == input) {
            e.check = std::move(check);
            return;
        }
    }
    m_entries.append({input, std::move(check)});
    connect(input, &QObject::destroyed, this, [this] {
        m_entries.removeIf([](const Entry &e) { return e.widget.isNull(); });
    });
}

void LeaveGuard::unguard(QWidget *input)
{
    m_entries.removeIf([input](const Entry &e) { return e.widget == input || e.widget.isNull(); });
}

bool LeaveGuard::isGuarded(const QWidget *input) const
{
    for (const auto &e : m_entries)
        if (e.widget == input)
            return true;
    return false;
}

void LeaveGuard::setFreeTarget(QObject *target, bool free)
{
    if (target)
        target->setProperty(kFreeProperty, free);
}

bool LeaveGuard::isFreeTarget(const QObject *target)
{
    for (const QObject *o = target; o; o = o->parent()) {
        if (o->property(kFreeProperty).toBool())
            return true;
        if (o->isWidgetType() && static_cast<const QWidget *>(o)->isWindow())
            break;
    }
    return false;
}

QWidget *LeaveGuard::guardedFocus() const
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (isGuarded(w))
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}

bool LeaveGuard::checkFocused()
{
    QWidget *f = guardedFocus();
    return f ? runCheck(f) : true;
}

bool LeaveGuard::check(QWidget *input)
{
    return isGuarded(input) ? runCheck(input) : true;
}

bool LeaveGuard::runCheck(QWidget *input)
{
    if (m_running)
        return true;   // the check's own message box moved the focus
    Check c;
    for (const auto &e : m_entries)
        if (e.widget == input)
            c = e.check;
    if (!c)
        return true;
    m_running = true;
    const bool ok = c();
    m_running = false;
    return ok;
}

void LeaveGuard::markPassed(QWidget *input)
{
    // Good for the move that this event starts; forgotten once the event is handled.
    m_passed = input;
    QTimer::singleShot(0, this, [this] { m_passed.clear(); });
}

void LeaveGuard::refuseAfterMove(QWidget *input)
{
    QPointer<QWidget> w(input);
    QTimer::singleShot(0, this, [this, w] {
        if (!w || !w->isVisible() || !w->isEnabled())
            return;
        m_restoring = true;
        w->setFocus(Qt::OtherFocusReason);
        m_restoring = false;
    });
}

bool LeaveGuard::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != QApplication::focusWidget())
            return false;   // the same key on its way up to a parent
        const auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->key() != Qt::Key_Tab && ke->key() != Qt::Key_Backtab)
            return false;
        QWidget *f = guardedFocus();
        if (!f || m_running)
            return false;
        if (!runCheck(f))
            return true;
        markPassed(f);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        // Caught on its way into the window: once the press reaches the widget under the mouse,
        // Qt has already given that widget the focus.
        if (watched->isWidgetType()) {
            // A press sent straight to a widget moved the focus before anyone could see it; the
            // focus-out check below refused it and named the widget: the click does not happen.
            auto *w = static_cast<QWidget *>(watched);
            return m_refused && (m_refused == w || m_refused->isAncestorOf(w))
                && nowMs() - m_refusedAt <= 2 * QApplication::doubleClickInterval();
        }
        if (!watched->isWindowType())
            return false;
        const auto *me = static_cast<QMouseEvent *>(event);
        QWidget *w = widgetUnder(static_cast<QWindow *>(watched), me->position().toPoint());
        if (!w)
            return false;
        if (event->type() != QEvent::MouseButtonPress && m_refused == w
            && nowMs() - m_refusedAt <= 2 * QApplication::doubleClickInterval())
            return true;   // the rest of a refused click
        if (event->type() == QEvent::MouseButtonRelease)
            return false;
        QWidget *f = guardedFocus();
        if (!f || m_running || f == w || f->isAncestorOf(w) || w->window() != f->window()
            || isFreeTarget(w))
            return false;
        QWidget *target = clickFocusTarget(w);
        const bool action = qobject_cast<QAbstractButton *>(w) != nullptr;
        if ((!target || target == f || f->isAncestorOf(target)) && !action)
            return false;   // the focus stays where it is: no leave
        if (!runCheck(f)) {
            m_refused = w;
            m_refusedAt = nowMs();
            return true;
        }
        m_refused.clear();
        markPassed(f);
        return false;
    }
    case QEvent::Shortcut: {
        QWidget *f = guardedFocus();
        if (!f || m_running || watched == f || isFreeTarget(watched)
            || m_freeKeys.contains(static_cast<QShortcutEvent *>(event)->key()))
            return false;
        if (watched->isWidgetType() && f->isAncestorOf(static_cast<QWidget *>(watched)))
            return false;
        if (!runCheck(f))
            return true;
        markPassed(f);
        return false;
    }
    case QEvent::FocusOut: {
        if (!watched->isWidgetType() || m_restoring || m_running)
            return false;
        auto *w = static_cast<QWidget *>(watched);
        // The guarded input that the focus was in (the widget itself or the input holding it).
        QWidget *g = nullptr;
        for (QWidget *p = w; p; p = p->parentWidget()) {
            if (isGuarded(p)) {
                g = p;
                break;
            }
            if (p->isWindow())
                break;
        }
        if (!g)
            return false;
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason)
            return false;
        QWidget *now = QApplication::focusWidget();
        if (now && (now == g || g->isAncestorOf(now)))
            return false;   // still inside the input
        if (m_passed == g) {
            m_passed.clear();
            return false;
        }
        if (!g->isVisible() || !g->isEnabled() || (now && now->window() != g->window())
            || (now && isFreeTarget(now)))
            return false;
        if (!runCheck(g)) {
            if (reason == Qt::MouseFocusReason && now) {
                m_refused = now;
                m_refusedAt = nowMs();
            }
            refuseAfterMove(g);
        } else {
            m_refused.clear();
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace vm
