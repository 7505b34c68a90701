// Whole consultations, loading included, on generated knowledge bases:
//   chain: rule i concludes a<i> from a<i+1>, so solving the goal a1 goes through every
//          rule, and the deepest attribute is asked;
//   fan:   every rule concludes the goal from one attribute, and only the last one holds.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "control/startup.h"
#include "platform/headless/headless.h"

namespace {

std::string ChainRules(int rules) {
  std::string text = "goal (a1)\n";
  for (int i = 1; i <= rules; ++i)
    text += "if a" + std::to_string(i + 1) + " = y then a" + std::to_string(i) + " = y.\n";
  return text;
}

// The first rule gives key the value that only the last fan rule asks for.
std::string FanRules(int rules) {
  std::string text = "goal (g)\nif start = yes then key = k" + std::to_string(rules - 1) + ".\n";
  for (int i = 1; i < rules; ++i) text += "if key = k" + std::to_string(i) + " then g = yes.\n";
  return text;
}

// One directory per knowledge base, made once and kept for the whole run.
const std::string& RuleDirectory(const std::string& name, const std::string& rules) {
  static std::map<std::string, std::string> made;
  auto [it, fresh] = made.try_emplace(name);
  if (fresh) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
    it->second = mkdtemp(pattern.data());
    std::ofstream(it->second + "/rules.txt", std::ios::binary) << rules;
  }
  return it->second;
}

std::size_t StackInUse() {
  pthread_attr_t attr;
  pthread_getattr_np(pthread_self(), &attr);
  void* base = nullptr;
  std::size_t size = 0;
  pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  return reinterpret_cast<std::uintptr_t>(base) + size -
         reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

void Consult(benchmark::State& state, const std::string& kind) {
  const int rules = static_cast<int>(state.range(0));
  const std::string& dir =
      RuleDirectory(kind + std::to_string(rules), kind == "chain" ? ChainRules(rules) : FanRules(rules));
  using Clock = std::chrono::steady_clock;
  Clock::time_point start, asked, solved;
  std::size_t loaded = 0, peak = 0, stack = 0;
  // At the one question: down to the value, Enter; no reasoning, no further consultation.
  const Script script = {
      keys::Do([&](Machine& m) {
        asked = Clock::now();
        loaded = m.ProgramHeap.BytesInUse();
        stack = StackInUse();
      }),
      keys::Down(), keys::Enter(),
      keys::Do([&](Machine& m) {
        solved = Clock::now();
        peak = m.ProgramHeap.PeakBytes();
      }),
      keys::Char('n'), keys::Char('n')};
  double loadSeconds = 0, solveSeconds = 0, endSeconds = 0;
  for (auto _ : state) {
    start = Clock::now();
    RunResult r = RunHeadless({.Args = {"rules.txt"}, .WorkingDirectory = dir}, script, ProgramMain);
    if (r.ExitCode != 0 || !r.Failure.empty()) state.SkipWithError("the consultation did not end normally");
    loadSeconds += std::chrono::duration<double>(asked - start).count();
    solveSeconds += std::chrono::duration<double>(solved - asked).count();
    endSeconds += std::chrono::duration<double>(Clock::now() - solved).count();
  }
  // Up to the question, from its answer to the result, and the reset with the end.
  const double runs = double(state.iterations());
  state.counters["load_s"] = loadSeconds / runs;
  state.counters["solve_s"] = solveSeconds / runs;
  state.counters["reset_s"] = endSeconds / runs;
  state.counters["heap_loaded"] = double(loaded);
  state.counters["heap_peak"] = double(peak);
  state.counters["heap_per_rule"] = double(peak) / rules;
  if (kind == "chain") state.counters["stack_per_level"] = double(stack) / rules;
}

void Chain(benchmark::State& state) { Consult(state, "chain"); }
void Fan(benchmark::State& state) { Consult(state, "fan"); }

}  // namespace

BENCHMARK(Chain)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Chain)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Fan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Fan)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
