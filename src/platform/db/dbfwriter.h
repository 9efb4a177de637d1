#pragma once
// Writes dBase tables (.dbf) for other programs and for our own imports: the header with the Big5
// code-page mark, the field descriptors, the records with their deletion mark and the end-of-file
// byte. Texts are stored in Big5, cut to their field's width in bytes without ever splitting a
// character (a blank fills the byte left), and padded with blanks. A table of text, number and
// date fields is written in the plain form (version byte 0x03); one with a 32-bit integer field
// in the form that has that type: version byte 0x30, each field's offset in its descriptor and the
// 263-byte back link after the descriptors.
//
// The file is written beside its final name and renamed over it only when complete, so a failed
// write leaves a file already there as it was.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace vm::db {

struct DbfTextField {
    QString name;   // at most 10 characters, stored upper case
    int length = 1; // bytes
};

// Writes rows (one value per field, in field order; missing values are blank). False with
// *error set when the file cannot be written or a field is not a valid text field.
bool writeTextDbf(const QString &path, const QList<DbfTextField> &fields, const QList<QStringList> &rows,
                  QString *error = nullptr);

struct DbfColumn {
    QString name;      // at most 10 characters, stored upper case
    char type = 'C';   // C text, N number, D date, I 32-bit integer
    int length = 1;    // bytes (D is 8 and I is 4 whatever is given)
    int decimals = 0;  // N
};

// Writes rows of typed values (one per column, in column order; a missing or null value is
// blank, 0 for I). A number is written right-aligned with its decimals; one too wide for its
// field is written as asterisks. False with *error set when the file cannot be written or a
// column is not valid.
bool writeDbf(const QString &path, const QList<DbfColumn> &columns, const QList<QVariantList> &rows,
              QString *error = nullptr);

} // namespace vm::db
