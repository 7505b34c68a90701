// The result of a consultation and the rules that fired for it.
#pragma once

#include "kb/records.h"

// What the cycle writes before ShowValues on the result screen.
inline const Text ResultLabel = "Result ==> ";
// What the reasoning shows when the goal was asked and no rule fired.
inline const Text NoRulesFiredText =
    "The conclusion was without rules. Check your rule file for incompleteness.";

// The attribute's name, " = " and its values (or "undefined"), and a line end.
void ShowValues(const Attribute* attr);
// The same line's words, without the line end, piece by piece.
void WordValues(const Attribute* attr, const TextSink& write);

// The fired rules, one at a time in firing order, in the pop-up.
void ShowReasoning();

// One fired rule in the open pop-up, then a key.
void ShowFiredRule(const FiredRule* fired);
