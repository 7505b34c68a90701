/*
 * Turns the way a load ended into findings. CheckLoadEnd picks the case from the recorded failure,
 * or from the exit code when the rule file gave none, and takes positions from the trace, since
 * the failure itself holds only line numbers. PrintRuleFileErrors does the load, the check and the
 * printing in one go.
 */
#include "kbtool/common/load_errors.h"

#include <string_view>

#include "kbtool/common/kb_copy.h"
#include "platform/dos.h"
#include "reader/keywords.h"

namespace {

std::string CharQuoted(char c) { return Quoted(std::string_view(&c, 1)); }

// "has no full stop" and the like: what a statement lacks when the file ends inside it.
std::string Lacks(char wanted) {
  if (wanted == '.') return "has no full stop";
  if (wanted == '?') return "has no closing \"?\"";
  return "has no " + CharQuoted(wanted);
}

void CheckParsingError(const LoadTrace& trace, const LoadFailure& failure, FileFindings& findings) {
  const std::string statement = std::string(StatementName(failure.Statement)) + " starting at line " +
                                std::to_string(failure.StatementLine);
  const Position begun = trace.StatementAt;
  // An empty token means the file ended first. The finding then stands at the statement's keyword,
  // because the missing character has no token of its own to point at.
  if (failure.Found.IsEmpty()) {
    Finding& f = findings.Add(begun, Severity::Error, "parse-error",
                              statement + " " + Lacks(failure.Wanted) + ": it runs to the end of the file");
    f.AddNote(trace.FailureAt, "the file ends here, and the program reports the error at this line");
    return;
  }
  Finding& f = findings.Add(trace.FailureAt, Severity::Error, "parse-error",
                            statement + ": " + CharQuoted(failure.Wanted) + " expected, not " +
                                Quoted(failure.Found.View()));
  if (begun.Line != trace.FailureAt.Line)
    f.AddNote(begun, "the " + std::string(StatementName(failure.Statement)) + " begins here");
  // Set only when a rule lacked an "=" after a clause ended by "&". ReadAsName leaves out the
  // token found instead of the "=", so it is empty when that token directly follows the "&".
  if (const std::optional<AmpersandEnd>& amp = trace.AmpersandBeforeFailure) {
    std::string words;
    for (const TracedToken& t : amp->ReadAsName) words += (words.empty() ? "" : " ") + t.Text;
    f.AddNote(amp->Ampersand, "this \"&\" ends the value of " + Quoted(amp->Name) + " at " + Quoted(amp->Value) +
                                  (words.empty() ? std::string(": the clause after it has no name")
                                                 : ", so " + Quoted(words) + " is read as an attribute, which needs an \"=\""));
  }
}

}  // namespace

void CheckLoadEnd(const LoadTrace& trace, const LoadOutcome& outcome, FileFindings& findings) {
  const LoadFailure& failure = outcome.Failure;
  switch (failure.What) {
    case LoadFailure::ParsingError: CheckParsingError(trace, failure, findings); return;
    case LoadFailure::NoGoalStatement:
      findings.Add({}, Severity::Error, "no-goal",
                   "no goal statement: the program ends with \"No goal statement found!\"");
      return;
    case LoadFailure::SecondIntro: {
      // The trace adds an introduction as soon as it begins, so the last one is the one refused.
      Finding& f = findings.Add(trace.Intros.back().At, Severity::Error, "second-intro",
                                "second introduction: the program ends with \"Error: introduction already defined\"");
      f.AddNote(trace.Intros.front().At, "the first introduction is here");
      return;
    }
    case LoadFailure::None: break;
  }
  // Tested before the general case, which would also match this code; exit code 0 adds no finding.
  if (outcome.ExitCode == HeapExhaustedExitCode) {
    findings.Add({}, Severity::Error, "out-of-memory",
                 "the knowledge base needs more memory than the program has: it ends with exit code 203");
  } else if (outcome.ExitCode != 0) {
    findings.Add({}, Severity::Error, "load-failed",
                 "loading ends the program with exit code " + std::to_string(outcome.ExitCode));
  }
}


void PrintRuleFileErrors(const std::string& file, std::FILE* to) {
  const TracedLoad load(file);
  FileFindings findings{.File = file, .Lines = load.Trace.Lines};
  CheckLoadEnd(load.Trace, load.Outcome, findings);
  PrintText(findings, {.Colour = ColourWanted(to)}, to);
}
