// What loading tells besides the screen: where each statement began and why loading
// ended the program. The screen program keeps the failure to repeat it once the terminal
// is given back; the knowledge engineer's tool listens to every event.
#pragma once

#include <cstdint>

#include "kb/records.h"
#include "platform/text.h"

enum class StatementKind : std::uint8_t { Rule, Prompt, Goal, Intro };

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
};

// The listener of the loads to come; none (the screen program's case) by default.
void SetLoadListener(LoadListener* listener);
LoadListener* CurrentLoadListener();
