#pragma once
// A read-only reader of dBase tables (.dbf) that another program owns and rewrites while we read:
// the file is opened shared, read whole into memory in one go and never locked or written.
//
// Field types: C (text in Big5), N and F (numbers), D (yyyymmdd dates), L (logical), I (a 32-bit
// little-endian integer) and T (a date-time: a Julian day number and the milliseconds of the day,
// both 32-bit little-endian).
// Other types are read as their raw text.
//
// The file is taken as it is found: when the record count of the header and the file's size
// disagree (a writer in the middle of an append or a rewrite), the records are the whole records
// present in the file, never more than the file holds. A record whose deletion mark is neither
// blank nor '*' (bytes not written yet) counts as not there.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

namespace vm::db {

// The largest dBase file taken, far above any table another program hands over (the telephony
// status tables hold a few rows, the address tables some ten thousand): a larger file, a sparse
// one included, is refused before anything of it is read.
inline constexpr qint64 kMaxDbfBytes = qint64(512) << 20;

// The text of the refusal of a file over kMaxDbfBytes, in the system's words, naming it.
QString dbfTooLargeText(const QString &path);

struct DbfField {
    QString name;      // upper case as stored
    char type = 'C';
    int length = 0;
    int decimals = 0;
    int offset = 0;    // within the record, after the deletion mark
};

class DbfTable
{
public:
    // Why a file was not taken, or what a whole-file check found.
    enum class Fault {
        None,
        Unreadable,          // missing or not readable
        NotDbase,            // too short for a header, or a header that is none
        ZeroRecordLength,    // the header states records of no bytes
        BadDescriptor,       // a field without a name or a width
        DescriptorsOverrun,  // the field descriptors run past the header's stated length
        FieldsOverrun,       // the fields are longer than the record
        Truncated,           // the file holds fewer records than its header states
        TooLarge,            // larger than kMaxDbfBytes
    };

    // Reads the file. False (error text set) when it is missing, cannot be read, is larger than
    // kMaxDbfBytes or its header is not a dBase header; a table read before stays untouched then.
    bool read(const QString &path, QString *error = nullptr);
    // The same over bytes already read.
    bool parse(const QByteArray &bytes, QString *error = nullptr);

    // The fault of the last read or parse (None when it succeeded).
    Fault fault() const { return m_fault; }
    // A file that another program may still be writing is read as found; a file handed over to
    // be taken whole must also be complete and well formed: the first such fault, or None.
    Fault wholeFileFault() const;
    // The record count the header states.
    qint64 statedCount() const { return m_stated; }

    const QList<DbfField> &fields() const { return m_fields; }
    // The field's index by name (any case), or -1.
    int fieldIndex(const QString &name) const;
    // Records present (see above).
    int recordCount() const { return m_count; }
    // Marked deleted, or not fully written.
    bool isDeleted(int row) const;
    bool isValid(int row) const;

    // The value: C a text with its trailing blanks removed, N/F a double (invalid when blank or
    // not a number), D a QDate (invalid when blank), L a bool (invalid when '?' or blank), I an
    // int, T a
    // QDateTime (invalid when zero). Invalid for a row or field out of range.
    QVariant value(int row, int field) const;
    // The field's stored bytes, decoded, without any conversion.
    QString text(int row, int field) const;
    // The field's stored bytes as they stand (empty for a row or field out of range).
    QByteArray bytes(int row, int field) const;

private:
    const char *record(int row) const;

    QByteArray m_bytes;
    QList<DbfField> m_fields;
    Fault m_fault = Fault::None;
    bool m_terminated = true;   // the descriptors end with their 0x0D mark inside the header
    qint64 m_stated = 0;
    int m_headerLength = 0;
    int m_recordLength = 0;
    int m_count = 0;
};

} // namespace vm::db
