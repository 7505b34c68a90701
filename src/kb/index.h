// The index beside the knowledge base's lists: the attribute of a name, the rules that
// conclude a name in RuleList order, the rule of a number, and whether a long list of
// values holds a value. It gives exactly the answers that walking the lists gives; the
// lists stay as they are. Its memory is the program's own, not the emulated heap's.
//
// It never disagrees with the lists: every look-up first compares what it indexed with
// the list as it is now (its first and last node and its count, and the heap the records
// are on). Nodes added where the program adds them (attributes at the front of
// AttributeList, rules at the end of RuleList, values at either end of a value list) are
// taken in incrementally; any other change to a list, or a list on another run's heap,
// makes the index forget that list and take it in anew.
#pragma once

#include <cstdint>
#include <string_view>

#include "kb/records.h"

namespace kb_index {

// Forgets everything (start-up calls this where it empties the lists).
void Reset();

// The first attribute of AttributeList named Name; none when there is none.
Attribute* AttributeNamed(std::string_view name);
// Records an attribute that has just been inserted at the front of AttributeList.
void AttributeInserted(Attribute* attribute);

// Takes in a rule that has just been appended to RuleList (while its texts are at hand).
void RuleAppended(Rule* rule);
// The first rule from Start onwards (in RuleList order) with a conclusion about Name.
Rule* RuleConcluding(std::string_view name, Rule* start);
// The first rule of RuleList that carries Number.
Rule* RuleNumbered(std::int32_t number);

// The first item of List (a list of TextItems) that holds Value.
TextItem* ItemHolding(const NodeList& list, std::string_view value);
// List has been emptied (or is about to be): what the index kept about it goes.
void ListEmptied(const NodeList& list);

// How often the index has taken a list in anew rather than incrementally since the last
// Reset (for the tests: a run of the program itself never needs to).
std::uint64_t Rebuilds();

}  // namespace kb_index
