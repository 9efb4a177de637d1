#pragma once
// Test helper: points the mail hand-over at the recording program and reads back what it got.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

namespace vm::testing {

class MailRecording
{
public:
    MailRecording()
    {
        qputenv("VMERP_MAIL_RECORD", recordPath().toLocal8Bit());
        qputenv("VMERP_MAIL_STDIN", stdinPath().toLocal8Bit());
        qunsetenv("VMERP_MAIL_EXIT");
    }
    ~MailRecording() { qunsetenv("VMERP_MAIL_RECORD"); qunsetenv("VMERP_MAIL_STDIN"); qunsetenv("VMERP_MAIL_EXIT"); }

    static QString program() { return QStringLiteral(VMERP_MAIL_RECORDER); }
    QString recordPath() const { return m_dir.filePath(QStringLiteral("argv.json")); }
    // Every standard input the program read, one after another.
    QString stdinPath() const { return m_dir.filePath(QStringLiteral("stdin.txt")); }
    QByteArray input() const
    {
        QFile f(stdinPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString folder() const { return m_dir.path(); }
    void failWith(int code) { qputenv("VMERP_MAIL_EXIT", QByteArray::number(code)); }
    bool called() const { return QFile::exists(recordPath()); }

    // The arguments of the last run; empty when the program was not run.
    QStringList arguments() const
    {
        QFile f(recordPath());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out;
        for (const auto &v : QJsonDocument::fromJson(f.readAll()).array())
            out << v.toString();
        return out;
    }

private:
    QTemporaryDir m_dir;
};

} // namespace vm::testing
