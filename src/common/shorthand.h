#pragma once
// The shorthand for a field, table, setting or window name written in the code: `L("salcno")`.
// Names are plain ASCII; the few callers that spell a caption pass UTF-8.

#include <QString>

namespace vm {

inline QString L(const char *name)
{
    return QString::fromUtf8(name);
}

} // namespace vm
