#pragma once
// The layouts and the export-script template that ship with the program (in its resources)
// and their copy into a site.

#include <QString>
#include <QStringList>

namespace vm::report {

// The file names of the shipped layouts and the files they use (pictures).
QStringList defaultLayoutFiles();

// Copies every shipped file into the site's report folder (made when missing). A file the site
// already has is kept as it is: a site's edited layout is never overwritten. Returns the number
// of files copied, -1 with *error when the folder or a file cannot be written.
int installDefaultLayouts(const QString &folder, QString *error = nullptr);

// The same for the template of the export scripts (stdrptexport.js) and the per-form script
// folder.
int installExportTemplate(const QString &scriptFolder, QString *error = nullptr);

} // namespace vm::report
