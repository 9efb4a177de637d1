#pragma once
// The time limit of a script run: a thread that interrupts the engine when the script's own code
// outlives its time. A call from the script into the program (a workbook being written, a box
// waiting for the clerk) stops the clock while it runs (Watchdog::Call), and the clock starts
// afresh when it returns.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class QJSEngine;

namespace vm::script {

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
    int m_generation = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

} // namespace vm::script
