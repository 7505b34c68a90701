#include "kbtool/common/load_trace.h"

#include <algorithm>

#include "kbtool/common/line_tokens.h"
#include "kbtool/common/spelling.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

std::string Lower(const std::string& word) { return std::string(LowerCaseCopy(Text(word)).View()); }

// A value holds such a word when the statement around it lost its "then", its full stop or
// an "&": "=", a keyword that begins a statement, or a misspelt "then" in a premise.
// Tokens[Value, End) is the value.
bool IsSuspicious(const std::vector<TracedToken>& tokens, std::size_t at, std::size_t end,
                  bool isConclusion) {
  if (tokens[at].Text == "=" || BeginsStatementAt(tokens, at, end)) return true;
  // A misspelling is one letter more, fewer or other than the keyword.
  const std::size_t length = tokens[at].Text.size();
  if (isConclusion || length + 1 < ThenKeyword.size() || length > ThenKeyword.size() + 1) return false;
  return MisspeltKeyword(Lower(tokens[at].Text)) == ThenKeyword;
}

// Tokens[At] follows Tokens[At - 1] on its line with no blank between.
bool Touches(const TracedToken& before, const TracedToken& after) {
  return before.At.Line == after.At.Line &&
         before.At.Column + static_cast<std::int32_t>(before.Text.size()) == after.At.Column;
}

}  // namespace

static_assert(sizeof(ClauseTrace) == 12);

ClauseTrace::ClauseTrace(Position name, Position value, bool odd)
    : NameLine(name.Line),
      ValueLine(value.Line),
      NameColumn(static_cast<std::uint16_t>(std::min(name.Column, 0xffff))),
      ValueColumn(static_cast<std::uint16_t>(std::min(value.Column, 0x7fff))),
      HasOdd(odd) {}

const ClauseTrace::OddValue* LoadTrace::OddOf(std::size_t index) const {
  const auto at = std::lower_bound(OddValues.begin(), OddValues.end(), index,
                                   [](const auto& odd, std::size_t i) { return odd.first < i; });
  return at != OddValues.end() && at->first == index ? &at->second : nullptr;
}

void LoadTrace::StatementBegun(StatementKind kind, std::int32_t) {
  InSkippedRun = false;
  Pending.clear();
  LastAmpersand.reset();
  InRule = kind == StatementKind::Rule;
  InPrompt = kind == StatementKind::Prompt;
  InAnswers = kind == StatementKind::Answers;
  StatementAt = LastTokenAt;
  const StatementTrace statement{.Kind = kind, .At = LastTokenAt};
  switch (kind) {
    case StatementKind::Rule:
      // Of a rule the reader did not finish, nothing is kept.
      Clauses.resize(ReadClauses);
      while (!OddValues.empty() && OddValues.back().first >= Clauses.size()) OddValues.pop_back();
      Reading = RuleTrace{.At = LastTokenAt};
      break;
    case StatementKind::Prompt:
      Prompts.push_back(statement);
      break;
    case StatementKind::Goal:
      Goals.push_back(statement);
      break;
    case StatementKind::Intro:
      Intros.push_back(statement);
      break;
    case StatementKind::Answers:
      Answers.push_back({.At = LastTokenAt});
      break;
  }
}

void LoadTrace::RuleRead(const Rule&, std::int32_t) {
  LastRuleEnd = LastTokenAt;
  LastRuleValueAt = Reading.Conclusions ? Clauses.back().ValueAt() : Position{};
  ReadClauses = Clauses.size();
  Rules.push_back(Reading);
  InRule = false;
}

void LoadTrace::LoadFailed(const LoadFailure& failure) {
  Failure = failure;
  FailureAt = LastTokenAt;
  if (InRule && LastAmpersand && !Pending.empty() && failure.Wanted == '=') {
    AmpersandBeforeFailure = std::move(LastAmpersand);
    AmpersandBeforeFailure->ReadAsName.assign(Pending.begin(), Pending.end() - 1);
  }
}

void LoadTrace::LineRead(std::int32_t line, const Text& text, bool cut) {
  Lines.push_back(text.View());
  if (cut) CutLines.push_back(line);
}

void LoadTrace::CharacterStoodIn(std::int32_t line, std::int32_t column, char32_t c) {
  StandIns.push_back({{line, column}, c});
}

void LoadTrace::TokenTaken(const Text& token, std::int32_t line, std::int32_t column) {
  LastTokenAt = {line, column};
  if (InRule || InPrompt || InAnswers) Pending.push_back({Raw(token), LastTokenAt});
}

