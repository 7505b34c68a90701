// quimbrel: the emulated PC on the terminal back end, running the program.
#include <cstddef>
#include <cstdio>

#include "control/end_reason.h"
#include "control/startup.h"
#include "control/usage.h"
#include "platform/terminal/terminal.h"

int main(int argc, char** argv) {
  if (auto answer = OptionAnswer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return 0;
  }
  const std::size_t heapLimit = HostHeapLimit();
  const int code = RunOnTerminal(argc, argv, heapLimit, ProgramMain);
  std::fputs(EndReason(code, heapLimit).c_str(), stderr);
  return code;
}
