// The result of a consultation and the rules that fired for it.
#pragma once

#include "kb/records.h"

// The attribute's name, " = " and its values (or "undefined"), and a line end.
void ShowValues(const Attribute* attr);

// The fired rules, one at a time in firing order, in the pop-up.
void ShowReasoning();

// One fired rule in the open pop-up, then a key.
void ShowFiredRule(const FiredRule* fired);
