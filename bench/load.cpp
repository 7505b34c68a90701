// Loading generated rule files of 1,000 to 1,000,000 rules: the time LoadRuleFile takes
// and the heap the knowledge base holds afterwards.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "control/startup.h"
#include "kb/records.h"
#include "platform/headless/headless.h"
#include "reader/loader.h"
#include "reader/scanner.h"
#include "workloads.h"

namespace {

// The rule file is written once; each iteration then loads it on a new machine, so the heap
// figures are those of one load, the last.
void LoadGeneratedFile(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
  std::string dir = mkdtemp(pattern.data());
  // The unnamed stream closes at the end of this statement, so the whole file is on disk before
  // the first load.
  std::ofstream(dir + "/rules.rul", std::ios::binary) << workloads::PoolFile(rules);
  std::size_t heap = 0, peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto pc = std::make_unique<HeadlessPC>(HeadlessSetup{.Args = {"rules.rul"}, .WorkingDirectory = dir});
    StartValues();
    state.ResumeTiming();
    LoadRuleFile();
    state.PauseTiming();
    if (RuleCount != rules) state.SkipWithError("the file did not load completely");
    // Both figures are read while pc still holds its machine.
    heap = pc->HeapInUse();
    peak = pc->M.ProgramHeap.PeakBytes();
    pc.reset();  // the heap goes with the machine, outside the measured time
    // The timer must be running again when the loop takes its next step or ends.
    state.ResumeTiming();
  }
  std::filesystem::remove_all(dir);
  state.counters["heap_bytes"] = static_cast<double>(heap);
  state.counters["heap_bytes_per_rule"] = static_cast<double>(heap) / rules;
  state.counters["peak_heap_bytes"] = static_cast<double>(peak);
  // The rate multiplies rules by the iterations: 1,000 rules loaded 5 times in 0.01 s give 500,000
  // a second.
  state.counters["rules_per_second"] = benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(LoadGeneratedFile)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
