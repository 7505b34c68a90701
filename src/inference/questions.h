// Questions to the user, with the explanation of why each is asked.
#pragma once

#include <cstdint>

#include "kb/records.h"
#include "platform/text.h"

// Asks for a value of the attribute Name in the consultation window: a menu of its legal
// values, or a typed line when it has none. AskingRule is the rule that needs the answer.
Text AskValue(const Text& name, std::int32_t askingRule);

// The question line: the attribute's prompt, or "What is the value of " and the name.
void ShowQuestion(const Text& name, const Attribute* attr);
// The question line's words, without the line end, piece by piece.
void WordQuestion(const Text& name, const Attribute* attr, const TextSink& write);

// The explanation pop-up: the rule numbered AskingRule, or that the goal is asked.
void ShowAskingRule(std::int32_t askingRule);
