#pragma once
// Appending records to a dBase table (.dbf) that another program owns and reads or writes at the
// same time: the counterpart of the reader (dbfreader.h).
//
// DbfAppender::open takes an exclusive lock (flock) on the file for as long as the appender is
// open, and reads the header again under it: a table that is shorter than its header, whose
// header is no dBase header, whose record count disagrees with its size, or that lacks a field
// the caller needs is refused with the reason, and nothing is written. append() writes the record
// and the end-of-file mark after the last record, flushes them, and only then the header's new
// record count (and date of the last update), flushed too: a reader never counts a record whose
// bytes are not there yet. The lock is released by close() or the destructor.
//
// Values by field name (any case): C a text (Big5, blank-padded; a text wider than the field is
// refused), D a QDate (blank when invalid), N/F a number (blank when invalid), L a bool (blank
// when invalid), T a QDateTime (zero bytes when invalid: the empty time stamp). Fields not given
// are written empty the same way; other field types are written as blanks.

#include <QList>
#include <QString>
#include <QVariantHash>

#include "platform/db/dbfreader.h"

namespace vm::db {

class DbfAppender
{
public:
    DbfAppender() = default;
    ~DbfAppender();
    DbfAppender(const DbfAppender &) = delete;
    DbfAppender &operator=(const DbfAppender &) = delete;

    // Opens and locks the table; `required` names fields it must have. False with the reason.
    // waitMs: how long another holder of the lock is waited for.
    bool open(const QString &path, const QStringList &required, QString *error, int waitMs = 5000);
    bool isOpen() const { return m_fd >= 0; }
    const QList<DbfField> &fields() const { return m_fields; }
    int recordCount() const { return m_count; }
    // The width of a field (0 when the table has none of that name).
    int fieldWidth(const QString &name) const;

    // Appends one record. False with the reason (nothing of the record counted then).
    bool append(const QVariantHash &values, QString *error);
    void close();

private:
    int m_fd = -1;
    QList<DbfField> m_fields;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_count = 0;
    bool m_endMark = false;   // the file ends with the end-of-file byte after the records
};

} // namespace vm::db
