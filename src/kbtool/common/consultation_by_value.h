// One consultation of the loaded knowledge base by the program's own solver, its questions
// answered by value instead of on the question screen. Only while a knowledge base stands
// (inside the work of WithKnowledgeBase). Texts are code page 437, as the knowledge base's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kbtool/common/answers.h"
#include "reader/load_events.h"

struct Question {
  std::string Name;
  std::string Wording;              // as the question screen words it
  std::int32_t AskingRule = 0;      // 0: the goal itself is asked
  std::vector<std::string> Values;  // the menu's values; none: the answer is typed
  std::string Answer;
};

// A rule the solver tried that did not fire.
struct FailedTry {
  std::int32_t Rule = 0;
  int Premise = 0;                      // the premise it failed on, from 0
  std::vector<std::string> ValuesThen;  // what that premise's attribute held at the test
};

struct Consultation {
  std::vector<Question> Asked;         // in the order asked, each with its answer
  std::optional<Question> Unanswered;  // the question without an answer, where it stopped
  std::string Goal;
  std::vector<std::string> GoalValues;  // in the result line's order
  std::string ResultLine;               // as the result screen words it
  std::vector<std::int32_t> Fired;      // rule numbers in firing order
  std::vector<FailedTry> Failed;        // in the order tried
};

// The answer to a question, or none.
using AnswerSource = std::function<std::optional<std::string>(const Question&)>;

// What a consultation keeps of each rule that did not fire: the premise it failed on, and
// what that premise's attribute held then, which a walk of many consultations never reads.
enum class FailedTries { WithValuesThen, PremisesOnly };

// Empties the last consultation and consults the goal, answers coming from Source. The
// knowledge base holds this consultation's values and fired rules until the next.
Consultation ConsultByValue(const AnswerSource& source, FailedTries kept = FailedTries::WithValuesThen);

// The line of each rule's "if", heard while the knowledge base loads.
class RuleLines : public LoadListener {
 public:
  void RuleRead(const Rule& rule, std::int32_t line) override;
  std::int32_t LineOf(std::int32_t rule) const;  // 0 for a number no rule carries

 private:
  std::vector<std::int32_t> Lines;  // by rule number
};

// The rule numbered Number as the reasoning screen shows it, row by row, in UTF-8.
std::vector<std::string> RuleRows(std::int32_t number);

// "rule 7, line 30", the way messages name a rule.
std::string RuleAndLine(std::int32_t rule, const RuleLines& lines);

// "no answer for NAME (asked by rule N, line L); its values are: a, b", in UTF-8.
std::string NoAnswerMessage(const Question& question, const RuleLines& lines);

// Why no question could take the answer: it is not one of the values that the attribute's
// menu offers, or longer than a typed line holds. Empty for an answer that can be given.
std::string BadAnswerMessage(const Answer& answer);

// The values as a list for messages: "a, b, c" in UTF-8.
std::string ListedValues(const std::vector<std::string>& values);
