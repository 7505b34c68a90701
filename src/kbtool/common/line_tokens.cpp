/*
 * Cuts a single line into tokens with the reader's own scanner, set up as if the line were the
 * file's last, and works out each token's column from how far the scanner has got.
 */
#include "kbtool/common/line_tokens.h"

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
    // A token of 4 characters that ends at column 10 begins at 10 - 4 + 1 = 7.
    const std::int32_t column = end - scanner.Token.Length() + 1;
    tokens.push_back({std::string(scanner.Token.View()), {lineNumber, column}});
  }
}

bool BeginsStatementAt(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end) {
  return BeginsStatementAt([&](std::size_t i) -> std::string_view { return tokens[i].Text; }, tokens.size(), at, end);
}
