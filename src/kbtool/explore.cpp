// quimbrel-kb explore: every consultation a knowledge base allows, walked through the
// program's own solver, and what the walk shows.
#include <cstdio>
#include <cstdlib>
#include <variant>

#include "kbtool/commands.h"
#include "kbtool/common/arguments.h"
#include "kbtool/common/json_writer.h"
#include "kbtool/common/load_errors.h"
#include "kbtool/explore/explored_file.h"
#include "kbtool/explore/path_cases.h"
#include "kbtool/explore/tree_drawings.h"
#include "kbtool/explore/walk_findings.h"
#include "kbtool/common/file_writes.h"

namespace {

// A warning outranks a cut walk: ExploreCommand tests for warnings first, so a walk that was cut
// short but found one exits with 1, not 3.
constexpr int FoundExitCode = 1;
constexpr int CutExitCode = 3;

const char* const Help = R"(usage: quimbrel-kb explore FILE [OPTIONS]

Walks every consultation of the knowledge base FILE: every answer of every menu, depth
first, each path a consultation by the program's own solver. Reports, as check does,
  FILE:LINE:COLUMN: warning|note: message [code]
where the user is asked for an attribute that rules derive, or for the goal, because no
rule for it held (asked-derived, with the answers that lead there), the results that no
path reaches (unreached-result), the rules that no path fires (unfired-rule), questions
whose answer never changes the result (no-effect-question) and answers that always lead
where another does (same-effect-values); then a summary of the paths.

options:
  --cases CASES        write a case file for test: one case for each path
  --cover              with --cases: only a small set of paths that together fire every
                       rule, reach every result and give every answer that any path does
  --tree               print the tree of questions and answers instead of the findings
  --format=text|json|dot
                       findings as text (the default) or as one JSON object, or the tree
                       as a Graphviz graph
  --max-paths N        stop after N paths (default 100000)
  --max-seconds S      stop after S seconds (default: no time bound)

exit codes:
  0  every path walked and nothing found but notes
  1  a warning, or the rule file cannot be used
  2  usage, a rule file that cannot be read, or a case file that cannot be written
  3  a bound stopped the walk before every path was walked, and it found no warning
)";

enum class Output : std::uint8_t { Findings, Json, Tree, Dot };

// ParseOptions fills this. An empty Cases means that no case file is asked for.
struct ExploreOptions {
  std::string File, Cases;
  bool Cover = false;
  Output Shown = Output::Findings;
  WalkBounds Bounds;
};

// Inside this namespace the name hides the global function, so the :: is needed to reach it.
int UsageError(const std::string& message) { return ::UsageError("explore", message); }

// A number from Least, written in digits only, or none.
std::optional<double> NumberAtLeast(const std::string& text, double least, bool whole) {
  // strtod would also take signs, blanks, exponents and "inf", so the characters are checked
  // first. Twelve digits at most keep a whole number exact in a double.
  if (text.empty() || text.size() > 12 || text.find_first_not_of(whole ? "0123456789" : "0123456789.") != std::string::npos)
    return std::nullopt;
  char* end = nullptr;
  const double n = std::strtod(text.c_str(), &end);
  // "1.2.3" passes the check of characters, but strtod stops at the second point; for "." it
  // converts nothing. Either way end is left on a character and the text is refused.
  if (*end != '\0' || n < least) return std::nullopt;
  return n;
}

