// quimbrel: the emulated PC on the terminal back end, running the program.
#include <cstddef>
#include <cstdio>

#include "control/end_reason.h"
#include "control/startup.h"
#include "control/usage.h"
#include "platform/terminal/terminal.h"

namespace {
// No rule file may take the host's memory without end: past this the heap is exhausted.
constexpr std::size_t ProgramHeapLimit = std::size_t{256} << 20;
}  // namespace

int main(int argc, char** argv) {
  if (auto answer = OptionAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  const int code = RunOnTerminal(argc, argv, ProgramHeapLimit, ProgramMain);
  std::fputs(EndReason(code, ProgramHeapLimit).c_str(), stderr);
  return code;
}
