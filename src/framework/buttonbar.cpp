/*
 * Turns a table of button rows into a framed horizontal strip of tool buttons, which the caller
 * then reaches by their position in the table.
 */
#include "framework/buttonbar.h"

#include "common/settings.h"
#include "framework/controls.h"
#include "framework/keptdrawing.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

namespace vm {

QList<QToolButton *> buildButtonBar(QFrame *bar, const char *objectName, std::span<const BarButton> buttons)
{
    bar->setObjectName(QString::fromLatin1(objectName));
    bar->setFrameShape(QFrame::Box);
    bar->setLineWidth(1);
    // Build each bar once: Qt does not install a second layout on a widget that already has one.
    auto *lay = new QHBoxLayout(bar);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(1);
    QList<QToolButton *> made;
    for (const BarButton &t : buttons) {
        auto *b = new KeptToolButton(bar);
        b->setObjectName(QString::fromLatin1(t.name));
        // The access key stands underlined at the end of the caption; Alt presses it.
        b->setText(tr2(t.caption, t.enCaption) + QLatin1Char('&') + QLatin1Char(t.key));
        if (t.tip)
            b->setToolTip(tr2(t.tip, t.enTip));
        const QString pic = pictureFile(QString::fromLatin1(t.picture));
        if (!pic.isEmpty())
            b->setIcon(QIcon(pic));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        lay->addWidget(b);
        // No row is skipped, even one without a tip or picture, so index i is table row i; cmdmenu
        // indexes its buttons that way.
        made.append(b);
    }
    return made;
}

} // namespace vm
