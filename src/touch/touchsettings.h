#pragma once
// The registration of the touch-screen ordering controls' settings (their entries are in
// common/touchsettingentries.h) and their readers by name. They are read at each use, so a changed
// setting acts on the next touch. Switches are on with "1" (english_ui with "!", see
// vm::englishUi()); numbers are the number their digits spell, blanks and anything that is no
// number reading 0.

#include "common/touchsettingentries.h"

#include <QString>
#include <QStringList>

namespace vm::touch {

// Registers settings::touchSettings (idempotent). Settings that share their bytes with settings of
// other parts of the system are named on both sides by the registry.
void registerTouchSettings();
// The names registered by registerTouchSettings(), in their table's order.
QStringList touchSettingNames();

// A switch of the ordering controls: its text is "1".
bool settingOn(const QString &name);
// A number setting: its digits as a whole number; blanks, signs or other characters read 0.
int settingCount(const QString &name);
int settingCount(const settings::Setting &entry);

} // namespace vm::touch
