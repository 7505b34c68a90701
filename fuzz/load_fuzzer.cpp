// Bytes in as a rule file; loading runs to one of its ends: loaded (the first question then
// takes the break key), a parsing-error report, no goal, a second intro, the heap limit.
#include "control/startup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteRuleFile(data, size);
  CheckOutcome(RunHeadless(FuzzSetup(), {keys::Esc(), keys::Break()}, ProgramMain));
  return 0;
}
