// quimbrel-kb publish: a rule file as one web page that holds the program and the file
// and opens it at once, offline, from any folder or static web server.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

#include "kbtool/commands.h"
#include "kbtool/common/arguments.h"
#include "kbtool/common/knowledge_base.h"
#include "kbtool/common/load_errors.h"
#include "kbtool/publish/page.h"
#include "kbtool/common/file_writes.h"

namespace {

constexpr const char* Help =
    "usage: quimbrel-kb publish FILE -o PAGE.html\n"
    "\n"
    "Writes one web page that holds the program and the rule file and opens the file at\n"
    "once, as 'quimbrel FILE' does, in any browser: from a folder (file://) without a\n"
    "network, or from any static web server. The page is written whole or not at all.\n"
    "\n"
    "options:\n"
    "  -o, --output PAGE  the page to write\n"
    "  --template PAGE    the general page to fill in (built by scripts/web); by default\n"
    "                     the one named by QUIMBREL_WEB_PAGE, else quimbrel.html beside the\n"
    "                     tool or in share/quimbrel of its installation\n"
    "\n"
    "exit codes:\n"
    "  0  written\n"
    "  1  the rule file cannot be used: its errors go to standard error\n"
    "  2  usage, a file that cannot be read, no page to fill in, or a page that cannot be written\n";

// Returns the exit code, so that a caller can report and leave in one statement. Bad arguments end
// with the same code, as the help's list says.
int Fail(const std::string& message) {
  std::fprintf(stderr, "quimbrel-kb publish: %s\n", message.c_str());
  return UsageExitCode;
}

// The leading :: is needed: inside this namespace the plain name finds only this one-argument
// function, which hides the shared one.
int UsageError(const std::string& message) { return ::UsageError("publish", message); }

// An empty Template means that none was named and the usual places are searched; an empty Output
// is refused by ParseOptions.
struct Options {
  std::string File, Output, Template;
};

// The options, or the exit code that ends the command before it begins.
std::variant<Options, int> ParseOptions(int argc, char** argv) {
  Options options;
  std::vector<std::string> files;
  Arguments args(argc, argv);
  // The known options are tried before IsOption, which would otherwise report them as unknown. An
  // option given twice keeps its last value, and --help ends the command at once, before later
  // arguments are looked at.
  while (!args.Done() && args.Error.empty()) {
    if (args.Help()) {
      ShowHelp(Help);
      return 0;
    } else if (std::optional<std::string> output = args.Option("--output")) {
      options.Output = *output;
    } else if (std::optional<std::string> o = args.Option("-o")) {
      options.Output = *o;
    } else if (std::optional<std::string> page = args.Option("--template")) {
      options.Template = *page;
    } else if (args.IsOption()) {
      return UsageError("unknown option " + args.Take());
    } else {
      files.push_back(args.Take());
    }
  }
  // An error of the arguments comes first, because it stopped the loop early and the list of files
  // may be incomplete.
  if (!args.Error.empty()) return UsageError(args.Error);
  if (const std::string problem = OneRuleFileProblem(files); !problem.empty()) return UsageError(problem);
  if (options.Output.empty()) return UsageError("no page given: -o PAGE.html");
  // front() needs a list that is not empty, which is why the files are checked above.
  options.File = files.front();
  return options;
}

// Binary mode keeps the bytes as they are on disk. An empty file gives an empty string, not
// nullopt: only the state of the input stream is tested, not that of bytes.
std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // Calling str() on an rvalue lets the buffer be moved out instead of copied.
  return std::move(bytes).str();
}

// The path of the running executable, through Linux's /proc. It is empty when the link cannot be
// read, and TemplatePlaces then leaves out the places beside the tool.
std::string ToolPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.string();
}

// The general page to fill in: the one named, or the first of the usual places.
std::optional<std::string> FindTemplate(const Options& options, std::string& looked) {
  // A page named on the command line is taken unchecked and without falling back on the others; if
  // it cannot be opened, the command's read of it reports that by name.
  if (!options.Template.empty()) return options.Template;
  for (const std::string& place : TemplatePlaces(std::getenv("QUIMBREL_WEB_PAGE"), ToolPath())) {
    std::error_code error;
    // The overload with an error code does not throw: a place that cannot be examined counts as
    // not there, and the search goes on.
    if (std::filesystem::is_regular_file(place, error)) return place;
    // Each place starts a new line, so the list can follow directly on the words "looked in" of
    // the caller's message.
    looked += "\n  " + place;
  }
  return std::nullopt;
}

}  // namespace

int PublishCommand(int argc, char** argv) {
  const std::variant<Options, int> parsed = ParseOptions(argc, argv);
  // An int here is a final exit code, and it may be 0, after --help.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Options& options = std::get<Options>(parsed);
  // This comes before the load because PrintRuleFileErrors, used when the load fails, expects a
  // readable file.
  if (const std::string reason = UnusableRuleFileReason(options.File); !reason.empty())
    return Fail(options.File + ": " + reason);
  // A page that cannot open its file helps no one: the errors go to the publisher instead.
  if (WithKnowledgeBase(options.File, nullptr).ExitCode != 0) {
    PrintRuleFileErrors(options.File, stderr);
    return 1;
  }
  std::string looked;
  const std::optional<std::string> place = FindTemplate(options, looked);
  if (!place)
    return Fail("no page to fill in: build it with scripts/web and install it, or name it with --template "
                "or QUIMBREL_WEB_PAGE; looked in" + looked);
  const std::optional<std::string> page = ReadWhole(*place);
  if (!page) return Fail(*place + ": cannot be read");
  // The page gets the file's raw bytes, read anew here, and nothing of the knowledge base loaded
  // above.
  const std::optional<std::string> bytes = ReadWhole(options.File);
  if (!bytes) return Fail(options.File + ": cannot be read");
  // Only the base name goes into the page: rules/pets becomes pets, so the publisher's folders are
  // not disclosed.
  const std::string filled = FilledPage(*page, std::filesystem::path(options.File).filename().string(), *bytes);
  if (filled.empty()) return Fail(*place + ": not a Quimbrel page (it has no place for a rule file)");
  // The output is first touched here, so each failure above leaves an existing page as it was.
  if (const std::string failure = WriteWholeFile(options.Output, filled); !failure.empty())
    return Fail(failure);
  return 0;
}
