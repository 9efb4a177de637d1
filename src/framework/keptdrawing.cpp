#include "framework/keptdrawing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCache>
#include <QComboBox>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>

#include <cstring>
#include <memory>
#include <vector>

namespace vm {

namespace {

struct Key {
    QString text;
    QFont font;
    quint64 palette = 0;   // paletteNumber()
    std::array<qint64, 16> numbers{};
    size_t under = 0;   // the mark of the pixels drawn over
    bool operator==(const Key &o) const
    {
        return under == o.under && palette == o.palette && numbers == o.numbers && text == o.text && font == o.font;
    }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    // The font is compared by operator== only: dear to hash, and mostly the same.
    return qHashMulti(seed, k.under, k.palette, k.text, qHashRange(k.numbers.begin(), k.numbers.end()));
}

struct Kept {
    QImage under;   // the pixels it was drawn over
    QImage drawn;   // the same with the drawing done
};

// A cheap mark of the pixels: some of them spread over the image (the whole is compared when the
// mark matches).
size_t markOf(const QImage &image)
{
    const auto *bits = image.constBits();
    const qsizetype bytes = image.sizeInBytes();
    size_t mark = qHashMulti(0, bytes);
    constexpr int kSamples = 64;
    for (int i = 0; i < kSamples && bytes >= 4; ++i) {
        quint32 pixel;
        std::memcpy(&pixel, bits + (bytes / 4 * i / kSamples) * 4, 4);
        mark = qHashMulti(mark, pixel);
    }
    return mark;
}

bool samePixels(const QImage &a, const QImage &b)
{
    return a.size() == b.size() && a.format() == b.format() && a.sizeInBytes() == b.sizeInBytes()
           && std::memcmp(a.constBits(), b.constBits(), size_t(a.sizeInBytes())) == 0;
}

QCache<Key, Kept> &kept()
{
    static QCache<Key, Kept> drawings(8 * 1024 * 1024);
    return drawings;
}

// Drawings being made for keeping: what they draw inside is kept with them, not apart.
int g_making = 0;

} // namespace

const QImage *plainRasterTarget(QPainter *painter)
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return nullptr;
    const auto *target = static_cast<const QImage *>(engine->paintDevice());
    const QTransform &at = painter->deviceTransform();
    if (at.type() > QTransform::TxTranslate || at.dx() != qRound(at.dx()) || at.dy() != qRound(at.dy())
        || target->devicePixelRatio() != 1.0 || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return target;
}

quint64 paletteNumber(const QPalette &palette)
{
    struct Known {
        QPalette palette;
        quint64 number;
    };
    static std::vector<Known> known;              // the palettes met lately
    static QHash<qint64, quint64> byCacheKey;    // copies of them met before
    static quint64 last = 0;
    if (const auto it = byCacheKey.constFind(palette.cacheKey()); it != byCacheKey.cend())
        return it.value();
    quint64 number = 0;
    for (const Known &k : known)
        if (k.palette == palette) {
            number = k.number;
            break;
        }
    if (number == 0) {
        if (known.size() >= 32)
            known.clear();
        number = ++last;
        known.push_back({palette, number});
    }
    if (byCacheKey.size() >= 4096)
        byCacheKey.clear();
    byCacheKey.insert(palette.cacheKey(), number);
    return number;
}

bool paintKept(QPainter *painter, const QRect &rect, const DrawingLook &look, const std::function<void(QPainter *)> &draw)
{
    const QImage *target = plainRasterTarget(painter);
    if (!target || rect.isEmpty())
        return false;
    const QTransform &at = painter->deviceTransform();
    const QRect onTarget = rect.translated(qRound(at.dx()), qRound(at.dy()));
    if (!target->rect().contains(onTarget) || onTarget.width() * onTarget.height() > 1024 * 64)
        return false;
    Key key{look.text, look.font, paletteNumber(look.palette), look.numbers, 0};
    key.numbers[15] = qint64(target->format()) ^ (qint64(painter->renderHints()) << 8)
                      ^ (qint64(painter->layoutDirection()) << 16);
    QImage under = target->copy(onTarget);
    key.under = markOf(under);
    key.numbers[14] = (qint64(rect.width()) << 32) | rect.height();
    Kept *k = kept().object(key);
    if (!k || !samePixels(k->under, under)) {
        auto made = std::make_unique<Kept>();
        made->drawn = under.copy();
        {
            QPainter p(&made->drawn);
            p.setFont(painter->font());
            p.setPen(painter->pen());
            p.setBrush(painter->brush());
            p.setRenderHints(painter->renderHints());
            p.setLayoutDirection(painter->layoutDirection());
            p.translate(-rect.topLeft());
            ++g_making;
            draw(&p);
            --g_making;
        }
        made->under = std::move(under);
        const qsizetype bytes = made->drawn.sizeInBytes() + made->under.sizeInBytes();
        k = made.get();
        if (!kept().insert(key, made.release(), bytes))
            return false;
    }
    // The kept pixels hold what was under them: they replace what is there.
    const QPainter::CompositionMode mode = painter->compositionMode();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(rect.topLeft(), k->drawn);
    painter->setCompositionMode(mode);
    return true;
}

namespace {

class KeptStyle : public QProxyStyle
{
public:
    explicit KeptStyle(QStyle *base)
        : QProxyStyle(base), m_rowPanelsCommon(baseStyle() && baseStyle()->inherits("QFusionStyle"))
    {
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        // An item view asks for its row's panel under every cell it draws. The Fusion style
        // leaves it to the common style, which fills it only for a selected or alternate row,
        // but works out its frame colours first on every call. A panel that fills nothing is
        // not asked for.
        if (element == PE_PanelItemViewRow && m_rowPanelsCommon) {
            const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
            if (item && !(item->features & QStyleOptionViewItem::Alternate)
                && !((item->state & State_Selected) && styleHint(SH_ItemView_ShowDecorationSelected, option, widget)))
                return;
        }
        const auto *frame = qstyleoption_cast<const QStyleOptionFrame *>(option);
        // A line edit's own panel; one inside a spin box or combo box is drawn with its holder.
        if (element != PE_PanelLineEdit || !frame || !qobject_cast<const QLineEdit *>(widget)
            || qobject_cast<const QAbstractSpinBox *>(widget->parentWidget())
            || qobject_cast<const QComboBox *>(widget->parentWidget())) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        DrawingLook look;
        look.palette = frame->palette;
        look.numbers = {qint64(PE_PanelLineEdit), qint64(frame->state), qint64(frame->lineWidth),
                        qint64(frame->midLineWidth), qint64(frame->features), qint64(frame->frameShape),
                        qint64(frame->direction), qint64(frame->palette.currentColorGroup()),
                        qint64(frame->rect.x()) << 32 | quint32(frame->rect.y())};
        const auto drawIt = [this, element, option, widget](QPainter *p) {
            QProxyStyle::drawPrimitive(element, option, p, widget);
        };
        if (!paintKept(painter, frame->rect, look, drawIt))
            drawIt(painter);
    }

