/*
 * Turns the finished pages of a report, lists of texts, lines, boxes and pictures placed in
 * millimetres, into files of other formats, and reads two of those formats back. convertReport()
 * picks the writer by the name of the target. The spreadsheet and text document writers keep only
 * the texts, grouped into lines by textLines(), while HTML, the binary document and the XML keep
 * the placed items. The binary and XML writers have a matching reader, so a change to one side
 * needs the same change on the other. Failures return false or nothing and fill the caller's
 * optional error text.
 */
#include "platform/sheet/reportconvert.h"

#include "platform/report/sinks.h"
#include "platform/sheet/xlsxwriter.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QImageWriter>
#include <QMap>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace vm::sheet {

using report::Page;
using report::PageList;
using report::PageOp;

namespace {

// Gives back false whatever happens, so that a caller can report and leave in one statement or use
// it as the right side of `||` after a commit.
bool failWith(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// The 0-based pages of a range: 0 at either end = all; reversed ends are swapped.
QList<int> rangeOf(const PageList &pages, int from, int to)
{
    // Swapped only when both ends are set: 5 to 2 becomes 2 to 5, while 5 to 0 is passed on as it
    // is, because 0 is no page number.
    if (from > 0 && to > 0 && to < from)
        std::swap(from, to);
    return pages.pageRange(from, to);
}

// A text that is a plain number (thousands separators allowed, no leading zero) is written as a
// number, so that the spreadsheet can add it; codes such as "0012" stay texts. The number keeps
// the look it had on the page: its decimals and its thousands separators.
struct PlainNumber {
    // The number without separators, as the spreadsheet calculates with it.
    double value = 0;
    QString format;     // empty = the spreadsheet's general format
};
// Gives nothing for a text that has to stay a text; the caller then writes it unchanged.
std::optional<PlainNumber> plainNumber(const QString &text)
{
    // Separators have to stand in groups of three: "1,234" matches and "12,34" does not. Group 2
    // holds the last separator with its digits, group 4 the decimals; the code below reads the
    // look of the number from these two.
    static const QRegularExpression re(
        QStringLiteral("^-?(0|[1-9]\\d{0,2}(,\\d{3})+|[1-9]\\d*)(\\.(\\d+))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    QString plain = t;
    plain.remove(QLatin1Char(','));
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const bool thousands = !m.captured(2).isEmpty();
    const qsizetype decimals = m.captured(4).size();
    QString format;
    // "1,234.50" has captured ",234" and "50" and gives "#,##0.00"; "0.5" gives "0.0"; "42" has
    // neither and leaves the format empty.
    if (thousands || decimals > 0)
        format = (thousands ? QStringLiteral("#,##0") : QStringLiteral("0"))
            + (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
    return PlainNumber{v, format};
}

// Lays the texts out as a grid: each line of a page becomes a row, and the left edge of a text
// decides its column. Columns are shared by all pages of the range, so they have to be known
// before the first cell is written.
bool writeXlsxReport(const PageList &pages, const QList<int> &range, const QString &file, QString *error)
{
    // Columns: every distinct left edge (to the millimetre) of a text in the range.
    QMap<int, int> columnOf;
    for (int p : range)
        for (const PageOp &op : pages.page(p).ops)
            if (op.kind == PageOp::Text && !op.text.trimmed().isEmpty())
                columnOf.insert(qRound(op.rect.left()), 0);
    // The map was filled with placeholders; its keys come out sorted, so numbering them in turn
    // gives columns from left to right. Edges at 12.3, 12.4 and 50.0 round to 12, 12 and 50 and
    // become columns 0 and 1.
    int col = 0;
    QList<int> lefts = columnOf.keys();
    for (int left : lefts)
        columnOf[left] = col++;

    XlsxWriter w(file);
    if (!w.isOpen())
        return failWith(error, QStringLiteral("cannot create %1").arg(file));
    for (int i = 0; i < lefts.size(); ++i) {
        // A column reaches to the next left edge, and the last one, having none, counts as 30 mm.
        // With edges at 12 and 50 the widths are 38 / 1.9 = 20 and 30 / 1.9, about 15.8; very
        // close edges still get 2.
        const double mm = i + 1 < lefts.size() ? lefts[i + 1] - lefts[i] : 30;
        w.setColumnWidth(i, std::max(2.0, mm / 1.9));
    }
    int row = 0;
    for (int p : range) {
        for (const TextLine &line : textLines(pages.page(p))) {
            for (const PageOp *op : line.texts) {
                CellFormat f;
                // An index outside the font list leaves the cell with the default format.
                if (op->font >= 0 && op->font < pages.fonts().size()) {
                    const report::FontSpec &fs = pages.fonts().at(op->font);
                    f.fontName = fs.family;
                    f.fontSize = fs.size;
                    f.bold = fs.bold;
                    f.italic = fs.italic;
                }
                // Rounds just as the collecting pass did, and textLines() skips the same blank
                // texts, so the edge is always in the map.
                const int c = columnOf.value(qRound(op->rect.left()));
                if (const auto n = plainNumber(op->text)) {
                    f.numberFormat = n->format;
                    w.writeNumber(row, c, n->value, f);
                }
                else
                    w.writeText(row, c, op->text, f);
            }
            ++row;
        }
        ++row;   // a blank row between pages
    }
    return w.close(error);
}

// Writes running text: a paragraph for each line, with tabs between its texts. The places on the
// page decide only the order, and lines, boxes and pictures are left out.
bool writeOdt(const PageList &pages, const QList<int> &range, const QString &file, QString *error)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // A new document already holds one empty paragraph. The first line takes that one over;
    // inserting a block instead would leave a blank paragraph at the top.
    bool firstBlock = true;
    for (int i = 0; i < range.size(); ++i) {
        const QList<TextLine> lines = textLines(pages.page(range[i]));
        for (int l = 0; l < lines.size(); ++l) {
            QTextBlockFormat block;
            // Set on the first line of each page after the first in the range, so the pages stay
            // apart; a page without texts has no line to carry a break.
            if (i > 0 && l == 0)
                block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            if (firstBlock)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block);
            firstBlock = false;
            bool firstText = true;
            for (const PageOp *op : lines[l].texts) {
                QTextCharFormat cf;
                if (op->font >= 0 && op->font < pages.fonts().size())
                    cf.setFont(report::toQFont(pages.fonts().at(op->font)));
                // The tab takes the font of the text after it, and none is put before the first
                // text of a line.
                if (!firstText)
                    cursor.insertText(QStringLiteral("\t"), cf);
                cursor.insertText(op->text, cf);
                firstText = false;
            }
        }
    }
    // The writer closes its device when done, so it writes into memory first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&doc))
        return failWith(error, QStringLiteral("cannot write %1").arg(file));
    // An existing file is replaced only by commit(), so a failure before that leaves it as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, out.errorString());
    out.write(bytes);
    return out.commit() || failWith(error, out.errorString());
}

// Gives the CSS declarations of a font for use inside a style attribute. A bold font of family
// Serif at 10 points becomes "font-family:'Serif';font-size:10pt;font-weight:bold;".
QString cssFont(const PageList &pages, int font)
{
    // With no declarations the text takes the browser's own font.
    if (font < 0 || font >= pages.fonts().size())
        return QString();
    const report::FontSpec &f = pages.fonts().at(font);
    QString family = f.family.isEmpty() ? report::defaultFontFamily() : f.family;
    // Quotes and semicolons would end the quoted family name or the declaration early; the
    // remaining special characters are escaped below.
    family.remove(QLatin1Char('"')).remove(QLatin1Char('\'')).remove(QLatin1Char(';'));
    return QStringLiteral("font-family:'%1';font-size:%2pt;%3%4%5")
        .arg(family.toHtmlEscaped())
        .arg(f.size)
        .arg(f.bold ? QStringLiteral("font-weight:bold;") : QString())
        .arg(f.italic ? QStringLiteral("font-style:italic;") : QString())
        .arg(f.underline ? QStringLiteral("text-decoration:underline;") : QString());
}

// Rebuilds each page as a box of the paper's size, with every item placed absolutely inside it in
// millimetres. Items are written in page order, so later ones lie over earlier ones.
bool writeHtml(const PageList &pages, const QList<int> &range, const QString &file, QString *error)
{
    const QSizeF size = pages.pageSize();
    QString html;
    QTextStream s(&html);
    s << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>report</title>\n<style>\n"
         ".page{position:relative;background:#fff;margin:0 auto 8mm auto;border:1px solid #ccc;overflow:hidden;"
      << QStringLiteral("width:%1mm;height:%2mm}").arg(size.width()).arg(size.height())
      << "\n.t,.l,.b,.p{position:absolute;margin:0;padding:0}\n.t{white-space:pre;overflow:visible}\n"
         ".w{white-space:pre-wrap}\n</style></head><body style=\"background:#eee\">\n";
    // A fixed notation with two decimals and a point, which CSS needs whatever the locale: 12.5
    // gives "12.50mm".
    auto mm = [](double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); };
    for (int p : range) {
        // Page indexes count from 0, the ids from 1, so the first page of the report is "page1"
        // even in a partial range.
        s << QStringLiteral("<div class=\"page\" id=\"page%1\">\n").arg(p + 1);
        for (const PageOp &op : pages.page(p).ops) {
            const QRectF r = op.rect;
            switch (op.kind) {
            case PageOp::Text: {
                QString align = QStringLiteral("left");
                // Right is tested before centre, and any other alignment, justified included, is
                // shown as left.
                if (op.align & Qt::AlignRight)
                    align = QStringLiteral("right");
                else if (op.align & Qt::AlignHCenter)
                    align = QStringLiteral("center");
                s << "<div class=\"t" << (op.wrap ? " w" : "") << "\" style=\"left:" << mm(r.left())
                  << ";top:" << mm(r.top()) << ";width:" << mm(r.width()) << ";height:" << mm(r.height())
                  << ";line-height:" << mm(op.wrap ? 0 : r.height()).replace(QStringLiteral("0.00mm"), QStringLiteral("normal"))
                  << ";text-align:" << align << ";" << cssFont(pages, op.font) << "\">"
                  << op.text.toHtmlEscaped() << "</div>\n";
                break;
            }
            case PageOp::Line: {
                // A pen of 0 would give an invisible bar, so 0.1 mm is the least thickness.
                const double pen = std::max(op.pen, 0.1);
                const bool horizontal = std::abs(r.height()) < std::abs(r.width());
                const QRectF n = r.normalized();
                s << "<div class=\"l\" style=\"left:" << mm(n.left()) << ";top:" << mm(n.top())
                  << ";width:" << mm(horizontal ? n.width() : pen) << ";height:" << mm(horizontal ? pen : n.height())
                  << ";background:#000\"></div>\n";
                break;
            }
            case PageOp::Box:
                // With border-box the border lies inside the given width and height, so the box
                // does not grow by its pen. An invalid or fully transparent fill adds no
                // background.
                s << "<div class=\"b\" style=\"left:" << mm(r.left()) << ";top:" << mm(r.top())
                  << ";width:" << mm(r.width()) << ";height:" << mm(r.height()) << ";box-sizing:border-box;border:"
                  << mm(std::max(op.pen, 0.1)) << " solid #000"
                  << (op.fill.isValid() && op.fill.alpha() > 0 ? QStringLiteral(";background:") + op.fill.name() : QString())
                  << "\"></div>\n";
                break;
            case PageOp::Picture:
                // The picture is embedded as base64, so the page needs no files beside it; an
                // index outside the picture list is passed over.
                if (op.image >= 0 && op.image < pages.images().size()) {
                    QByteArray png;
                    QBuffer buf(&png);
                    buf.open(QIODevice::WriteOnly);
                    pages.images().at(op.image).save(&buf, "PNG");
                    s << "<img class=\"p\" style=\"left:" << mm(r.left()) << ";top:" << mm(r.top())
                      << ";width:" << mm(r.width()) << ";height:" << mm(r.height())
                      << "\" src=\"data:image/png;base64," << QString::fromLatin1(png.toBase64()) << "\">\n";
                }
                break;
            }
        }
        s << "</div>\n";
    }
    s << "</body></html>\n";
    s.flush();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, out.errorString());
    // The bytes have to be UTF-8, as the head of the page declares.
    out.write(html.toUtf8());
    return out.commit() || failWith(error, out.errorString());
}

// Stands at the very start of the file, so that the reader can turn away other files before it
// reads anything else.
constexpr quint32 kXffMagic = 0x56584646;   // "VXFF"
// The reader accepts exactly this number, so a change to the order or type of the written fields
// needs a new one.
constexpr quint16 kXffVersion = 1;

} // namespace

