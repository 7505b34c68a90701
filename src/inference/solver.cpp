#include "inference/solver.h"

#include <cstring>
#include <utility>

#include "inference/questions.h"

namespace {

Asker& CurrentAsker() {
  static Asker asker = AskValue;
  return asker;
}

bool SameText(HeapText h, const Text& s) {
  return h[0] == s.Length() && std::memcmp(h + 1, s.Data(), h[0]) == 0;
}

RuleFailedListener& CurrentRuleFailedListener() {
  static RuleFailedListener listener;
  return listener;
}

Rule* FirstRule() { return static_cast<Rule*>(RuleList.First()); }

Rule* RuleAfter(Rule* rule) { return static_cast<Rule*>(RuleList.Next(rule)); }

// Solve recurses once per chained premise, through PremisesHold. What is not needed
// across that recursion lives in the frames of these helpers, kept apart so that each
// level of a deep chain costs as little stack as possible.
[[gnu::noinline]] bool PremiseHolds(const Clause* premise, const Text& name) {
  return HasValue(name, premise->GetValue()) != nullptr;
}

[[gnu::noinline]] void AskAndAssert(const Text& name, std::int32_t askingRule) {
  AssertValue(name, CurrentAsker()(name, askingRule));
}

[[gnu::noinline]] void TellRuleFailed(const Rule* candidate, const Clause* premise) {
  if (const RuleFailedListener& listener = CurrentRuleFailedListener()) listener(*candidate, *premise);
}

// Solves each premise's attribute just before testing the premise; the first that fails
// ends the rule, so the attributes behind it are neither solved nor asked.
bool PremisesHold(const Rule* candidate) {
  const NodeList& premises = candidate->Premises;
  for (ListNode* n = premises.First(); n; n = premises.Next(n)) {
    auto* premise = static_cast<const Clause*>(n);
    const Text name = premise->GetAttrName();
    Solve(name, candidate->Number);
    if (!PremiseHolds(premise, name)) {
      TellRuleFailed(candidate, premise);
      return false;
    }
  }
  return true;
}

}  // namespace

void SetAsker(Asker asker) { CurrentAsker() = asker ? std::move(asker) : Asker(AskValue); }

void SetRuleFailedListener(RuleFailedListener listener) { CurrentRuleFailedListener() = std::move(listener); }

void Solve(const Text& name, std::int32_t askingRule) {
  Attribute* attr = FindAttribute(name, true);
  if (attr->Traced) return;
  attr->Traced = 1;
  bool fired = false;
  Rule* candidate = FindRuleConcluding(name, FirstRule());
  while (candidate && attr->Concluded && !fired) {
    if (PremisesHold(candidate)) {
      FireRule(candidate);
      fired = true;
    } else {
      candidate = FindRuleConcluding(name, RuleAfter(candidate));
    }
  }
  if (!fired) AskAndAssert(name, askingRule);
}

Rule* FindRuleConcluding(const Text& name, Rule* start) {
  for (Rule* rule = start; rule; rule = RuleAfter(rule)) {
    const NodeList& conclusions = rule->Conclusions;
    for (ListNode* n = conclusions.First(); n; n = conclusions.Next(n))
      if (SameText(static_cast<Clause*>(n)->AttrName, name)) return rule;
  }
  return nullptr;
}

[[gnu::noinline]] void FireRule(Rule* rule) {
  auto* fired = new FiredRule;
  fired->Init(rule->Number);
  FiredList.Append(fired);
  const NodeList& conclusions = rule->Conclusions;
  for (ListNode* n = conclusions.First(); n; n = conclusions.Next(n)) {
    auto* conclusion = static_cast<Clause*>(n);
    AssertValue(conclusion->GetAttrName(), conclusion->GetValue());
  }
}

void AssertValue(const Text& name, const Text& value) {
  Attribute* attr = FindAttribute(name, true);
  attr->Traced = 1;
  // What HasValue would find: the attribute is at hand already.
  if (attr->FindValue(value)) return;
  auto* item = new TextItem;
  item->Init(value);
  attr->Values.Insert(item);
}

Rule* RuleNumbered(std::int32_t number) {
  for (Rule* rule = FirstRule(); rule; rule = RuleAfter(rule))
    if (rule->Number == number) return rule;
  return nullptr;
}
