/*
 * Builds a four-entry edit menu that works on its target by slot name, so it needs no knowledge of
 * the control's class. tool_menu_model ties the parts together: it takes the focused control, asks
 * for the captions and shows the menu without waiting for a choice.
 */
#include "common/editpopup.h"

#include "common/settings.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMetaObject>
#include <QPointer>

namespace vm {

namespace {

bool hasSlot(const QObject *o, const char *name)
{
    // The signature must match exactly, so a slot that takes arguments does not count; inherited
    // slots do.
    const QByteArray sig = QByteArray(name) + "()";
    return o->metaObject()->indexOfMethod(sig.constData()) >= 0;
}

} // namespace

QMenu *editPopup(QWidget *target, const QStringList &captions, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    static const char *const kActions[] = {"cut", "copy", "paste", "selectAll"};
    // The control may be destroyed while the menu is open; the guarded pointer then turns null and
    // the entry does nothing.
    QPointer<QWidget> t(target);
    for (int i = 0; i < 4; ++i) {
        // A caption list that is too short gives empty captions rather than an access past its
        // end.
        QAction *a = menu->addAction(captions.value(i));
        a->setObjectName(QString::fromLatin1(kActions[i]));
        const char *slot = kActions[i];
        a->setEnabled(target && hasSlot(target, slot));
        QObject::connect(a, &QAction::triggered, menu, [t, slot] {
            if (t)
                QMetaObject::invokeMethod(t, slot);
        });
    }
    return menu;
}

QStringList toolMenuCaptions()
{
    if (englishUi())
        return {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select All")};
    return {QStringLiteral("剪  下"), QStringLiteral("覆  製"), QStringLiteral("貼 上"), QStringLiteral("全 選")};
}

void tool_menu_model()
{
    QWidget *focused = QApplication::focusWidget();
    if (!focused)
        return;
    editPopup(focused, toolMenuCaptions(), focused)->popup(QCursor::pos());
}

} // namespace vm
