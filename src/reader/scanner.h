// The rule file scanner: lines, tokens, comments and the parsing-error report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Everything the scanner and the statement parsers share while a file loads.
struct RuleScanner {
  std::uint8_t* ReadBuffer = nullptr;  // ReadBufferSize bytes while loading
  std::string FileName;                // whole, in the host's bytes: paths outgrow a Text
  TextFile RuleFile;
  Text Token;  // the current token; empty at the end of input
  Text Line;   // what the current line still holds
  std::int32_t LineLength = 0;  // and how long it was when read: Line's place in it
  StatementKind Statement = StatementKind::Rule;  // the statement being read
  std::int32_t StatementLine = 0;                 // and the line of its keyword
};

// Lines read from the rule file so far: the line of the current token.
extern std::int32_t LineNumber;

// Replaces Line by the next line of the file; at the end, Line becomes empty.
void ReadRuleLine(RuleScanner& scanner);
// The column, from 1, of Line[Position] in the line as it was read.
std::int32_t ColumnInLine(const RuleScanner& scanner, int position);
// Makes the next token of the file the current Token.
void NextToken(RuleScanner& scanner);
// Returns when Token begins with Wanted; otherwise records the failure, reports the
// parsing error, waits for a key and ends the program with exit code 1.
void Expect(RuleScanner& scanner, char wanted);

// Records Failure as the reason loading ends and tells the listener.
void ReportLoadFailure(const LoadFailure& failure);

void StripLeadingBlanks(Text& text);
// A copy with A to Z made lower case; every other character unchanged.
Text LowerCaseCopy(const Text& text);
