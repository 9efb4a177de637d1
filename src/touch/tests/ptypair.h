#pragma once
// A socat pty pair for the display tests: the near end is the port a control writes to, the far
// end is read by the test (what the display received).

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QtTest>

namespace vm::touch::test {

class PtyPair
{
public:
    PtyPair(const QString &dir, const QString &name) : m_near(dir + "/" + name), m_far(dir + "/" + name + "-far")
    {
        m_socat.start(QStandardPaths::findExecutable("socat"),
                      {"pty,raw,echo=0,link=" + m_near, "pty,raw,echo=0,link=" + m_far});
    }
    ~PtyPair()
    {
        m_reader.close();
        m_socat.terminate();
        m_socat.waitForFinished(5000);
    }
    // Both ends exist and the far end is open for reading (unless `read` is false).
    bool ready(bool read = true)
    {
        if (!m_socat.waitForStarted(5000))
            return false;
        QElapsedTimer t;
        t.start();
        while (!(QFile::exists(m_near) && QFile::exists(m_far)) && t.elapsed() < 10000)
            QTest::qWait(50);
        if (!read)
            return QFile::exists(m_far);
        m_reader.setPortName(QFileInfo(m_far).canonicalFilePath());
        return m_reader.open(QIODevice::ReadOnly);
    }
    QString nearEnd() const { return QFileInfo(m_near).canonicalFilePath(); }
    QString farEnd() const { return QFileInfo(m_far).canonicalFilePath(); }
    // The near end's link as made: a path outside /dev, which a port keeps as its name.
    QString nearLink() const { return m_near; }
    // What the far end received, until `size` bytes came or `ms` passed.
    QByteArray read(qsizetype size, int ms = 5000)
    {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < size && t.elapsed() < ms)
            if (m_reader.waitForReadyRead(100) || m_reader.bytesAvailable())
                got += m_reader.readAll();
        return got;
    }

private:
    QString m_near, m_far;
    QProcess m_socat;
    QSerialPort m_reader;
};

} // namespace vm::touch::test
