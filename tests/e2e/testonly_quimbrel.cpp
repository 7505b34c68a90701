// Test-only builds of quimbrel, for the ways out that the product cannot be driven to
// quickly: "small-heap ARGS" runs the program with a 64 KiB heap, telling why it ended as
// the product does; "abort" shows the welcome screen with the cursor hidden and aborts at
// the first key.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/end_reason.h"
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
  if (mode == "small-heap") {
    const int code = RunOnTerminal(argc - 1, argv + 1, 64 << 10, ProgramMain);
    std::fputs(EndReason(code, 64 << 10).c_str(), stderr);
    return code;
  }
  if (mode == "abort") return RunOnTerminal(argc - 1, argv + 1, 0, AbortAtFirstKey);
  return 64;
}
