/*
 * Numbers the nodes of the walked tree so that equal numbers mean equal consultations. Nodes are
 * settled from last to first, each turned into a key made of its children's kinds or its one
 * result, and equal keys share a number.
 */
#include "kbtool/explore/same_consultations.h"

#include <string>
#include <unordered_map>

namespace {

constexpr std::int32_t NoOneResult = -1;

bool FullyWalked(const WalkNode& node) {
  for (std::int32_t child : node.Children)
    if (child < 0) return false;
  return true;
}

class Kinds {
 public:
  explicit Kinds(const Walk& walk) : W(walk), Of(walk.Nodes.size()), OneResult(walk.Nodes.size(), NoOneResult) {}

  std::vector<std::int32_t> Run() {
    // Children come after their parent in walk order.
    for (std::size_t i = W.Nodes.size(); i-- > 0;) Settle(i);
    return std::move(Of);
  }

 private:
  void Settle(std::size_t i) {
    const WalkNode& node = W.Nodes[i];
    if (!FullyWalked(node)) {
      // The number is not entered in KindOfKey, so no other node can get it, and each ancestor's
      // key differs through it.
      Of[i] = Next++;
      return;
    }
    OneResult[i] = node.IsQuestion() ? CommonResult(node) : W.Ends[node.End].Result;
    std::vector<std::int32_t> key;
    if (OneResult[i] != NoOneResult) {
      // The leading -1 and -2 mark keys that are not a question's, which starts with its
      // attribute.
      key = {-1, OneResult[i]};
    } else if (node.IsQuestion()) {
      key.push_back(node.Attribute);
      for (std::int32_t child : node.Children) key.push_back(Of[child]);
    } else {  // stopped at a typed answer
      key = {-2, node.Attribute};
    }
    // Next is used up only when the key is new.
    auto [it, fresh] = KindOfKey.emplace(std::string(reinterpret_cast<const char*>(key.data()), key.size() * sizeof key[0]), Next);
    if (fresh) ++Next;
    Of[i] = it->second;
  }

  std::int32_t CommonResult(const WalkNode& node) const {
    // Children with results 2 and 2 give 2; 2 and 5 give NoOneResult.
    std::int32_t common = OneResult[node.Children.front()];
    for (std::int32_t child : node.Children)
      if (OneResult[child] != common) return NoOneResult;
    return common;
  }

  const Walk& W;
  std::vector<std::int32_t> Of, OneResult;
  std::unordered_map<std::string, std::int32_t> KindOfKey;
  std::int32_t Next = 0;
};

}  // namespace

std::vector<std::int32_t> ConsultationKinds(const Walk& walk) { return Kinds(walk).Run(); }