// Gives the options, or the exit code to leave with at once: 0 after the help, or what UsageError
// returns. Rules between options are checked after the loop, so the options may come in any order.
std::variant<ExploreOptions, int> ParseOptions(int argc, char** argv) {
  ExploreOptions o;
  Arguments args(argc, argv);
  std::vector<std::string> operands;
  bool tree = false;
  std::string format = "text";
  while (!args.Done() && args.Error.empty()) {
    std::optional<std::string> value;
    if (args.Help()) {
      ShowHelp(Help);
      // Help ends the parsing here, so a mistake later on the command line is not told.
      return 0;
    } else if ((value = args.Option("--cases"))) {
      o.Cases = *value;
    } else if (args.Flag("--cover")) {
      o.Cover = true;
    } else if (args.Flag("--tree")) {
      tree = true;
    } else if ((value = args.Option("--format"))) {
      if (*value != "text" && *value != "json" && *value != "dot")
        return UsageError("--format is text, json or dot, not '" + *value + "'");
      format = *value;
    } else if ((value = args.Option("--max-paths"))) {
      const std::optional<double> n = NumberAtLeast(*value, 1, true);
      if (!n) return UsageError("--max-paths takes a number of paths from 1, not '" + *value + "'");
      o.Bounds.MaxPaths = static_cast<std::size_t>(*n);
    } else if ((value = args.Option("--max-seconds"))) {
      const std::optional<double> s = NumberAtLeast(*value, 0.001, false);
      if (!s) return UsageError("--max-seconds takes a number of seconds, not '" + *value + "'");
      o.Bounds.MaxSeconds = *s;
    } else if (args.IsOption()) {
      // Only an option that none of the branches above took gets here, so a new option needs its
      // branch before this one.
      return UsageError("unknown option " + args.Take());
    } else {
      operands.push_back(args.Take());
    }
  }
  // An error kept in args also ends the loop, possibly before all operands were collected, so it
  // is told before they are judged.
  if (!args.Error.empty()) return UsageError(args.Error);
  if (const std::string problem = OneRuleFileProblem(operands); !problem.empty()) return UsageError(problem);
  if (o.Cover && o.Cases.empty()) return UsageError("--cover chooses the paths of --cases CASES");
  // An explicit --format=text goes with --tree, as it cannot be told from the default.
  if (tree && format != "text") return UsageError("--tree prints text; --format=dot draws the tree as a graph");
  o.File = operands.front();
  o.Shown = tree ? Output::Tree : format == "json" ? Output::Json : format == "dot" ? Output::Dot : Output::Findings;
  return o;
}

std::string Counted(std::size_t n, const char* what) { return std::to_string(n) + " " + what + (n == 1 ? "" : "s"); }

void PrintSummary(const Walk& walk, const WalkSummary& s, std::FILE* to) {
  std::fprintf(to, "%s, %s%s\n", Counted(s.Paths, "path").c_str(), Counted(s.Results, "distinct result").c_str(),
               walk.Complete ? "" : " (the walk was cut short)");
  // Longest is an index into walk.Ends. Below 0 there is no path to index, and the lines about
  // questions and the longest path are left out.
  if (s.Longest < 0) return;
  std::fprintf(to, "questions per consultation: least %zu, median %zu, most %zu\n", s.Least, s.Median, s.Most);
  const PathEnd& longest = walk.Ends[static_cast<std::size_t>(s.Longest)];
  const std::string answers = AnswersText(walk, longest.Node);
  std::fprintf(to, "a longest path: %s => %s\n", answers.empty() ? "no answer" : answers.c_str(),
               ResultText(walk, longest).c_str());
}

// Writes one object in two parts: the findings go straight to the stream, while the summary is
// built in memory first. The brace opened by the first fputs is closed by the last fprintf.
void PrintJsonReport(const FileFindings& findings, const Walk& walk, const WalkSummary& s, std::FILE* to) {
  std::fputs("{\"findings\": ", to);
  PrintJson({findings}, to);
  JsonWriter json;
  json.BeginObject()
      .Key("paths").Number(static_cast<std::int64_t>(s.Paths))
      .Key("complete").Bool(walk.Complete)
      .Key("results").Number(static_cast<std::int64_t>(s.Results));
  if (!walk.Complete) json.Key("cut_by").String(walk.CutBy);
  // Without a longest path the keys "questions" and "longest_path" are absent, not null or zero,
  // and a reader of the JSON has to allow for that.
  if (s.Longest >= 0) {
    const PathEnd& longest = walk.Ends[static_cast<std::size_t>(s.Longest)];
    json.Key("questions").BeginObject()
        .Key("least").Number(static_cast<std::int64_t>(s.Least))
        .Key("median").Number(static_cast<std::int64_t>(s.Median))
        .Key("most").Number(static_cast<std::int64_t>(s.Most))
        .EndObject();
    json.Key("longest_path").BeginObject().Key("answers").String(AnswersText(walk, longest.Node))
        .Key("result").String(ResultText(walk, longest)).EndObject();
  }
  json.EndObject();
  std::fprintf(to, ", \"summary\": %s}\n", json.Json().c_str());
}

