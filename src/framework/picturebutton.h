#pragma once
// The buttons that show a picture of the framework and no caption (vmsure.bmp,
// vmquit.bmp ...): the style's icon of the same meaning when the picture is missing.

#include "framework/controls.h"

#include <QIcon>
#include <QPushButton>
#include <QStyle>

namespace vm {

inline QPushButton *pictureButton(QWidget *parent, const QString &objectName, const QString &picture,
                                  QStyle::StandardPixmap fallback, const QString &caption = QString())
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    const QString file = pictureFile(picture);
    b->setIcon(file.isEmpty() ? parent->style()->standardIcon(fallback) : QIcon(file));
    b->setIconSize(QSize(32, 32));
    return b;
}

// A picture button's name for the tooltip and for screen readers, since it shows no caption.
inline void nameButton(QAbstractButton *b, const QString &name)
{
    b->setToolTip(name);
    b->setAccessibleName(name);
}

} // namespace vm

#include "platform/text/big5.h"

#include <QLineEdit>

namespace vm {

// A box that takes at most `bytes` Big5 bytes while typing (a character that would not fit whole
// is not taken).
inline void limitBig5Bytes(QLineEdit *box, int bytes)
{
    QObject::connect(box, &QLineEdit::textChanged, box, [box, bytes](const QString &t) {
        if (text::big5Width(t) <= bytes)
            return;
        const int cursor = box->cursorPosition();
        box->setText(text::big5Left(t, bytes));
        box->setCursorPosition(qMin(cursor, int(box->text().size())));
    });
}

} // namespace vm
