#pragma once
// mmenu: the application's menu bar with its seven pads. Every bar opens its window by name
// through the form factory with its rights cell (pad, bar); whether a bar may be chosen is worked
// out afresh each time its popup opens: not while its window is open, not when the user's right
// to open it is '0', not while its optional module is switched off, and not while its window is
// not part of the program yet.

#include "common/settingentries.h"

#include <QList>
#include <QMetaType>
#include <QString>

class QMainWindow;
class QMenu;
class QMenuBar;

namespace vm {

struct MenuBarItem
{
    int pad = 0;          // rights cell (0, 0: no cell)
    int bar = 0;
    QString caption;
    QString form;         // the window the bar opens (a submenu names the module settings window)
    const settings::Switch *module = nullptr;   // the optional module's switch; none for null
    int page = 0;         // the module settings window's page (third argument), 0 for none
    bool submenu = false; // the bars that follow with inSubmenu belong to it
    bool inSubmenu = false;
    enum Kind { Window, Exit, IndexRebuild, AlwaysOff } kind = Window;
};

// The bars of one pad in menu order.
QList<MenuBarItem> menuPad(int pad);
// The pads' captions, left to right.
QStringList menuPadCaptions();

// Whether the bar may be chosen now (the disabling rule).
bool menuBarEnabled(const MenuBarItem &item);

// Installs the menu bar on the main window and returns at once.
void mmenu(QMainWindow *window);

} // namespace vm

Q_DECLARE_METATYPE(vm::MenuBarItem)
