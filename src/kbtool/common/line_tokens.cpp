#include "kbtool/common/line_tokens.h"

#include <algorithm>

#include "reader/keywords.h"
#include "reader/scanner.h"

std::vector<TracedToken> LineTokens(const std::string& line, std::int32_t lineNumber) {
  RuleScanner scanner;
  scanner.RuleFile.AtEnd = true;  // no line after this one
  scanner.Line = Text(line);
  scanner.LineLength = scanner.Line.Length();
  std::vector<TracedToken> tokens;
  for (;;) {
    NextToken(scanner);
    if (scanner.Token.IsEmpty()) return tokens;
    // The token ends where what the line still holds begins.
    const std::int32_t end = ColumnInLine(scanner, 0) - 1;
    const std::int32_t column = end - scanner.Token.Length() + 1;
    tokens.push_back({std::string(scanner.Token.View()), {lineNumber, column}});
  }
}

bool BeginsStatementAt(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end) {
  const std::optional<StatementKind> kind = StatementOpenedBy(tokens[at].Text);
  if (!kind) return false;
  if (*kind == StatementKind::Rule)
    return std::any_of(tokens.begin() + static_cast<std::ptrdiff_t>(at),
                       tokens.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const TracedToken& t) { return t.Text == "="; });
  return at + 1 < tokens.size() &&
         tokens[at + 1].Text == (*kind == StatementKind::Intro ? "=" : "(");
}
