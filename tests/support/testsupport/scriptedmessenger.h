#pragma once
// A messenger for tests: records every box and status text, and answers the boxes that ask a
// question (X, Y, Z, R, I) from a queue. A box with only an OK button (S, W) is answered OK without
// taking from the queue. A question with nothing queued, or a queued answer that is not a button of
// the box, fails the running test loudly (and answers the box's default).
//
//   vm::test::ScriptedMessenger m;            // installed until it goes out of scope
//   m.answer(vm::BoxYes);
//   ... code that asks "Y..." ...
//   QCOMPARE(m.texts().last(), QStringLiteral("Y存檔完畢!是否繼續"));

#include "common/msgbox.h"

#include <QList>
#include <QQueue>
#include <QStringList>

namespace vm::test {

class ScriptedMessenger : public Messenger
{
public:
    ScriptedMessenger();
    ~ScriptedMessenger() override;
    ScriptedMessenger(const ScriptedMessenger &) = delete;
    ScriptedMessenger &operator=(const ScriptedMessenger &) = delete;

    // Queue answers for the next questions, in order.
    void answer(int result);
    void answer(std::initializer_list<int> results);
    int pending() const { return int(m_answers.size()); }

    // Every message as the caller passed it (code letter included), boxes and status windows alike.
    const QStringList &texts() const { return m_texts; }
    // Every request as parsed (code, shown text, caption, buttons).
    const QList<BoxRequest> &requests() const { return m_requests; }
    // The shown texts (code removed, trimmed) in order.
    QStringList shown() const;
    // How many boxes or status windows there were with that code letter.
    int count(QChar code) const;
    void clear();

    // A C status window is on screen: shown and not taken down since.
    bool statusShown() const { return m_statusShown; }

    int ask(const BoxRequest &request) override;
    void status(const BoxRequest &request) override;
    void endStatus() override { m_statusShown = false; }

private:
    QQueue<int> m_answers;
    QStringList m_texts;
    QList<BoxRequest> m_requests;
    Messenger *m_previous = nullptr;
    bool m_statusShown = false;
};

} // namespace vm::test
