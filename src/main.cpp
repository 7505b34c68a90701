// quimbrel: the emulated PC on the terminal back end, running the program.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "control/end_reason.h"
#include "control/startup.h"
#include "control/usage.h"
#include "platform/terminal/terminal.h"

namespace {

// No rule file may take the host's memory without end: past this the heap is exhausted
// (exit code 203). Half of the machine's physical memory, and never less than 256 MiB,
// so that any knowledge base that fits in memory loads.
std::size_t ProgramHeapLimit() {
  constexpr std::size_t Least = std::size_t{256} << 20;
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return Least;
  return std::max(Least, static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize));
}

}  // namespace

int main(int argc, char** argv) {
  if (auto answer = OptionAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  const std::size_t heapLimit = ProgramHeapLimit();
  const int code = RunOnTerminal(argc, argv, heapLimit, ProgramMain);
  std::fputs(EndReason(code, heapLimit).c_str(), stderr);
  return code;
}
