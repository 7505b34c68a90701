// quimbrel: the emulated PC on the terminal back end, running the program.
#include <cstddef>

#include "control/startup.h"
#include "platform/terminal/terminal.h"

namespace {
// No rule file may take the host's memory without end: past this the heap is exhausted.
constexpr std::size_t ProgramHeapLimit = std::size_t{256} << 20;
}  // namespace

int main(int argc, char** argv) { return RunOnTerminal(argc, argv, ProgramHeapLimit, ProgramMain); }