// Finds lines by height alone, since the page holds single texts with no notion of a line. The
// result points into the page's own items, so the page has to outlive it unchanged.
QList<TextLine> textLines(const Page &page)
{
    QList<const PageOp *> texts;
    for (const PageOp &op : page.ops)
        if (op.kind == PageOp::Text && !op.text.trimmed().isEmpty())
            texts.append(&op);
    // Stable, so that texts at the same height keep their order on the page.
    std::stable_sort(texts.begin(), texts.end(), [](const PageOp *a, const PageOp *b) {
        return a->rect.top() < b->rect.top();
    });
    QList<TextLine> lines;
    for (const PageOp *op : texts) {
        // Measured from the first text of the line, not from the previous text, so a line cannot
        // creep downwards. Tops at 10.0, 10.8 and 11.2 give two lines: 0.8 stays within 1.0 of the
        // first, 1.2 does not, though it is only 0.4 below its neighbour.
        if (lines.isEmpty() || op->rect.top() - lines.last().top > 1.0)
            lines.append(TextLine{op->rect.top(), {}});
        lines.last().texts.append(op);
    }
    // Sorting by height can put a slightly higher text on the right before one on the left, so
    // each line is now ordered by its left edges.
    for (TextLine &l : lines)
        std::stable_sort(l.texts.begin(), l.texts.end(), [](const PageOp *a, const PageOp *b) {
            return a->rect.left() < b->rect.left();
        });
    return lines;
}

