// Where the reader found each part of a rule file: the listener that keeps, in ordinary
// memory beside the program's lists, the lines and columns its records do not hold.
// Texts are kept as read (code page 437).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kbtool/common/position.h"
#include "kbtool/common/source_lines.h"
#include "kbtool/common/table_allocator.h"
#include "reader/load_events.h"

struct TracedToken {
  std::string Text;
  Position At;
};

// Where a rule's clause was read, in 12 bytes: a file of a million rules has millions.
class ClauseTrace {
 public:
  ClauseTrace() = default;
  ClauseTrace(Position name, Position value, bool odd);
  Position NameAt() const { return {NameLine, NameColumn}; }  // the first token of the name
  // The first token of the value, or the "=" before an empty one.
  Position ValueAt() const { return {ValueLine, ValueColumn}; }
  // The value holds what values seldom hold: LoadTrace::OddOf tells what.
  bool Odd() const { return HasOdd; }

  // What a value seldom holds, kept only for the few values that hold it.
  struct OddValue {
    std::int32_t LastLine = 0;  // the line of the token that ended the clause
    // "=", a keyword that begins a statement, a misspelt "then" in a premise.
    std::vector<TracedToken> Suspicious;
    std::vector<TracedToken> Value;  // all the value's tokens, when some are suspicious
    std::optional<Position> FullStop;  // a "." between two words of the value, as in "0.75"
  };

 private:
  std::int32_t NameLine = 0, ValueLine = 0;
  std::uint16_t NameColumn = 0;  // lines are read up to 255 characters
  std::uint16_t ValueColumn : 15 = 0;
  bool HasOdd : 1 = false;
};

struct RuleTrace {
  Position At;  // its "if"
  // Its clauses in the trace's Clauses, after the clauses of the rules before it: the
  // premises, then the conclusions.
  std::uint32_t Premises = 0, Conclusions = 0;
};

struct StatementTrace {
  StatementKind Kind = StatementKind::Rule;
  Position At;  // its keyword
  std::string Name;  // a prompt's attribute or the goal
  Position NameAt;   // the goal's name
  Position EndAt;    // a prompt's "?"
  // A prompt's text from the first word that begins a statement, as "prompt (" does.
  std::vector<TracedToken> Swallowed;
};

struct AnswersTrace {
  Position At;  // its keyword
  std::string Name;
  Position NameAt;
  // Each value as listed, at its first token (at the "=" or "&" before an empty one).
  std::vector<TracedToken> Values;
  // Words a value seldom holds ("=", a keyword that begins a statement).
  struct SuspiciousWord {
    std::size_t Value;  // an index into Values
    TracedToken Word;
    std::string Before;  // the value's words before it: the value meant
  };
  std::vector<SuspiciousWord> Suspicious;
  // When some are: the tokens from the first of them to the full stop, and that full stop.
  std::vector<TracedToken> Swallowed;
  Position EndAt;
};

struct SkippedRun {
  std::vector<TracedToken> Words;  // passed over one after another on one line
  bool GoesOn = false;  // the run of the line before ended at this line's end, no statement between
  int AfterRule = -1;   // the rule whose full stop its first word follows without a blank
  Position AfterRuleEnd;  // that full stop
  Position AfterRuleValueAt;  // the value of that rule's last conclusion; Line 0: none
};

struct CommentTrace {
  Position Open, Close;  // the two "!"
};

// A rule's clause ended by an "&", and the words after it that a name was made of when
// the "=" the program expected was missing.
struct AmpersandEnd {
  Position Ampersand;
  std::string Name, Value;  // the clause it ended
  std::vector<TracedToken> ReadAsName;
};

struct StoodIn {
  Position At;
  char32_t Character = 0;  // what the file holds there, which the code page lacks
};

struct IntroEnd {
  Position Stop;  // the full stop; Column 0 when it ran to the end of the file
  std::string Dropped;  // the rest of the full stop's line
};

class LoadTrace : public LoadListener {
 public:
  SourceLines Lines;                       // line N at N - 1
  std::vector<std::int32_t> CutLines;      // lines longer than a text
  std::vector<StoodIn> StandIns;           // characters read as the stand-in, in file order
  Table<RuleTrace> Rules;                  // rule N at N - 1
  Table<ClauseTrace> Clauses;              // of the rules, in the order of the file
  // What the odd values among them hold, by their index in Clauses, ascending.
  std::vector<std::pair<std::size_t, ClauseTrace::OddValue>> OddValues;
  std::vector<StatementTrace> Prompts, Goals, Intros;
  std::vector<AnswersTrace> Answers;       // in the order of the file
  std::vector<SkippedRun> Skipped;
  std::vector<CommentTrace> Comments;
  std::optional<Position> UnclosedComment;
  std::optional<AmpersandEnd> AmpersandBeforeFailure;
  std::optional<IntroEnd> IntroStop;
  Position StatementAt;  // the keyword of the statement read last
  std::optional<LoadFailure> Failure;
  Position FailureAt;  // the token where the failure was noticed

  void StatementBegun(StatementKind kind, std::int32_t line) override;
  void RuleRead(const Rule& rule, std::int32_t line) override;
  void LoadFailed(const LoadFailure& failure) override;
  void LineRead(std::int32_t line, const Text& text, bool cut) override;
  void CharacterStoodIn(std::int32_t line, std::int32_t column, char32_t c) override;
  void TokenTaken(const Text& token, std::int32_t line, std::int32_t column) override;
  void WordSkipped(const Text& word) override;
  void ClauseRead(const Text& name, const Text& value, bool isConclusion) override;
  void PromptRead(const Text& name) override;
  void AnswerListed(const Text& value) override;
  void AnswersRead(const Text& name) override;
  void GoalRead(const Text& name, bool duplicate) override;
  void CommentUnclosed(std::int32_t line, std::int32_t column) override;
  void CommentRead(std::int32_t line, std::int32_t column, std::int32_t closeLine, std::int32_t closeColumn) override;
  void IntroEnded(std::int32_t line, std::int32_t column, const Text& dropped) override;

  // What the value of the clause at Clauses[Index] seldom holds; null unless it is Odd.
  const ClauseTrace::OddValue* OddOf(std::size_t index) const;

 private:
  // A token where it stands in Lines: its text is read from there only when needed.
  struct PendingToken {
    std::int32_t Line = 0;
    std::uint16_t Column = 0;
    std::uint8_t Length = 0;  // tokens are at most 255 characters, as lines are
    char Mark = 0;            // the token when it is one of the single-character tokens
    Position At() const { return {Line, Column}; }
  };
  std::string_view TextOf(PendingToken token) const;
  TracedToken Traced(PendingToken token) const;
  // Whether Pending[At] is a word that a value seldom holds; End is the value's end.
  bool IsSuspicious(std::size_t at, std::size_t end, bool isConclusion) const;
  bool BeginsStatementAt(std::size_t at, std::size_t end) const;
  void KeepTraced(std::vector<TracedToken>& kept, std::size_t from, std::size_t to) const;

  // The tokens of the clause, prompt or answer being read.
  std::vector<PendingToken> Pending;
  bool InRule = false, InPrompt = false, InAnswers = false;
  // The last clause, when an "&" ended it: that "&", its name and its value.
  std::optional<Position> LastAmpersand;
  std::string LastName, LastValue;
  Position LastTokenAt;
  bool InSkippedRun = false;
  RuleTrace Reading;
  std::size_t ReadClauses = 0;  // of the rules read to their full stop
  Position LastRuleEnd, LastRuleValueAt;
};
