#pragma once
// The demo site that the README's first command starts on: a site the program makes with its
// shipped settings, whose numbering of every kind of document is then set to a running number
// (the choice "流水號" of the settings window's page "單號設定"), saved by that window's own save,
// so that check-in, deposits, refunds and settlements take their numbers at once.

#include <QString>

namespace vm {

// The settings window on the current site with "流水號" chosen for the customer, booking, stay,
// settlement, deposit and refund numbers, saved. False (with the window's message) when the
// save was refused.
bool giveRunningNumbers(QString *message = nullptr);

} // namespace vm
