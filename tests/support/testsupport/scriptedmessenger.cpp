/*
 * Takes the place of the program's messenger for as long as the object lives, so code under test
 * gets its answers without a window. ask() and status() both record the request first, and the
 * query methods read those records.
 */
#include "testsupport/scriptedmessenger.h"

#include <QtTest>

namespace vm::test {

ScriptedMessenger::ScriptedMessenger()
    : m_previous(setMessenger(this))
{
}

ScriptedMessenger::~ScriptedMessenger()
{
    // Puts back the messenger found at construction, so nested instances must end in reverse
    // order.
    setMessenger(m_previous);
}

void ScriptedMessenger::answer(int result)
{
    m_answers.enqueue(result);
}

void ScriptedMessenger::answer(std::initializer_list<int> results)
{
    for (int r : results)
        m_answers.enqueue(r);
}

QStringList ScriptedMessenger::shown() const
{
    QStringList out;
    for (const BoxRequest &r : m_requests)
        out << r.text;
    return out;
}

int ScriptedMessenger::count(QChar code) const
{
    int n = 0;
    // The comparison adds 1 or 0; upper-casing lets a test pass 'y' for 'Y'.
    for (const BoxRequest &r : m_requests)
        n += r.code == code.toUpper();
    return n;
}

void ScriptedMessenger::clear()
{
    m_answers.clear();
    m_texts.clear();
    m_requests.clear();
    m_statusShown = false;
}

int ScriptedMessenger::ask(const BoxRequest &request)
{
    m_texts << request.original;
    m_requests << request;
    if (request.buttons.size() == 1)
        return request.defaultResult();
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected question, no scripted answer: %1")
                                    .arg(request.original)),
                     __FILE__, __LINE__);
        // qFail records the failure but does not leave this function, so a valid result is still
        // needed.
        return request.defaultResult();
    }
    const int a = m_answers.dequeue();
    if (!request.buttons.contains(a)) {
        QTest::qFail(qPrintable(QStringLiteral("scripted answer %1 is not a button of: %2")
                                    .arg(a).arg(request.original)),
                     __FILE__, __LINE__);
        return request.defaultResult();
    }
    return a;
}

void ScriptedMessenger::status(const BoxRequest &request)
{
    m_texts << request.original;
    m_requests << request;
    // A status with another code clears the flag.
    m_statusShown = request.code == QLatin1Char('C');
}

} // namespace vm::test
