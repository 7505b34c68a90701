#include "kbtool/run/terminal_question.h"

#include <cstdio>

#include "kbtool/common/answers.h"
#include "kbtool/run/line_editor.h"
#include "platform/console.h"
#include "platform/cp437.h"

namespace {

void ShowLine(const std::string& utf8) { std::fprintf(stderr, "%s\n", utf8.c_str()); }

void ShowMenu(const Question& q) {
  ShowLine(Cp437ToUtf8(q.Wording));
  if (q.Values.empty()) return;
  std::fputs("  0 - explanation\n", stderr);
  for (std::size_t k = 0; k < q.Values.size(); ++k)
    std::fprintf(stderr, "  %zu - %s\n", k + 1, Cp437ToUtf8(q.Values[k]).c_str());
}

void ShowExplanation(const Question& q, const RuleLines& lines) {
  if (q.AskingRule == 0) {
    ShowLine("this question is the goal of the consultation");
    return;
  }
  ShowLine("asked in order to solve " + RuleAndLine(q.AskingRule, lines) + ":");
  for (const std::string& row : RuleRows(q.AskingRule)) ShowLine("  " + row);
}

// The value that Typed picks: a number of the menu or one of the values; none otherwise.
std::optional<std::string> Picked(const Question& q, const std::string& typed) {
  const std::string form = ReaderForm(typed);
  for (const std::string& value : q.Values)
    if (value == form) return value;
  if (!form.empty() && form.find_first_not_of("0123456789") == std::string::npos &&
      form.size() < 6) {
    const std::size_t k = std::stoul(form);
    if (k >= 1 && k <= q.Values.size()) return q.Values[k - 1];
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AskOnTerminal(const Question& q, const RuleLines& lines) {
  LineEditor terminal;
  ShowMenu(q);
  for (;;) {
    std::optional<std::string> line = terminal.Read("> ");
    if (!line) return std::nullopt;
    const std::string typed = HostToCp437(*line);
    // A typed answer is taken as typed, as the question screen's line input takes it.
    if (q.Values.empty()) return typed.substr(0, LineInputMax);
    if (Trimmed(typed) == "0") {
      ShowExplanation(q, lines);
      continue;
    }
    if (std::optional<std::string> value = Picked(q, typed)) return value;
    std::fprintf(stderr, "give a number from 0 to %zu, or one of the values\n", q.Values.size());
  }
}
