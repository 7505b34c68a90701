#include "kbtool/common/quiet_machine.h"

#include "platform/machine.h"
#include "platform/scancodes.h"

namespace {

class QuietBackend : public Backend {
 public:
  void AwaitKey(Machine& m) override { m.Keyboard.push_back(Key{27, KeyScanCode(27)}); }
};

// RunProgram takes a plain routine: the work of the one run at a time.
const std::function<void()>* CurrentWork = nullptr;

void RunCurrentWork() { (*CurrentWork)(); }

}  // namespace

int RunQuietly(const std::vector<std::string>& arguments, std::size_t heapLimit,
               const std::function<void()>& work) {
  QuietBackend back;
  Machine m(back);
  m.Arguments = arguments;
  m.ProgramHeap.Limit = heapLimit;
  CurrentWork = &work;
  const int code = RunProgram(m, RunCurrentWork);
  CurrentWork = nullptr;
  return code;
}
