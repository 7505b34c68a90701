#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <string>

#include "inference/rule_run.h"

namespace {

// Rule i concludes a<i> from a<i+1>: solving a1 goes Depth attributes deep, and the
// deepest, a<Depth+1>, is asked.
std::string ChainRules(int depth) {
  std::string rules = "goal (a1)\n";
  for (int i = 1; i <= depth; ++i)
    rules += "if a" + std::to_string(i + 1) + " = y then a" + std::to_string(i) + " = y.\n";
  return rules;
}

// Bytes of the running flow's stack in use at the caller.
std::size_t StackInUse() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  void* base = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  auto top = reinterpret_cast<std::uintptr_t>(base) + size;
  return top - reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

struct ChainRun {
  std::string Result;
  std::size_t Stack = 0;     // at the deepest question
  std::size_t Heap = 0;      // after solving
  std::size_t Fired = 0;
};

ChainRun RunChain(int depth) {
  ChainRun run;
  Script script = {keys::Do([&](Machine&) { run.Stack = StackInUse(); })};
  script = script + Pick(1) + Script{keys::Do([&](Machine& m) {
             run.Result = WindowRow(Screen::Of(m), 1);
             run.Heap = m.ProgramHeap.BytesInUse();
             run.Fired = FiredNumbers().size();
           })} + Finish();
  RunResult r = RunRules(ChainRules(depth), script);
  EXPECT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  return run;
}

TEST(DeepChain, SolvesLikeAShortOne) {
  // Deep enough that plain recursion on an 8 MiB stack would overflow.
  const int depth = 16000;
  ChainRun run = RunChain(depth);
  EXPECT_EQ(run.Result, Padded("Result ==> a1 = y"));
  EXPECT_EQ(run.Fired, static_cast<std::size_t>(depth));
  EXPECT_GT(run.Stack, std::size_t{8} << 20);
}

TEST(DeepChain, TheLongestChainTheHeapHoldsFitsTheProgramStack) {
  const int shallow = 500, deep = 2000;
  ChainRun a = RunChain(shallow), b = RunChain(deep);
  const double stackPerLevel = double(b.Stack - a.Stack) / (deep - shallow);
  const double heapPerLevel = double(b.Heap - a.Heap) / (deep - shallow);
  // The terminal gives the program a 256 MiB heap.
  const double longest = double(std::size_t{256} << 20) / heapPerLevel;
  RecordProperty("StackBytesPerLevel", std::to_string(stackPerLevel));
  RecordProperty("HeapBytesPerLevel", std::to_string(heapPerLevel));
  EXPECT_LT(longest * stackPerLevel + a.Stack, double(ProgramStackBytes))
      << stackPerLevel << " stack bytes and " << heapPerLevel << " heap bytes per level";
}

}  // namespace
