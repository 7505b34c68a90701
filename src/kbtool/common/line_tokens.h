// The tokens of one line of a rule file, as the program's scanner cuts them: for text the
// reader passed over without reading it as statements (a comment, an introduction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/load_trace.h"
#include "reader/keywords.h"

// Line (code page 437) is line number LineNumber; a comment on it is passed over as the
// scanner does, and one that it leaves open ends the line.
std::vector<TracedToken> LineTokens(const std::string& line, std::int32_t lineNumber);

// Tokens[At] begins a statement as the reader would take it: "if" with an "=" after it
// before End, "prompt (", "goal (", "answers (", "intro =".
bool BeginsStatementAt(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end);
// The same of Count words that Word(i) gives one by one.
template <class Word>
bool BeginsStatementAt(const Word& word, std::size_t count, std::size_t at, std::size_t end) {
  const std::optional<StatementKind> kind = StatementOpenedBy(word(at));
  if (!kind) return false;
  if (*kind == StatementKind::Rule) {
    for (std::size_t i = at; i < end; ++i)
      if (word(i) == "=") return true;
    return false;
  }
  return at + 1 < count && word(at + 1) == (*kind == StatementKind::Intro ? "=" : "(");
}
