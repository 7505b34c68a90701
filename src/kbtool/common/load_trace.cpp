#include "kbtool/common/load_trace.h"

#include <algorithm>

#include "kbtool/common/line_tokens.h"
#include "kbtool/common/spelling.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

std::string Raw(const Text& t) { return std::string(t.View()); }

std::string Lower(std::string_view word) { return std::string(LowerCaseCopy(Text(word)).View()); }

// Whether a word of Length characters could be a keyword that begins a statement.
constexpr bool KeywordLength(std::size_t length) {
  for (const StatementKeyword& k : StatementKeywords)
    if (k.Word.size() == length) return true;
  return false;
}

// Whether After, on Before's line, comes right after the Length characters at Before, with
// no blank between.
bool Touches(Position before, std::size_t length, Position after) {
  return before.Line == after.Line && before.Column + static_cast<std::int32_t>(length) == after.Column;
}

}  // namespace

static_assert(sizeof(ClauseTrace) == 12);

ClauseTrace::ClauseTrace(Position name, Position value, bool odd)
    : NameLine(name.Line),
      ValueLine(value.Line),
      NameColumn(static_cast<std::uint16_t>(std::min(name.Column, 0xffff))),
      ValueColumn(static_cast<std::uint16_t>(std::min(value.Column, 0x7fff))),
      HasOdd(odd) {}

std::string_view LoadTrace::TextOf(PendingToken token) const {
  if (token.Line < 1 || static_cast<std::size_t>(token.Line) > Lines.size()) return {};
  const std::string_view line = Lines.Line(static_cast<std::size_t>(token.Line) - 1);
  return line.substr(std::min<std::size_t>(token.Column - 1u, line.size()), token.Length);
}

TracedToken LoadTrace::Traced(PendingToken token) const { return {std::string(TextOf(token)), token.At()}; }

void LoadTrace::KeepTraced(std::vector<TracedToken>& kept, std::size_t from, std::size_t to) const {
  for (std::size_t i = from; i < to; ++i) kept.push_back(Traced(Pending[i]));
}

bool LoadTrace::BeginsStatementAt(std::size_t at, std::size_t end) const {
  return ::BeginsStatementAt([&](std::size_t i) { return TextOf(Pending[i]); }, Pending.size(), at, end);
}

// A value holds such a word when the statement around it lost its "then", its full stop or
// an "&": "=", a keyword that begins a statement, or a misspelt "then" in a premise.
bool LoadTrace::IsSuspicious(std::size_t at, std::size_t end, bool isConclusion) const {
  if (Pending[at].Mark == '=') return true;
  // Most words are of no keyword's length: their text is not read.
  const std::size_t length = Pending[at].Length;
  if (KeywordLength(length) && BeginsStatementAt(at, end)) return true;
  // A misspelling is one letter more, fewer or other than the keyword.
  if (isConclusion || length + 1 < ThenKeyword.size() || length > ThenKeyword.size() + 1) return false;
  return MisspeltKeyword(Lower(TextOf(Pending[at]))) == ThenKeyword;
}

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
  // Made only for the statements that keep one: most are rules.
  auto statement = [&] { return StatementTrace{.Kind = kind, .At = LastTokenAt}; };
  switch (kind) {
    case StatementKind::Rule:
      // Of a rule the reader did not finish, nothing is kept.
      Clauses.resize(ReadClauses);
      while (!OddValues.empty() && OddValues.back().first >= Clauses.size()) OddValues.pop_back();
      Reading = RuleTrace{.At = LastTokenAt};
      break;
    case StatementKind::Prompt:
      Prompts.push_back(statement());
      break;
    case StatementKind::Goal:
      Goals.push_back(statement());
      break;
    case StatementKind::Intro:
      Intros.push_back(statement());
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
    AmpersandBeforeFailure = AmpersandEnd{.Ampersand = *LastAmpersand, .Name = LastName, .Value = LastValue};
    KeepTraced(AmpersandBeforeFailure->ReadAsName, 0, Pending.size() - 1);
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
  if (InRule || InPrompt || InAnswers)
    Pending.push_back({.Line = line,
                       .Column = static_cast<std::uint16_t>(std::min(column, 0xffff)),
                       .Length = static_cast<std::uint8_t>(token.Length()),
                       .Mark = token.Length() == 1 && SingleCharTokens.Contains(token[0]) ? token[0] : '\0'});
}

