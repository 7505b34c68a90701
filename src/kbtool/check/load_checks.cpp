// Findings of the load itself: how it ended, and what the reader passed over.
#include <algorithm>
#include <string_view>

#include "kbtool/check/checks.h"
#include "kbtool/common/load_errors.h"
#include "kbtool/common/spelling.h"
#include "platform/dos.h"
#include "reader/scanner.h"

namespace {

void CheckGoals(const LoadTrace& trace, FileFindings& findings) {
  for (std::size_t i = 1; i < trace.Goals.size(); ++i) {
    Finding& f = findings.Add(trace.Goals[i].At, Severity::Warning, "duplicate-goal",
                              "second goal statement: ignored, the goal stays " + Quoted(trace.Goals[0].Name));
    f.AddNote(trace.Goals[0].At, "the first goal statement is here");
  }
}

void CheckLines(const LoadTrace& trace, FileFindings& findings) {
  for (std::int32_t line : trace.CutLines)
    findings.Add({line, Text::MaxLength + 1}, Severity::Warning, "long-line",
                 "line is longer than 255 characters: the rest of it is not read");
  if (trace.UnclosedComment) {
    const std::int32_t last = static_cast<std::int32_t>(trace.Lines.size());
    findings.Add(*trace.UnclosedComment, Severity::Warning, "unclosed-comment",
                 "comment is never closed: the rest of the file" +
                     (last > trace.UnclosedComment->Line ? ", to line " + std::to_string(last) + "," : std::string()) +
                     " is not read");
  }
}

// The keyword a line of the file begins with, or empty.
std::string LeadingKeyword(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  const std::string_view first = std::string_view(line).substr(start);
  const std::string word(LowerCaseCopy(Text(first.substr(0, TokenLength(first)))).View());
  return IsStatementKeyword(word) ? word : "";
}

// An introduction that goes on over a line that begins a statement has lost its full stop.
bool CheckIntroRunsOn(const LoadTrace& trace, const IntroEnd& end, FileFindings& findings) {
  const std::int32_t last = end.Stop.Column == 0 ? static_cast<std::int32_t>(trace.Lines.size()) : end.Stop.Line;
  for (std::int32_t line = trace.Intros.front().At.Line + 1; line <= last; ++line) {
    const std::string& text = trace.Lines[line - 1];
    const std::string keyword = LeadingKeyword(text);
    if (keyword.empty()) continue;
    const std::string statement = keyword == "if" ? "rule" : keyword;
    findings.Add({line, static_cast<std::int32_t>(text.find_first_not_of(' ')) + 1}, Severity::Warning,
                 "intro-full-stop",
                 "the introduction runs on over the " + statement +
                     " statement here, which is read as its text: is its full stop missing?");
    return true;
  }
  return false;
}

void CheckIntro(const LoadTrace& trace, FileFindings& findings) {
  if (!trace.IntroStop || trace.Intros.empty()) return;
  const IntroEnd& end = *trace.IntroStop;
  if (CheckIntroRunsOn(trace, end, findings)) return;
  if (end.Stop.Column == 0) {
    findings.Add(trace.Intros.front().At, Severity::Warning, "intro-full-stop",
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
  if (text > 0 && text != std::string::npos) {
    const std::string_view rest = std::string_view(lower).substr(text);
    if (IsStatementKeyword(rest))
      return " (a tab before " + Quoted(rest) + " makes it no keyword: indent with blanks)";
  }
  const std::string_view keyword = MisspeltKeyword(lower);
  return keyword.empty() ? "" : " (is " + Quoted(word) + " a misspelt " + Quoted(keyword) + "?)";
}

void CheckSkippedWords(const LoadTrace& trace, FileFindings& findings) {
  constexpr std::size_t Shown = 12;
  for (const SkippedRun& run : trace.Skipped) {
    std::string words;
    for (std::size_t i = 0; i < run.Words.size() && i < Shown; ++i) words += (i ? " " : "") + run.Words[i].Text;
    if (run.Words.size() > Shown) words += " ...";
    findings.Add(run.Words.front().At, Severity::Warning, "skipped-words",
                 "words skipped between statements: " + Quoted(words) + KeywordHint(run.Words.front().Text));
  }
}

}  // namespace

void CheckLoad(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings) {
  CheckLoadEnd(trace, outcome, findings);
  CheckGoals(trace, findings);
  CheckLines(trace, findings);
  CheckIntro(trace, findings);
  CheckSkippedWords(trace, findings);
}
