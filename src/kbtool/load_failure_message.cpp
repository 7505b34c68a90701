/*
 * Turns the outcome of a load into one line for the user. The recorded failure is tried first, as
 * it can name a line of the file; the exit code is told only when no failure is recorded.
 */
#include "kbtool/load_failure_message.h"

#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

const char* StatementName(StatementKind kind) {
  switch (kind) {
    case StatementKind::Rule: return "rule";
    case StatementKind::Prompt: return "prompt";
    case StatementKind::Goal: return "goal statement";
    case StatementKind::Intro: return "introduction";
  }
  // Reached only by a value that is none of the kinds above.
  return "statement";
}

std::string ParsingErrorMessage(const std::string& file, const LoadFailure& f) {
  std::string message = file + ":" + std::to_string(f.Line) + ": parsing error: \"" + std::string(1, f.Wanted) +
                        "\" expected, not ";
  message += f.Found.IsEmpty() ? "the end of the file" : "\"" + Cp437ToUtf8(f.Found.View()) + "\"";
  return message + " (in the " + StatementName(f.Statement) + " starting at line " +
         std::to_string(f.StatementLine) + ")";
}

}  // namespace

std::string LoadFailureMessage(const std::string& file, const LoadOutcome& outcome) {
  if (outcome.ExitCode == 0) return {};
  const LoadFailure& f = outcome.Failure;
  switch (f.What) {
    case LoadFailure::ParsingError: return ParsingErrorMessage(file, f);
    case LoadFailure::NoGoalStatement: return file + ": no goal statement: the program needs one, as in: goal (NAME)";
    case LoadFailure::SecondIntro:
      return file + ":" + std::to_string(f.Line) + ": a second introduction: a rule file holds at most one";
    case LoadFailure::None: break;
  }
  // The named exit codes come before the general message, which would otherwise hide their reasons
  // behind a number.
  if (outcome.ExitCode == HeapExhaustedExitCode) return file + ": the knowledge base does not fit in the program's heap";
  if (outcome.ExitCode == ReadFaultExitCode) return file + ": reading the file failed";
  return file + ": the program ends with exit code " + std::to_string(outcome.ExitCode);
}
