/*
 * Consults with one case's answers and lists where the outcome departs from what the case expects.
 * A bad answer stops the case before the consultation, and a question without an answer leaves it
 * unfinished. Past those points the goal's values, the questions and the fired rules are compared
 * in turn, and any difference brings along the expect lines that --update writes.
 */
#include "kbtool/test/case_run.h"

#include <algorithm>
#include <map>

#include "platform/cp437.h"

namespace {

std::string Numbers(const std::vector<std::int32_t>& numbers) {
  std::string listed;
  for (std::int32_t n : numbers) {
    if (!listed.empty()) listed += ' ';
    listed += std::to_string(n);
  }
  return listed.empty() ? "none" : listed;
}

void AddDifference(std::vector<std::string>& out, const std::string& what,
                   const std::string& expected, const std::string& actual) {
  out.push_back("expected" + what + ": " + expected);
  out.push_back("actual" + what + ":   " + actual);
}

void CompareValues(const TestCase& t, const Consultation& c, std::vector<std::string>& out) {
  if (t.Values.empty()) {
    out.push_back("nothing expected: add expect: " + Cp437ToUtf8(c.Goal) +
                  " = VALUE, or run with --update");
    return;
  }
  std::vector<std::string> expected;
  for (const ExpectedValue& v : t.Values) {
    if (v.Name != c.Goal) {
      out.push_back("expect: " + Cp437ToUtf8(v.Name) + " is not the goal; the goal is " +
                    Cp437ToUtf8(c.Goal));
      return;
    }
    expected.push_back(v.Value);
  }
  // Sorting works on copies, so the message can still show both lists in their own order.
  std::vector<std::string> actual = c.GoalValues;
  const std::vector<std::string> shown = actual;
  // Duplicates count after sorting: "b, a" matches "a, b", but "a, a" does not match "a".
  if (!t.Ordered) {
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
  }
  if (expected == actual) return;
  std::vector<std::string> written;
  for (const ExpectedValue& v : t.Values) written.push_back(v.Value);
  AddDifference(out, "", Cp437ToUtf8(c.Goal) + " = " + ListedValues(written),
                Cp437ToUtf8(c.Goal) + " = " + ListedValues(shown));
}

}  // namespace

CaseResult RunCase(const TestCase& t, const RuleLines& lines) {
  CaseResult r;
  std::map<std::string, const Answer*> given;
  for (const Answer& a : t.Answers) given[a.Name] = &a;
  for (const Answer& a : t.Answers) {
    // The map keeps the last answer for each name, so an earlier one is skipped without being
    // checked.
    if (given[a.Name] != &a) continue;  // a later answer for the name counts instead
    if (std::string bad = BadAnswerMessage(a); !bad.empty())
      r.Differences.push_back(a.Origin + ": bad answer " + bad);
  }
  if (!r.Differences.empty()) return r;
  const Consultation c = ConsultByValue([&](const Question& q) -> std::optional<std::string> {
    if (auto it = given.find(q.Name); it != given.end()) return it->second->Value;
    return std::nullopt;
  });
  for (const Question& q : c.Asked) r.Answered.emplace_back(q.Name, q.Answer);
  r.Fired = c.Fired;
  // Fired and Answered are filled by now, so an unfinished case still adds to the coverage.
  // Finished stays false, which keeps --update from touching its expectations.
  if (c.Unanswered) {
    r.Differences.push_back(NoAnswerMessage(*c.Unanswered, lines));
    return r;
  }
  r.Finished = true;
  CompareValues(t, c, r.Differences);
  if (t.Asked) {
    std::vector<std::string> asked;
    for (const Question& q : c.Asked) asked.push_back(q.Name);
    if (asked != *t.Asked)
      AddDifference(r.Differences, " asked", ListedValues(*t.Asked), ListedValues(asked));
  }
  if (t.Fired && c.Fired != *t.Fired)
    AddDifference(r.Differences, " fired", Numbers(*t.Fired), Numbers(c.Fired));
  if (!r.Differences.empty()) r.Expectations = ExpectationsOf(c, t);
  return r;
}