void LoadTrace::WordSkipped(const Text& word) {
  // A run ends with its line, so that each misspelt keyword gets a finding of its own.
  const bool newRun = !InSkippedRun || Skipped.back().Words.back().At.Line != LastTokenAt.Line;
  if (newRun) {
    SkippedRun run{.GoesOn =
                       InSkippedRun && Skipped.back().Words.back().At.Line + 1 == LastTokenAt.Line};
    if (!InSkippedRun && !Rules.empty() &&
        Touches(LastRuleEnd, 1, LastTokenAt)) {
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
  while (equals < Pending.size() && Pending[equals].Mark != '=') ++equals;
  if (equals < Pending.size()) {
    const Position nameAt = Pending.front().At();
    const Position valueAt = equals + 2 < Pending.size() ? Pending[equals + 1].At() : Pending[equals].At();
    const std::size_t end = Pending.size() - 1;  // the token that ended the clause
    std::optional<ClauseTrace::OddValue> odd;  // made at its first odd word
    auto oddValue = [&]() -> ClauseTrace::OddValue& {
      if (!odd) odd = ClauseTrace::OddValue{.LastLine = Pending.back().Line};
      return *odd;
    };
    for (std::size_t i = equals + 1; i < end; ++i) {
      if (IsSuspicious(i, end, isConclusion)) oddValue().Suspicious.push_back(Traced(Pending[i]));
      if ((!odd || !odd->FullStop) && Pending[i].Mark == '.' && i > equals + 1 && i + 1 < end &&
          Touches(Pending[i - 1].At(), Pending[i - 1].Length, Pending[i].At()) &&
          Touches(Pending[i].At(), 1, Pending[i + 1].At()))
        oddValue().FullStop = Pending[i].At();
    }
    if (odd && !odd->Suspicious.empty()) KeepTraced(odd->Value, equals + 1, end);
    if (odd) OddValues.emplace_back(Clauses.size(), std::move(*odd));
    clause = ClauseTrace(nameAt, valueAt, odd.has_value());
    if (Pending.back().Mark == '&') {
      LastAmpersand = Pending.back().At();
      LastName.assign(name.View());
      LastValue.assign(value.View());
    } else {
      LastAmpersand.reset();
    }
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
  while (text < Pending.size() && Pending[text].Mark != '=') ++text;
  const std::size_t end = Pending.empty() ? 0 : Pending.size() - 1;
  for (std::size_t i = text + 1; i < end; ++i) {
    if (!BeginsStatementAt(i, end)) continue;
    KeepTraced(prompt.Swallowed, i, end);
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
    answers.NameAt = Pending[1].At();
    start = 2;
    while (start < Pending.size() && Pending[start - 1].Mark != '=') ++start;
  }
  const Position at = start + 1 < Pending.size() ? Pending[start].At() : Pending[start - 1].At();
  answers.Values.push_back({Raw(value), at});
  const std::size_t end = Pending.size() - 1;  // the token that ended the value
  std::size_t from = answers.Suspicious.empty() ? Pending.size() : start;
  for (std::size_t i = start; i < end; ++i) {
    if (!IsSuspicious(i, end, true)) continue;
    std::string before;
    for (std::size_t k = start; k < i; ++k) before.append(before.empty() ? "" : " ").append(TextOf(Pending[k]));
    answers.Suspicious.push_back({answers.Values.size() - 1, Traced(Pending[i]), std::move(before)});
    from = std::min(from, i);
  }
  KeepTraced(answers.Swallowed, from, Pending.size());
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