// Has to name the same targets as the branches of convertReport(), which likewise ignores case.
bool isConversionTarget(const QString &target)
{
    static const QStringList targets = {QStringLiteral("XLS"), QStringLiteral("DOC"), QStringLiteral("PDF"),
                                        QStringLiteral("HTML"), QStringLiteral("PLAIN"), QStringLiteral("XFF"),
                                        QStringLiteral("XML")};
    return targets.contains(target.toUpper());
}

bool convertReport(const PageList &pages, const QString &target, const QString &file, int from, int to,
                   QString *error)
{
    const QString t = target.toUpper();
    // The PDF and plain text writers get the two ends themselves rather than the page list, so the
    // ends have to be put in order here too.
    if (from > 0 && to > 0 && to < from)
        std::swap(from, to);
    const QList<int> range = rangeOf(pages, from, to);
    if (t == QLatin1String("XLS"))
        return writeXlsxReport(pages, range, file, error);
    if (t == QLatin1String("DOC"))
        return writeOdt(pages, range, file, error);
    if (t == QLatin1String("PDF"))
        return report::writePdf(pages, file, from, to, QString(), error);
    if (t == QLatin1String("HTML"))
        return writeHtml(pages, range, file, error);
    if (t == QLatin1String("PLAIN"))
        return report::writePlainText(pages, file, from, to, error);
    if (t == QLatin1String("XFF"))
        return writeXff(pages, file, from, to, error);
    if (t == QLatin1String("XML"))
        return writeReportXml(pages, file, from, to, error);
    // Reached only for a name without a branch above; no file has been touched by then.
    return failWith(error, QStringLiteral("unknown conversion target %1").arg(target));
}

