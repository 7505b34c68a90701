// Loading the rule file: the file dialog and the statements.
#pragma once

#include <cstdint>
#include <string>

#include "kb/lists.h"
#include "platform/text.h"
#include "reader/scanner.h"

extern Text GoalName;
// The name the rule file opened by, the EXPERT$ prefix in front when only that opened it;
// empty until one opens.
extern std::string RuleFileName;
extern bool GoalDefined;
extern bool IntroDefined;
extern std::int32_t RuleCount;

// Finds, opens and reads the rule file into the knowledge base, or ends the program.
void LoadRuleFile();
// Asks for the rule file until it opens (or the user gives up) and attaches ReadBuffer.
void OpenRuleFile(RuleScanner& scanner);

// Each reads its statement, the current token being its keyword.
void ParseRule(RuleScanner& scanner);
void ParsePrompt(RuleScanner& scanner);
void ParseGoal(RuleScanner& scanner);
void ParseIntro(RuleScanner& scanner);
void ParseAnswers(RuleScanner& scanner);
// Empties List and fills it with the clauses up to Terminator ("then" or "."), which
// it consumes.
void ParseClauseList(RuleScanner& scanner, NodeList& list, const Text& terminator,
                     bool isConclusion);
