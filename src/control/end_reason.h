// Why a run ended, told again once the terminal is given back: the goodbye screen covers
// whatever the program wrote before it ended.
#pragma once

#include <cstddef>
#include <string>

// One line for standard error, in the form compilers use, when the rule file, a failed
// read or the exhausted heap (of HeapLimit bytes) ended the run with ExitCode; empty for
// every other end.
std::string EndReason(int exitCode, std::size_t heapLimit);
