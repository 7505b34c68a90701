/*
 * Cuts the rule file into tokens, holding one line at a time. Taken divides Line into what is used
 * and what is left; NextToken and TakeWord both move it, so a parser may mix them. When a line is
 * used up, NextToken reads on through blank lines and comments, and an empty Token means the end
 * of input. Expect ends the program on a token that does not fit, recording the failure first.
 */
#include "reader/scanner.h"

#include <cstring>

#include "platform/console.h"
#include "platform/dos.h"
#include "screen/keyboard.h"

std::int32_t LineNumber = 0;

void ReadRuleLine(RuleScanner& scanner) {
  scanner.Taken = 0;
  // At the end LineNumber keeps its value, so an error there names the last line read.
  if (EndOfFile(scanner.RuleFile)) {
    scanner.Line = Text();
    return;
  }
  ReadTextLine(scanner.RuleFile, scanner.Line);
  scanner.LineLength = scanner.Line.Length();
  ++LineNumber;
  if (LoadListener* listener = CurrentLoadListener()) {
    listener->LineRead(LineNumber, scanner.Line, scanner.RuleFile.LineCut);
    if (scanner.RuleFile.AnyStoodIn)
      for (int column = 0; column < scanner.LineLength; ++column)
        if (const char32_t c = scanner.RuleFile.StoodIn[column]) listener->CharacterStoodIn(LineNumber, column + 1, c);
  }
}

// Counts from the end of the line, which stays the same when KeepRestOfLine cuts the front. A line
// read with 20 characters, cut to its last 12 and with 3 of those taken, gives 20 - (12 - 3) + 0 +
// 1 = 12 for position 0. Cutting the end of Line first would make the column wrong.
std::int32_t ColumnInLine(const RuleScanner& scanner, int position) {
  return scanner.LineLength - (scanner.Line.Length() - scanner.Taken) + position + 1;
}

// LineLength stays the length as read, since ColumnInLine works out from it how much was cut.
void KeepRestOfLine(RuleScanner& scanner) {
  scanner.Line.Delete(scanner.Taken);
  scanner.Taken = 0;
}

namespace {

void SkipBlanks(RuleScanner& scanner) {
  while (scanner.Taken < scanner.Line.Length() && scanner.Line[scanner.Taken] == Blank) ++scanner.Taken;
}

bool LineTaken(const RuleScanner& scanner) { return scanner.Taken == scanner.Line.Length(); }

// The place in Line of the next comment mark not taken yet, or -1.
int NextCommentMark(const RuleScanner& scanner) {
  // The search starts at Taken, but the result counts from the start of Line.
  const char* line = scanner.Line.Data();
  const void* mark =
      std::memchr(line + scanner.Taken, CommentMark, static_cast<std::size_t>(scanner.Line.Length() - scanner.Taken));
  return mark ? static_cast<int>(static_cast<const char*>(mark) - line) : -1;
}

// Leaves Taken at a token, or the line empty at the end of input.
[[gnu::noinline]] void SkipBlanksAndComments(RuleScanner& scanner) {
  for (;;) {
    SkipBlanks(scanner);
    // A loop, as several empty or blank lines may follow each other. At the end of the file Taken
    // stays at the line's end, which NextToken turns into an empty Token.
    while (LineTaken(scanner)) {
      if (EndOfFile(scanner.RuleFile)) return;
      ReadRuleLine(scanner);
      SkipBlanks(scanner);
    }
    if (scanner.Line[scanner.Taken] != CommentMark) return;
    // Noted now, because reading further lines to find the closing mark changes both.
    const std::int32_t openLine = LineNumber, openColumn = ColumnInLine(scanner, 0);
    // Without this step the search would take the opening mark for the closing one.
    ++scanner.Taken;
    int close;
    while ((close = NextCommentMark(scanner)) < 0) {
      if (EndOfFile(scanner.RuleFile)) {
        scanner.Line = Text();  // the comment runs to the end of the file
        scanner.Taken = 0;
        if (LoadListener* listener = CurrentLoadListener()) listener->CommentUnclosed(openLine, openColumn);
        return;
      }
      ReadRuleLine(scanner);
    }
    if (LoadListener* listener = CurrentLoadListener())
      listener->CommentRead(openLine, openColumn, LineNumber, ColumnInLine(scanner, close - scanner.Taken));
    // Goes round again: blanks, another comment or the line's end may follow the closing mark.
    scanner.Taken = close + 1;
  }
}

// The token just taken, with the column it began at.
[[gnu::noinline]] void TellTokenTaken(LoadListener& listener, const RuleScanner& scanner) {
  // Taken is already past the token, so its start lies at minus its length: "goal" opening a line
  // leaves Taken at 4, and -4 leads back to column 1.
  listener.TokenTaken(scanner.Token, LineNumber, ColumnInLine(scanner, -scanner.Token.Length()));
}

}  // namespace

void NextToken(RuleScanner& scanner) {
  // A reference, so it shows the new line if SkipBlanksAndComments reads one; the position is a
  // copy and must be fetched again.
  const Text& line = scanner.Line;
  // The usual case, taken in one step: blanks, then a token on the same line.
  int at = scanner.Taken;
  while (at < line.Length() && line[at] == Blank) ++at;
  scanner.Taken = at;
  if (at == line.Length() || line[at] == CommentMark) {
    SkipBlanksAndComments(scanner);
    at = scanner.Taken;
  }
  const char* rest = line.Data() + at;
  // A "!" opens a comment only where a token would begin; within a word it is an ordinary
  // character, so "a!b" is one token.
  const int length = TokenLength(std::string_view(rest, static_cast<std::size_t>(line.Length() - at)));
  scanner.Token.Assign(std::string_view(rest, static_cast<std::size_t>(length)));
  scanner.Taken = at + length;
  if (LoadListener* listener = CurrentLoadListener()) TellTokenTaken(*listener, scanner);
}

bool TakeWord(RuleScanner& scanner, std::string_view& word) {
  if (CurrentLoadListener()) return false;
  const Text& line = scanner.Line;
  int at = scanner.Taken;
  while (at < line.Length() && line[at] == Blank) ++at;
  scanner.Taken = at;  // NextToken passes over the blanks all the same
  // These cases are left to NextToken, which can read further lines and makes a punctuation mark
  // the current Token.
  if (at == line.Length() || line[at] == CommentMark || SingleCharTokens.Contains(line[at])) return false;
  const std::string_view rest(line.Data() + at, static_cast<std::size_t>(line.Length() - at));
  word = rest.substr(0, static_cast<std::size_t>(TokenLength(rest)));
  scanner.Taken = at + static_cast<int>(word.size());
  return true;
}

// The tokens are views into the caller's line, which must outlive them. "a !b! c" gives "a" and
// "c"; for "a !b" the search finds no closing mark, and inComment stays true for the next call.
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
  // The first character is enough for a punctuation mark, which is always a token by itself. An
  // empty Token, the end of input, never fits.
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

// Compares without making a copy. A capital in lowerCase would match nothing, since only the
// token's letters are folded.
bool IsKeyword(std::string_view token, std::string_view lowerCase) {
  if (token.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < token.size(); ++i) {
    const char c = token[i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) != lowerCase[i]) return false;
  }
  return true;
}

Text LowerCaseCopy(const Text& text) {
  Text copy(text.Data(), static_cast<std::size_t>(text.Length()));  // only the characters it holds
  for (int i = 0; i < copy.Length(); ++i)
    if (copy[i] >= 'A' && copy[i] <= 'Z') copy[i] = static_cast<char>(copy[i] + 32);
  return copy;
}
