// quimbrel-kb explore's walk on generated trees of consultations: K questions, each asked
// on every path, of V answers each, so V^K paths of K questions. 10,000 paths (K = 4)
// beside 100,000 (K = 5), and the first 10,000 paths of the 100,000 (--max-paths), the
// same knowledge base walked a tenth as far. Loading (a few dozen rules) is in the time;
// ns_per_path and ns_per_question are the walk's own.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kbtool/common/knowledge_base.h"
#include "kbtool/explore/walk.h"
#include "workloads.h"

namespace {

// Question i's answer settles d<i> (V rules each); the last question's answer gives the
// result, once every d<i> is settled. Menus is each question's number of answers.
void WriteTree(workloads::Writer& out, const std::vector<long>& menus) {
  const long k = static_cast<long>(menus.size());
  out << "goal (result)\n";
  for (long i = 1; i < k; ++i)
    for (long v = 1; v <= menus[i - 1]; ++v) out << "if q" << i << " = a" << v << " then d" << i << " = done.\n";
  for (long v = 1; v <= menus[k - 1]; ++v) {
    out << "if ";
    for (long i = 1; i < k; ++i) out << "d" << i << " = done & ";
    out << "q" << k << " = a" << v << " then result = r" << v << ".\n";
  }
}

void ExploreTree(benchmark::State& state, std::vector<long> menus, std::size_t maxPaths) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quimbrel-bench-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  const std::string file = dir + "/tree.rules";
  {
    workloads::Writer out(file);
    WriteTree(out, menus);
  }
  std::size_t paths = 0, questions = 0;
  double walkSeconds = 0;
  for (auto _ : state) {
    Walk walk;
    WithKnowledgeBase(file, nullptr, [&] { walk = WalkConsultations({.MaxPaths = maxPaths}); });
    if (walk.Ends.size() != maxPaths) state.SkipWithError("the walk did not take its paths");
    paths = walk.Ends.size();
    questions = 0;
    for (const PathEnd& end : walk.Ends) questions += static_cast<std::size_t>(walk.Nodes[end.Node].Depth);
    walkSeconds += walk.Seconds;
  }
  std::filesystem::remove_all(dir);
  const double iterations = static_cast<double>(state.iterations());
  state.counters["paths"] = static_cast<double>(paths);
  state.counters["ns_per_path"] = walkSeconds / iterations / static_cast<double>(paths) * 1e9;
  state.counters["ns_per_question"] = walkSeconds / iterations / static_cast<double>(questions) * 1e9;
}

}  // namespace

BENCHMARK_CAPTURE(ExploreTree, paths_10000, std::vector<long>{10, 10, 10, 10}, 10'000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExploreTree, paths_100000, std::vector<long>{10, 10, 10, 10, 10}, 100'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExploreTree, first_10000_of_100000, std::vector<long>{10, 10, 10, 10, 10}, 10'000)
    ->Unit(benchmark::kMillisecond);