// The findings and the summary, or the tree, as the options ask.
void Report(const ExploreOptions& o, const ExploredFile& explored) {
  const Walk& walk = explored.Walked;
  const WalkSummary summary = SummaryOf(walk);
  switch (o.Shown) {
    case Output::Findings:
      PrintText(explored.Findings, {.Colour = ColourWanted(stdout)}, stdout);
      PrintSummary(walk, summary, stdout);
      break;
    case Output::Json: PrintJsonReport(explored.Findings, walk, summary, stdout); break;
    // The tree and the graph have stdout to themselves, and the summary goes to stderr, so that
    // the output can be piped into Graphviz without stray lines in it.
    case Output::Tree:
      WriteWalkTree(explored.Kb, walk, stdout);
      PrintSummary(walk, summary, stderr);
      break;
    case Output::Dot:
      WriteWalkDot(explored.Kb, walk, "consultations of " + o.File, stdout);
      PrintSummary(walk, summary, stderr);
      break;
  }
  // WriteCases reports on stderr next; flushing keeps its message from overtaking a report still
  // in the buffer.
  std::fflush(stdout);
}

// Joins all lines in memory and writes them in one call. WriteWholeFile gives the reason for a
// failure, empty when it worked; the failure is told here, so the caller only chooses the exit
// code.
bool WriteCases(const std::string& path, const PathCases& cases) {
  std::string text;
  for (const std::string& line : cases.Lines) (text += line) += '\n';
  if (const std::string why = WriteWholeFile(path, text); !why.empty()) {
    std::fprintf(stderr, "quimbrel-kb explore: cannot write the case file %s (%s)\n", path.c_str(), why.c_str());
    return false;
  }
  std::fprintf(stderr, "quimbrel-kb explore: wrote %s to %s\n", Counted(cases.Cases, "case").c_str(), path.c_str());
  return true;
}

}  // namespace

// Each stage may end the command with its own exit code: options, reading, loading, walking, then
// the case file, the warnings and last whether the walk was complete. The order of these tests
// decides which code wins when several apply.
int ExploreCommand(int argc, char** argv) {
  const std::variant<ExploreOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const ExploreOptions& o = std::get<ExploreOptions>(parsed);
  // Asked before loading, so that a file that cannot be used at all gives the usage code, while
  // one that the reader rejects gives 1 further down.
  if (const std::string reason = UnusableRuleFileReason(o.File); !reason.empty()) {
    std::fprintf(stderr, "quimbrel-kb explore: %s: %s\n", o.File.c_str(), reason.c_str());
    return UsageExitCode;
  }
  PathCases cases;
  // PathCaseLines consults the paths again and so needs the knowledge base standing, which it does
  // only during this callback. The lines are kept in cases, declared beforehand, and written to
  // disk after the report.
  const ExploredFile explored(o.File, o.Bounds, [&](const Walk& walk) {
    if (o.Cases.empty()) return;
    std::vector<std::int32_t> ends = o.Cover ? CoveringPaths(walk) : std::vector<std::int32_t>();
    // Without --cover every path is taken in walk order: three ends give 0, 1, 2. With it the
    // condition fails at once and the covering paths stay as chosen.
    for (std::size_t e = 0; !o.Cover && e < walk.Ends.size(); ++e) ends.push_back(static_cast<std::int32_t>(e));
    cases = PathCaseLines(walk, ends);
  });
  if (!explored.Loaded) {
    PrintRuleFileErrors(o.File, stderr);
    return FoundExitCode;
  }
  // Loaded is set before the walk starts, so a nonzero code here arose after loading. No findings
  // were made then, and neither a report nor a case file is written.
  if (explored.Outcome.ExitCode != 0) {
    std::fprintf(stderr, "quimbrel-kb explore: %s: the walk ended the program with exit code %d\n", o.File.c_str(),
                 explored.Outcome.ExitCode);
    return FoundExitCode;
  }
  Report(o, explored);
  // The report is already out when the case file fails, and that failure's code takes precedence
  // over the one for warnings.
  if (!o.Cases.empty() && !WriteCases(o.Cases, cases)) return UsageExitCode;
  if (explored.Findings.Count(Severity::Warning) > 0) return FoundExitCode;
  return explored.Walked.Complete ? 0 : CutExitCode;
}
