// quimbrel-kb check: what the program will make of rule files, as a compiler reports.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kbtool/checks.h"
#include "kbtool/commands.h"

namespace {

constexpr const char* Help =
    "usage: quimbrel-kb check [--strict] [--format=text|json] FILE...\n"
    "\n"
    "Reads each rule file as the program reads it and reports, one finding a line,\n"
    "  FILE:LINE:COLUMN: error|warning|note: message [code]\n"
    "what a consultation of it will do: errors end the program, warnings do what the\n"
    "file says rather than what it means. A summary goes to standard error.\n"
    "\n"
    "options:\n"
    "  --strict         count warnings as errors\n"
    "  --format=json    the findings as one JSON array\n"
    "  --format=text    the findings as text, with the source line (the default)\n"
    "\n"
    "exit codes:\n"
    "  0  no errors (warnings allowed)\n"
    "  1  at least one error; with --strict, at least one warning\n"
    "  2  usage, or a file that cannot be read\n";

struct Options {
  bool Strict = false;
  bool Json = false;
  std::vector<std::string> Files;
};

// False, with a message, when the command line makes no sense.
bool ParseOptions(int argc, char** argv, Options& options) {
  bool filesOnly = false;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (filesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Files.push_back(arg);
    } else if (arg == "--") {
      filesOnly = true;
    } else if (arg == "--strict") {
      options.Strict = true;
    } else if (arg == "--format=json" || arg == "--format=text") {
      options.Json = arg == "--format=json";
    } else {
      std::fprintf(stderr, "quimbrel-kb check: unknown option '%s'\n", arg.c_str());
      return false;
    }
  }
  if (options.Files.empty()) std::fputs("quimbrel-kb check: no rule file named\n", stderr);
  return !options.Files.empty();
}

std::string Counted(int n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

}  // namespace

FileFindings CheckRuleFile(const std::string& file) {
  const TracedLoad load(file);
  FileFindings findings{.File = file, .Lines = load.Trace.Lines};
  CheckLoad(load.Trace, load.Outcome, findings);
  if (load.Outcome.ExitCode == 0) CheckRules(load.Kb, findings);
  findings.Sort();
  return findings;
}

int CheckCommand(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(Help, stdout);
      return 0;
    }
  }
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(Help, stderr);
    return UsageExitCode;
  }
  bool unreadable = false;
  int errors = 0, warnings = 0;
  std::vector<FileFindings> checked;
  const PrintStyle style{.Colour = ColourWanted(stdout)};
  for (const std::string& file : options.Files) {
    const std::string reason = UnusableRuleFileReason(file);
    if (!reason.empty()) {
      std::fprintf(stderr, "quimbrel-kb check: %s: %s\n", file.c_str(), reason.c_str());
      unreadable = true;
      continue;
    }
    checked.push_back(CheckRuleFile(file));
    errors += checked.back().Count(Severity::Error);
    warnings += checked.back().Count(Severity::Warning);
    if (!options.Json) PrintText(checked.back(), style, stdout);
  }
  if (options.Json) PrintJson(checked, stdout);
  std::fflush(stdout);
  std::fprintf(stderr, "%s and %s in %s\n", Counted(errors, "error").c_str(), Counted(warnings, "warning").c_str(),
               Counted(static_cast<int>(checked.size()), "file").c_str());
  if (unreadable) return UsageExitCode;
  return errors > 0 || (options.Strict && warnings > 0) ? 1 : 0;
}
