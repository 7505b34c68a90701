// quimbrel in a browser tab: the emulated PC on the web back end, running the program.
// The page calls RunQuimbrel for each run and shows standard error below the screen, as
// a terminal shows it once the program has ended.
#include <emscripten.h>

#include <cstdio>

#include "control/end_reason.h"
#include "control/startup.h"
#include "platform/web/web.h"

extern "C" EMSCRIPTEN_KEEPALIVE int RunQuimbrel(const char* ruleFile) {
  const std::size_t heapLimit = HostHeapLimit();
  const int code = RunInBrowser(ruleFile, heapLimit, ProgramMain);
  std::fputs(EndReason(code, heapLimit).c_str(), stderr);
  return code;
}