// Stores everything as a bare sequence without field names: header, fonts, pictures, pages.
// readXff() depends on exactly this order and these types.
bool writeXff(const PageList &pages, const QString &file, int from, int to, QString *error)
{
    const QList<int> range = rangeOf(pages, from, to);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, out.errorString());
    QDataStream s(&out);
    // Pins how Qt lays out its own types such as QRectF, QColor and QImage; the reader sets the
    // same version, so a newer Qt does not change the format.
    s.setVersion(QDataStream::Qt_6_4);
    s << kXffMagic << kXffVersion << pages.pageSize() << pages.landscape();
    // Fonts and pictures are written in full even for a partial range, because the items refer to
    // them by index. Each list is preceded by its length.
    s << qint32(pages.fonts().size());
    for (const report::FontSpec &f : pages.fonts())
        s << f.family << f.size << f.bold << f.italic << f.underline;
    s << qint32(pages.images().size());
    for (const QImage &img : pages.images())
        s << img;
    s << qint32(range.size());
    for (int p : range) {
        const Page &page = pages.page(p);
        s << qint32(page.ops.size());
        // Enumerations and indexes are cast to types of fixed size, so the bytes do not depend on
        // how the compiler sizes them.
        for (const PageOp &op : page.ops)
            s << quint8(op.kind) << quint8(op.band) << op.rect << op.text << qint32(op.font)
              << qint32(int(op.align)) << op.wrap << op.pen << op.fill << qint32(op.image);
    }
    // An error sticks to the stream's status, so one test after the last write covers them all;
    // the temporary file is then dropped and the target stays as it was.
    if (s.status() != QDataStream::Ok) {
        out.cancelWriting();
        return failWith(error, QStringLiteral("cannot write %1").arg(file));
    }
    return out.commit() || failWith(error, out.errorString());
}

