#include "kbtool/explore/path_cases.h"

#include <algorithm>
#include <queue>
#include <tuple>
#include <unordered_map>

#include "kbtool/test/case_files.h"
#include "platform/cp437.h"

namespace {

// What a path covers, as numbers: its fired rules, its goal values and its answers.
class CoverItems {
 public:
  explicit CoverItems(const Walk& walk) : W(walk) {}

  std::vector<std::int64_t> Of(std::int32_t end) {
    const PathEnd& e = W.Ends[end];
    std::vector<std::int64_t> items;
    for (std::int32_t rule : e.Fired) items.push_back(Id('r', std::to_string(rule)));
    if (e.Result >= 0)
      for (const std::string& value : W.Results[e.Result]) items.push_back(Id('v', value));
    for (const auto& [attribute, answer] : W.AnswersTo(e.Node))
      items.push_back(Id('a', std::to_string(attribute) + '\n' + std::to_string(answer)));
    return items;
  }

  std::size_t Count() const { return Ids.size(); }

 private:
  std::int64_t Id(char kind, std::string key) {
    key.insert(key.begin(), kind);
    return Ids.emplace(std::move(key), static_cast<std::int64_t>(Ids.size())).first->second;
  }
  const Walk& W;
  std::unordered_map<std::string, std::int64_t> Ids;
};

}  // namespace

std::vector<std::int32_t> CoveringPaths(const Walk& walk) {
  CoverItems items(walk);
  std::vector<std::vector<std::int64_t>> covers;
  for (std::size_t e = 0; e < walk.Ends.size(); ++e) covers.push_back(items.Of(static_cast<std::int32_t>(e)));
  std::vector<bool> covered(items.Count());
  auto gain = [&](std::int32_t e) {
    std::size_t n = 0;
    for (std::int64_t item : covers[static_cast<std::size_t>(e)]) n += covered[static_cast<std::size_t>(item)] ? 0 : 1;
    return n;
  };
  auto length = [&](std::int32_t e) { return walk.Nodes[walk.Ends[e].Node].Depth; };
  // Greedy with stale gains: a path's gain only falls, so the top one is taken once its
  // gain, counted again, still beats the next one's.
  using Candidate = std::tuple<std::size_t, std::int32_t, std::int32_t>;  // gain, -length, -end
  std::priority_queue<Candidate> queue;
  for (std::size_t e = 0; e < walk.Ends.size(); ++e) {
    const auto end = static_cast<std::int32_t>(e);
    if (walk.Ends[e].Result >= 0) queue.emplace(gain(end), -length(end), -end);  // a case needs a result
  }
  std::vector<std::int32_t> chosen;
  while (!queue.empty()) {
    auto [stale, shorter, end] = queue.top();
    queue.pop();
    const std::size_t now = gain(-end);
    if (now == 0) continue;
    if (now < stale && !queue.empty() && Candidate(now, shorter, end) < queue.top()) {
      queue.emplace(now, shorter, end);
      continue;
    }
    chosen.push_back(-end);
    for (std::int64_t item : covers[static_cast<std::size_t>(-end)]) covered[static_cast<std::size_t>(item)] = true;
  }
  std::sort(chosen.begin(), chosen.end());  // in walk order, which reads best
  return chosen;
}

PathCases PathCaseLines(const Walk& walk, const std::vector<std::int32_t>& ends) {
  PathCases cases{.Lines = {"! Written by quimbrel-kb explore: a case for each path walked. !"}};
  for (std::int32_t end : ends) {
    if (walk.Ends[end].Result < 0) continue;  // stopped at a typed answer: no result to expect
    const Consultation c = ConsultPath(walk, end);
    std::string name = ListedValues(c.GoalValues) + " (path " + std::to_string(end + 1) + ")";
    cases.Lines.emplace_back();
    for (std::string& line : CaseLines(name, c)) cases.Lines.push_back(std::move(line));
    ++cases.Cases;
  }
  return cases;
}
