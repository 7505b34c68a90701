// The web back end: the emulated PC in a browser tab. The program runs on the page's own
// thread; when it needs a key it yields to the browser until input comes or the next
// timer tick is due, and in a long read it yields now and then, so that the tab stays
// responsive, the clock goes on and the break key is heard. The page's script (page.js)
// draws the frames it is handed and queues the browser's input; it knows nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/machine.h"

class WebBackend : public Backend {
 public:
  WebBackend();
  void AwaitKey(Machine& m) override;
  void Busy(Machine& m) override;
  void Working(Machine& m) override;
  void ProgramEnded(Machine& m) override;

 private:
  void TakeInput(Machine& m);
  void RunDueTicks(Machine& m);
  void Present(const Machine& m);
  double MsToNextTick() const;

  double Start, LastYield;
  std::uint64_t TicksRun = 0;
  std::uint32_t Cells[Machine::Columns * Machine::Rows];
};

// A whole program in the tab, with the rule file RuleFile (empty: the program asks for
// one) and a heap of HeapLimit bytes. Gives the exit code; a failure inside the program is
// told on standard error, which the page shows, with InternalErrorExitCode.
int RunInBrowser(const char* ruleFile, std::size_t heapLimit, void (*entry)());

inline constexpr int WebInternalErrorExitCode = 70;
