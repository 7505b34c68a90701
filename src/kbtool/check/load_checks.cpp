// Findings of the load itself: how it ended, and what the reader passed over.
#include <algorithm>
#include <string_view>

#include "kbtool/check/checks.h"
#include "kbtool/common/line_tokens.h"
#include "kbtool/common/load_errors.h"
#include "kbtool/common/spelling.h"
#include "kbtool/common/statement_names.h"
#include "platform/dos.h"
#include "reader/keywords.h"
#include "reader/scanner.h"

namespace {

std::int32_t LastLine(const LoadTrace& trace) {
  return static_cast<std::int32_t>(trace.Lines.size());
}

void CheckGoals(const LoadTrace& trace, FileFindings& findings) {
  for (std::size_t i = 1; i < trace.Goals.size(); ++i) {
    Finding& f = findings.Add(
        trace.Goals[i].At, Severity::Warning, "duplicate-goal",
        "second goal statement: ignored, the goal stays " + Quoted(trace.Goals[0].Name));
    f.AddNote(trace.Goals[0].At, "the first goal statement is here");
  }
}

// The tokens of the lines From to To, from column FromColumn of the first and before
// column ToColumn of the last (0: to the end), as the scanner would cut them.
std::vector<TracedToken> TokensBetween(const LoadTrace& trace, Position from, Position to) {
  std::vector<TracedToken> tokens;
  for (std::int32_t line = from.Line; line <= to.Line && line <= LastLine(trace); ++line) {
    std::string text = trace.Lines[line - 1];
    if (line == to.Line && to.Column > 0)
      text.resize(std::min<std::size_t>(text.size(), to.Column - 1));
    if (line == from.Line)
      text.replace(0, std::min<std::size_t>(text.size(), from.Column), from.Column, ' ');
    for (TracedToken& t : LineTokens(text, line)) tokens.push_back(std::move(t));
  }
  return tokens;
}

const TracedToken* FirstStatement(const std::vector<TracedToken>& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i)
    if (BeginsStatementAt(tokens, i, tokens.size())) return &tokens[i];
  return nullptr;
}

bool IsNotEqual(const LoadTrace& trace, Position mark) {
  const std::string& line = trace.Lines[mark.Line - 1];
  return static_cast<std::size_t>(mark.Column) < line.size() && line[mark.Column] == '=';
}

// A comment that closes, at the start of its text, a later comment that was meant to be
// one of its own: its text holds a statement, and the words after its closing "!" are
// passed over.
bool ClosesTooLate(const LoadTrace& trace, const CommentTrace& c) {
  return std::any_of(trace.Skipped.begin(), trace.Skipped.end(), [&](const SkippedRun& run) {
    const Position at = run.Words.front().At;
    return at.Line == c.Close.Line && at.Column > c.Close.Column;
  });
}

// A comment from Open to Close that spoilt the lines to SpoiltTo.
void AddSpoilingComment(const LoadTrace& trace, Position open, Position close,
                        std::int32_t spoiltTo, std::string_view code, const std::string& message,
                        FileFindings& findings) {
  Finding& f = findings.Add(open, Severity::Warning, code, message);
  const std::vector<TracedToken> unread = TokensBetween(trace, open, {spoiltTo, 0});
  f.Spoils = std::make_shared<Finding::Spoilt>(
      Finding::Spoilt{.FromLine = open.Line, .ToLine = spoiltTo, .About = AboutNamedIn(unread)});
  if (close.Line != open.Line && close.Column > 0) f.AddNote(close, "the comment ends here");
}

