#pragma once
// The main() of a second station in a multi-process test: a process of its own on the store the
// test names, started together with the test's own station so that both write at once.
//
//   <station> <store file> <start file> <further arguments...>
//
// The schema is registered, the store opened with a busy timeout long enough for every other
// station's writes, and the work starts once the start file appears (the test's signal).

#include "platform/db/store.h"

#include <QStringList>

#include <functional>

namespace vm::test {

// What a station does once started: args are the whole command line (args[0] the program).
// Its return is the process's exit code.
using StationWork = std::function<int(db::Store &store, const QStringList &args)>;

// Exit codes: 2 when the command line does not have argCount words (the program included),
// 3 when the store cannot be opened (the reason on stderr), else what work returns.
int runStation(int argc, char **argv, int argCount, const StationWork &work);

} // namespace vm::test