// Reads the fields in the order writeXff() wrote them. The page list is returned only when the
// stream is still in order at the end, never half filled.
std::optional<PageList> readXff(const QString &file, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        failWith(error, in.errorString());
        return std::nullopt;
    }
    QDataStream s(&in);
    s.setVersion(QDataStream::Qt_6_4);
    // A file too short for the header leaves zeros here, which match neither constant.
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    if (magic != kXffMagic || version != kXffVersion) {
        failWith(error, QStringLiteral("%1 is no saved report document").arg(file));
        return std::nullopt;
    }
    PageList pages;
    QSizeF size;
    bool landscape = false;
    s >> size >> landscape;
    pages.setPageSize(size, landscape);
    qint32 n = 0;
    s >> n;
    // The status is part of the condition because a damaged count may be huge; the loop then ends
    // at the first failed read.
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        report::FontSpec f;
        s >> f.family >> f.size >> f.bold >> f.italic >> f.underline;
        pages.fontIndex(f);
    }
    s >> n;
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) {
        QImage img;
        s >> img;
        pages.addImage(img);
    }
    qint32 pageCount = 0;
    s >> pageCount;
    for (qint32 p = 0; p < pageCount && s.status() == QDataStream::Ok; ++p) {
        // The reference is used only until the next addPage().
        Page &page = pages.addPage();
        qint32 ops = 0;
        s >> ops;
        for (qint32 i = 0; i < ops && s.status() == QDataStream::Ok; ++i) {
            PageOp op;
            quint8 kind = 0, band = 0;
            qint32 font = 0, align = 0, image = -1;
            s >> kind >> band >> op.rect >> op.text >> font >> align >> op.wrap >> op.pen >> op.fill >> image;
            // A kind beyond the last known one marks the stream as corrupt, which ends both loops.
            // The item is still appended, but the whole list is thrown away below.
            if (kind > PageOp::Picture)
                s.setStatus(QDataStream::ReadCorruptData);
            op.kind = PageOp::Kind(kind);
            op.band = report::BandKind(band);
            op.font = font;
            op.align = Qt::Alignment(align);
            op.image = image;
            page.ops.append(op);
        }
    }
    if (s.status() != QDataStream::Ok) {
        failWith(error, QStringLiteral("%1 is damaged").arg(file));
        return std::nullopt;
    }
    return pages;
}

// Holds the same content as the binary document, as named elements: fonts and pictures first, then
// the pages with their items.
bool writeReportXml(const PageList &pages, const QString &file, int from, int to, QString *error)
{
    const QList<int> range = rangeOf(pages, from, to);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, out.errorString());
    QXmlStreamWriter x(&out);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    x.writeStartElement(QStringLiteral("report"));
    x.writeAttribute(QStringLiteral("width"), QString::number(pages.pageSize().width()));
    x.writeAttribute(QStringLiteral("height"), QString::number(pages.pageSize().height()));
    x.writeAttribute(QStringLiteral("landscape"), pages.landscape() ? QStringLiteral("1") : QStringLiteral("0"));
    for (const report::FontSpec &f : pages.fonts()) {
        x.writeStartElement(QStringLiteral("font"));
        x.writeAttribute(QStringLiteral("family"), f.family);
        x.writeAttribute(QStringLiteral("size"), QString::number(f.size));
        // Packs the three flags into one number: bold 1, italic 2, underline 4, so bold and
        // underlined gives 5.
        x.writeAttribute(QStringLiteral("style"), QString::number(int(f.bold) | int(f.italic) << 1 | int(f.underline) << 2));
        x.writeEndElement();
    }
    for (const QImage &img : pages.images()) {
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        // XML cannot carry raw bytes, hence PNG in base64.
        x.writeTextElement(QStringLiteral("image"), QString::fromLatin1(png.toBase64()));
    }
    for (int p : range) {
        x.writeStartElement(QStringLiteral("page"));
        for (const PageOp &op : pages.page(p).ops) {
            x.writeStartElement(QStringLiteral("op"));
            x.writeAttribute(QStringLiteral("kind"), QString::number(int(op.kind)));
            x.writeAttribute(QStringLiteral("band"), QString::number(int(op.band)));
            x.writeAttribute(QStringLiteral("rect"), QStringLiteral("%1 %2 %3 %4").arg(op.rect.x()).arg(op.rect.y())
                                                         .arg(op.rect.width()).arg(op.rect.height()));
            x.writeAttribute(QStringLiteral("font"), QString::number(op.font));
            x.writeAttribute(QStringLiteral("align"), QString::number(int(op.align)));
            x.writeAttribute(QStringLiteral("wrap"), op.wrap ? QStringLiteral("1") : QStringLiteral("0"));
            x.writeAttribute(QStringLiteral("pen"), QString::number(op.pen));
            // A missing attribute stands for no fill, which the reader tells by its absence; the
            // ARGB form keeps the transparency.
            if (op.fill.isValid())
                x.writeAttribute(QStringLiteral("fill"), op.fill.name(QColor::HexArgb));
            x.writeAttribute(QStringLiteral("image"), QString::number(op.image));
            // The text is element content and so has to come after the last attribute.
            x.writeCharacters(op.text);
            x.writeEndElement();
        }
        x.writeEndElement();
    }
    x.writeEndElement();
    x.writeEndDocument();
    return out.commit() || failWith(error, out.errorString());
}

