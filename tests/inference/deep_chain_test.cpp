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

struct PerLevel {
  double Stack, Heap, Base;  // bytes per chained attribute; stack below the chain
};

PerLevel Measure() {
  const int shallow = 500, deep = 2000;
  ChainRun a = RunChain(shallow), b = RunChain(deep);
  const double levels = deep - shallow;
  const double stack = double(b.Stack - a.Stack) / levels;
  return {stack, double(b.Heap - a.Heap) / levels, double(a.Stack) - stack * shallow};
}

TEST(DeepChain, TheLongestChainTheHeapHoldsFitsTheProgramStack) {
  const PerLevel per = Measure();
  // The terminal gives the program a 256 MiB heap.
  const double longest = double(std::size_t{256} << 20) / per.Heap;
  RecordProperty("StackBytesPerLevel", std::to_string(per.Stack));
  RecordProperty("HeapBytesPerLevel", std::to_string(per.Heap));
  EXPECT_LT(per.Base + longest * per.Stack, double(ProgramStackBytes))
      << per.Stack << " stack bytes and " << per.Heap << " heap bytes per level";
}

TEST(DeepChain, SolvesLikeAShortOne) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer keeps a call stack of its own, too shallow for the chain";
#endif
  // Just deeper than plain recursion on an 8 MiB stack could go.
  const double eightMiB = double(std::size_t{8} << 20);
  const int depth = int(eightMiB * 1.05 / Measure().Stack);
  ChainRun run = RunChain(depth);
  EXPECT_EQ(run.Result, Padded("Result ==> a1 = y"));
  EXPECT_EQ(run.Fired, static_cast<std::size_t>(depth));
  EXPECT_GT(double(run.Stack), eightMiB);
}

}  // namespace
