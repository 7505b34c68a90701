// quimbrel: the emulated PC on the terminal back end, running the program.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/startup.h"
#include "platform/machine.h"
#include "platform/terminal/terminal.h"

extern char** environ;

namespace {
// No rule file may take the host's memory without end: past this the heap is exhausted.
constexpr std::size_t ProgramHeapLimit = std::size_t{256} << 20;
}  // namespace

int main(int argc, char** argv) {
  if (const char* problem = TerminalProblem(0, 1, std::getenv("TERM"))) {
    std::fprintf(stderr, "quimbrel: %s\n", problem);
    return NoTerminalExitCode;
  }
  TerminalBackend terminal(ColourModeOf(std::getenv("NO_COLOR"), std::getenv("COLORTERM")));
  Machine m(terminal);
  m.Arguments.assign(argv + 1, argv + argc);
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t equals = entry.find('=');
    if (equals != std::string::npos) m.Environment[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  m.ProgramHeap.Limit = ProgramHeapLimit;
  return terminal.Run(m, ProgramMain);
}
