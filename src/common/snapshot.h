#pragma once
// Settings snapshot and comparison over the ten main settings strings (1 to 9 and 0; the strings
// a to j take no part). The snapshot lives in _ysysmark ... _ysysmark0 and is kept in the
// settings file, so it survives a restart once the file is written.

#include <QString>

namespace vm {

// "INIT": copies each string into its snapshot and returns "INIT".
// "COMP": the differences since the snapshot, byte by byte, as one text; with show_settings_diff
//         "!" also shown in an S box ("參數無異動" when nothing changed). The snapshot is kept.
// Any other kind: nothing, returns "INIT".
// Bytes are Big5 bytes: a changed Chinese character gives two entries; a byte that is not ASCII
// is written as its hex code in angle brackets, e.g. "<A4>"; a position beyond a string is "^".
QString chksysMark(const QString &kind);

} // namespace vm
