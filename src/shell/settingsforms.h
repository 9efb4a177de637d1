#pragma once
// The settings, company title, backup, restore, phrase and about windows of the maintenance pad.

namespace vm {

// Registers setmark, advmark, settitle, pbackup, preduce, phrase and versview, and the settings they own.
void registerSettingsForms();

} // namespace vm
