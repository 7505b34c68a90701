// quimbrel-kb check on large knowledge bases: a whole check of generated rule files
// (loading included), and the analyses alone on knowledge bases loaded beforehand, so that
// their growth shows apart from the reader's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kbtool/check/checks.h"
#include "workloads.h"

namespace {

// A chain of derived attributes, two rules a link, down to one asked attribute: a file
// that check finds nothing in, as most files should be.
std::string ChainFileOf(int rules) {
  std::string s = "goal (c0)\n";
  for (int i = 0; i < rules / 2; ++i) {
    const std::string next = std::to_string(i + 1), here = std::to_string(i);
    s += "if c" + next + " = yes then c" + here + " = yes.\n";
    s += "if c" + next + " = no then c" + here + " = no.\n";
  }
  return s + "prompt (c" + std::to_string(rules / 2) + ") = Is it so?\n";
}

template <std::string (*Shape)(int)>
void CheckGeneratedFile(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  std::ofstream(dir + "/rules.rules", std::ios::binary) << Shape(rules);
  std::size_t findings = 0;
  for (auto _ : state) findings = CheckRuleFile(dir + "/rules.rules").Found.size();
  std::filesystem::remove_all(dir);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules_per_second"] = benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate);
}

// Rule i derives c<i> from c<i+1>: one long chain from the goal c0 to an asked attribute.
std::string Chain(int rules) {
  std::string s = "goal (c0)\n";
  for (int i = 0; i < rules; ++i)
    s += "if c" + std::to_string(i + 1) + " = yes then c" + std::to_string(i) + " = yes.\n";
  return s;
}

// Every rule concludes the goal from an attribute of its own and one that all share.
std::string Fan(int rules) {
  std::string s = "goal (goal)\n";
  for (int i = 0; i < rules; ++i)
    s += "if shared = v" + std::to_string(i % 3) + " & a" + std::to_string(i) + " = yes then goal = g" +
         std::to_string(i) + ".\n";
  return s;
}

// The rules' checks alone, on a knowledge base loaded once.
template <std::string (*Shape)(int)>
void CheckRulesOf(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  std::ofstream(dir + "/rules.rules", std::ios::binary) << Shape(rules);
  const TracedLoad load(dir + "/rules.rules");
  std::filesystem::remove_all(dir);
  std::size_t findings = 0;
  for (auto _ : state) {
    FileFindings found;
    CheckRules(load.Kb, found);
    findings = found.Found.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules_per_second"] = benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate);
}

// A whole check of the four plain workloads, with what their findings take a finding: fan
// and wide have one a rule.
void CheckWorkload(benchmark::State& state) {
  const workloads::Workload& w = workloads::All[state.range(0)];
  const long n = state.range(1);
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  { workloads::Writer out(dir + "/rules.rules"); w.Write(out, n); }
  std::size_t findings = 0, bytes = 0;
  for (auto _ : state) {
    const FileFindings found = CheckRuleFile(dir + "/rules.rules");
    findings = found.Found.size(), bytes = found.Bytes();
  }
  std::filesystem::remove_all(dir);
  state.SetLabel(w.Name);
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["bytes_per_finding"] = findings ? static_cast<double>(bytes) / static_cast<double>(findings) : 0;
}

}  // namespace

BENCHMARK(CheckWorkload)->ArgsProduct({{0, 1, 2, 3}, {100000, 1000000}})->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(CheckGeneratedFile<workloads::PoolFile>)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckGeneratedFile<ChainFileOf>)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRulesOf<Chain>)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRulesOf<Fan>)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
