#pragma once
// A small HTTP gateway on 127.0.0.1 for the tests, on a port of its own: records the raw bytes
// of every request line and answers as told (a reply, an HTTP error, a closed connection,
// silence, a reply that never ends, or one that says it is larger than any gateway's answer).

#include <QByteArrayList>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace vm::test {

class Gateway : public QObject
{
public:
    enum Answer { Reply, HttpError, Close, Silent, Endless, Huge };

    explicit Gateway(Answer answer = Reply, const QByteArray &body = "OK") : m_answer(answer), m_body(body)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                auto *got = new QByteArray;
                connect(s, &QObject::destroyed, s, [got] { delete got; });
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s, got] {
                    *got += s->readAll();
                    if (!got->contains("\r\n\r\n"))
                        return;
                    m_lines << got->left(got->indexOf("\r\n"));
                    got->clear();
                    // An HTTP error for the requests holding the failOn text.
                    const Answer a = !m_failOn.isEmpty() && m_lines.last().contains(m_failOn) ? HttpError : m_answer;
                    if (a == Silent)
                        return;
                    if (a == Endless || a == Huge) {
                        s->write(a == Huge ? "HTTP/1.0 200 OK\r\nContent-Length: 4000000000\r\n\r\nAccountPoint="
                                           : "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nAccountPoint=");
                        // More as soon as the last went out, for as long as the other end reads.
                        connect(s, &QTcpSocket::bytesWritten, s, [s] {
                            if (s->bytesToWrite() < 65536)
                                s->write(QByteArray(65536, '9'));
                        });
                        return;
                    }
                    if (a == Reply)
                        s->write("HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                                 + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    else if (a == HttpError)
                        s->write("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 5\r\n\r\nerror");
                    s->disconnectFromHost();
                });
            }
        });
    }
    bool listening() const { return m_server.isListening(); }
    // The setting's value that reaches this gateway.
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }
    const QByteArrayList &lines() const { return m_lines; }
    void failOn(const QByteArray &text) { m_failOn = text; }

private:
    QTcpServer m_server;
    Answer m_answer;
    QByteArray m_body;
    QByteArrayList m_lines;
    QByteArray m_failOn;
};

} // namespace vm::test
