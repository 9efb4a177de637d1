#pragma once
// The site's own files and folders, which a conversion or export never writes over: the data
// folder and everything in it, the settings file, the change log, the marker files of the
// technician console and the adjust button (sysinit.exe, sysinit.set, sysinit.pas), the report
// layouts (rpt) and the structure-update backups (bak). A target is looked at as the file system
// will open it: relative to the working folder, through ".." and symbolic links (a link to a
// site file is that file, also when the file is not there yet).

#include <QString>

namespace vm {

// The path the file system writes when `target` is opened for writing.
QString resolvedTarget(const QString &target);

// True when writing `target` would write one of the site's own files or into its folders.
bool isSiteFile(const QString &target);

// The refusal for a conversion target that is a site file, in the system's words (with the
// message box's code letter), or "" when the target may be written.
QString siteFileRefusal(const QString &target);

} // namespace vm
