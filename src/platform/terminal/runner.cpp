// The product's runner: the whole program on the terminal of standard input and output.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/terminal/terminal.h"

extern char** environ;

const char* TerminalProblem(int in, int out, const char* term) {
  if (!isatty(in) || !isatty(out)) return "standard input and output must be a terminal";
  if (!term || !*term || std::strcmp(term, "dumb") == 0)
    return "TERM is unset or \"dumb\"; a terminal with cursor addressing is needed";
  return nullptr;
}

int RunOnTerminal(int argc, char** argv, std::size_t heapLimit, void (*entry)()) {
  // Checked before the back end and the machine exist, so a refusal leaves the terminal as it was.
  if (const char* problem = TerminalProblem(0, 1, std::getenv("TERM"))) {
    std::fprintf(stderr, "quimbrel: %s\n", problem);
    return NoTerminalExitCode;
  }
  TerminalBackend terminal(ColourModeOf(std::getenv("NO_COLOR"), std::getenv("COLORTERM")),
                           TerminalCharset::OfLocale(std::getenv("TERM")));
  // Declared after the back end it is built on, so it is destroyed first.
  Machine m(terminal);
  // The program's own name, argv[0], is left out, so argc must be at least 1.
  m.Arguments.assign(argv + 1, argv + argc);
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    std::size_t equals = entry.find('=');
    // Splits at the first '=', so "A=b=c" sets A to "b=c". Entries without one are skipped, and a
    // repeated name keeps its last value.
    if (equals != std::string::npos) m.Environment[entry.substr(0, equals)] = entry.substr(equals + 1);
  }
  m.ProgramHeap.Limit = heapLimit;
  return terminal.Run(m, entry);
}
