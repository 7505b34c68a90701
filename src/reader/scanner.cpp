#include "reader/scanner.h"

#include "platform/console.h"
#include "platform/dos.h"
#include "screen/keyboard.h"

std::int32_t LineNumber = 0;

void ReadRuleLine(RuleScanner& scanner) {
  if (EndOfFile(scanner.RuleFile)) {
    scanner.Line = Text();
    return;
  }
  ReadTextLine(scanner.RuleFile, scanner.Line);
  scanner.LineLength = scanner.Line.Length();
  ++LineNumber;
  if (LoadListener* listener = CurrentLoadListener())
    listener->LineRead(LineNumber, scanner.Line, scanner.RuleFile.LineCut);
}

std::int32_t ColumnInLine(const RuleScanner& scanner, int position) {
  return scanner.LineLength - scanner.Line.Length() + position + 1;
}

namespace {

// Leaves Line starting with a token, or empty at the end of input.
void SkipBlanksAndComments(RuleScanner& scanner) {
  for (;;) {
    StripLeadingBlanks(scanner.Line);
    while (scanner.Line.IsEmpty()) {
      if (EndOfFile(scanner.RuleFile)) return;
      ReadRuleLine(scanner);
      StripLeadingBlanks(scanner.Line);
    }
    if (scanner.Line[0] != CommentMark) return;
    const std::int32_t openLine = LineNumber, openColumn = ColumnInLine(scanner, 0);
    scanner.Line.Delete(1);
    int close;
    while ((close = scanner.Line.Find(CommentMark)) < 0) {
      if (EndOfFile(scanner.RuleFile)) {
        scanner.Line = Text();  // the comment runs to the end of the file
        if (LoadListener* listener = CurrentLoadListener()) listener->CommentUnclosed(openLine, openColumn);
        return;
      }
      ReadRuleLine(scanner);
    }
    if (LoadListener* listener = CurrentLoadListener())
      listener->CommentRead(openLine, openColumn, LineNumber, ColumnInLine(scanner, close));
    scanner.Line.Delete(close + 1);
  }
}

}  // namespace

void NextToken(RuleScanner& scanner) {
  Text& line = scanner.Line;
  // The usual case, taken in one step: blanks, then a token on the same line.
  int start = 0;
  while (start < line.Length() && line[start] == Blank) ++start;
  if (start == line.Length() || line[start] == CommentMark) {
    SkipBlanksAndComments(scanner);
    start = 0;
  }
  const char* rest = line.Data() + start;
  const int available = line.Length() - start;
  const int length = TokenLength(std::string_view(rest, static_cast<std::size_t>(available)));
  // The token is made where it stays: a Text is 256 bytes, a token a few of them.
  Text& token = scanner.Token;
  token.Truncate(0);
  for (int i = 0; i < length; ++i) token += rest[i];
  const std::int32_t column = ColumnInLine(scanner, start);
  line.Delete(start + length);
  if (LoadListener* listener = CurrentLoadListener()) listener->TokenTaken(scanner.Token, LineNumber, column);
}

std::vector<std::string_view> ScanLineTokens(std::string_view line, bool& inComment) {
  std::vector<std::string_view> tokens;
  std::size_t at = 0;
  while (at < line.size()) {
    if (inComment) {
      const std::size_t close = line.find(CommentMark, at);
      if (close == std::string_view::npos) break;
      inComment = false;
      at = close + 1;
    } else if (line[at] == Blank) {
      ++at;
    } else if (line[at] == CommentMark) {
      inComment = true;
      ++at;
    } else {
      const std::size_t length = static_cast<std::size_t>(TokenLength(line.substr(at)));
      tokens.push_back(line.substr(at, length));
      at += length;
    }
  }
  return tokens;
}

void ReportLoadFailure(const LoadFailure& failure) {
  LastLoadFailure = failure;
  if (LoadListener* listener = CurrentLoadListener()) listener->LoadFailed(failure);
}

void Expect(RuleScanner& scanner, char wanted) {
  if (!scanner.Token.IsEmpty() && scanner.Token[0] == wanted) return;
  ReportLoadFailure({.What = LoadFailure::ParsingError,
                     .Statement = scanner.Statement,
                     .StatementLine = scanner.StatementLine,
                     .Line = LineNumber,
                     .Wanted = wanted,
                     .Found = scanner.Token});
  WriteLine();
  SetTextColour(4);
  WriteText("Parsing error: ");
  WriteChar(wanted);
  WriteText(" expected, not \"");
  WriteText(scanner.Token);
  WriteLine("\"");
  WriteText("Error occurred at line ");
  WriteNumber(LineNumber);
  WriteLine();
  WriteText("Press any key to continue ");
  ReadKeyCode();
  Halt(1);
}

void StripLeadingBlanks(Text& text) {
  int n = 0;
  while (n < text.Length() && text[n] == Blank) ++n;
  if (n > 0) text.Delete(n);
}

Text LowerCaseCopy(const Text& text) {
  Text copy(text.Data(), static_cast<std::size_t>(text.Length()));  // only the characters it holds
  for (int i = 0; i < copy.Length(); ++i)
    if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = static_cast<char>(copy[i] + 32);
  return copy;
}
