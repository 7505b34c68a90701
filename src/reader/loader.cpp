#include "reader/loader.h"

Text GoalName;
bool GoalDefined = false;
bool IntroDefined = false;
std::int32_t RuleCount = 0;

void LoadRuleFile() {}
