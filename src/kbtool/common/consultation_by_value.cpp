/*
 * Runs the solver with two callbacks in place of the question screen: one hands each question to
 * the answer source, the other notes the rules that fail. A question without an answer is thrown
 * as NoAnswer through Solve and caught in ConsultByValue, which still reads the goal's values and
 * the fired rules from the solver's shared state. The other functions word rules, questions and
 * answers for messages, some of them looking things up in the same loaded knowledge base.
 */
#include "kbtool/common/consultation_by_value.h"

#include "inference/display.h"
#include "inference/questions.h"
#include "inference/solver.h"
#include "kb/records.h"
#include "kbtool/common/kb_texts.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "reader/loader.h"

namespace {

// Thrown through the solver when a question has no answer: the consultation ends there.
struct NoAnswer {
  Question Unanswered;
};

// An attribute that is not found or has no legal values leaves Values empty, which stands for a
// typed answer.
Question QuestionFor(const Text& name, std::int32_t askingRule) {
  const Attribute* attr = FindAttribute(name, false);
  Question q{.Name = StringOf(name), .AskingRule = askingRule};
  WordQuestion(name, attr, [&](const Text& words) { q.Wording += words.View(); });
  if (attr) q.Values = TextsOf(attr->LegalValues);
  return q;
}

}  // namespace

Consultation ConsultByValue(const AnswerSource& source, FailedTries kept) {
  ResetConsultation();
  Consultation c;
  // Both callbacks refer to the local c, and this one to the caller's source, so they are taken
  // off again below before the function returns.
  SetAsker([&](const Text& name, std::int32_t askingRule) {
    Question q = QuestionFor(name, askingRule);
    std::optional<std::string> answer = source(q);
    if (!answer) throw NoAnswer{q};
    q.Answer = std::move(*answer);
    // A question is recorded only once it has its answer. q is moved from here, so the answer is
    // read back from the list.
    c.Asked.push_back(std::move(q));
    return Text(c.Asked.back().Answer);
  });
  SetRuleFailedListener([&](const Rule& rule, const Clause& premise) {
    int index = 0;
    // Compares addresses, so premise must be the rule's own list node and not a copy.
    for (ListNode* n = rule.Premises.First(); n != &premise; n = rule.Premises.Next(n)) ++index;
    const Attribute* attr = kept == FailedTries::WithValuesThen ? FindAttribute(premise.GetAttrName(), false) : nullptr;
    c.Failed.push_back({rule.Number, index, attr ? TextsOf(attr->Values) : std::vector<std::string>{}});
  });
  try {
    Solve(GoalName, 0);
  } catch (const NoAnswer& stop) {
    c.Unanswered = stop.Unanswered;
  }
  SetAsker({});
  SetRuleFailedListener({});
  c.Goal = StringOf(GoalName);
  if (const Attribute* goal = FindAttribute(GoalName, false)) {
    c.GoalValues = TextsOf(goal->Values);
    c.ResultLine = StringOf(ResultLabel);
    WordValues(goal, [&](const Text& words) { c.ResultLine += words.View(); });
  }
  FiredList.ForEach([&](ListNode* n) { c.Fired.push_back(static_cast<FiredRule*>(n)->Number); });
  return c;
}

void RuleLines::RuleRead(const Rule& rule, std::int32_t line) {
  if (rule.Number < 0) return;
  const auto number = static_cast<std::size_t>(rule.Number);
  // Room is made up to the rule's number: if rule 3 is read first there are four entries, and 0 to
  // 2 hold 0 until rules with those numbers are read.
  if (Lines.size() <= number) Lines.resize(number + 1);
  Lines[number] = line;
}

std::int32_t RuleLines::LineOf(std::int32_t rule) const {
  if (rule < 0 || static_cast<std::size_t>(rule) >= Lines.size()) return 0;
  return Lines[static_cast<std::size_t>(rule)];
}

std::vector<std::string> RuleRows(std::int32_t number) {
  std::vector<std::string> rows;
  const Rule* rule = RuleNumbered(number);
  if (!rule) return rows;
  std::string text(rule->FormatRule().View());
  // The text "a\r\nb" gives the row "a" in this loop and "b" after it, as the last row has no line
  // end to find.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos; text.erase(0, at + 2))
    rows.push_back(Cp437ToUtf8(text.substr(0, at)));
  rows.push_back(Cp437ToUtf8(text));
  return rows;
}

std::string RuleAndLine(std::int32_t rule, const RuleLines& lines) {
  return "rule " + std::to_string(rule) + ", line " + std::to_string(lines.LineOf(rule));
}

std::string ListedValues(const std::vector<std::string>& values) {
  std::string listed;
  for (const std::string& v : values) {
    if (!listed.empty()) listed += ", ";
    listed += Cp437ToUtf8(v);
  }
  return listed;
}

std::string NoAnswerMessage(const Question& q, const RuleLines& lines) {
  std::string message = "no answer for " + Cp437ToUtf8(q.Name) + " (";
  message +=
      q.AskingRule == 0 ? "asked as the goal" : "asked by " + RuleAndLine(q.AskingRule, lines);
  if (q.Values.empty()) return message + "); it takes any typed value";
  // A value that holds a comma is quoted, so that the list still reads as one.
  std::string listed;
  for (const std::string& v : q.Values)
    listed += (listed.empty() ? "" : ", ") + (v.find(',') == std::string::npos ? Cp437ToUtf8(v) : "\"" + Cp437ToUtf8(v) + "\"");
  return message + "); its values are: " + listed;
}

std::string BadAnswerMessage(const Answer& a) {
  const Attribute* attr = FindAttribute(Text(a.Name), false);
  const std::string clause = Cp437ToUtf8(a.Name) + " = " + Cp437ToUtf8(a.Value);
  // An attribute the knowledge base does not hold gets the same length test as one whose answer is
  // typed.
  if (!attr || attr->LegalValues.IsEmpty()) {
    if (a.Value.size() <= static_cast<std::size_t>(LineInputMax)) return {};
    return clause + ": a typed answer holds at most " + std::to_string(LineInputMax) +
           " characters";
  }
  if (attr->IsLegalValue(Text(a.Value))) return {};
  return clause + ": not one of " + Cp437ToUtf8(a.Name) +
         "'s values: " + ListedValues(TextsOf(attr->LegalValues));
}
