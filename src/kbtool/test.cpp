// quimbrel-kb test: the cases of case files against a knowledge base, each a consultation
// with its answers and what it must give.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <variant>

#include "kbtool/common/arguments.h"
#include "kbtool/common/file_writes.h"
#include "kbtool/test/case_files.h"
#include "kbtool/test/case_workers.h"
#include "kbtool/commands.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_errors.h"
#include "platform/cp437.h"

namespace {

constexpr int FailedExitCode = 1;

const char* const Help = R"(usage: quimbrel-kb test FILE CASES... [OPTIONS]

Runs every case of the case files CASES against the knowledge base FILE: a consultation
with the case's answers, compared with what the case expects. One line a case, then a
summary.

A case file (comments between "!", as in rule files):
  case: flat battery
    cranking = nothing or a click
    dashboard = dim or flickering
    expect: advice = charge the battery or start the car with jump leads
    expect-asked: cranking
    expect-asked: dashboard
    expect-fired: 13 21 18 8 2
expect: lines take the goal's values in any order, expect-ordered: lines in the result
line's order; the optional expect-asked: lines give the questions in the order asked,
and expect-fired: the fired rules in firing order. A word that begins with "!" is
written "\\!" (a "!" there opens a comment). Rule and case files are regular files of at
most 128 MiB, with lines of at most 65536 bytes in case files.

options:
  -j N, --jobs N   run the cases in N processes (default: one per core)
  --update         rewrite the expectations of failing cases from what they gave; each
                   case file is locked from its reading to its writing and written
                   whole or not at all, every other byte of it kept
  --coverage       list the rules that no case fired and the values no case answered

exit codes:
  0  every case passed
  1  a case failed, or the rule file cannot be used
  2  usage, a case file that cannot be read, or workers that cannot start
)";

struct TestOptions {
  std::string File;
  std::vector<std::string> CaseFiles;
  // hardware_concurrency may return 0 when the count is not known; that becomes one process.
  int Jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  bool Update = false, Coverage = false;
};

int UsageError(const std::string& message) { return ::UsageError("test", message); }

// At most four digits keep std::stoi in range. "0" and "000" parse to 0 and give none; "9999" is
// the highest count.
std::optional<int> JobCount(const std::string& text) {
  if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
    return {};
  const int jobs = std::stoi(text);
  return jobs >= 1 ? std::optional<int>(jobs) : std::nullopt;
}

// Gives the options, or the exit code to leave with at once: 0 after the help text, else what
// UsageError returns. A later -j replaces an earlier one.
std::variant<TestOptions, int> ParseOptions(int argc, char** argv) {
  TestOptions o;
  Arguments args(argc, argv);
  std::vector<std::string> operands;
  while (!args.Done() && args.Error.empty()) {
    std::optional<std::string> jobs;
    if (args.Help()) {
      ShowHelp(Help);
      return 0;
    } else if ((jobs = args.Option("-j")) || (jobs = args.Option("--jobs"))) {
      std::optional<int> count = JobCount(*jobs);
      if (!count) return UsageError("-j takes a number of processes from 1, not '" + *jobs + "'");
      o.Jobs = *count;
    } else if (args.Flag("--update")) {
      o.Update = true;
    } else if (args.Flag("--coverage")) {
      o.Coverage = true;
    } else if (args.IsOption()) {
      const std::string option = args.Take();
      // -j4 as well as -j 4
      if (option.compare(0, 2, "-j") != 0 || !JobCount(option.substr(2)))
        return UsageError("unknown option " + option);
      o.Jobs = *JobCount(option.substr(2));
    } else {
      operands.push_back(args.Take());
    }
  }
  if (!args.Error.empty()) return UsageError(args.Error);
  if (operands.size() < 2) return UsageError("give a rule file and at least one case file");
  o.File = operands.front();
  o.CaseFiles.assign(operands.begin() + 1, operands.end());
  return o;
}

