// quimbrel-kb test's work: cases of the car example (its own case file, every outcome over
// and over), 1,000 and 20,000 of them, in one process and in several.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kbtool/test/case_files.h"
#include "kbtool/test/case_workers.h"

namespace {

const std::string CarRules = QUIMBREL_SOURCE_DIR "/examples/car.rules";

const std::vector<TestCase>& CarCases() {
  static const std::vector<TestCase> cases =
      ReadCaseFile(QUIMBREL_SOURCE_DIR "/examples/car.cases").Cases;
  return cases;
}

void TestCases(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<const TestCase*> cases;
  for (std::size_t i = 0; i < count && !CarCases().empty(); ++i)
    cases.push_back(&CarCases()[i % CarCases().size()]);
  const int jobs = static_cast<int>(state.range(1));
  for (auto _ : state) {
    const CaseRuns runs = RunCases(CarRules, cases, jobs);
    if (!runs.Error.empty()) state.SkipWithError(runs.Error.c_str());
    for (const CaseResult& r : runs.Results)
      if (!r.Differences.empty()) state.SkipWithError("a case failed");
  }
  state.counters["cases_per_s"] =
      benchmark::Counter(double(state.iterations() * cases.size()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(TestCases)
    ->ArgsProduct({{1000, 20000}, {1, 2, 4, 8}})
    ->ArgNames({"cases", "jobs"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
