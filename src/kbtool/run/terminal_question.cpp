#include "kbtool/run/terminal_question.h"

#include <cstdio>
#include <iostream>

#include "kbtool/common/answers.h"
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

// A line as the terminal's own line editing gave it (UTF-8); none at the end of input.
// The tool never changes the terminal's modes, so it has none to give back on any signal
// or to take again after a stop.
std::optional<std::string> ReadTypedLine() {
  std::fputs("> ", stderr);
  std::fflush(stderr);
  std::string line;
  if (!std::getline(std::cin, line)) return std::nullopt;
  return line;
}

// Control characters in a line are dropped (a lone Esc among them); a cursor key (Esc then
// "[" or "O") makes the line one to type again, as it moved nothing.
bool HasCursorKey(const std::string& line) {
  for (std::size_t at = line.find('\x1b'); at != std::string::npos; at = line.find('\x1b', at + 1))
    if (at + 1 < line.size() && (line[at + 1] == '[' || line[at + 1] == 'O')) return true;
  return false;
}

std::string WithoutControls(const std::string& line) {
  std::string kept;
  for (char c : line)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) kept += c;
  return kept;
}

}  // namespace

std::optional<std::string> AskOnTerminal(const Question& q, const RuleLines& lines) {
  ShowMenu(q);
  for (;;) {
    std::optional<std::string> line = ReadTypedLine();
    if (!line) {
      std::fputs("\n", stderr);
      return std::nullopt;
    }
    if (HasCursorKey(*line)) {
      std::fputs("cursor keys do not edit here: the terminal's own keys do (Backspace, Ctrl-U, "
                 "Ctrl-W); type the answer again\n",
                 stderr);
      continue;
    }
    const std::string typed = HostToCp437(WithoutControls(*line));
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
