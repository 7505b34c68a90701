// Why a value was not reached, and how each goal value was: read from the consultation just
// held, while the knowledge base still holds it. Texts are code page 437.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kbtool/common/consultation_by_value.h"

// One rule that concludes the value in question, and what became of it.
struct RuleOutcome {
  std::int32_t Rule = 0;
  bool Tried = false;
  // Tried: the premise that failed and what its attribute held when it was tested.
  std::string Attribute, Value;
  std::vector<std::string> ValuesThen;
  // Not tried: the rule that settled the attribute first; 0 when it was never needed.
  std::int32_t SettledBy = 0;
};

struct WhyNot {
  std::string Name, Value;
  bool Reached = false;            // then nothing more to say
  std::vector<RuleOutcome> Rules;  // the rules that conclude it, in rule order
  bool Asked = false;              // the attribute was asked ...
  std::string Answer;              // ... and answered so
};

WhyNot ExplainWhyNot(const Consultation& c, const std::string& name, const std::string& value);

// How NAME = VALUE came about: answered, or by a fired rule from its premises' values.
struct Derivation {
  std::string Name, Value;
  bool Answered = false;
  std::int32_t Rule = 0;  // the rule that concluded it; 0 when answered, or when a cycle
                          // leads back to a value further up the chain
  std::vector<Derivation> From;
};

// One for each of the goal's values.
std::vector<Derivation> ExplainHow(const Consultation& c);
