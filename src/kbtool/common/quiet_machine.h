// The emulated PC that the tool runs the program's own code on: nothing is shown and no
// one types. A wait for a key is answered with Esc, which each of the loader's waits takes
// as "go on" (after a report) or "give up" (a file that does not open).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Runs Work on a fresh machine with the program's stack, its heap limited to HeapLimit
// bytes and Arguments as its command line; gives the exit code it ended with (Halt), or 0
// when Work returned.
int RunQuietly(const std::vector<std::string>& arguments, std::size_t heapLimit,
               const std::function<void()>& work);
