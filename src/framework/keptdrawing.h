#pragma once
// Drawings kept as the pixels they came to. A window's tool buttons, headings and the like are
// drawn again and again with the same look over the same background (a mode change enables and
// disables the same buttons, a list filled again draws the same headings), and laying their
// Chinese captions out is most of what drawing them costs. A kept drawing is made once: the
// pixels already under it in the target are copied, the drawing is done over that copy exactly
// as it would be done in place, and the result is kept with the pixels it was drawn over. The
// next time the same look is drawn over the same pixels, the result is put there instead, which
// is what drawing in place would give. A painter that is not a plain raster one on an image moved
// by whole pixels draws in place as before.

#include <QFont>
#include <QPalette>
#include <QString>
#include <QToolButton>

#include <array>
#include <functional>

class QImage;
class QPainter;
class QRect;

namespace vm {

// Everything a drawing reads besides the pixels under it and its size (numbers 14 and 15 are
// paintKept's own).
struct DrawingLook {
    QString text;
    QFont font;
    QPalette palette;
    std::array<qint64, 16> numbers{};
};

// The image a painter draws on when it is a plain raster one (SourceOver, opaque, moved by whole
// pixels, no device pixel ratio): what kept drawings can be put on; nullptr otherwise.
const QImage *plainRasterTarget(QPainter *painter);

// The same number for equal palettes (a palette is dear to compare, and each paint copies the
// widget's). Numbers are never given twice; a palette seen after many others may get a new one.
quint64 paletteNumber(const QPalette &palette);

// Draws `draw` (which paints within rect, in the painter's coordinates), or puts what it gave
// before over the same pixels. False when this painter keeps no drawings: nothing was drawn.
bool paintKept(QPainter *painter, const QRect &rect, const DrawingLook &look, const std::function<void(QPainter *)> &draw);

// The program's style: the platform's, with the panels of line edits, the scroll bars and the
// texts it puts (labels' captions) kept: a form's mode change redraws every input's panel and
// caption as they were, a list filled again its scroll bar. Set once at the start, before any
// window is made.
void useKeptDrawingStyle();

// A tool button whose drawing is kept (see above); it behaves as any QToolButton.
class KeptToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent *e) override;
};

} // namespace vm