    // A text put by the style (a label's caption, most of all): drawn again as it was when a
    // form changes mode. One that may run past its rectangle is drawn in place.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &pal, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        const auto drawIt = [this, rect, flags, &pal, enabled, &text, textRole](QPainter *p) {
            QProxyStyle::drawItemText(p, rect, flags, pal, enabled, text, textRole);
        };
        if (g_making > 0 || text.isEmpty() || (flags & Qt::TextDontClip)) {
            drawIt(painter);
            return;
        }
        DrawingLook look;
        look.text = text;
        look.font = painter->font();
        look.palette = pal;
        const QPen &pen = painter->pen();
        look.numbers = {-1,
                        qint64(flags),
                        qint64(enabled) | qint64(textRole) << 8 | qint64(pal.currentColorGroup()) << 16,
                        // the painter's pen is the text's colour when no role names one
                        textRole == QPalette::NoRole ? qint64(pen.color().rgba64()) : 0,
                        textRole == QPalette::NoRole ? qint64(pen.style()) << 32 | qint64(pen.widthF() * 64) : 0,
                        qint64(rect.x()) << 32 | quint32(rect.y())};
        if (!paintKept(painter, rect, look, drawIt))
            drawIt(painter);
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        // A scroll bar: a list filled again or a form's lines read again draw it as it was. A
        // transient one fades by a clock of its own, so it is drawn in place.
        const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
        if (control != CC_ScrollBar || !bar || styleHint(SH_ScrollBar_Transient, option, widget)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        DrawingLook look;
        look.palette = bar->palette;
        look.numbers = {qint64(CC_ScrollBar),
                        qint64(bar->state),
                        qint64(bar->subControls) << 32 | qint64(bar->activeSubControls),
                        qint64(bar->orientation) | qint64(bar->upsideDown) << 8 | qint64(bar->direction) << 16
                            | qint64(bar->palette.currentColorGroup()) << 24,
                        bar->minimum,
                        bar->maximum,
                        bar->sliderPosition,
                        bar->sliderValue,
                        qint64(bar->singleStep) << 32 | quint32(bar->pageStep),
                        qint64(bar->rect.x()) << 32 | quint32(bar->rect.y())};
        const auto drawIt = [this, control, option, widget](QPainter *p) {
            QProxyStyle::drawComplexControl(control, option, p, widget);
        };
        if (!paintKept(painter, bar->rect, look, drawIt))
            drawIt(painter);
    }

private:
    const bool m_rowPanelsCommon;   // the base style draws an item view's row panel as the common one
};

} // namespace

void useKeptDrawingStyle()
{
    if (dynamic_cast<KeptStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new KeptStyle(QStyleFactory::create(QApplication::style()->name())));
}

void KeptToolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    DrawingLook look;
    look.text = option.text;
    look.font = option.font;
    look.palette = option.palette;
    look.numbers = {qint64(option.state), qint64(option.features), qint64(option.toolButtonStyle),
                    qint64(option.arrowType), qint64(option.subControls), qint64(option.activeSubControls),
                    option.icon.isNull() ? 0 : option.icon.cacheKey(), (qint64(option.iconSize.width()) << 32) | option.iconSize.height(),
                    qint64(option.direction), qint64(option.palette.currentColorGroup()), qint64(quintptr(style())),
                    qint64(option.rect.x()) << 32 | quint32(option.rect.y()), qint64(option.styleObject != nullptr)};
    const auto drawIt = [this, &option](QPainter *p) { style()->drawComplexControl(QStyle::CC_ToolButton, &option, p, this); };
    if (!paintKept(&painter, option.rect, look, drawIt))
        drawIt(&painter);
}

} // namespace vm
