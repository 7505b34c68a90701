// What the 80 x 25 screens will break inside a word: the question line and the result
// line in the consultation window, a rule in the pop-up, a value in its menu row. The
// texts are worded by the program's own functions, while the knowledge base stands.
#include <algorithm>
#include <functional>
#include <optional>

#include "control/consultation.h"
#include "inference/display.h"
#include "inference/questions.h"
#include "inference/solver.h"
#include "kb/records.h"
#include "kbtool/check/checks.h"

namespace {

constexpr int ConsultationColumns = 75;  // screen columns 3 to 77
constexpr int PopupColumns = 66;         // screen columns 8 to 73
constexpr int MenuRowColumns = 74;       // a menu row, from window column 2, is cut there

// The word that the console's wrapping at the window's edge cuts in two, when Text is
// written from column 1 of a window Columns wide.
std::optional<std::string> WordCut(const std::string& text, int columns) {
  for (std::size_t end = columns; end < text.size(); end += columns) {
    if (text[end - 1] == ' ' || text[end] == ' ') continue;
    std::size_t from = text.rfind(' ', end - 1), to = text.find(' ', end);
    from = from == std::string::npos ? 0 : from + 1;
    return text.substr(from, to == std::string::npos ? std::string::npos : to - from);
  }
  return std::nullopt;
}

std::string Worded(const std::function<void(const TextSink&)>& word) {
  std::string text;
  word([&](const Text& piece) { text += piece.View(); });
  return text;
}

void AddWrap(FileFindings& findings, Position at, const std::string& what, const std::string& text,
             int columns, const char* where, std::string about) {
  const std::optional<std::string> cut = WordCut(text, columns);
  if (!cut) return;
  Finding& f = findings.Add(at, Severity::Warning, "screen-fit",
                            what + " is " + std::to_string(text.size()) +
                                " characters long: " + where + " is " + std::to_string(columns) +
                                " columns wide, so the line breaks inside " + Quoted(*cut));
  f.SetAbout({std::move(about)});
}

// Where each value is first named, by attribute and value.
Position FirstNamed(const KbCopy& kb, int pair) {
  for (const RuleCopy& r : kb.Rules)
    for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions})
      for (const ClauseCopy& c : *clauses)
        if (c.Pair == pair) return kb.TraceOf(c).ValueAt();
  return {};
}

void CheckQuestions(const KbCopy& kb, FileFindings& findings) {
  for (const AttributeCopy& a : kb.Attributes) {
    if (a.Concluded && !a.HasPrompt) continue;
    const Text name(a.Name);
    const Attribute* attr = FindAttribute(name, false);
    const std::string question =
        Worded([&](const TextSink& sink) { WordQuestion(name, attr, sink); });
    AddWrap(findings, a.PromptAt, "the question " + Quoted(question), question, ConsultationColumns,
            "the consultation window", AboutAttribute(a.Name));
  }
}

void CheckMenuRows(const KbCopy& kb, FileFindings& findings) {
  std::vector<bool> seen(kb.Pairs);
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseCopy& c : r.Premises) {
      const AttributeCopy& a = kb.Attributes[c.Attribute];
      // An unlisted value is no row of the menu.
      if (seen[c.Pair] || a.Concluded || c.Unlisted) continue;
      seen[c.Pair] = true;
      // The row's number is looked for only when the row may be too long with it: a menu of
      // many short values is not gone through once for each of them.
      if (std::to_string(a.LegalValues.size()).size() + 3 + c.Value.size() <= MenuRowColumns) continue;
      std::size_t number = 1;
      while (number <= a.LegalValues.size() && a.LegalValues[number - 1] != c.Value) ++number;
      const std::string row = std::to_string(number) + " - " + c.Value;
      if (static_cast<int>(row.size()) <= MenuRowColumns) continue;
      Finding& f =
          findings.Add(FirstNamed(kb, c.Pair), Severity::Warning, "screen-fit",
                       "the menu row " + Quoted(row) + " is " + std::to_string(row.size()) +
                           " characters long: a menu row holds " + std::to_string(MenuRowColumns) +
                           ", so the user sees only " + Quoted(row.substr(0, MenuRowColumns)));
      f.SetAbout({AboutValue(c.Name, c.Value)});
    }
  }
}

void CheckRuleLines(const KbCopy& kb, FileFindings& findings) {
  for (const RuleCopy& r : kb.Rules) {
    // A rule shows a clause a line: only a rule with a clause as long as a line is worded.
    std::size_t longest = 0;
    for (const ClauseRun* clauses : {&r.Premises, &r.Conclusions})
      for (const ClauseCopy& c : *clauses)
        longest = std::max(longest, c.Name.size() + c.Value.size());
    constexpr std::size_t AroundAClause = 9;  // "Then ", " = ", and " &" or "."
    if (longest + AroundAClause <= PopupColumns) continue;
    const Rule* rule = RuleNumbered(r.Number);
    if (!rule) continue;
    const std::string text(rule->FormatRule().View());
    for (std::size_t from = 0; from < text.size();) {
      std::size_t to = text.find("\r\n", from);
      if (to == std::string::npos) to = text.size();
      const std::string line = text.substr(from, to - from);
      AddWrap(findings, r.At, "the line " + Quoted(line) + " of rule " + std::to_string(r.Number),
              line, PopupColumns, "the pop-up that shows rules", AboutRule(r.Number));
      from = to + 2;
    }
  }
}

// The result line of each value of the goal, as the result screen words it when the
// goal holds that value alone.
void CheckResults(const KbCopy& kb, FileFindings& findings) {
  if (kb.GoalAttribute < 0) return;
  std::vector<bool> seen(kb.Pairs);
  const Text goal(kb.Goal);
  for (const RuleCopy& r : kb.Rules) {
    for (const ClauseCopy& c : r.Conclusions) {
      if (c.Attribute != kb.GoalAttribute || seen[c.Pair]) continue;
      seen[c.Pair] = true;
      // Only a line longer than the window can break; the rest need no wording.
      if (static_cast<int>(ResultLabel.Length() + c.Name.size() + 3 + c.Value.size()) <=
          ConsultationColumns)
        continue;
      AssertValue(goal, Text(c.Value));
      const std::string result =
          std::string(ResultLabel.View()) +
          Worded([&](const TextSink& sink) { WordValues(FindAttribute(goal, false), sink); });
      ResetConsultation();
      AddWrap(findings, kb.TraceOf(c).ValueAt(), "the result " + Quoted(result), result,
              ConsultationColumns, "the consultation window", AboutValue(c.Name, c.Value));
    }
  }
}

}  // namespace

void CheckScreenFit(const KbCopy& kb, FileFindings& findings) {
  CheckQuestions(kb, findings);
  CheckMenuRows(kb, findings);
  CheckRuleLines(kb, findings);
  CheckResults(kb, findings);
}
