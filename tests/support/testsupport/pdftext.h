#pragma once
// The text of a PDF as pdftotext reads it back (its layout kept): what a printed report shows.
// Empty when the file cannot be read.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vm::test {

inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace vm::test