// Goes through the file once and reacts to start elements by name, wherever they are nested;
// unknown elements are passed over.
std::optional<PageList> readReportXml(const QString &file, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        failWith(error, in.errorString());
        return std::nullopt;
    }
    QXmlStreamReader x(&in);
    PageList pages;
    bool sawReport = false;
    // The page that receives the items: null until the first page element, so an item before it is
    // ignored.
    Page *page = nullptr;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        const auto a = x.attributes();
        if (x.name() == QLatin1String("report")) {
            sawReport = true;
            pages.setPageSize(QSizeF(a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble()),
                              a.value(QLatin1String("landscape")) == QLatin1String("1"));
        } else if (x.name() == QLatin1String("font")) {
            report::FontSpec f;
            f.family = a.value(QLatin1String("family")).toString();
            f.size = a.value(QLatin1String("size")).toDouble();
            const int style = a.value(QLatin1String("style")).toInt();
            // Undoes the packing of the writer: a style of 5 sets bold and underline and leaves
            // italic off.
            f.bold = style & 1;
            f.italic = style & 2;
            f.underline = style & 4;
            pages.fontIndex(f);
        } else if (x.name() == QLatin1String("image")) {
            pages.addImage(QImage::fromData(QByteArray::fromBase64(x.readElementText().toLatin1()), "PNG"));
        } else if (x.name() == QLatin1String("page")) {
            page = &pages.addPage();
        } else if (x.name() == QLatin1String("op") && page) {
            PageOp op;
            // Held within the known kinds, so a number too high becomes a picture and a missing
            // one 0; the binary reader refuses such a file instead.
            op.kind = PageOp::Kind(qBound(0, a.value(QLatin1String("kind")).toInt(), int(PageOp::Picture)));
            op.band = report::BandKind(a.value(QLatin1String("band")).toInt());
            const QStringList r = a.value(QLatin1String("rect")).toString().split(QLatin1Char(' '));
            // A rectangle without exactly four parts leaves the item with an empty one.
            if (r.size() == 4)
                op.rect = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble());
            op.font = a.value(QLatin1String("font")).toInt();
            op.align = Qt::Alignment(a.value(QLatin1String("align")).toInt());
            op.wrap = a.value(QLatin1String("wrap")) == QLatin1String("1");
            op.pen = a.value(QLatin1String("pen")).toDouble();
            if (a.hasAttribute(QLatin1String("fill")))
                op.fill = QColor(a.value(QLatin1String("fill")).toString());
            op.image = a.value(QLatin1String("image")).toInt();
            // Read after the attributes, since it moves the reader on to the closing tag of the
            // item.
            op.text = x.readElementText();
            page->ops.append(op);
        }
    }
    // Well-formed XML of another sort has no report element and is refused with the same message
    // as broken XML.
    if (x.hasError() || !sawReport) {
        failWith(error, QStringLiteral("%1 is no saved report document").arg(file));
        return std::nullopt;
    }
    return pages;
}

} // namespace vm::sheet
