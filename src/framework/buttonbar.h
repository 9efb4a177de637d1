#pragma once
// The button bars of the framework (the command bars and the record navigator) are built from a
// table of their buttons: one row a button, in the bar's order.

#include <QList>

#include <span>

class QFrame;
class QToolButton;

namespace vm {

struct BarButton {
    const char *name;        // object name ("savebtn")
    const char *caption;     // caption in Chinese and in English
    const char *enCaption;
    char key;                // access key, shown underlined at the end of the caption
    const char *tip;         // tool tip in Chinese and in English; nullptr: the button has none
    const char *enTip;
    const char *picture;     // picture file above the caption (framework picture, vm::pictureFile)
};

// Makes `bar` a framed row of tool buttons from `buttons`, in order, each named, captioned in the
// interface language and pictured as its row says. Returns the buttons in the table's order.
QList<QToolButton *> buildButtonBar(QFrame *bar, const char *objectName, std::span<const BarButton> buttons);

} // namespace vm
