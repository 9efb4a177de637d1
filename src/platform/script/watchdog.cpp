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

void Watchdog::enterCall()
{
    std::lock_guard lock(m_mutex);
    ++m_calls;
    ++m_generation;
    m_cv.notify_all();
}

void Watchdog::leaveCall()
{
    std::lock_guard lock(m_mutex);
    --m_calls;
    ++m_generation;
    m_deadline = std::chrono::steady_clock::now() + m_limit;
    m_cv.notify_all();
}

void Watchdog::watch(QJSEngine &engine)
{
    std::unique_lock lock(m_mutex);
    while (!m_done) {
        if (m_calls > 0) {
            m_cv.wait(lock);
            continue;
        }
        const int seen = m_generation;
        if (m_cv.wait_until(lock, m_deadline, [&] { return m_done || m_generation != seen; }))
            continue;
        m_fired = true;
        engine.setInterrupted(true);
        return;
    }
}

} // namespace vm::script
