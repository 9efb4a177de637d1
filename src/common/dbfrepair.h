#pragma once
// Repairs of the header fields of dBase table files (.dbf) and block-structured memo files
// (.fpt), on the raw files, without opening them as tables; and the byte-order converters and
// the error display that go with them. No window of the system calls them.

#include <QByteArray>
#include <QString>

#include <functional>

namespace vm {

// Sets a table's record count to the number of whole records the file holds. 0: the count was
// right; a positive number: the count was rewritten and the value is the type byte; minus the
// system's error number: the file cannot be opened for reading and writing; -11: 64 bytes or
// shorter; -12: a type byte that is no table type; -13: a header length beyond the end of the
// file or of 64 or less, or a record length of 0. Writes nothing unless every check passed.
int UFIXDBF(const QString &path);

// Sets a memo file's next-free-block pointer to the number of whole blocks in the file (block
// size 0 counts as 1). 0, or minus the system's error number.
int UFIXFPT(const QString &path);

// The interactive repair: picks the table when no name is given, keeps a copy (name with its
// last four characters replaced by ".FIX") when keepCopy is 1, repairs a type byte that is no
// table type (0x30) and the record count, and shows each step when showSteps is 1. -1: no file
// named or picked; -2: the file cannot be opened; -3: the file is no table that can be repaired
// (too short, header length outside the file, record length 0): nothing written; else the number
// of repairs (0, 1 or 2).
int FixTable(const QString &path = QString(), int keepCopy = 0, int showSteps = 0);

// The file picker of FixTable ("選擇需要修復的表格"); tests replace it.
std::function<QString()> &fixTablePicker();

QByteArray Dec2Word(int value);              // 0..65535, least significant byte first
int Word2Dec(const QByteArray &bytes);       // 1 or 2 bytes, least significant first
qint64 UnMSBLSB(const QByteArray &bytes);    // any number of bytes, most significant first
QByteArray ToMSBLSB(qint64 value, int count = 1);  // count bytes, most significant first

// Shows an error's number, message, line of code, line number and program in a box that waits.
void errHandler(int number, const QString &message, const QString &code, const QString &program, int line);

} // namespace vm
