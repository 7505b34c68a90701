// Test-only builds of quimbrel, for the ways out that the product cannot be driven to
// quickly: "small-heap ARGS" runs the program with a 64 KiB heap; "abort" shows the
// welcome screen with the cursor hidden and aborts at the first key.
#include <cstdlib>
#include <string>

#include "control/startup.h"
#include "control/welcome.h"
#include "platform/console.h"
#include "platform/terminal/terminal.h"
#include "screen/keyboard.h"

namespace {

void AbortAtFirstKey() {
  InitScreen();
  CurrentAttr = MainAttr;
  ShowWelcome();
  HideCursor();
  ReadKeyCode();
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (argc > 1) argv[1] = argv[0];
  if (mode == "small-heap") return RunOnTerminal(argc - 1, argv + 1, 64 << 10, ProgramMain);
  if (mode == "abort") return RunOnTerminal(argc - 1, argv + 1, 0, AbortAtFirstKey);
  return 64;
}
