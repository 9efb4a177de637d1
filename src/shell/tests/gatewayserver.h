#pragma once
// The SMS gateway of the shell's tests.

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

// A tiny HTTP server on 127.0.0.1: answers every request with `body` (or never, when silent),
// and keeps the request line it got.
class Gateway : public QObject
{
public:
    Gateway(int port, const QByteArray &body, bool silent = false) : m_body(body), m_silent(silent)
    {
        m_ok = m_server.listen(QHostAddress::LocalHost, quint16(port));
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                if (!m_request.contains("\r\n\r\n") || m_silent)
                    return;
                s->write("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                         + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                s->disconnectFromHost();
            });
        });
    }
    bool listening() const { return m_ok; }
    QByteArray requestLine() const { return m_request.left(m_request.indexOf("\r\n")); }

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
    bool m_silent;
    bool m_ok = false;
};
