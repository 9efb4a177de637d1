/*
 * Turns a finished page list into print, PDF, pictures or fixed-width text. Printing and PDF share
 * paintRange(), which draws the chosen pages in order on a paint device and asks a callback of its
 * caller for each further page. A PDF's bytes then go through fixTextMaps(), which corrects the
 * text codes behind the glyphs without moving a byte. Plain text is not painted at all: the text
 * boxes of a page are sorted into lines and columns by their position on the paper.
 */
#include "platform/report/sinks.h"

#include "platform/text/big5.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRawFont>
#include <QSaveFile>

#include <cmath>
#include <memory>

namespace vm::report {

// The printer lives until the program ends, so what a caller sets on this reference, or
// printPages() when given it, still holds at the next print.
QPrinter &currentPrinter()
{
    // The site's layouts are on A4: the page set-up starts there, not on the locale's paper.
    static std::unique_ptr<QPrinter> printer = [] {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPageSize(QPageSize(QPageSize::A4));
        return p;
    }();
    return *printer;
}

namespace {

// Qt's PDF writer names each glyph's text by the lowest code point the font maps to it. The CJK
// fonts map the radicals (U+2E80..U+2FDF) to the same glyphs as the ideographs, and the space
// glyph also serves the tab, so a PDF's text (search, copy, text extraction) would read "⼭" for
// "山" and tabs for blanks. The text maps are plain text of fixed width: each wrong code is put
// right in place, which keeps every offset of the file.
const QHash<quint16, quint16> &textCodeFixes()
{
    // Built once, on first use, from the default font; later calls return the same table.
    static const QHash<quint16, quint16> fixes = [] {
        QHash<quint16, quint16> map;
        for (quint16 c = 0x01; c < 0x20; ++c)
            map.insert(c, 0x20);
        const QRawFont raw = QRawFont::fromFont(toQFont(FontSpec{defaultFontFamily()}));
        QHash<quint32, quint16> ideographOfGlyph;
        if (raw.isValid()) {
            auto scan = [&](char32_t from, char32_t to) {
                for (char32_t c = from; c <= to; ++c) {
                    const QString s = QString::fromUcs4(&c, 1);
                    const QList<quint32> g = raw.glyphIndexesForString(s);
                    // Glyph 0 stands for a character the font lacks; let in, it would tie
                    // unrelated characters together. The first code point found for a glyph is
                    // kept.
                    if (!g.isEmpty() && g.first() != 0 && !ideographOfGlyph.contains(g.first()))
                        ideographOfGlyph.insert(g.first(), quint16(c));
                }
            };
            // The main ideograph block is scanned first, so a glyph that serves both blocks gets
            // its character from there and not from Extension A.
            scan(0x4E00, 0x9FFF);
            scan(0x3400, 0x4DBF);
        }
        for (char32_t r = 0x2E80; r <= 0x2FDF; ++r) {
            const QString s = QString::fromUcs4(&r, 1);
            if (raw.isValid()) {
                const QList<quint32> g = raw.glyphIndexesForString(s);
                if (!g.isEmpty() && ideographOfGlyph.contains(g.first())) {
                    map.insert(quint16(r), ideographOfGlyph.value(g.first()));
                    continue;
                }
            }
            // With no shared glyph the compatibility form decides: U+2F2D gives U+5C71. A radical
            // without such a form comes back unchanged, below 0x3400, and is left out.
            const QString n = s.normalized(QString::NormalizationForm_KC);
            if (n.size() == 1 && n.at(0).unicode() >= 0x3400)
                map.insert(quint16(r), n.at(0).unicode());
        }
        return map;
    }();
    return fixes;
}

// Searches the raw bytes for the bfrange and bfchar blocks of the text maps and walks each line by
// line. A new code is padded to four hex digits (0x20 becomes 0020), since a change of length
// would make the PDF's cross-reference table point to wrong places.
void fixTextMaps(QByteArray &pdf)
{
    const auto &fixes = textCodeFixes();
    auto hexAt = [&](qsizetype at, quint16 &out) {
        bool ok = false;
        out = pdf.mid(at, 4).toUShort(&ok, 16);
        return ok;
    };
    auto patch = [&](qsizetype at) {
        quint16 code;
        if (!hexAt(at, code))
            return;
        const auto it = fixes.constFind(code);
        if (it != fixes.constEnd())
            pdf.replace(at, 4, QByteArray::number(*it, 16).rightJustified(4, '0').toUpper());
    };
    for (const char *kind : {"bfrange", "bfchar"}) {
        const QByteArray begin = QByteArray("begin") + kind, end = QByteArray("end") + kind;
        const bool range = qstrcmp(kind, "bfrange") == 0;
        for (qsizetype pos = pdf.indexOf(begin); pos >= 0; pos = pdf.indexOf(begin, pos)) {
            const qsizetype stop = pdf.indexOf(end, pos);
            if (stop < 0)
                break;
            // When no line break follows, indexOf() gives -1 and `line` becomes 0, which the loop
            // below takes as nothing to do.
            qsizetype line = pdf.indexOf('\n', pos) + 1;
            while (line > 0 && line < stop) {
                qsizetype eol = pdf.indexOf('\n', line);
                if (eol < 0 || eol > stop)
                    eol = stop;
                // Tokens of one line: the glyph codes first (two for a range, one for a char),
                // then the text codes, either one or a bracketed list.
                QList<qsizetype> tokens;
                // Takes codes of exactly four characters between angle brackets; the offset kept
                // is that of the first digit, where patch() reads and writes.
                for (qsizetype i = line; i < eol; ++i)
                    if (pdf.at(i) == '<' && i + 5 < eol && pdf.at(i + 5) == '>')
                        tokens.append(i + 1);
                const int glyphs = range ? 2 : 1;
                // A range over several glyphs with one text code counts up from that code, so a
                // new start would change the text of the whole range. `<0003> <0005> <2F2D>`
                // therefore stays as it is, while `<0003> <0003> <2F2D>` covers one glyph and is
                // patched.
                const bool single = range && tokens.size() == 3 && pdf.mid(tokens[0], 4) != pdf.mid(tokens[1], 4);
                if (!single)
                    for (int t = glyphs; t < tokens.size(); ++t)
                        patch(tokens[t]);
                line = eol + 1;
            }
            pos = stop;
        }
    }
}

bool fixPdfFile(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray pdf = f.readAll();
    const qsizetype size = pdf.size();
    fixTextMaps(pdf);
    if (pdf.size() != size)
        return false;   // never happens: every patch keeps its width
    // Reading left the position at the end; without the seek the mended bytes would be appended to
    // the old ones.
    f.seek(0);
    return f.write(pdf) == size;
}


// Beginning the painter already opens the first page, so newPage() is called only between pages:
// three pages take two calls. If it returns false, the run stops with an error.
bool paintRange(const PageList &pages, QPagedPaintDevice &device, const QList<int> &range,
                QString *error, const std::function<bool()> &newPage)
{
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("無法開始列印");
        return false;
    }
    PageList::TextCache texts(pages, range);
    bool first = true;
    for (int index : range) {
        if (!first && !newPage()) {
            if (error)
                *error = QStringLiteral("列印中斷");
            painter.end();
            return false;
        }
        first = false;
        pages.paintPage(painter, index, &texts);
    }
    return painter.end();
}

} // namespace

