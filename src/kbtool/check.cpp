// quimbrel-kb check: what the program will make of rule files, as a compiler reports.
#include <cstdio>
#include <string>
#include <variant>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "kbtool/common/arguments.h"
#include "kbtool/check/checks.h"
#include "kbtool/commands.h"
#include "kbtool/explore/walk_findings.h"

namespace {

constexpr const char* Help =
    "usage: quimbrel-kb check [--strict] [--format=text|json|sarif] FILE...\n"
    "\n"
    "Reads each rule file as the program reads it and reports, one finding a line,\n"
    "  FILE:LINE:COLUMN: error|warning|note: message [code]\n"
    "what a consultation of it will do: errors end the program, warnings do what the\n"
    "file says rather than what it means. What one mistake caused elsewhere is told\n"
    "as notes under it, and \"! check: ignore CODE !\" on the line before a finding\n"
    "silences it. It walks the first 10,000 consultations too (as 'quimbrel-kb explore'\n"
    "walks them all) for derived attributes that are asked and results never reached.\n"
    "A summary goes to standard error.\n"
    "\n"
    "A rule file may hold up to 128 MiB. check needs memory in proportion to the file\n"
    "and to what it finds: about 18 bytes for each byte of a file of short rules\n"
    "(0.60 GB for a million rules), and about a hundred more for each finding.\n"
    "\n"
    "options:\n"
    "  --strict         count warnings as errors\n"
    "  --format=json    the findings as one JSON array\n"
    "  --format=sarif   the findings as SARIF 2.1.0, for code-scanning services\n"
    "  --format=text    the findings as text, with the source line (the default)\n"
    "\n"
    "exit codes:\n"
    "  0  no errors (warnings allowed)\n"
    "  1  at least one error; with --strict, at least one warning\n"
    "  2  usage, or a file that cannot be read\n";

struct Options {
  bool Strict = false;
  // When --format is repeated, the last one stands.
  enum class Format { Text, Json, Sarif } As = Format::Text;
  std::vector<std::string> Files;
};

// Puts the command's name in front for the calls below; what it returns is the exit code that
// ParseOptions hands on.
int UsageError(const std::string& message) { return ::UsageError("check", message); }

// The options, or the exit code that ends the command before it begins.
std::variant<Options, int> ParseOptions(int argc, char** argv) {
  Options options;
  Arguments args(argc, argv);
  while (!args.Done() && args.Error.empty()) {
    if (args.Help()) {
      ShowHelp(Help);
      return 0;
    } else if (args.Flag("--strict")) {
      options.Strict = true;
    } else if (std::optional<std::string> format = args.Option("--format")) {
      if (*format == "text") options.As = Options::Format::Text;
      else if (*format == "json") options.As = Options::Format::Json;
      else if (*format == "sarif") options.As = Options::Format::Sarif;
      else return UsageError("--format is text, json or sarif, not '" + *format + "'");
    } else if (args.IsOption()) {
      // The known options have been tried by now, so whatever still looks like an option is one
      // that check does not know.
      return UsageError("unknown option " + args.Take());
    } else {
      options.Files.push_back(args.Take());
    }
  }
  // Tested before the list of files, so that a malformed argument is reported rather than the
  // missing file it may have led to.
  if (!args.Error.empty()) return UsageError(args.Error);
  if (options.Files.empty()) return UsageError("no rule file given");
  return options;
}

// 1 gives "1 error", while 0 and 2 give "0 errors" and "2 errors"; What must be a word whose
// plural only adds an s.
std::string Counted(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

// Loads one file under trace and turns what the load, the screen and the walk show into a single
// sorted list of findings.
FileFindings CheckRuleFile(const std::string& file) {
  FileFindings onScreen;
  // This and onScreen are filled by the load's callbacks, which hold references to them, so both
  // must be declared before the load.
  Walk walk;
  const TracedLoad load(file, {.Uncopied = [&] { walk = WalkForCheck(); },
                               .Copied = [&](const KbCopy& kb) { CheckScreenFit(kb, onScreen); }});
  FileFindings findings{.File = file, .Lines = load.Trace.Lines};
  CheckLoad(load.Trace, load.Outcome, findings);
  // Only a load that ended with exit code 0 goes on to the checks of rules, code page and walk.
  // Any other keeps the findings of the load itself and those of the screen that were gathered.
  if (load.Outcome.ExitCode == 0) {
    // Further checks that CheckRules is handed, each adding to the findings it is given. The
    // second moves onScreen out, so it yields its findings a single time.
    const Check more[] = {
        [&](FileFindings& found) { CheckCodePage(load.Trace, load.Kb, found); },
        [&](FileFindings& found) { found.Take(std::move(onScreen)); },
        [&](FileFindings& found) { AddWalkFindings(load.Kb, walk, WalkFindingKinds::Faults, found); },
    };
    CheckRules(load.Kb, findings, more);
  } else {
    findings.Take(std::move(onScreen));
  }
  findings.Sort();
  // Knock-ons are gathered while the ignored findings are still in the list; those are dropped
  // only afterwards.
  GatherKnockOns(findings);
  DropIgnored(load.Trace, findings);
  return findings;
}

// Checks the files in the order given. Text is printed after each file, but JSON and SARIF wait
// for the last one, since each is a single document over all files.
int CheckCommand(int argc, char** argv) {
  const std::variant<Options, int> parsed = ParseOptions(argc, argv);
  // Null when the options were parsed; otherwise help or a usage error ends the command before a
  // file is read.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
#ifdef __GLIBC__
  // Blocks of 128 KiB and more are the host's own and go back to it when freed. The C
  // library would otherwise raise that bound past a large block freed, and keep later ones
  // in its heap: after the walk's tens of megabytes, 24 MB more beside fan's million-rule copy.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
  const Options& options = std::get<Options>(parsed);
  bool unreadable = false;
  int errors = 0, warnings = 0;
  std::vector<FileFindings> checked;
  const PrintStyle style{.Colour = ColourWanted(stdout)};
  for (const std::string& file : options.Files) {
    const std::string reason = UnusableRuleFileReason(file);
    if (!reason.empty()) {
      std::fprintf(stderr, "quimbrel-kb check: %s: %s\n", file.c_str(), reason.c_str());
      unreadable = true;
      // A file skipped here does not stop the others and is not counted in the summary: one
      // unreadable file among three gives "in 2 files".
      continue;
    }
    checked.push_back(CheckRuleFile(file));
    errors += checked.back().Count(Severity::Error);
    warnings += checked.back().Count(Severity::Warning);
    if (options.As == Options::Format::Text) PrintText(checked.back(), style, stdout);
  }
  if (options.As == Options::Format::Json) PrintJson(checked, stdout);
  if (options.As == Options::Format::Sarif) PrintSarif(checked, stdout);
  // The findings leave the buffer before the summary is written, so they come first where both
  // streams go to one place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s and %s in %s\n", Counted(errors, "error").c_str(), Counted(warnings, "warning").c_str(),
               Counted(static_cast<int>(checked.size()), "file").c_str());
  // Tested first: an unreadable file decides the exit code even when other files have errors.
  if (unreadable) return UsageExitCode;
  // No errors and 3 warnings give 0, or 1 with --strict.
  return errors > 0 || (options.Strict && warnings > 0) ? 1 : 0;
}