void LoadTrace::WordSkipped(const Text& word) {
  // A run ends with its line, so that each misspelt keyword gets a finding of its own.
  const bool newRun = !InSkippedRun || Skipped.back().Words.back().At.Line != LastTokenAt.Line;
  if (newRun) {
    SkippedRun run{.GoesOn =
                       InSkippedRun && Skipped.back().Words.back().At.Line + 1 == LastTokenAt.Line};
    if (!InSkippedRun && !Rules.empty() &&
        Touches({".", LastRuleEnd}, {Raw(word), LastTokenAt})) {
      run.AfterRule = static_cast<int>(Rules.size()) - 1;
      run.AfterRuleEnd = LastRuleEnd;
      run.AfterRuleValueAt = LastRuleValueAt;
    }
    Skipped.push_back(std::move(run));
  }
  InSkippedRun = true;
  Skipped.back().Words.push_back({Raw(word), LastTokenAt});
}

void LoadTrace::ClauseRead(const Text& name, const Text& value, bool isConclusion) {
  // Pending holds the clause's tokens: its name, "=", its value and the token that ended it.
  ClauseTrace clause;
  std::size_t equals = 0;
  while (equals < Pending.size() && Pending[equals].Text != "=") ++equals;
  if (equals < Pending.size()) {
    const Position nameAt = Pending.front().At;
    const Position valueAt = equals + 2 < Pending.size() ? Pending[equals + 1].At : Pending[equals].At;
    const std::size_t end = Pending.size() - 1;  // the token that ended the clause
    ClauseTrace::OddValue odd{.LastLine = Pending.back().At.Line};
    for (std::size_t i = equals + 1; i < end; ++i) {
      if (IsSuspicious(Pending, i, end, isConclusion)) odd.Suspicious.push_back(Pending[i]);
      if (!odd.FullStop && Pending[i].Text == "." && i > equals + 1 && i + 1 < end &&
          Touches(Pending[i - 1], Pending[i]) && Touches(Pending[i], Pending[i + 1]))
        odd.FullStop = Pending[i].At;
    }
    if (!odd.Suspicious.empty())
      odd.Value.assign(Pending.begin() + static_cast<std::ptrdiff_t>(equals) + 1,
                       Pending.end() - 1);
    const bool isOdd = !odd.Suspicious.empty() || odd.FullStop;
    if (isOdd) OddValues.emplace_back(Clauses.size(), std::move(odd));
    clause = ClauseTrace(nameAt, valueAt, isOdd);
    if (Pending.back().Text == "&")
      LastAmpersand =
          AmpersandEnd{.Ampersand = Pending.back().At, .Name = Raw(name), .Value = Raw(value)};
    else
      LastAmpersand.reset();
  }
  ++(isConclusion ? Reading.Conclusions : Reading.Premises);
  Clauses.push_back(clause);
  Pending.clear();
}

void LoadTrace::PromptRead(const Text& name) {
  StatementTrace& prompt = Prompts.back();
  prompt.Name = Raw(name);
  prompt.EndAt = LastTokenAt;
  // Pending: "(", the name, ")", "=", the text and its "?".
  std::size_t text = 0;
  while (text < Pending.size() && Pending[text].Text != "=") ++text;
  const std::size_t end = Pending.empty() ? 0 : Pending.size() - 1;
  for (std::size_t i = text + 1; i < end; ++i) {
    if (!BeginsStatementAt(Pending, i, end)) continue;
    prompt.Swallowed.assign(Pending.begin() + static_cast<std::ptrdiff_t>(i),
                            Pending.begin() + static_cast<std::ptrdiff_t>(end));
    break;
  }
  Pending.clear();
  InPrompt = false;
}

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
  std::size_t from = answers.Suspicious.empty() ? Pending.size() : start;
  for (std::size_t i = start; i < end; ++i) {
    if (!IsSuspicious(Pending, i, end, true)) continue;
    std::string before;
    for (std::size_t k = start; k < i; ++k) before += (before.empty() ? "" : " ") + Pending[k].Text;
    answers.Suspicious.push_back({answers.Values.size() - 1, Pending[i], std::move(before)});
    from = std::min(from, i);
  }
  answers.Swallowed.insert(answers.Swallowed.end(), Pending.begin() + static_cast<std::ptrdiff_t>(from), Pending.end());
  Pending.erase(Pending.begin(), Pending.end() - 1);  // the "&" that an empty value stands at
}

void LoadTrace::AnswersRead(const Text& name) {
  Answers.back().Name = Raw(name);
  Answers.back().EndAt = LastTokenAt;
  InAnswers = false;
  Pending.clear();
}

void LoadTrace::GoalRead(const Text& name, bool) {
  Goals.back().Name = Raw(name);
  Goals.back().NameAt = LastTokenAt;
}

void LoadTrace::CommentUnclosed(std::int32_t line, std::int32_t column) {
  UnclosedComment = Position{line, column};
}

void LoadTrace::CommentRead(std::int32_t line, std::int32_t column, std::int32_t closeLine,
                            std::int32_t closeColumn) {
  Comments.push_back({{line, column}, {closeLine, closeColumn}});
}

void LoadTrace::IntroEnded(std::int32_t line, std::int32_t column, const Text& dropped) {
  IntroStop = IntroEnd{{line, column}, Raw(dropped)};
}
