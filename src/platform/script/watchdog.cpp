#include "platform/script/watchdog.h"

#include <QJSEngine>

namespace vm::script {

Watchdog::Watchdog(QJSEngine &engine, std::chrono::milliseconds limit)
    : m_limit(limit), m_deadline(std::chrono::steady_clock::now() + limit),
      m_thread([this, &engine] { watch(engine); })
{
}

Watchdog::~Watchdog()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

bool Watchdog::fired()
{
    std::lock_guard lock(m_mutex);
    return m_fired;
}

// Entering and leaving a call only mark the clock: an evaluation of a report expression does
// both, thousands of times a run, and the watching thread need not wake for any of them. It
// looks again at the deadline it last saw, and a call that ended meanwhile has set a later one.
void Watchdog::enterCall()
{
    std::lock_guard lock(m_mutex);
    ++m_calls;
}

void Watchdog::leaveCall()
{
    std::lock_guard lock(m_mutex);
    --m_calls;
    m_deadline = std::chrono::steady_clock::now() + m_limit;
}

void Watchdog::watch(QJSEngine &engine)
{
    std::unique_lock lock(m_mutex);
    while (!m_done) {
        const auto now = std::chrono::steady_clock::now();
        if (m_calls > 0) {
            // The clock is held; the call's end sets the deadline from then on.
            m_cv.wait_until(lock, now + m_limit);
            continue;
        }
        if (now < m_deadline) {
            m_cv.wait_until(lock, m_deadline);
            continue;
        }
        m_fired = true;
        engine.setInterrupted(true);
        return;
    }
}

} // namespace vm::script