// A derived attribute's values count only where a case had it asked (no rule settled it).
void ReportCoverage(const KbCopy& kb, const std::vector<CaseResult>& results) {
  // Cases that failed count too: a consultation that stopped for want of an answer still brings
  // the rules fired and the answers given up to then. The sets count a rule or a value once,
  // however many cases reach it.
  std::set<std::int32_t> fired;
  std::set<std::pair<std::string, std::string>> answered;
  std::set<std::string> asked;
  for (const CaseResult& r : results) {
    fired.insert(r.Fired.begin(), r.Fired.end());
    for (const auto& a : r.Answered) {
      answered.insert(a);
      asked.insert(a.first);
    }
  }
  std::vector<std::string> missing;
  std::size_t values = 0, given = 0;
  for (const RuleCopy& rule : kb.Rules)
    if (!fired.count(rule.Number))
      missing.push_back("  never fired: rule " + std::to_string(rule.Number) + ", line " +
                        std::to_string(rule.At.Line));
  for (const AttributeCopy& a : kb.Attributes) {
    if (a.Concluded && !asked.count(a.Name)) continue;
    for (const KeptText& v : a.LegalValues) {
      ++values;
      if (answered.count({a.Name, v}))
        ++given;
      else
        missing.push_back("  never answered: " + Cp437ToUtf8(a.Name) + " = " + Cp437ToUtf8(v));
    }
  }
  std::printf("coverage: %zu of %zu rules fired, %zu of %zu values answered\n", fired.size(),
              kb.Rules.size(), given, values);
  for (const std::string& line : missing) std::printf("%s\n", line.c_str());
}

// With --update, the case files are locked from their reading to their writing, each
// once, in the order of their whole paths, so that two runs never wait for each other.
class CaseFileLocks {
 public:
  // An error message, or empty when every file is locked and read.
  std::string Take(const std::vector<std::string>& paths) {
    // Keyed by the resolved path, so a.txt and ./a.txt meet in one entry and are refused as the
    // same file. The map's order is the locking order below.
    std::map<std::string, std::string> byWholePath;
    for (const std::string& path : paths) {
      char* whole = realpath(path.c_str(), nullptr);
      // A path that realpath cannot resolve stands for itself, so a missing file gets its message
      // from the locking loop.
      const std::string key = whole ? whole : path;
      std::free(whole);
      if (!byWholePath.emplace(key, path).second)
        return path + ": given twice: --update takes each case file once";
    }
    for (const auto& [key, path] : byWholePath) {
      auto file = std::make_unique<LockedFile>(path);
      if (!file->Error().empty()) return file->Error();
      if (!file->Exists()) return path + ": " + std::strerror(ENOENT);
      Locked.emplace(path, std::move(file));
    }
    return {};
  }
  // Needs a Take that returned no error, and the path spelt as it was given there; at() throws for
  // any other.
  LockedFile& Of(const std::string& path) { return *Locked.at(path); }

 private:
  // Keyed by the path as given, which is also CaseFile::Path, and not by the resolved one.
  std::map<std::string, std::unique_ptr<LockedFile>> Locked;
};

// Rewrites the expectations of the file's cases that finished with a difference; empty,
// or why the file could not be written.
std::string UpdateFile(const CaseFile& file, const std::vector<CaseResult>& results,
                       std::size_t first, LockedFile& locked) {
  // One entry a case; an empty one tells UpdatedFile to leave that case's lines alone.
  std::vector<std::optional<std::vector<std::string>>> expectations(file.Cases.size());
  int updated = 0;
  for (std::size_t i = 0; i < file.Cases.size(); ++i) {
    const CaseResult& r = results[first + i];
    // A case that did not finish has no outcome to write down, so its old expectations stay.
    if (!r.Finished || r.Differences.empty()) continue;
    expectations[i] = r.Expectations;
    ++updated;
  }
  // With nothing to update, the file is not written at all.
  return updated ? locked.Replace(UpdatedFile(file, expectations)) : "";
}

}  // namespace

