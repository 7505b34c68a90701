/*
 * Walks the graph whose edges run from an attribute, through a rule that concludes it, to the
 * attributes of that rule's premises. EdgeCursor gives one attribute's edges and remembers its
 * place, so WalkFromGoal and FindCycles can keep cursors on a stack instead of recursing.
 * FindCycles first finds the groups of mutually dependent attributes, then has CycleThrough pick
 * one short cycle from each.
 */
#include "kbtool/common/dependencies.h"

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <unordered_set>

namespace {

// Walks the edges of one attribute, premise by premise of each rule that concludes it.
struct EdgeCursor {
  int Attribute = 0;
  std::size_t Rule = 0, Premise = 0;

  // The next edge as (rule index, premise index); false when there is none.
  bool Next(const KbCopy& kb, int& rule, int& premise) {
    const std::span<const int> rules = kb.Attributes[Attribute].ConcludedBy;
    while (Rule < rules.size()) {
      const RuleCopy& r = kb.Rules[rules[Rule]];
      if (Premise < r.Premises.size()) {
        rule = rules[Rule];
        premise = static_cast<int>(Premise++);
        return true;
      }
      ++Rule;
      Premise = 0;
    }
    return false;
  }
};

int Target(const KbCopy& kb, int rule, int premise) { return kb.Rules[rule].Premises[premise].Attribute; }

// The shortest way round from Start back to itself within Component.
Cycle CycleThrough(const KbCopy& kb, int start, const std::vector<int>& component) {
  // Start must lie on a cycle within component, which FindCycles checks first; otherwise the
  // result is empty. The search is breadth first, so the first edge back to start closes a
  // shortest cycle.
  struct Via {
    int From = -1, Rule = -1;
  };
  std::unordered_map<int, Via> via;  // the attributes seen, and the edge that led to each
  std::unordered_set<int> member(component.begin(), component.end());
  std::deque<int> queue{start};
  via[start] = {};
  int closingFrom = -1, closingRule = -1;
  while (!queue.empty() && closingFrom < 0) {
    EdgeCursor edges{queue.front()};
    queue.pop_front();
    for (int rule, premise; closingFrom < 0 && edges.Next(kb, rule, premise);) {
      const int to = Target(kb, rule, premise);
      // A path that leaves a strongly connected component cannot come back to it.
      if (!member.count(to)) continue;
      if (to == start) {
        closingFrom = edges.Attribute;
        closingRule = rule;
      } else if (via.emplace(to, Via{edges.Attribute, rule}).second) {
        queue.push_back(to);
      }
    }
  }
  Cycle cycle;
  // Goes backwards from the closing edge: for 0 -> 1 -> 2 -> 0 it collects 2, 1, 0, which is
  // reversed below. rule is stepped before a, because both look up the old a.
  for (int a = closingFrom, rule = closingRule; a >= 0; rule = via[a].Rule, a = via[a].From) {
    cycle.Attributes.push_back(a);
    cycle.Rules.push_back(rule);
    if (a == start) break;
  }
  std::reverse(cycle.Attributes.begin(), cycle.Attributes.end());
  std::reverse(cycle.Rules.begin(), cycle.Rules.end());
  return cycle;
}

bool DependsOnItself(const KbCopy& kb, int attribute) {
  EdgeCursor edges{attribute};
  for (int rule, premise; edges.Next(kb, rule, premise);)
    if (Target(kb, rule, premise) == attribute) return true;
  return false;
}

}  // namespace

Reach WalkFromGoal(const KbCopy& kb) {
  Reach reach{.Attributes = Table<bool>(kb.Attributes.size()),
              .Rules = Table<bool>(kb.Rules.size()),
              .FirstAskedBy = Table<AskingPremise>(kb.Attributes.size())};
  if (kb.GoalAttribute < 0) return reach;
  Table<EdgeCursor> stack{{kb.GoalAttribute}};
  // The goal is marked without a premise, so its FirstAskedBy stays -1 even if a cycle leads back
  // to it.
  reach.Attributes[kb.GoalAttribute] = true;
  while (!stack.empty()) {
    int rule, premise;
    // Going on with the newest cursor finishes one premise's attribute before the next premise is
    // looked at, the order that FirstAskedBy depends on.
    if (!stack.back().Next(kb, rule, premise)) {
      stack.pop_back();
      continue;
    }
    reach.Rules[rule] = true;
    const int to = Target(kb, rule, premise);
    if (reach.Attributes[to]) continue;
    reach.Attributes[to] = true;
    reach.FirstAskedBy[to] = {rule, premise};
    stack.push_back({to});
  }
  // A rule without premises cannot be written, but its attribute's rules are all tried.
  for (int a = 0; a < static_cast<int>(kb.Attributes.size()); ++a)
    if (reach.Attributes[a])
      for (int r : kb.Attributes[a].ConcludedBy) reach.Rules[r] = true;
  return reach;
}

std::vector<Cycle> FindCycles(const KbCopy& kb) {
  // Tarjan's strongly connected components, with an explicit stack.
  const int n = static_cast<int>(kb.Attributes.size());
  Table<int> index(n, -1), low(n, 0);
  Table<bool> onStack(n);
  Table<int> members;
  std::vector<Cycle> cycles;
  int counter = 0;
  Table<EdgeCursor> calls;  // empty again after each root
  std::vector<int> component;  // the last one found, its room kept for the next
  for (int root = 0; root < n; ++root) {
    if (index[root] >= 0) continue;
    auto enter = [&](int a) {
      index[a] = low[a] = counter++;
      members.push_back(a);
      onStack[a] = true;
      calls.push_back({a});
    };
    enter(root);
    while (!calls.empty()) {
      const int v = calls.back().Attribute;
      int rule, premise;
      if (calls.back().Next(kb, rule, premise)) {
        const int w = Target(kb, rule, premise);
        if (index[w] < 0) {
          enter(w);
        } else if (onStack[w]) {
          // An attribute no longer on the stack belongs to a finished group and must not lower
          // low.
          low[v] = std::min(low[v], index[w]);
        }
        continue;
      }
      calls.pop_back();
      // Does what a return from recursion would: the attribute that led to v takes over the lowest
      // index v reached.
      if (!calls.empty()) low[calls.back().Attribute] = std::min(low[calls.back().Attribute], low[v]);
      // When they differ, v reaches an older attribute still on the stack, and its group is
      // completed there.
      if (low[v] != index[v]) continue;
      component.clear();
      do {
        component.push_back(members.back());
        onStack[members.back()] = false;
        members.pop_back();
      } while (component.back() != v);
      // A lone attribute counts only when a rule has it as both conclusion and premise. Starting
      // at the smallest index puts that attribute in front, which the sort below relies on.
      if (component.size() > 1 || DependsOnItself(kb, v))
        cycles.push_back(CycleThrough(kb, *std::min_element(component.begin(), component.end()), component));
    }
  }
  std::sort(cycles.begin(), cycles.end(),
            [](const Cycle& a, const Cycle& b) { return a.Attributes.front() < b.Attributes.front(); });
  return cycles;
}
