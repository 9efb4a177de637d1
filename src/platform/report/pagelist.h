#pragma once
// A rendered report: pages of drawing operations in millimetres, independent of any device.
// Replaying a page onto a QPainter (printer, PDF writer, preview, picture) draws it at the
// device's own resolution; the text operations also feed the text, sheet and HTML conversions.

#include "platform/report/layout.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

class QFont;
class QPainter;

namespace vm::report {

struct PageOp {
    enum Kind : quint8 { Text, Line, Box, Picture };
    Kind kind = Text;
    BandKind band = BandKind::Detail;  // which band drew it
    QRectF rect;           // mm on the page; a line runs from topLeft to bottomRight
    QString text;          // Text
    int font = 0;          // Text: index into PageList::fonts()
    Qt::Alignment align = Qt::AlignLeft;
    bool wrap = false;
    double pen = 0.2;      // Line, Box: mm
    QColor fill;           // Box
    int image = -1;        // Picture: index into PageList::images()
};

struct Page {
    QList<PageOp> ops;
};

class PageList
{
public:
    QSizeF pageSize() const { return m_pageSize; }     // mm, as printed
    bool landscape() const { return m_landscape; }
    void setPageSize(QSizeF mm, bool landscape) { m_pageSize = mm; m_landscape = landscape; }

    int pageCount() const { return int(m_pages.size()); }
    const QList<Page> &pages() const { return m_pages; }
    const Page &page(int index) const { return m_pages.at(index); }   // 0-based
    Page &addPage() { m_pages.append(Page{}); return m_pages.last(); }

    const QList<FontSpec> &fonts() const { return m_fonts; }
    int fontIndex(const FontSpec &f);
    const QList<QImage> &images() const { return m_images; }
    int addImage(const QImage &image) { m_images.append(image); return int(m_images.size()) - 1; }

    // The texts of a range of pages as they are painted: a one-line text is laid out as
    // QPainter::drawText lays it out, once for all its draws when it recurs (a column's dates
    // and amounts, the labels of every page), and the glyphs of texts painted one after the
    // other are drawn together; the same glyphs at the same places as drawText draws them.
    class TextCache
    {
    public:
        TextCache(const PageList &pages, const QList<int> &range);
        ~TextCache();
        TextCache(const TextCache &) = delete;
        TextCache &operator=(const TextCache &) = delete;
        struct Data;

    private:
        friend class PageList;
        std::unique_ptr<Data> d;
    };

    // Draws page `index` (0-based) with its top-left corner at the painter's origin, at the
    // device's resolution. The cache, made for a range holding the page, spares laying out a
    // recurring text again and drawing each text on its own; the page looks the same with it
    // or without it.
    void paintPage(QPainter &painter, int index, TextCache *cache = nullptr) const;

    // The 1-based pages from..to, both included, within the report: 0 at either end means all
    // pages; reversed ends are taken as given (an empty range). Returns 0-based indexes.
    QList<int> pageRange(int from, int to) const;

    // A short line per expression error met while rendering (the first ones only).
    QStringList errors;

private:
    QSizeF m_pageSize{210, 297};
    bool m_landscape = false;
    QList<Page> m_pages;
    QList<FontSpec> m_fonts;
    QList<QImage> m_images;
};

// A QFont for a font of a page list, in points (the device's resolution does the rest).
QFont toQFont(const FontSpec &f);

} // namespace vm::report
