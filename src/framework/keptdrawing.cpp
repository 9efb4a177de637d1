#include "framework/keptdrawing.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>

#include <memory>

namespace vm {

namespace {

struct Key {
    DrawingLook look;
    size_t under = 0;   // the hash of the pixels drawn over
    bool operator==(const Key &o) const
    {
        return under == o.under && look.numbers == o.look.numbers && look.text == o.look.text
               && look.font == o.look.font && look.palette == o.look.palette;
    }
};

size_t qHash(const Key &k, size_t seed = 0)
{
    return qHashMulti(seed, k.under, k.look.text, k.look.font, k.look.palette.color(QPalette::ButtonText).rgba(),
                      k.look.palette.color(QPalette::Button).rgba(), k.look.palette.color(QPalette::Window).rgba(),
                      qHashRange(k.look.numbers.begin(), k.look.numbers.end()));
}

struct Kept {
    QImage under;   // the pixels it was drawn over
    QImage drawn;   // the same with the drawing done
};

QCache<Key, Kept> &kept()
{
    static QCache<Key, Kept> drawings(8 * 1024 * 1024);
    return drawings;
}

} // namespace

bool paintKept(QPainter *painter, const QRect &rect, const DrawingLook &look, const std::function<void(QPainter *)> &draw)
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image || rect.isEmpty())
        return false;
    const auto *target = static_cast<const QImage *>(engine->paintDevice());
    const QTransform &at = painter->deviceTransform();
    if (at.type() > QTransform::TxTranslate || at.dx() != qRound(at.dx()) || at.dy() != qRound(at.dy())
        || target->devicePixelRatio() != 1.0 || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRect onTarget = rect.translated(qRound(at.dx()), qRound(at.dy()));
    if (!target->rect().contains(onTarget) || onTarget.width() * onTarget.height() > 1024 * 64)
        return false;
    Key key{look, 0};
    key.look.numbers[15] = qint64(target->format()) ^ (qint64(painter->renderHints()) << 8)
                           ^ (qint64(painter->layoutDirection()) << 16);
    QImage under = target->copy(onTarget);
    key.under = qHashBits(under.constBits(), size_t(under.sizeInBytes()));
    key.look.numbers[14] = (qint64(rect.width()) << 32) | rect.height();
    Kept *k = kept().object(key);
    if (!k || k->under != under) {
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
            draw(&p);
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
