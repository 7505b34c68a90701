#include "kbtool/common/load_trace.h"

#include "kbtool/common/spelling.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

// A value holds such a word when the statement around it lost its "then", its full stop or
// an "&": "=", a keyword that begins a statement as it would ("goal (", "intro =", "if"
// before an "="), or a misspelt "then" in a premise. Tokens[Value, End) is the value.
bool IsSuspicious(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end, bool isConclusion) {
  const std::string next = at + 1 < tokens.size() ? tokens[at + 1].Text : "";
  if (tokens[at].Text == "=") return true;
  if (const std::optional<StatementKind> kind = StatementOpenedBy(tokens[at].Text)) {
    switch (*kind) {
      case StatementKind::Rule:
        for (std::size_t i = at + 1; i < end; ++i)
          if (tokens[i].Text == "=") return true;
        return false;
      case StatementKind::Intro: return next == "=";
      default: return next == "(";
    }
  }
  const std::string word(LowerCaseCopy(Text(tokens[at].Text)).View());
  return !isConclusion && MisspeltKeyword(word) == ThenKeyword;
}

}  // namespace

void LoadTrace::StatementBegun(StatementKind kind, std::int32_t) {
  InSkippedRun = false;
  Pending.clear();
  InRule = kind == StatementKind::Rule;
  InAnswers = kind == StatementKind::Answers;
  StatementAt = LastTokenAt;
  const StatementTrace statement{.Kind = kind, .At = LastTokenAt};
  switch (kind) {
    case StatementKind::Rule: Reading = RuleTrace{.At = LastTokenAt}; break;
    case StatementKind::Prompt: Prompts.push_back(statement); break;
    case StatementKind::Goal: Goals.push_back(statement); break;
    case StatementKind::Intro: Intros.push_back(statement); break;
    case StatementKind::Answers: Answers.push_back({.At = LastTokenAt}); break;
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
  Lines.push_back(Raw(text));
  if (cut) CutLines.push_back(line);
}

void LoadTrace::TokenTaken(const Text& token, std::int32_t line, std::int32_t column) {
  LastTokenAt = {line, column};
  if (InRule || InAnswers) Pending.push_back({Raw(token), LastTokenAt});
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

void LoadTrace::AnswerListed(const Text& value) {
  // Pending holds "(", the name, ")" and "=" before the first value, and for each value its
  // tokens and the token that ended it.
  AnswersTrace& answers = Answers.back();
  std::size_t start = 1;  // after the "&" kept from the value before
  if (answers.Values.empty()) {
    answers.NameAt = Pending[1].At;
    start = 2;
    while (start < Pending.size() && Pending[start - 1].Text != "=") ++start;
  }
  const Position at = start + 1 < Pending.size() ? Pending[start].At : Pending[start - 1].At;
  answers.Values.push_back({Raw(value), at});
  const std::size_t end = Pending.size() - 1;  // the token that ended the value
  for (std::size_t i = start; i < end; ++i)
    if (IsSuspicious(Pending, i, end, true)) answers.Suspicious.push_back({answers.Values.size() - 1, Pending[i]});
  Pending.erase(Pending.begin(), Pending.end() - 1);  // the "&" that an empty value stands at
}

void LoadTrace::AnswersRead(const Text& name) {
  Answers.back().Name = Raw(name);
  InAnswers = false;
  Pending.clear();
}

void LoadTrace::GoalRead(const Text& name, bool) {
  Goals.back().Name = Raw(name);
  Goals.back().NameAt = LastTokenAt;
}

void LoadTrace::CommentUnclosed(std::int32_t line, std::int32_t column) { UnclosedComment = Position{line, column}; }

void LoadTrace::IntroEnded(std::int32_t line, std::int32_t column, const Text& dropped) {
  IntroStop = IntroEnd{{line, column}, Raw(dropped)};
}
