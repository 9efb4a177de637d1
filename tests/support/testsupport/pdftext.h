#pragma once
// The text of a PDF as pdftotext reads it back (its layout kept): what a printed report shows;
// and a page of it as pdftoppm draws it: what the page looks like. Empty when the file cannot
// be read. pdfWords gives each word with where it stands on its page, so a test can tell which
// column heading a printed value stands under.

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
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

struct PdfWord
{
    QString text;
    int page = 0;   // 1-based
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;   // points from the page's top left
    double xMid() const { return (xMin + xMax) / 2; }
};

inline QList<PdfWord> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    QList<PdfWord> out;
    int page = 0;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        w.text = m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"));
        out << w;
    }
    return out;
}

// Page `page` (1-based) at `dpi`, written as a PNG beside the PDF and read back.
inline QImage pdfPageImage(const QString &pdf, int page = 1, int dpi = 72)
{
    const QFileInfo fi(pdf);
    const QString base = fi.absoluteDir().filePath(fi.completeBaseName() + QStringLiteral("-page"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-r"), QString::number(dpi), pdf, base});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return QImage(base + QStringLiteral(".png"));
}

// The colour at a point of a page given in millimetres from its top-left corner.
inline QColor pageColourAt(const QImage &page, double xMm, double yMm, int dpi = 72)
{
    return page.pixelColor(int(xMm / 25.4 * dpi), int(yMm / 25.4 * dpi));
}

// Whether two colours are the same but for the rounding of a compressed picture.
inline bool coloursNear(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance
        && qAbs(a.blue() - b.blue()) < tolerance;
}

} // namespace vm::test
