#include "platform/report/pagelist.h"

#include <QFont>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

namespace vm::report {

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

void PageList::paintPage(QPainter &painter, int index) const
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
    for (const PageOp &op : m_pages.at(index).ops) {
        switch (op.kind) {
        case PageOp::Text: {
            if (op.font != currentFont && op.font >= 0 && op.font < fonts.size()) {
                painter.setFont(fonts.at(op.font));
                currentFont = op.font;
            }
            painter.setPen(Qt::black);
            int flags = int(op.align) | (op.wrap ? Qt::TextWordWrap | Qt::AlignTop : Qt::AlignVCenter);
            painter.drawText(map(op.rect), flags, op.text);
            break;
        }
        case PageOp::Line: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(op.pen * sx, 1.0));
            painter.setPen(pen);
            const QRectF r = map(op.rect);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case PageOp::Box: {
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
    painter.restore();
}

} // namespace vm::report
