#pragma once
// Settings of the library procedures that reach outside programs and services (fax programs,
// the mail server and account, the pole display's serial devices). They live in settings string
// h, which no window edits yet; a value that is blank or only "0" characters (the string's
// default) means "not set".

#include "common/settingentries.h"

#include <QString>

namespace vm {

// Registers settings::librarySettings (idempotent; the procedures call it themselves):
//   fax_faxstat_program   program that tests the fax server (default faxstat)
//   fax_sendfax_program   program that hands a fax over (default sendfax)
//   smtp_server           mail server as host or host:port (default smtp.gmail.com:465)
//   smtp_account          the mail account
//   pole_display_ports    serial devices by port number: "1=/dev/ttyUSB0;2=/dev/ttyS1"
void registerLibrarySettings();

// The setting's text without surrounding blanks, or fallback when it is not set.
QString librarySetting(const settings::Text &entry, const QString &fallback = QString());

} // namespace vm
