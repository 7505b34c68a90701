// The index beside the knowledge base's lists: the attribute of a name, the rules that
// conclude a name in RuleList order, the rule of a number, and whether a long list of
// values holds a value. It gives exactly the answers that walking the lists gives; the
// lists stay as they are. Its memory is the program's table memory, not the emulated heap.
//
// It is told of every change where the program makes one: an attribute created (in front
// of AttributeList), a rule appended (to RuleList), a value asserted (in front of an
// attribute's Values) or a legal value added (at the end of LegalValues), an attribute's
// LegalValues emptied (an answers statement), the reset of a consultation (every Values
// list emptied), and start-up. Its look-ups never check the
// lists: code that changes them any other way (a test) calls Reset afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "kb/records.h"

namespace kb_index {

// Forgets everything and takes in AttributeList and RuleList as they are now (start-up
// calls it where it empties them): both must hold records of the running program.
void Reset();

void AttributeCreated(Attribute* attribute);
void RuleAppended(Rule* rule);
void ValueAsserted(const NodeList& values, TextItem* item);
void LegalValueAdded(const NodeList& legalValues, TextItem* item);
void LegalValuesEmptied(const NodeList& legalValues);
void ConsultationReset();

// The hash by which the look-ups find a name: a caller that fetches a name's place ahead
// and then looks it up hashes it once.
std::uint64_t NameHash(std::string_view name);
// The name of that hash is to be looked up soon: its place in the table of names is
// fetched meanwhile, so that a walk through many names waits for the memory of more than
// one at a time.
void WillFind(std::uint64_t nameHash);
inline void WillFind(std::string_view name) { WillFind(NameHash(name)); }
// Calls Action for each clause of Clauses, first to last; along a long list, the names
// of the clauses a few places ahead are fetched meanwhile.
template <typename Action>
void ForEachClause(const NodeList& clauses, Action action) {
  constexpr int Lead = 8;
  ListNode* ahead = clauses.Count > Lead ? clauses.First() : nullptr;
  for (int i = 0; i < Lead && ahead; ++i, ahead = clauses.Next(ahead))
    WillFind(static_cast<const Clause*>(ahead)->NameView());
  for (ListNode* n = clauses.First(); n; n = clauses.Next(n)) {
    if (ahead) {
      WillFind(static_cast<const Clause*>(ahead)->NameView());
      ahead = clauses.Next(ahead);
    }
    action(static_cast<Clause*>(n));
  }
}

// The first attribute of AttributeList named Name; none when there is none.
Attribute* AttributeNamed(std::string_view name);
// The same, or when there is none, the attribute that Make creates (in front of
// AttributeList, named Name), taken in as AttributeCreated takes it: one look-up for both.
// NameHash is NameHash(Name).
Attribute* AttributeNamedOrMade(std::string_view name, std::uint64_t nameHash,
                                Attribute* (*make)(std::string_view name));
// The first rule from Start onwards (in RuleList order) with a conclusion about Name.
// From the first rule, or from the one after a rule that concludes Name, it takes
// constant time; from anywhere else, a step for each rule concluding Name before Start.
Rule* RuleConcluding(std::string_view name, Rule* start);
// The attribute of Rule's first premise and the first rule concluding its name, as
// AttributeNamed and RuleConcluding from the first rule give them, without a look-up by
// name: a chain of rules is walked down without one. False when Rule has no premise or
// no attribute carries its name.
bool FirstPremise(const Rule* rule, Attribute*& attribute, Rule*& firstConcluding);
// The first rule of RuleList that carries Number.
Rule* RuleNumbered(std::int32_t number);
// The first item of List (an attribute's Values or LegalValues) that holds Value.
TextItem* ItemHolding(const NodeList& list, std::string_view value);
// The same of an attribute's LegalValues, or when none holds Value, the item that Add
// appends to them, taken in as LegalValueAdded takes it: one look-up for both.
TextItem* LegalValueHeldOrAdded(NodeList& legalValues, const Text& value,
                                TextItem* (*add)(NodeList& legalValues, const Text& value));

}  // namespace kb_index
