#include "platform/report/pagelist.h"

#include <QFont>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <unordered_map>

namespace vm::report {

namespace {

// A text as the page draws it: the text, its font, its drawing flags and its box's size in mm.
struct TextKey {
    QString text;
    int font = 0;
    int flags = 0;
    double width = 0;
    double height = 0;
    size_t hash = 0;
    TextKey(const PageOp &op, int f)
        : text(op.text), font(op.font), flags(f), width(op.rect.width()), height(op.rect.height()),
          hash(qHashMulti(0, text, font, flags, width, height))
    {
    }
    bool operator==(const TextKey &o) const
    {
        return hash == o.hash && font == o.font && flags == o.flags && width == o.width
               && height == o.height && text == o.text;
    }
};

struct TextKeyHash {
    size_t operator()(const TextKey &k) const noexcept { return k.hash; }
};

// The one line QPainter::drawText(rect, flags, text) lays out for a text that neither wraps
// nor holds a line break or a tab: its glyphs (from the line's origin), and what places it in
// a box: its natural width, its height (ascent and descent) and its advance.
struct LaidOutText {
    struct Run {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    bool tried = false;
    bool usable = false;
    QList<Run> runs;
    qreal width = 0;
    qreal height = 0;
    qreal advance = 0;
};

bool plainLine(const QString &text)
{
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) || c == QChar::LineSeparator)
            return false;
    // drawText aligns a line that ends in blanks by rules of its own (right to left text).
    return !text.isEmpty() && !text.back().isSpace();
}

int textFlags(const PageOp &op)
{
    return int(op.align) | (op.wrap ? Qt::TextWordWrap | Qt::AlignTop : Qt::AlignVCenter);
}

// At most this many layouts are kept; texts beyond them are laid out at each draw.
constexpr size_t kKeptLayouts = 4096;

} // namespace

struct PageList::TextCache::Data {
    QHash<size_t, int> uses;   // draws in the range by the key's hash
    std::unordered_map<TextKey, LaidOutText, TextKeyHash> texts;
};

PageList::TextCache::TextCache(const PageList &pages, const QList<int> &range)
    : d(std::make_unique<Data>())
{
    // Only a text drawn more than once is worth keeping: count them first.
    for (int index : range) {
        if (index < 0 || index >= pages.pageCount())
            continue;
        for (const PageOp &op : pages.page(index).ops)
            if (op.kind == PageOp::Text && !op.wrap && plainLine(op.text))
                ++d->uses[TextKey(op, textFlags(op)).hash];
    }
}

PageList::TextCache::~TextCache() = default;

namespace {

// Lays out a text as drawText does: one line without a width limit, in the painter's font and
// direction, aligned left (the box places it).
void layOut(LaidOutText &t, const QString &text, const QFont &font, Qt::LayoutDirection direction)
{
    t.tried = true;
    if (font.underline() || font.overline() || font.strikeOut())
        return;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid())
        return;
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    const bool more = layout.createLine().isValid();
    layout.endLayout();
    if (more)
        return;
    t.width = std::max<qreal>(0, line.naturalTextWidth());
    t.height = line.ascent() + line.descent();
    t.advance = line.horizontalAdvance();
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun &run : runs)
        t.runs.append({run.rawFont(), run.glyphIndexes(), run.positions()});
    t.usable = true;
}

// A coordinate as text drawing takes it: in 64ths of a device pixel, the rest cut off.
qreal textGrid(qreal v)
{
    return int(v * 64) / 64.0;
}

// The glyphs of consecutive texts in one font, drawn together as one run.
struct GlyphBatch {
    QRawFont font;
    QList<quint32> glyphs;
    QList<QPointF> positions;

    void flush(QPainter &painter)
    {
        if (glyphs.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(font);
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        painter.drawGlyphRun(QPointF(0, 0), run);
        glyphs.clear();
        positions.clear();
    }
};

// Adds a laid-out text to the batch, placed in `r` as QPainter::drawText(r, flags, text) places
// it; false when it is not one to draw so (the painter then draws it itself): a text that does
// not fit its box, which drawText clips, or a painter laying out right to left.
bool placeText(QPainter &painter, GlyphBatch &batch, const LaidOutText &t, const QRectF &r, int flags)
{
    if (!t.usable || painter.layoutDirection() == Qt::RightToLeft || r.width() <= 0 || r.height() <= 0)
        return false;
    qreal yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - t.height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - t.height) / 2;
    qreal xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - t.width;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - t.width) / 2;
    if (!r.contains(QRectF(r.x() + xoff, r.y() + yoff, t.width, t.height)))
        return false;
    if (flags & Qt::AlignRight)
        xoff = r.width() - t.advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - t.advance) / 2;
    const QPointF origin(textGrid(r.x() + xoff), textGrid(r.y() + yoff));
    for (const LaidOutText::Run &run : t.runs) {
        if (!batch.glyphs.isEmpty() && batch.font != run.font)
            batch.flush(painter);
        if (batch.glyphs.isEmpty())
            batch.font = run.font;
        batch.glyphs += run.glyphs;
        for (const QPointF &p : run.positions)
            batch.positions.append(origin + p);
    }
    return true;
}

} // namespace

