// Loading the rule file: the file dialog and the statements.
#pragma once

#include <cstdint>

#include "platform/text.h"

extern Text GoalName;
extern bool GoalDefined;
extern bool IntroDefined;
extern std::int32_t RuleCount;

// Finds, opens and reads the rule file into the knowledge base, or ends the program.
void LoadRuleFile();
