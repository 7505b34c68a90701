// The rule file scanner: lines, tokens, comments and the parsing-error report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "platform/textfile.h"
#include "reader/load_events.h"

// A set over the 256 character codes.
class CharSet {
 public:
  constexpr explicit CharSet(std::string_view members) {
    for (char c : members) Members[static_cast<unsigned char>(c)] = true;
  }
  constexpr bool Contains(char c) const { return Members[static_cast<unsigned char>(c)]; }

 private:
  bool Members[256] = {};
};

// Only the space separates tokens: a tab is an ordinary character.
inline constexpr char Blank = ' ';
inline constexpr char CommentMark = '!';
inline constexpr CharSet SingleCharTokens("&(),.=?");
inline constexpr CharSet WordDelimiters(" &(),.=?");

inline constexpr int ReadBufferSize = 4096;

// The length of the token at the start of Rest, which does not begin with a blank: a
// punctuation mark alone, or a word up to the next blank or punctuation mark.
constexpr int TokenLength(std::string_view rest) {
  if (rest.empty()) return 0;
  if (SingleCharTokens.Contains(rest[0])) return 1;
  int length = 0;
  while (length < static_cast<int>(rest.size()) && !WordDelimiters.Contains(rest[length])) ++length;
  return length;
}

// The tokens of a line held in memory (the tool's case and answers files) by the rules
// NextToken reads a rule file with: comments are passed over, and one still open at the
// line's end goes on at the next line (InComment).
std::vector<std::string_view> ScanLineTokens(std::string_view line, bool& inComment);

// Everything the scanner and the statement parsers share while a file loads.
struct RuleScanner {
  std::uint8_t* ReadBuffer = nullptr;  // ReadBufferSize bytes while loading
  std::string FileName;                // whole, in the host's bytes: paths outgrow a Text
  TextFile RuleFile;
  Text Token;  // the current token; empty at the end of input
  Text Line;   // the current line: what it still holds begins at Taken
  std::int32_t Taken = 0;
  std::int32_t LineLength = 0;  // how long the line was when read
  StatementKind Statement = StatementKind::Rule;  // the statement being read
  std::int32_t StatementLine = 0;                 // and the line of its keyword
};

// Lines read from the rule file so far: the line of the current token.
extern std::int32_t LineNumber;

// Replaces Line by the next line of the file; at the end, Line becomes empty.
void ReadRuleLine(RuleScanner& scanner);
// The column, from 1, of the character at Position in what the line still holds, in the
// line as it was read.
std::int32_t ColumnInLine(const RuleScanner& scanner, int position);
// Makes Line hold only what the line still holds (Taken becomes 0).
void KeepRestOfLine(RuleScanner& scanner);
// Makes the next token of the file the current Token.
void NextToken(RuleScanner& scanner);
// Takes the next token, as NextToken would, when it is a word on the current line and no
// listener hears the tokens: Word views it in Line, and Token stays as it was. Otherwise
// takes nothing and returns false.
bool TakeWord(RuleScanner& scanner, std::string_view& word);
// Returns when Token begins with Wanted; otherwise records the failure, reports the
// parsing error, waits for a key and ends the program with exit code 1.
void Expect(RuleScanner& scanner, char wanted);

// Records Failure as the reason loading ends and tells the listener.
void ReportLoadFailure(const LoadFailure& failure);

void StripLeadingBlanks(Text& text);
// A copy with A to Z made lower case; every other character unchanged.
Text LowerCaseCopy(const Text& text);
// Whether LowerCaseCopy(Token) would be LowerCase.
bool IsKeyword(std::string_view token, std::string_view lowerCase);
inline bool IsKeyword(const Text& token, std::string_view lowerCase) { return IsKeyword(token.View(), lowerCase); }
