#include "kbtool/common/load_trace.h"

#include "kbtool/common/spelling.h"
#include "reader/scanner.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

// A value holds such a word when the statement around it lost its "then", its full stop or
// an "&": "=", a keyword that begins a statement as it would ("goal (", "intro =", "if"
// before an "="), or a misspelt "then" in a premise. Tokens[Value, End) is the value.
bool IsSuspicious(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end, bool isConclusion) {
  const std::string word(LowerCaseCopy(Text(tokens[at].Text)).View());
  const std::string next = at + 1 < tokens.size() ? tokens[at + 1].Text : "";
  if (word == "=") return true;
  if (word == "goal" || word == "prompt") return next == "(";
  if (word == "intro") return next == "=";
  if (word == "if") {
    for (std::size_t i = at + 1; i < end; ++i)
      if (tokens[i].Text == "=") return true;
    return false;
  }
  return !isConclusion && MisspeltKeyword(word) == "then";
}

}  // namespace

void LoadTrace::StatementBegun(StatementKind kind, std::int32_t) {
  InSkippedRun = false;
  Pending.clear();
  InRule = kind == StatementKind::Rule;
  StatementAt = LastTokenAt;
  const StatementTrace statement{.Kind = kind, .At = LastTokenAt};
  switch (kind) {
    case StatementKind::Rule: Reading = RuleTrace{.At = LastTokenAt}; break;
    case StatementKind::Prompt: Prompts.push_back(statement); break;
    case StatementKind::Goal: Goals.push_back(statement); break;
    case StatementKind::Intro: Intros.push_back(statement); break;
  }
}

void LoadTrace::RuleRead(const Rule&, std::int32_t) {
  Rules.push_back(std::move(Reading));
  InRule = false;
}

void LoadTrace::LoadFailed(const LoadFailure& failure) {
  Failure = failure;
  FailureAt = LastTokenAt;
}

void LoadTrace::LineRead(std::int32_t line, const Text& text, bool cut) {
  Lines.push_back(text.View());
  if (cut) CutLines.push_back(line);
}

void LoadTrace::TokenTaken(const Text& token, std::int32_t line, std::int32_t column) {
  LastTokenAt = {line, column};
  if (InRule) Pending.push_back({Raw(token), LastTokenAt});
}

void LoadTrace::WordSkipped(const Text& word) {
  // A run ends with its line, so that each misspelt keyword gets a finding of its own.
  if (!InSkippedRun || Skipped.back().Words.back().At.Line != LastTokenAt.Line) Skipped.emplace_back();
  InSkippedRun = true;
  Skipped.back().Words.push_back({Raw(word), LastTokenAt});
}

void LoadTrace::ClauseRead(const Text&, const Text&, bool isConclusion) {
  // Pending holds the clause's tokens: its name, "=", its value and the token that ended it.
  ClauseTrace clause;
  std::size_t equals = 0;
  while (equals < Pending.size() && Pending[equals].Text != "=") ++equals;
  if (equals < Pending.size()) {
    clause.NameAt = Pending.front().At;
    clause.ValueAt = equals + 2 < Pending.size() ? Pending[equals + 1].At : Pending[equals].At;
    clause.LastLine = Pending.back().At.Line;
    const std::size_t end = Pending.size() - 1;  // the token that ended the clause
    for (std::size_t i = equals + 1; i < end; ++i)
      if (IsSuspicious(Pending, i, end, isConclusion)) clause.Suspicious.push_back(Pending[i]);
  }
  (isConclusion ? Reading.Conclusions : Reading.Premises).push_back(std::move(clause));
  Pending.clear();
}

void LoadTrace::PromptRead(const Text& name) { Prompts.back().Name = Raw(name); }

void LoadTrace::GoalRead(const Text& name, bool) {
  Goals.back().Name = Raw(name);
  Goals.back().NameAt = LastTokenAt;
}

void LoadTrace::CommentUnclosed(std::int32_t line, std::int32_t column) { UnclosedComment = Position{line, column}; }

void LoadTrace::IntroEnded(std::int32_t line, std::int32_t column, const Text& dropped) {
  IntroStop = IntroEnd{{line, column}, Raw(dropped)};
}
