// What loading tells besides the screen: where each statement began and why loading
// ended the program. The screen program keeps the failure to repeat it once the terminal
// is given back; the knowledge engineer's tool listens to every event.
#pragma once

#include <cstdint>

#include "kb/records.h"
#include "platform/text.h"
#include "reader/keywords.h"

struct LoadFailure {
  enum Kind : std::uint8_t { None, ParsingError, NoGoalStatement, SecondIntro } What = None;
  StatementKind Statement = StatementKind::Rule;
  std::int32_t StatementLine = 0;  // the line of the failing statement's keyword
  std::int32_t Line = 0;           // the line of the token where it failed
  char Wanted = 0;                 // a parsing error: the character the statement needed
  Text Found;                      // and the token found instead; empty at the end of the file
};

// The failure that ended the last load; What is None while loading goes well.
extern LoadFailure LastLoadFailure;

// Hears the reader's events as they happen. Every event does nothing unless overridden.
class LoadListener {
 public:
  virtual ~LoadListener() = default;
  virtual void StatementBegun(StatementKind, std::int32_t /*line*/) {}
  // Rule has just joined RuleList; Line is its "if".
  virtual void RuleRead(const Rule&, std::int32_t /*line*/) {}
  // Called before the program is ended for Failure.
  virtual void LoadFailed(const LoadFailure&) {}
  // Line has been read; Cut when the file's line was longer and its rest is skipped.
  virtual void LineRead(std::int32_t /*line*/, const Text& /*text*/, bool /*cut*/) {}
  // The character C of the line just read, which code page 437 lacks, is read as the
  // stand-in at Column (from 1).
  virtual void CharacterStoodIn(std::int32_t /*line*/, std::int32_t /*column*/, char32_t /*c*/) {}
  // Token is the current token now; Column counts from 1 in its line.
  virtual void TokenTaken(const Text& /*token*/, std::int32_t /*line*/, std::int32_t /*column*/) {}
  // The current token stands between statements and opens none: it is passed over.
  virtual void WordSkipped(const Text& /*word*/) {}
  // A clause has been read, the token that ends it ("&", "then" or ".") included.
  virtual void ClauseRead(const Text& /*name*/, const Text& /*value*/, bool /*isConclusion*/) {}
  // A prompt statement for Name has been read to its "?".
  virtual void PromptRead(const Text& /*name*/) {}
  // A value of an answers statement has been read, the token that ends it ("&" or ".")
  // being the current one.
  virtual void AnswerListed(const Text& /*value*/) {}
  // An answers statement for Name has been read to its ".".
  virtual void AnswersRead(const Text& /*name*/) {}
  // The current token is a goal statement's name; Duplicate when a goal came before.
  virtual void GoalRead(const Text& /*name*/, bool /*duplicate*/) {}
  // The comment opened at Line and Column runs to the end of the file.
  virtual void CommentUnclosed(std::int32_t /*line*/, std::int32_t /*column*/) {}
  // A comment opened at Line and Column has closed at CloseLine and CloseColumn.
  virtual void CommentRead(std::int32_t /*line*/, std::int32_t /*column*/, std::int32_t /*closeLine*/,
                           std::int32_t /*closeColumn*/) {}
  // The introduction ended at the full stop at Line and Column, and Dropped, the rest of
  // that line, is not read; Column is 0 when it ran to the end of the file instead.
  virtual void IntroEnded(std::int32_t /*line*/, std::int32_t /*column*/, const Text& /*dropped*/) {}
};

// The listener of the loads to come; none (the screen program's case) by default.
void SetLoadListener(LoadListener* listener);
LoadListener* CurrentLoadListener();