int PageList::fontIndex(const FontSpec &f)
{
    for (int i = 0; i < m_fonts.size(); ++i)
        if (m_fonts.at(i) == f)
            return i;
    m_fonts.append(f);
    return int(m_fonts.size()) - 1;
}

QFont toQFont(const FontSpec &f)
{
    QFont font(f.family.isEmpty() ? defaultFontFamily() : f.family);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    // Shaping may pick alternate glyphs that have no character of their own, and a PDF would
    // then lose those characters from its text; report texts need no shaping features.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

QList<int> PageList::pageRange(int from, int to) const
{
    QList<int> out;
    if (from == 0 || to == 0) {
        from = 1;
        to = pageCount();
    }
    for (int p = std::max(from, 1); p <= std::min(to, pageCount()); ++p)
        out.append(p - 1);
    return out;
}

void PageList::paintPage(QPainter &painter, int index, TextCache *cache) const
{
    if (index < 0 || index >= m_pages.size())
        return;
    QPaintDevice *dev = painter.device();
    const double sx = dev ? dev->logicalDpiX() / 25.4 : 96 / 25.4;
    const double sy = dev ? dev->logicalDpiY() / 25.4 : 96 / 25.4;
    auto map = [&](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    QList<QFont> fonts;
    fonts.reserve(m_fonts.size());
    for (const FontSpec &f : m_fonts)
        fonts.append(QFont(toQFont(f), dev));

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    int currentFont = -1;
    GlyphBatch batch;       // texts drawn together until something else is drawn
    bool textPen = false;   // the pen is the texts' (lines and boxes set their own)
    for (const PageOp &op : m_pages.at(index).ops) {
        switch (op.kind) {
        case PageOp::Text: {
            if (op.font != currentFont && op.font >= 0 && op.font < fonts.size()) {
                painter.setFont(fonts.at(op.font));
                currentFont = op.font;
            }
            if (!textPen) {
                painter.setPen(Qt::black);
                textPen = true;
            }
            const int flags = textFlags(op);
            const QRectF r = map(op.rect);
            if (cache && !op.wrap && op.font == currentFont && plainLine(op.text)) {
                TextKey key(op, flags);
                LaidOutText once;
                LaidOutText *t = &once;
                if (cache->d->uses.value(key.hash) > 1) {
                    auto it = cache->d->texts.find(key);
                    if (it == cache->d->texts.end() && cache->d->texts.size() < kKeptLayouts)
                        it = cache->d->texts.emplace(std::move(key), LaidOutText{}).first;
                    if (it != cache->d->texts.end())
                        t = &it->second;
                }
                if (!t->tried)
                    layOut(*t, op.text, painter.font(), painter.layoutDirection());
                if (placeText(painter, batch, *t, r, flags))
                    break;
            }
            batch.flush(painter);
            painter.drawText(r, flags, op.text);
            break;
        }
        case PageOp::Line: {
            batch.flush(painter);
            textPen = false;
            QPen pen(Qt::black);
            pen.setWidthF(std::max(op.pen * sx, 1.0));
            painter.setPen(pen);
            const QRectF r = map(op.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PageOp::Box: {
            batch.flush(painter);
            textPen = false;
            if (op.pen > 0) {
                QPen pen(Qt::black);
                pen.setWidthF(std::max(op.pen * sx, 1.0));
                painter.setPen(pen);
            } else {
                painter.setPen(Qt::NoPen);
            }
            painter.setBrush(op.fill.isValid() ? QBrush(op.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(map(op.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case PageOp::Picture:
            batch.flush(painter);
            if (op.image >= 0 && op.image < m_images.size()) {
                const QImage &img = m_images.at(op.image);
                QRectF target = map(op.rect);
                // Keep the picture's proportions inside its frame.
                QSizeF s = QSizeF(img.size()).scaled(target.size(), Qt::KeepAspectRatio);
                target = QRectF(target.topLeft(), s);
                painter.drawImage(target, img);
            }
            break;
        }
    }
    batch.flush(painter);
    painter.restore();
}

} // namespace vm::report
