#pragma once
// The edit popup of the library: cut, copy, paste and select all on a control.

#include <QStringList>

class QMenu;
class QWidget;

namespace vm {

// A popup whose four entries, captioned in this order, call the target's cut(), copy(), paste()
// and selectAll() (the slots of the toolkit's text controls; a control without one of them has
// that entry disabled). The menu deletes itself when it closes.
QMenu *editPopup(QWidget *target, const QStringList &captions, QWidget *parent = nullptr);

// The captions of the library's edit popup: "剪  下", "覆  製", "貼 上", "全 選", or
// "Cut", "Copy", "Paste", "Select All" when english_ui is "!".
QStringList toolMenuCaptions();

// Shows the edit popup at the mouse for the control that has the focus (nothing without one).
void tool_menu_model();

} // namespace vm
