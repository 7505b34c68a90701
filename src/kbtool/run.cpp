// quimbrel-kb run: a consultation with answers given by value, its result as the result
// screen words it, and what explains it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <set>
#include <unordered_map>
#include <variant>

#include "inference/solver.h"
#include "kb/records.h"
#include "kbtool/common/arguments.h"
#include "kbtool/common/file_reads.h"
#include "kbtool/common/file_writes.h"
#include "kbtool/test/case_files.h"
#include "kbtool/commands.h"
#include "kbtool/common/consultation_by_value.h"
#include "kbtool/run/consultation_report.h"
#include "kbtool/run/explanations.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_errors.h"
#include "kbtool/common/spelling.h"
#include "kbtool/run/terminal_question.h"
#include "platform/cp437.h"
#include "platform/text.h"

namespace {

// Returned when the rule file is refused before loading as well as when loading it fails.
constexpr int RuleFileExitCode = 1;
constexpr int MissingAnswerExitCode = 3;
constexpr int BadAnswerExitCode = 4;

const char* const Help = R"(usage: quimbrel-kb run FILE [OPTIONS]

Holds a consultation of the knowledge base FILE with the program's own solver, in the
program's order of questions, the questions answered by value.

options:
  --answers ANSWERS         answers from a file of "name = value" lines
  --answer 'NAME = VALUE'   one answer; of two for one name the later counts
  --strict                  an answer that the consultation never asks is an error
  --reasoning               the fired rules too, in firing order
  --why-not 'NAME = VALUE'  why the consultation did not reach that value
  --how                     how it reached each of the goal's values
  --format=text|json        plain text (the default) or one JSON object
  --record CASES            append the consultation to the case file CASES (whole or
                            not at all, under a lock; in the file's line ends and encoding)
  --name NAME               the recorded case's name (default: the result)

A question without an answer is asked on the command line when standard input is a
terminal, the line edited with the terminal's own keys; otherwise the run stops there.
Rule and answers files are regular files of at most 128 MiB, with lines of at most 65536
bytes in answers files.

exit codes:
  0  the consultation reached its result
  1  the rule file cannot be used
  2  usage, or a file that cannot be read or recorded into
  3  a question had no answer
  4  a bad answer (with --strict also an answer never asked)
)";

// Answers keep command-line order, with the contents of an --answers file spliced in where that
// option stands, because the later of two answers for one name wins.
struct RunOptions {
  std::string File;
  std::vector<Answer> Answers;
  std::vector<Answer> WhyNot;
  bool Strict = false, Reasoning = false, How = false, Json = false;
  // An empty Record means nothing is recorded; an empty CaseName lets RecordedName build the name
  // from the goal's values.
  std::string Record, CaseName;
};

// Messages go to standard error so that standard output carries the report alone, which matters to
// a reader of the JSON.
void Complain(const std::string& message) {
  std::fprintf(stderr, "quimbrel-kb run: %s\n", message.c_str());
}

int UsageError(const std::string& message) { return ::UsageError("run", message); }

// The text is converted to code page 437 before parsing, since names and values are compared with
// the knowledge base in that encoding. Origin becomes the option's name, so a later message starts
// with, say, "--answer: error:".
std::optional<Answer> AnswerArgument(const std::string& option, const std::string& text) {
  std::optional<Answer> answer = ParseAnswer(HostToCp437(text));
  if (answer) answer->Origin = option;
  return answer;
}

// The options, or the exit code that ends the run before it begins.
std::variant<RunOptions, int> ParseOptions(int argc, char** argv) {
  RunOptions o;
  Arguments args(argc, argv);
  std::vector<std::string> files;
  // An error noted by Arguments also ends the loop; it is reported once, after the loop. Help
  // returns at once with 0, whatever arguments follow it.
  while (!args.Done() && args.Error.empty()) {
    if (args.Help()) {
      ShowHelp(Help);
      return 0;
    } else if (std::optional<std::string> path = args.Option("--answers")) {
      AnswersFile answers = ReadAnswersFile(*path);
      if (!answers.Error.empty()) return UsageError(answers.Error);
      o.Answers.insert(o.Answers.end(), answers.Answers.begin(), answers.Answers.end());
    } else if (std::optional<std::string> text = args.Option("--answer")) {
      std::optional<Answer> answer = AnswerArgument("--answer", *text);
      if (!answer) return UsageError("--answer takes 'NAME = VALUE', not '" + *text + "'");
      o.Answers.push_back(*answer);
    } else if (std::optional<std::string> text = args.Option("--why-not")) {
      std::optional<Answer> target = AnswerArgument("--why-not", *text);
      if (!target) return UsageError("--why-not takes 'NAME = VALUE', not '" + *text + "'");
      o.WhyNot.push_back(*target);
    } else if (std::optional<std::string> format = args.Option("--format")) {
      if (*format != "text" && *format != "json")
        return UsageError("--format is text or json, not '" + *format + "'");
      o.Json = *format == "json";
    } else if (std::optional<std::string> cases = args.Option("--record")) {
      // Refused before the consultation, not after it.
      if (struct stat st {}; stat(cases->c_str(), &st) == 0 && !NotRegularReason(st.st_mode).empty())
        return UsageError(*cases + ": " + NotRegularReason(st.st_mode) + ": nothing can be recorded in it");
      // A path that stat cannot examine passes the check above; RecordCase meets it again when it
      // locks the file.
      o.Record = *cases;
    } else if (std::optional<std::string> name = args.Option("--name")) {
      if (name->size() > Text::MaxLength || name->find_first_of("\r\n") != std::string::npos)
        return UsageError("--name takes one line of at most 255 characters");
      o.CaseName = *name;
    } else if (args.Flag("--strict")) {
      o.Strict = true;
    } else if (args.Flag("--reasoning")) {
      o.Reasoning = true;
    } else if (args.Flag("--how")) {
      o.How = true;
    } else if (args.IsOption()) {
      // This test must follow the known options, as it takes whatever option is left; what is no
      // option counts as a rule file.
      return UsageError("unknown option " + args.Take());
    } else {
      files.push_back(args.Take());
    }
  }
  if (!args.Error.empty()) return UsageError(args.Error);
  // Comes before files.front(), which needs a list that is not empty.
  if (const std::string problem = OneRuleFileProblem(files); !problem.empty()) return UsageError(problem);
  o.File = files.front();
  return o;
}

std::string Located(const Answer& a, const char* severity, const std::string& message) {
  return a.Origin + ": " + severity + ": " + message;
}

bool AnswersAreGood(const RunOptions& o) {
  // Of two answers for one name the later counts: the earlier is never given.
  std::unordered_map<std::string, std::size_t> counting;
  // Each assignment overwrites the index before it: with "a = 1" at 0 and "a = 2" at 2,
  // counting["a"] ends as 2, so only the answer at 2 is judged below.
  for (std::size_t i = 0; i < o.Answers.size(); ++i) counting[o.Answers[i].Name] = i;
  bool good = true;
  for (std::size_t i = 0; i < o.Answers.size(); ++i) {
    const Answer& a = o.Answers[i];
    // The loop goes on after a bad answer, so one run reports them all.
    if (std::string message = BadAnswerMessage(a); counting[a.Name] == i && !message.empty()) {
      std::fprintf(stderr, "%s\n", Located(a, "error", message).c_str());
      good = false;
    }
  }
  return good;
}

// Only the attribute has to exist. A value that no rule concludes is let through, and
// ExplainWhyNot then returns it with an empty rule list.
bool WhyNotTargetsExist(const RunOptions& o) {
  for (const Answer& target : o.WhyNot) {
    if (!FindAttribute(Text(target.Name), false)) {
      UsageError("--why-not: the knowledge base has no attribute " + Cp437ToUtf8(target.Name));
      return false;
    }
  }
  return true;
}

// "the knowledge base has no attribute NAME", with the name it may have meant.
std::string UnknownNameMessage(const std::string& name) {
  std::vector<std::string> names;
  // Every attribute's name is gathered as a candidate for the suggestion that DidYouMean appends.
  AttributeList.ForEach([&](ListNode* n) { names.push_back(std::string(static_cast<Attribute*>(n)->GetName().View())); });
  return "the knowledge base has no attribute " + Cp437ToUtf8(name) + DidYouMean(name, names);
}

// A consultation that stopped at a question without an answer: the answers given for
// names the knowledge base does not know may be the ones it lacked.
void WarnOfUnknownNames(const RunOptions& o) {
  // These stay warnings even with --strict, because the run is already ending with the exit code
  // for a missing answer.
  for (const Answer& a : o.Answers)
    if (!FindAttribute(Text(a.Name), false))
      std::fprintf(stderr, "%s\n", Located(a, "warning", UnknownNameMessage(a.Name)).c_str());
}

// Warns of each answer that the consultation never asked for; false when one is an error.
bool AllAnswersAsked(const RunOptions& o, const Consultation& c) {
  std::set<std::string> asked;
  for (const Question& q : c.Asked) asked.insert(q.Name);
  bool all = true;
  for (const Answer& a : o.Answers) {
    // The comparison is by name alone, so an earlier answer overridden by a later one for the same
    // asked name draws no warning.
    if (asked.count(a.Name)) continue;
    all = false;
    const std::string message = FindAttribute(Text(a.Name), false)
                                    ? Cp437ToUtf8(a.Name) + " is never asked in this consultation"
                                    : UnknownNameMessage(a.Name);
    std::fprintf(stderr, "%s\n", Located(a, o.Strict ? "error" : "warning", message).c_str());
  }
  // Without --strict an unasked answer is only reported, and the run carries on as a success.
  return all || !o.Strict;
}

// The recorded case's name: the one given, or the result's values; made unique in the file.
std::string RecordedName(const RunOptions& o, const Consultation& c, const CaseFile& file) {
  // As the case file will read it back.
  std::string name = Trimmed(o.CaseName.empty() ? ListedValues(c.GoalValues) : o.CaseName);
  // Trimming can leave nothing, for instance when the goal got no value and no name was given.
  if (name.empty()) name = "consultation";
  std::set<std::string> taken;
  for (const TestCase& t : file.Cases) taken.insert(t.Name);
  std::string unique = name;
  // Numbering starts at 2 and takes the first free number: with "flu" and "flu (2)" taken, the new
  // case becomes "flu (3)".
  for (int n = 2; taken.count(unique); ++n) unique = name + " (" + std::to_string(n) + ")";
  return unique;
}

// Adds the case under the case file's lock, whole or not at all; the exit code.
int RecordCase(const RunOptions& o, const Consultation& c) {
  // The lock is taken before the contents are read, so the name is made unique against the same
  // bytes that Replace later supersedes.
  LockedFile locked(o.Record);
  if (!locked.Error().empty()) {
    Complain(locked.Error() + "; nothing recorded");
    return UsageExitCode;
  }
  const CaseFile file = CaseFileOf(o.Record, locked.Bytes(), true);
  // A case file that does not parse is left alone rather than extended.
  if (!file.Error.empty()) {
    Complain(file.Error + ": mend it first; nothing recorded");
    return UsageExitCode;
  }
  const std::string name = RecordedName(o, c, file);
  // The name goes back to code page 437 for CaseLines, having been handled in the host's encoding
  // until here. An empty string from Replace means success.
  if (std::string error = locked.Replace(WithCaseAdded(file.Text, CaseLines(HostToCp437(name), c)));
      !error.empty()) {
    Complain(error + "; the case file is as it was");
    return WriteFailedExitCode;
  }
  // Written to standard error, since standard output may hold a JSON object that must stay the
  // only thing there.
  std::fprintf(stderr, "quimbrel-kb run: recorded the case \"%s\" in %s\n", name.c_str(),
               o.Record.c_str());
  return 0;
}

// Runs inside WithKnowledgeBase's callback, as the checks, the explanations and the report all
// look things up in the loaded knowledge base. Both checks come before the first question, so a
// bad argument costs the user no typing at the terminal.
int HoldConsultation(const RunOptions& o, const RuleLines& lines) {
  if (!AnswersAreGood(o)) return BadAnswerExitCode;
  if (!WhyNotTargetsExist(o)) return UsageExitCode;
  std::map<std::string, std::string> given;
  // Assignment lets the last answer for a name win, the same choice that AnswersAreGood makes when
  // it decides which answers to judge.
  for (const Answer& a : o.Answers) given[a.Name] = a.Value;
  const bool onTerminal = isatty(STDIN_FILENO);
  // A given answer takes precedence over the terminal. Returning no value is what stops the
  // consultation and leaves the question in c.Unanswered.
  const Consultation c = ConsultByValue([&](const Question& q) -> std::optional<std::string> {
    if (auto it = given.find(q.Name); it != given.end()) return it->second;
    if (onTerminal) return AskOnTerminal(q, lines);
    return std::nullopt;
  });
  ConsultationReport report{
      .File = o.File, .Lines = lines, .C = c, .Reasoning = o.Reasoning, .ShowHow = o.How};
  // Explanations are built only for a finished consultation; the report of a stopped one ends
  // before it would print them.
  if (!c.Unanswered) {
    for (const Answer& target : o.WhyNot)
      report.WhyNots.push_back(ExplainWhyNot(c, target.Name, target.Value));
    if (o.How) report.How = ExplainHow(c);
  }
  // Printed for a stopped consultation too, so the questions answered up to the stop are still
  // shown.
  std::fputs((o.Json ? JsonReport(report) : TextReport(report)).c_str(), stdout);
  // Flushed before anything more goes to standard error, so that the report comes first when both
  // streams lead to the same place.
  std::fflush(stdout);
  if (c.Unanswered) {
    if (o.Json)
      std::fprintf(stderr, "%s\n", NoAnswerJson(*c.Unanswered, lines).c_str());
    else
      Complain(NoAnswerMessage(*c.Unanswered, lines));
    WarnOfUnknownNames(o);
    return MissingAnswerExitCode;
  }
  // Judged after the report is out: with --strict an unasked answer changes the exit code and
  // keeps the case from being recorded, but does not withhold the result.
  if (!AllAnswersAsked(o, c)) return BadAnswerExitCode;
  return o.Record.empty() ? 0 : RecordCase(o, c);
}

}  // namespace

int RunCommand(int argc, char** argv) {
  std::variant<RunOptions, int> parsed = ParseOptions(argc, argv);
  // An int ends the run here even when it is 0, as it is after the help text.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const RunOptions& o = std::get<RunOptions>(parsed);
  if (const std::string reason = UnusableRuleFileReason(o.File); !reason.empty()) {
    Complain(o.File + ": " + reason);
    return RuleFileExitCode;
  }
  RuleLines lines;
  // Set by the callback. It counts only if the load succeeded, which is why the outcome is tested
  // before it is returned.
  int code = 0;
  const LoadOutcome outcome =
      WithKnowledgeBase(o.File, &lines, [&] { code = HoldConsultation(o, lines); });
  if (outcome.ExitCode != 0) {
    PrintRuleFileErrors(o.File, stderr);
    return RuleFileExitCode;
  }
  return code;
}
