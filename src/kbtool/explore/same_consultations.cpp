#include "kbtool/explore/same_consultations.h"

#include <string>
#include <unordered_map>

namespace {

// A node's key: its question and the kinds after each answer, or its end's result.
std::string KeyOf(const WalkNode& node, const Walk& walk, const std::vector<std::int32_t>& kinds) {
  std::vector<std::int32_t> key;
  if (node.IsQuestion()) {
    key.push_back(node.Attribute);
    for (std::int32_t child : node.Children) key.push_back(kinds[child]);
  } else {
    const PathEnd& end = walk.Ends[node.End];
    key = {-1, end.Result, end.StoppedAtTypedAnswer ? node.Attribute : -1};
  }
  return {reinterpret_cast<const char*>(key.data()), key.size() * sizeof key[0]};
}

bool FullyWalked(const WalkNode& node) {
  for (std::int32_t child : node.Children)
    if (child < 0) return false;
  return true;
}

}  // namespace

std::vector<std::int32_t> ConsultationKinds(const Walk& walk) {
  std::vector<std::int32_t> kinds(walk.Nodes.size(), -1);
  std::unordered_map<std::string, std::int32_t> kindOfKey;
  std::int32_t next = 0;
  // Children come after their parent in walk order.
  for (std::size_t i = walk.Nodes.size(); i-- > 0;) {
    const WalkNode& node = walk.Nodes[i];
    if (!FullyWalked(node)) {
      kinds[i] = next++;
      continue;
    }
    auto [it, fresh] = kindOfKey.emplace(KeyOf(node, walk, kinds), next);
    if (fresh) ++next;
    kinds[i] = it->second;
  }
  return kinds;
}
