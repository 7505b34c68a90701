// Questions to the user, with the explanation of why each is asked.
#pragma once

#include <cstdint>

#include "kb/records.h"
#include "platform/text.h"

// Asks for a value of the attribute Name in the consultation window: a menu of its legal
// values, or a typed line when it has none. AskingRule is the rule that needs the answer.
Text AskValue(const Text& name, std::int32_t askingRule);

// What a consultation knows of the questions before this one: whether there is one to go
// back to, and the answer to light first when this question is asked again after going
// back (the menu otherwise starts on its explanation row).
struct QuestionHistory {
  bool HasPrevious = false;
  const Text* LastAnswer = nullptr;
};
// Thrown by AskValueWithHistory when the user asks for the previous question: Backspace
// or Left on the menu, when History has a previous question.
struct BackToPreviousQuestion {};
// AskValue in a consultation that can go back.
Text AskValueWithHistory(const Text& name, std::int32_t askingRule, const QuestionHistory& history);

// The question line: the attribute's prompt, or "What is the value of " and the name.
void ShowQuestion(const Text& name, const Attribute* attr);
// The question line's words, without the line end, piece by piece.
void WordQuestion(const Text& name, const Attribute* attr, const TextSink& write);

// The explanation pop-up: the rule numbered AskingRule, or that the goal is asked.
void ShowAskingRule(std::int32_t askingRule);
