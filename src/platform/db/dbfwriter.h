#pragma once
// Writes dBase III tables (.dbf) of text fields for other programs and for our own imports: the
// header with the Big5 code-page mark, the field descriptors, the records with their deletion
// mark and the end-of-file byte. Values are stored in Big5, cut to their field's width in bytes
// without ever splitting a character (a blank fills the byte left), and padded with blanks.
//
// The file is written beside its final name and renamed over it only when complete, so a failed
// write leaves a file already there as it was.

#include <QList>
#include <QString>
#include <QStringList>

namespace vm::db {

struct DbfTextField {
    QString name;   // at most 10 characters, stored upper case
    int length = 1; // bytes
};

// Writes rows (one value per field, in field order; missing values are blank). False with
// *error set when the file cannot be written or a field is not a valid text field.
bool writeTextDbf(const QString &path, const QList<DbfTextField> &fields, const QList<QStringList> &rows,
                  QString *error = nullptr);

} // namespace vm::db
