#pragma once
// Temporary names. A name is exactly 10 characters: "_" and nine upper-case letters or digits,
// never handed out twice in a run and never the name of a file already in the temporary folder.

#include <QString>

namespace vm {

// Kind "F" (upper case only): the temporary folder (_xtemppath, as a full path) followed directly
// by a new name: the path, without extension, of a temporary table or file. Any other kind: the
// bare name, for a cursor or any other unique id. Either way the bare name is left in _xalias.
QString tempfile(const QString &kind);

// Deletes every file named by the path followed by "." and any extension (a table with its
// companion files). The name is matched literally, never as a pattern; a name that matches no
// file deletes nothing. Callers close what they opened on those files first.
void erasetemp(const QString &path);

} // namespace vm