void CheckComments(const LoadTrace& trace, FileFindings& findings) {
  const Position end{LastLine(trace), 0};
  bool told = false;  // once the pairs of "!" are off, each later comment is a knock-on
  for (const CommentTrace& c : trace.Comments) {
    if (told) break;
    const std::vector<TracedToken> unread = TokensBetween(trace, c.Open, c.Close);
    const TracedToken* statement = FirstStatement(unread);
    const std::string over =
        statement
            ? ", and " + StatementAtLine(statement->Text, statement->At.Line) + " in it is not read"
            : "";
    if (IsNotEqual(trace, c.Open)) {
      AddSpoilingComment(
          trace, c.Open, c.Close, ClosesTooLate(trace, c) ? end.Line : c.Close.Line, "not-equal",
          "\"!\" begins a comment: there is no \"!=\" (a premise names a value it holds); the "
          "comment runs to the \"!\" at line " +
              std::to_string(c.Close.Line) + over,
          findings);
      told = true;
    } else if (statement && c.Close.Line > c.Open.Line && ClosesTooLate(trace, c)) {
      AddSpoilingComment(trace, c.Open, c.Close, end.Line, "unclosed-comment",
                         "comment is not closed where it should be: it runs to the \"!\" at line " +
                             std::to_string(c.Close.Line) + ", which opened the next comment" +
                             over + "; from there on each \"!\" pairs with the wrong one",
                         findings);
      told = true;
    }
  }
  if (told || !trace.UnclosedComment) return;
  const Position open = *trace.UnclosedComment;
  const std::string rest =
      LastLine(trace) > open.Line ? ", to line " + std::to_string(LastLine(trace)) + "," : "";
  AddSpoilingComment(
      trace, open, end, end.Line, IsNotEqual(trace, open) ? "not-equal" : "unclosed-comment",
      IsNotEqual(trace, open)
          ? "\"!\" begins a comment: there is no \"!=\" (a premise names a value it holds); the "
            "comment never closes, and the rest of the file" +
                rest + " is not read"
          : "comment is never closed: the rest of the file" + rest + " is not read",
      findings);
}

void CheckLines(const LoadTrace& trace, FileFindings& findings) {
  for (std::int32_t line : trace.CutLines)
    findings.Add({line, Text::MaxLength + 1}, Severity::Warning, "long-line",
                 "line is longer than 255 characters: the rest of it is not read");
}

// An introduction that goes on over a line that begins a statement has lost its full stop.
bool CheckIntroRunsOn(const LoadTrace& trace, const IntroEnd& end, FileFindings& findings) {
  const std::int32_t first = trace.Intros.front().At.Line + 1;
  const std::int32_t last = end.Stop.Column == 0 ? LastLine(trace) : end.Stop.Line;
  if (first > last) return false;
  const std::vector<TracedToken> text = TokensBetween(trace, {first, 0}, {last, end.Stop.Column});
  // A keyword inside a sentence is English: only one that begins its line begins a statement.
  const TracedToken* statement = nullptr;
  for (std::size_t i = 0; i < text.size() && !statement; ++i) {
    const std::size_t indent = trace.Lines[text[i].At.Line - 1].find_first_not_of(' ');
    if (static_cast<std::int32_t>(indent) + 1 == text[i].At.Column &&
        BeginsStatementAt(text, i, text.size()))
      statement = &text[i];
  }
  if (!statement) return false;
  Finding& f = findings.Add(statement->At, Severity::Warning, "intro-full-stop",
                            "the introduction runs on over " +
                                StatementAtLine(statement->Text, statement->At.Line) +
                                ", which is read as its text: is its full stop missing?");
  f.Spoils = std::make_shared<Finding::Spoilt>(Finding::Spoilt{
      .FromLine = trace.Intros.front().At.Line, .ToLine = last, .About = AboutNamedIn(text)});
  return true;
}

void CheckIntro(const LoadTrace& trace, FileFindings& findings) {
  if (!trace.IntroStop || trace.Intros.empty()) return;
  const IntroEnd& end = *trace.IntroStop;
  if (CheckIntroRunsOn(trace, end, findings)) return;
  if (end.Stop.Column == 0) {
    findings.Add(
        trace.Intros.front().At, Severity::Warning, "intro-full-stop",
        "introduction has no full stop: it runs to the end of the file, and every line after it is "
        "its text");
    return;
  }
  if (end.Dropped.find_first_not_of(' ') == std::string::npos) return;
  findings.Add(end.Stop, Severity::Warning, "intro-full-stop",
               "introduction ends at this full stop; the rest of the line, " + Quoted(end.Dropped) +
                   ", is not read");
}

