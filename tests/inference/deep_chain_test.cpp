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
  int FirstFired = 0, LastFired = 0;
  std::size_t HeapAtQuestion = 0, HeapAtEnd = 0;  // at the deepest question; at the end
};

ChainRun RunChain(int depth) {
  ChainRun run;
  Script script = {keys::Do([&](Machine& m) {
    run.Stack = StackInUse();
    run.HeapAtQuestion = m.ProgramHeap.BytesInUse();
  })};
  script = script + Pick(1) + Script{keys::Do([&](Machine& m) {
             run.Result = WindowRow(Screen::Of(m), 1);
             run.Heap = m.ProgramHeap.BytesInUse();
             const std::vector<int> fired = FiredNumbers();
             run.Fired = fired.size();
             if (!fired.empty()) run.FirstFired = fired.front(), run.LastFired = fired.back();
           })} + Finish();
  RunResult r = RunRules(ChainRules(depth), script);
  EXPECT_EQ(r.Failure, "");
  EXPECT_EQ(r.ExitCode, 0);
  run.HeapAtEnd = r.HeapInUse;
  return run;
}

// Solving keeps its goals in the program's memory: the stack in use at the deepest
// question is the same for a chain of 500 and of 20,000 levels.
TEST(DeepChain, TakesNoStackPerLevel) {
  ChainRun shallow = RunChain(500), deep = RunChain(20000);
  EXPECT_EQ(shallow.Result, Padded("Result ==> a1 = y"));
  EXPECT_EQ(deep.Result, Padded("Result ==> a1 = y"));
  EXPECT_EQ(deep.Stack, shallow.Stack);
  RecordProperty("HeapBytesPerLevel", std::to_string(double(deep.Heap - shallow.Heap) / 19500));
}

// Far deeper than recursion could go on a thread's usual 8 MiB (the recursive solver took
// 352 bytes a level in a release build): 100,000 levels, checked whole, in seconds under
// the sanitizers.
TEST(DeepChain, SolvesLikeAShortOne) {
  constexpr int Depth = 100000;
  ChainRun run = RunChain(Depth);
  EXPECT_EQ(run.Result, Padded("Result ==> a1 = y"));
  EXPECT_EQ(run.Fired, static_cast<std::size_t>(Depth));
  // The deepest rule fires first, the goal's last.
  EXPECT_EQ(run.FirstFired, Depth);
  EXPECT_EQ(run.LastFired, 1);
  // The reset gave back every value and fired rule: what the heap holds at the end is
  // what it held at the question, before any of them, less the same blocks as in a short
  // chain (the screens' own).
  ChainRun small = RunChain(1000);
  EXPECT_EQ(run.HeapAtQuestion - run.HeapAtEnd, small.HeapAtQuestion - small.HeapAtEnd);
  EXPECT_EQ(run.Stack, small.Stack);
}

}  // namespace
