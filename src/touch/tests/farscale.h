#pragma once
// A scale at the far end of a pty pair (socat) for the tests: it answers each request line "W"
// read from the pty with the next reading of its list (nothing once the list is used up), and
// counts the requests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace vm::touch::test {

class FarScale
{
public:
    FarScale(const QString &path, QList<QByteArray> answers) : m_answers(std::move(answers))
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
        m_thread = std::thread([this] { run(); });
    }
    ~FarScale()
    {
        m_stop = true;
        m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    int requests() const { return m_requests; }

private:
    void run()
    {
        QByteArray buf;
        while (!m_stop && m_fd >= 0) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c[64];
            const ssize_t n = ::read(m_fd, c, sizeof c);
            if (n <= 0)
                continue;
            buf.append(c, n);
            qsizetype end;
            while ((end = buf.indexOf('\n')) >= 0) {
                const QByteArray request = buf.left(end).trimmed();
                buf.remove(0, end + 1);
                if (request != "W")
                    continue;
                const int i = m_requests++;
                if (i < m_answers.size()) {
                    const QByteArray a = m_answers.at(i);
                    [[maybe_unused]] const ssize_t w = ::write(m_fd, a.constData(), size_t(a.size()));
                }
            }
        }
    }

    QList<QByteArray> m_answers;
    int m_fd = -1;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace vm::touch::test