// The case files are read in full before the rule file is loaded, and the rule file is loaded here
// before any case runs, so that a mistake in either is reported once and not by each worker.
int TestCommand(int argc, char** argv) {
  std::variant<TestOptions, int> parsed = ParseOptions(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const TestOptions& o = std::get<TestOptions>(parsed);
  std::vector<CaseFile> files;
  std::vector<const TestCase*> cases;
  // Declared at this level so that the locks outlast the reading, the run and the rewriting at the
  // end.
  CaseFileLocks locks;
  if (o.Update)
    if (std::string error = locks.Take(o.CaseFiles); !error.empty()) return UsageError(error);
  for (const std::string& path : o.CaseFiles) {
    // With --update the cases are parsed from the locked file's own bytes, so the line numbers
    // noted in them fit the text that is replaced later.
    files.push_back(o.Update ? CaseFileOf(path, locks.Of(path).Bytes()) : ReadCaseFile(path));
    if (!files.back().Error.empty()) return UsageError(files.back().Error);
  }
  // The pointers lead into files, so they are taken once it has stopped growing. Their order, file
  // by file and case by case, is also the order of the results.
  for (const CaseFile& f : files)
    for (const TestCase& c : f.Cases) cases.push_back(&c);
  if (const std::string reason = UnusableRuleFileReason(o.File); !reason.empty()) {
    std::fprintf(stderr, "quimbrel-kb test: %s: %s\n", o.File.c_str(), reason.c_str());
    return FailedExitCode;
  }
  // Besides checking the rule file, this load supplies the rules and values that ReportCoverage
  // counts against.
  const TracedLoad load(o.File);
  if (load.Outcome.ExitCode != 0) {
    PrintRuleFileErrors(o.File, stderr);
    return FailedExitCode;
  }
  const CaseRuns runs = RunCases(o.File, cases, o.Jobs);
  if (!runs.Error.empty()) {
    std::fprintf(stderr, "quimbrel-kb test: %s\n", runs.Error.c_str());
    return UsageExitCode;
  }
  const std::vector<CaseResult>& results = runs.Results;

  // The index at runs through the results with the same nesting of loops that built the list of
  // cases.
  std::size_t passed = 0, failed = 0, updated = 0, at = 0;
  for (const CaseFile& f : files) {
    for (const TestCase& c : f.Cases) {
      const CaseResult& r = results[at++];
      // Must agree with the condition in UpdateFile: a case reported as updated is one whose
      // expectations are rewritten there. An unfinished case stays a failure even with --update.
      const bool updating = o.Update && r.Finished && !r.Differences.empty();
      const char* verdict = r.Differences.empty() ? "ok  " : updating ? "updated" : "FAIL";
      std::printf("%s %s:%d: %s\n", verdict, f.Path.c_str(), c.Line, c.Name.c_str());
      for (const std::string& d : r.Differences) std::printf("    %s\n", d.c_str());
      (r.Differences.empty() ? passed : updating ? updated : failed)++;
    }
  }
  std::printf("%zu %s: %zu ok, %zu failed", cases.size(), cases.size() == 1 ? "case" : "cases",
              passed, failed);
  if (o.Update) std::printf(", %zu updated", updated);
  std::printf("\n");
  // Puts the verdicts out before any file is rewritten, so that a message about a failed write
  // comes after them.
  std::fflush(stdout);
  if (o.Update) {
    // The index in results of the file's first case: for files of 3 and 2 cases it is 0, then 3.
    std::size_t first = 0;
    for (const CaseFile& f : files) {
      // Files are rewritten in the order given. A failure ends the command, with the files before
      // this one already rewritten and those after it untouched.
      if (std::string error = UpdateFile(f, results, first, locks.Of(f.Path)); !error.empty()) {
        std::fprintf(stderr, "quimbrel-kb test: %s; the file is as it was\n", error.c_str());
        return WriteFailedExitCode;
      }
      first += f.Cases.size();
    }
  }
  if (o.Coverage) ReportCoverage(load.Kb, results);
  // Updated cases do not make the run fail; with --update the failures left are cases that did not
  // finish.
  return failed ? FailedExitCode : 0;
}
