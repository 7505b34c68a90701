// How the attributes of a knowledge base depend on one another through its rules: an
// attribute depends on the premises' attributes of every rule that concludes it. Both
// walks keep their own stacks, so a chain as long as the file allows is no danger.
#pragma once

#include <vector>

#include "kbtool/common/kb_copy.h"
#include "kbtool/common/table_allocator.h"

struct AskingPremise {
  int Rule = -1;  // -1: never reached from the goal through a premise
  int Premise = -1;
};

struct Reach {
  Table<bool> Attributes;  // solved in some consultation
  Table<bool> Rules;       // tried in some consultation
  // The premise through which the solver, trying the rules in their order, first comes
  // to each attribute: the rule whose explanation its first question shows.
  Table<AskingPremise> FirstAskedBy;
};

Reach WalkFromGoal(const KbCopy& kb);

// Attributes[0] -> Attributes[1] -> ... -> Attributes[0]: Rules[i] concludes
// Attributes[i] and has a premise on the next one.
struct Cycle {
  std::vector<int> Attributes;
  std::vector<int> Rules;
};

// One cycle for every group of attributes that depend on each other, in the order of
// their first attribute.
std::vector<Cycle> FindCycles(const KbCopy& kb);
