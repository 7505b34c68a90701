#include "inference/solver.h"

#include <cstring>
#include <utility>

#include "inference/questions.h"
#include "kb/growing_array.h"
#include "kb/index.h"

namespace {

Asker& CurrentAsker() {
  static Asker asker = AskValue;
  return asker;
}

RuleFailedListener& CurrentRuleFailedListener() {
  static RuleFailedListener listener;
  return listener;
}

Rule* FirstRule() { return static_cast<Rule*>(RuleList.First()); }

Rule* RuleAfter(Rule* rule) { return static_cast<Rule*>(RuleList.Next(rule)); }

void AskAndAssert(const Text& name, std::int32_t askingRule) { AssertValue(name, CurrentAsker()(name, askingRule)); }

void TellRuleFailed(const Rule* candidate, const Clause* premise) {
  if (const RuleFailedListener& listener = CurrentRuleFailedListener()) listener(*candidate, *premise);
}

// An attribute being solved (the one of the waiting goal's premise, or the one Solve was
// called for), the rule it is trying, and that rule's premise whose attribute is being
// solved or whose value is being tested.
struct Goal {
  Attribute* Attr;
  Rule* Candidate;
  ListNode* Premise;
};

// The goals being solved, each waiting for the one after it: the recursion of solving
// premises, kept in the program's memory rather than on its stack, 24 bytes a level.
using GoalStack = GrowingArray<Goal>;

const Clause* PremiseOf(const Goal& goal) { return static_cast<const Clause*>(goal.Premise); }

// The name of the premise a few places after Goal's is fetched while those before it are
// settled: a rule of many premises waits for one name at a time no more.
void PrefetchPremiseAhead(const Goal& goal) {
  constexpr int Lead = 4;
  const NodeList& premises = goal.Candidate->Premises;
  ListNode* ahead = goal.Premise;
  for (int i = 0; i < Lead && ahead; ++i) ahead = premises.Next(ahead);
  if (ahead) kb_index::WillFind(static_cast<const Clause*>(ahead)->NameView());
}

void AssertValueOf(Attribute* attr, const Text& value) {
  attr->Traced = 1;
  // What HasValue would find: the attribute is at hand already.
  if (attr->FindValue(value)) return;
  auto* item = new TextItem;
  item->Init(value);
  attr->Values.Insert(item);
  kb_index::ValueAsserted(attr->Values, item);
}

bool IsAbout(const Clause& clause, const Attribute& attr) {
  return clause.AttrName && attr.Name && clause.AttrName[0] == attr.Name[0] &&
         std::memcmp(clause.AttrName + 1, attr.Name + 1, attr.Name[0]) == 0;
}

// FireRule for the goal of Attr: a conclusion about it needs no look-up.
void FireRuleFor(Rule* rule, Attribute* attr) {
  auto* fired = new FiredRule;
  fired->Init(rule->Number);
  FiredList.Append(fired);
  kb_index::ForEachClause(rule->Conclusions, [&](const Clause* conclusion) {
    AssertValueOf(attr && IsAbout(*conclusion, *attr) ? attr : FindAttribute(conclusion->GetAttrName(), true),
                  conclusion->GetValue());
  });
}

}  // namespace

void SetAsker(Asker asker) { CurrentAsker() = asker ? std::move(asker) : Asker(AskValue); }

void SetRuleFailedListener(RuleFailedListener listener) { CurrentRuleFailedListener() = std::move(listener); }

// Settles the attribute; while a rule is tried, each premise's attribute is solved just
// before the premise is tested, and the first premise that fails ends the rule (and is
// told to the listener), so the attributes behind it are neither solved nor asked.
// Without a rule that fires, the user is asked. Attributes are settled depth first, in
// rule order and premise order, as this recursion settles them:
//   Solve(name): unless traced, trace it; candidate = the first rule concluding it;
//     while candidate and the attribute is concluded by some rule:
//       for each premise: Solve(its attribute), then test it; all hold: fire, stop;
//       one fails: candidate = the next rule concluding it;
//     none fired: ask.
// Each level of that recursion is a Goal here, so a chain of any length takes no stack.
void Solve(const Text& name, std::int32_t askingRule) {
  Attribute* root = FindAttribute(name, true);
  if (root->Traced) return;
  GoalStack goals;
  // The name of the attribute of the goal at Level.
  auto nameAt = [&](std::size_t level) { return level == 0 ? name : PremiseOf(goals[level - 1])->GetAttrName(); };
  root->Traced = 1;
  goals.Push({root, FindRuleConcluding(name, FirstRule()), nullptr});
  Attribute* solved = nullptr;  // at PremiseSolved: the premise's attribute
  enum { NextCandidate, NextPremise, PremiseSolved } step = NextCandidate;
  for (;;) {
    const std::size_t level = goals.Size() - 1;
    Goal& goal = goals[level];
    if (step == NextCandidate) {
      if (goal.Candidate && goal.Attr->Concluded) {
        goal.Premise = goal.Candidate->Premises.First();
        step = NextPremise;
        continue;
      }
      AskAndAssert(nameAt(level), level == 0 ? askingRule : goals[level - 1].Candidate->Number);
    } else if (step == NextPremise) {
      if (goal.Premise) {
        PrefetchPremiseAhead(goal);
        Rule* firstConcluding = nullptr;
        const bool known = goal.Premise == goal.Candidate->Premises.First() &&
                           kb_index::FirstPremise(goal.Candidate, solved, firstConcluding);
        if (!known) solved = FindAttribute(PremiseOf(goal)->GetAttrName(), true);
        if (solved->Traced) {
          step = PremiseSolved;  // solved already, or being solved further up
        } else {
          solved->Traced = 1;  // on with its own rules
          if (!known) firstConcluding = FindRuleConcluding(PremiseOf(goal)->GetAttrName(), FirstRule());
          goals.Push({solved, firstConcluding, nullptr});
          step = NextCandidate;
        }
        continue;
      }
      FireRuleFor(goal.Candidate, goal.Attr);  // every premise holds
    } else {
      const Clause* premise = PremiseOf(goal);
      if (solved->FindValue(premise->GetValue())) {
        goal.Premise = goal.Candidate->Premises.Next(goal.Premise);
        step = NextPremise;
      } else {
        TellRuleFailed(goal.Candidate, premise);
        goal.Candidate = FindRuleConcluding(nameAt(level), RuleAfter(goal.Candidate));
        step = NextCandidate;
      }
      continue;
    }
    // This goal is settled: the one that waited for it tests its premise.
    solved = goal.Attr;
    goals.Pop();
    if (goals.Size() == 0) return;
    step = PremiseSolved;
  }
}

Rule* FindRuleConcluding(const Text& name, Rule* start) { return kb_index::RuleConcluding(name.View(), start); }

void FireRule(Rule* rule) { FireRuleFor(rule, nullptr); }

void AssertValue(const Text& name, const Text& value) { AssertValueOf(FindAttribute(name, true), value); }

Rule* RuleNumbered(std::int32_t number) { return kb_index::RuleNumbered(number); }

void ResetConsultation() {
  AttributeList.ForEach([](ListNode* n) {
    auto* attr = static_cast<Attribute*>(n);
    if (attr->Traced || !attr->Values.IsEmpty()) attr->Done(0);  // the others hold nothing to reset
  });
  kb_index::ConsultationReset();
  // From the front: each removal is one step.
  while (!FiredList.IsEmpty()) {
    ListNode* first = FiredList.First();
    FiredList.Remove(first);
    first->Done(255);
  }
}