// Why a skipped word may have been meant as a keyword, or empty.
std::string KeywordHint(const std::string& word) {
  const std::string lower(LowerCaseCopy(Text(word)).View());
  const std::size_t text = lower.find_first_not_of('\t');
  if (text > 0 && text != std::string::npos &&
      StatementOpenedBy(std::string_view(lower).substr(text)))
    return " (a tab before " + Quoted(lower.substr(text)) +
           " makes it no keyword: indent with blanks)";
  const std::string_view keyword = MisspeltKeyword(lower);
  return keyword.empty() ? "" : " (is " + Quoted(word) + " a misspelt " + Quoted(keyword) + "?)";
}

std::string WordsOf(const SkippedRun& run, std::size_t shown = 12) {
  std::string words;
  for (std::size_t i = 0; i < run.Words.size() && i < shown; ++i)
    words += (i ? " " : "") + run.Words[i].Text;
  return run.Words.size() > shown ? words + " ..." : words;
}

// "4.5 bar" in a conclusion: the rule ends at the full stop, and the rest is passed over.
void AddValueFullStop(const LoadTrace& trace, const SkippedRun& run, FileFindings& findings) {
  const Position end = run.AfterRuleEnd, valueAt = run.AfterRuleValueAt;
  // The value as the reader kept it: from its first word to the full stop, on one line.
  std::string value;
  if (valueAt.Line == end.Line && valueAt.Column < end.Column)
    value = " after " + Quoted(trace.Lines[end.Line - 1].substr(valueAt.Column - 1, end.Column - valueAt.Column));
  Finding& f = findings.Add(
      end, Severity::Warning, "value-full-stop",
      "this full stop inside a value ends rule " + std::to_string(run.AfterRule + 1) + value +
          ", and " + Quoted(WordsOf(run)) +
          " after it is passed over (write the number in words, or without a full stop)");
  f.Spoils = std::make_shared<Finding::Spoilt>(
      Finding::Spoilt{.FromLine = end.Line, .ToLine = run.Words.back().At.Line});
}

void CheckSkippedWords(const LoadTrace& trace, FileFindings& findings) {
  std::size_t last = 0;  // the finding of the run before, plus one; 0: none to go on with
  for (const SkippedRun& run : trace.Skipped) {
    const std::string hint = KeywordHint(run.Words.front().Text);
    if (run.AfterRule >= 0) {
      AddValueFullStop(trace, run, findings);
      last = 0;
      continue;
    }
    // The next lines of a statement whose keyword was missed are passed over with it.
    if (last > 0 && run.GoesOn && hint.empty()) {
      findings.Found[last - 1].AddNote(run.Words.front().At,
                                       "skipped with it: " + Quoted(WordsOf(run)));
      continue;
    }
    Finding& f = findings.Add(run.Words.front().At, Severity::Warning, "skipped-words",
                              "words skipped between statements: " + Quoted(WordsOf(run)) + hint);
    // A statement skipped whole takes its values and its names from the rest of the file.
    f.Spoils = std::make_shared<Finding::Spoilt>(Finding::Spoilt{.FromLine = f.At.Line,
                                                                 .ToLine = run.Words.back().At.Line,
                                                                 .About = AboutNamedIn(run.Words)});
    last = findings.Found.size();
  }
}

}  // namespace

void CheckLoad(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings) {
  CheckLoadEnd(trace, outcome, findings);
  CheckGoals(trace, findings);
  CheckLines(trace, findings);
  CheckComments(trace, findings);
  CheckIntro(trace, findings);
  CheckSwallowingPrompts(trace, findings);
  CheckSkippedWords(trace, findings);
  CheckSwallowingAnswers(trace, findings);
}
