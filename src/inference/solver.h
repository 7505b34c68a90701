// Backward chaining: the values of an attribute found through the rules, the user being
// asked where no rule settles it.
#pragma once

#include <cstdint>
#include <functional>

#include "kb/records.h"
#include "platform/text.h"

// Where the solver gets a value that no rule settles: the question screen (AskValue) in
// the screen program; the knowledge engineer's tool answers by value instead.
using Asker = std::function<Text(const Text& name, std::int32_t askingRule)>;
void SetAsker(Asker asker);  // an empty Asker puts back AskValue

// Hears each rule that fails when the solver tries it, with the premise it failed on; the
// tool explains with it why a value was not reached. None by default.
using RuleFailedListener = std::function<void(const Rule& candidate, const Clause& premise)>;
void SetRuleFailedListener(RuleFailedListener listener);

// Settles the attribute Name for this consultation. AskingRule is the number of the rule
// whose premise needs it, 0 for the goal.
void Solve(const Text& name, std::int32_t askingRule);

// The first rule from Start onwards (in RuleList order) that concludes Name; none when
// there is none or Start is none.
Rule* FindRuleConcluding(const Text& name, Rule* start);

// Records the firing in FiredList and asserts the rule's conclusions.
void FireRule(Rule* rule);

// Gives the attribute Name the value Value, once.
void AssertValue(const Text& name, const Text& value);

// The rule of RuleList that carries Number; none when no rule does (the goal's 0).
Rule* RuleNumbered(std::int32_t number);

// Gives back what a consultation added to the knowledge base: every attribute's values
// and Traced flag, and the fired rules.
void ResetConsultation();
