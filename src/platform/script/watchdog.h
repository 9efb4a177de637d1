#pragma once
// The time limit of a script run: a thread that interrupts the engine when the script's own code
// outlives its time. A call from the script into the program (a workbook being written, a box
// waiting for the clerk) stops the clock while it runs (Watchdog::Call), and the clock starts
// afresh when it returns.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

class QJSEngine;

namespace vm::script {

// The time the program's own scripts and expressions may run: site scripts, export scripts and
// each evaluation of a report expression.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{5000};

class Watchdog
{
public:
    // Starts watching `engine` for `limit`; the watch ends with the object.
    Watchdog(QJSEngine &engine, std::chrono::milliseconds limit);
    ~Watchdog();
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

    // Whether the limit was reached and the engine interrupted.
    bool fired();

    // Holds the clock for the life of a call into the program.
    class Call
    {
    public:
        explicit Call(Watchdog &dog) : m_dog(dog) { m_dog.enterCall(); }
        ~Call() { m_dog.leaveCall(); }
        Call(const Call &) = delete;
        Call &operator=(const Call &) = delete;

    private:
        Watchdog &m_dog;
    };

private:
    void enterCall();
    void leaveCall();
    void watch(QJSEngine &engine);

    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    int m_calls = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

// A watchdog kept over an engine for many short evaluations (report expressions): its clock is
// held between them and runs only from start() to stop(), each evaluation getting the whole
// limit. Once it fired the engine stays interrupted.
class EvaluationWatch
{
public:
    EvaluationWatch(QJSEngine &engine, std::chrono::milliseconds limit) : m_dog(engine, limit) { m_idle.emplace(m_dog); }
    ~EvaluationWatch() { m_idle.reset(); }
    EvaluationWatch(const EvaluationWatch &) = delete;
    EvaluationWatch &operator=(const EvaluationWatch &) = delete;

    void start() { m_idle.reset(); }
    void stop() { m_idle.emplace(m_dog); }
    bool fired() { return m_dog.fired(); }

private:
    Watchdog m_dog;
    std::optional<Watchdog::Call> m_idle;
};

} // namespace vm::script
