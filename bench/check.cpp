// quimbrel-kb check on large knowledge bases: a whole check of generated rule files
// (loading included), and the analyses alone on knowledge bases built in memory, so that
// their growth shows apart from the reader's.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_map>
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

// A name or value: a prefix and a number.
std::string Numbered(const char* prefix, int n) {
  std::string s = prefix;
  s += std::to_string(n);
  return s;
}

// A knowledge base built as the copy of a loaded one would be.
class Builder {
 public:
  KbCopy Kb;

  ClauseCopy Clause(const std::string& name, const std::string& value, std::int32_t line) {
    auto [it, fresh] = Kb.AttributeByName.emplace(name, static_cast<int>(Kb.Attributes.size()));
    if (fresh) Kb.Attributes.push_back({.Name = name});
    AttributeCopy& attribute = Kb.Attributes[it->second];
    auto [pair, first] = Pairs.emplace(std::to_string(it->second) + "\n" + value, Kb.Pairs);
    if (first) {
      ++Kb.Pairs;
      attribute.LegalValues.push_back(value);
    }
    ClauseCopy c{.Name = name, .Value = value, .Attribute = it->second, .Pair = pair->second};
    c.Trace.NameAt = c.Trace.ValueAt = {line, 4};
    return c;
  }

  void Rule(std::vector<ClauseCopy> premises, ClauseCopy conclusion) {
    const int index = static_cast<int>(Kb.Rules.size());
    AttributeCopy& concluded = Kb.Attributes[conclusion.Attribute];
    concluded.Concluded = true;
    concluded.ConcludedBy.push_back(index);
    Kb.Rules.push_back({.Number = index + 1, .At = {index + 2, 1}, .Premises = std::move(premises),
                        .Conclusions = {std::move(conclusion)}});
  }

  KbCopy WithGoal(const std::string& goal) {
    Kb.Goal = goal;
    Kb.GoalAttribute = Kb.AttributeByName.at(goal);
    return std::move(Kb);
  }

 private:
  std::unordered_map<std::string, int> Pairs;
};

// Rule i derives c<i> from c<i+1>: one long chain from the goal c0 to an asked attribute.
KbCopy Chain(int rules) {
  Builder b;
  for (int i = 0; i < rules; ++i) {
    ClauseCopy premise = b.Clause(Numbered("c", i + 1), "yes", i + 2);
    b.Rule({premise}, b.Clause(Numbered("c", i), "yes", i + 2));
  }
  return b.WithGoal("c0");
}

// Every rule concludes the goal from an attribute of its own and one that all share.
KbCopy Fan(int rules) {
  Builder b;
  for (int i = 0; i < rules; ++i) {
    std::vector<ClauseCopy> premises = {b.Clause("shared", Numbered("v", i % 3), i + 2),
                                        b.Clause(Numbered("a", i), "yes", i + 2)};
    b.Rule(std::move(premises), b.Clause("goal", Numbered("g", i), i + 2));
  }
  return b.WithGoal("goal");
}

template <KbCopy (*Shape)(int)>
void CheckRulesOf(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  const KbCopy kb = Shape(rules);
  std::size_t findings = 0;
  for (auto _ : state) {
    FileFindings found;
    CheckRules(kb, found);
    findings = found.Found.size();
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rules_per_second"] = benchmark::Counter(rules, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(CheckGeneratedFile<workloads::PoolFile>)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckGeneratedFile<ChainFileOf>)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRulesOf<Chain>)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(CheckRulesOf<Fan>)->Arg(10000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