QPageLayout pageLayoutOf(const PageList &pages)
{
    QSizeF mm = pages.pageSize();
    const bool landscape = mm.width() > mm.height();
    // The paper size is given upright and the orientation turns it: 297 x 210 mm becomes 210 x 297
    // mm plus landscape. Left wide, it would be turned back to upright.
    if (landscape)
        mm.transpose();
    return QPageLayout(QPageSize(mm, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool printPages(const PageList &pages, QPrinter &printer, int from, int to, const QString &docName,
                QString *error)
{
    const QList<int> range = pages.pageRange(from, to);
    if (range.isEmpty())
        return true;
    // Full-page mode puts the origin at the corner of the paper instead of the printable area, to
    // go with the zero margins of pageLayoutOf().
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(pages));
    // `range` already holds the chosen pages; a page range still set on the printer must not apply
    // on top of it.
    printer.setPrintRange(QPrinter::AllPages);
    if (!docName.isEmpty())
        printer.setDocName(docName);
    QString why;
    const bool ok = paintRange(pages, printer, range, &why, [&] { return printer.newPage(); });
    // `why` is still empty when only the printer's state tells of the failure, hence the general
    // message.
    if (!ok || printer.printerState() == QPrinter::Error) {
        if (error)
            *error = why.isEmpty() ? QStringLiteral("印表機發生錯誤") : why;
        return false;
    }
    // A printer set to PDF output needs the same mending, which has to wait until paintRange() has
    // ended the painter and the document is complete.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        fixPdfFile(printer.outputFileName());
    return true;
}

bool writePdf(const PageList &pages, const QString &file, int from, int to, const QString &title,
              QString *error)
{
    QList<int> range = pages.pageRange(from, to);
    {
        // Tried before any page is painted, so that a path that cannot be written fails at once.
        QFile probe(file);
        if (!probe.open(QIODevice::WriteOnly)) {
            if (error)
                *error = QStringLiteral("檔案無法寫入:") + file;
            return false;
        }
    }
    // The document is made in memory, its text maps mended there, and the file written once.
    QByteArray pdf;
    {
        // Declared before the writer, so it is destroyed after it; `pdf` is read only once this
        // block has closed both.
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setPageLayout(pageLayoutOf(pages));
        writer.setCreator(QStringLiteral("vmerp_or"));
        if (!title.isEmpty())
            writer.setTitle(title);
        if (range.isEmpty()) {
            // A PDF always has a page: an empty range gives one blank page.
            QPainter p(&writer);
        } else if (!paintRange(pages, writer, range, error, [&] { return writer.newPage(); })) {
            return false;
        }
    }
    if (!range.isEmpty())
        fixTextMaps(pdf);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
        if (error)
            *error = QStringLiteral("檔案無法寫入:") + file;
        return false;
    }
    return true;
}

QImage pageImage(const PageList &pages, int index, int dpi)
{
    const QSizeF mm = pages.pageSize();
    // A4 at 150 dpi gives 1240 x 1754 pixels.
    QImage img(int(std::lround(mm.width() * dpi / 25.4)), int(std::lround(mm.height() * dpi / 25.4)),
               QImage::Format_RGB32);
    // The image carries its resolution as dots per metre (150 dpi is 5906), which a painter on it
    // goes by, so it is set before painting starts.
    img.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    img.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    img.fill(Qt::white);
    QPainter p(&img);
    pages.paintPage(p, index);
    p.end();
    return img;
}

QString plainText(const PageList &pages, int from, int to)
{
    constexpr double colMm = 25.4 / 10;
    constexpr double lineMm = 25.4 / 6;
    QStringList out;
    for (int index : pages.pageRange(from, to)) {
        // Rows of text by their top (to a tenth of a millimetre); each row becomes one line,
        // a gap of more than a line between rows leaves blank lines.
        QMap<int, QList<const PageOp *>> rows;
        for (const PageOp &op : pages.page(index).ops)
            if (op.kind == PageOp::Text && !op.text.isEmpty())
                rows[int(std::lround(op.rect.top() * 10))].append(&op);
        // A multimap, because two boxes can start in the same column of a line and both texts must
        // be kept.
        QMap<int, QMultiMap<int, QString>> lines;   // line -> (column -> text)
        int line = -1;
        int lastTop = 0;
        for (auto r = rows.cbegin(); r != rows.cend(); ++r) {
            line = line < 0 ? int(std::lround(r.key() / 10.0 / lineMm))
                            : line + std::max(1, int(std::lround((r.key() - lastTop) / 10.0 / lineMm)));
            lastTop = r.key();
            int extra = 0;
            for (const PageOp *op : r.value()) {
                const QStringList parts = op->text.split(QLatin1Char('\n'));
                for (int i = 0; i < parts.size(); ++i) {
                    const QString &part = parts.at(i);
                    const int w = vm::text::big5Width(part);
                    int col = int(std::lround(op->rect.left() / colMm));
                    const int span = int(std::lround(op->rect.width() / colMm));
                    // A box from column 20, 10 columns wide, with a text of 3 columns starts it at
                    // 27 when right-aligned and at 23 when centred. A text wider than its box
                    // starts at the left edge.
                    if (op->align & Qt::AlignRight)
                        col += std::max(0, span - w);
                    else if (op->align & Qt::AlignHCenter)
                        col += std::max(0, (span - w) / 2);
                    lines[line + i].insert(col, part);
                }
                // The tallest text of the row counts, so the next row starts below all of its
                // lines.
                extra = std::max(extra, int(parts.size()) - 1);
            }
            line += extra;
        }
        QStringList pageLines;
        // Starting at the first used line drops the blank space above it; gaps further down are
        // kept as empty lines.
        int next = lines.isEmpty() ? 0 : lines.firstKey();
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            for (; next < it.key(); ++next)
                pageLines.append(QString());
            QString text;
            int width = 0;
            for (auto c = it.value().cbegin(); c != it.value().cend(); ++c) {
                // `width` counts columns, not characters, as a Chinese character fills two. A text
                // whose column is already taken is moved right and parted by one blank: after 5
                // columns of text, one meant for column 3 starts at 6.
                if (c.key() > width) {
                    text += QString(c.key() - width, QLatin1Char(' '));
                    width = c.key();
                } else if (width > 0 && !text.endsWith(QLatin1Char(' '))) {
                    text += QLatin1Char(' ');
                    ++width;
                }
                text += c.value();
                width += vm::text::big5Width(c.value());
            }
            pageLines.append(text);
            next = it.key() + 1;
        }
        out.append(pageLines.join(QLatin1Char('\n')));
    }
    return out.join(QStringLiteral("\n\f"));
}

bool writePlainText(const PageList &pages, const QString &file, int from, int to, QString *error)
{
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (error)
            *error = QStringLiteral("檔案無法寫入:") + file;
        return false;
    }
    // QSaveFile remembers a failed write and then refuses the commit, so the one check below
    // covers both writes; until the commit an existing file keeps its content.
    f.write(plainText(pages, from, to).toUtf8());
    f.write("\n");
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("檔案無法寫入:") + file;
        return false;
    }
    return true;
}

} // namespace vm::report
