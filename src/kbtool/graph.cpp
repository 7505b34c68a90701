// quimbrel-kb graph: a knowledge base drawn from its goal down.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "kbtool/common/arguments.h"
#include "kbtool/commands.h"
#include "kbtool/graph/drawings.h"
#include "kbtool/common/kb_copy.h"
#include "kbtool/common/load_errors.h"
#include "platform/cp437.h"

namespace {

// The defaults, accepted values and exit codes stated here are set in Options, ParseOptions and
// GraphCommand; a change there needs one here.
constexpr const char* Help =
    "usage: quimbrel-kb graph [--format=dot|text] [--from NAME] [--rankdir=TB|LR|BT|RL] FILE\n"
    "\n"
    "Draws the knowledge base from its goal down: a Graphviz graph (dot) of the goal,\n"
    "the attributes and the rules, or an indented tree (text). To see it as a picture:\n"
    "  quimbrel-kb graph FILE | dot -Tsvg > FILE.svg\n"
    "\n"
    "options:\n"
    "  --format=dot     a Graphviz DOT graph (the default)\n"
    "  --format=text    an indented tree from the goal: each attribute and rule written\n"
    "                   in full where it first comes, and \"(see above)\" after that\n"
    "  --from NAME      only the part below the attribute NAME: the rules that conclude it,\n"
    "                   the attributes they need, and so on down\n"
    "  --rankdir=LR     the graph's direction, as Graphviz has it: TB (top to bottom, the\n"
    "                   default), LR (left to right), BT or RL\n"
    "\n"
    "exit codes:\n"
    "  0  drawn\n"
    "  1  the rule file cannot be used: its errors go to standard error\n"
    "  2  usage, or a file that cannot be read\n";

// The leading :: is needed: inside this function the plain name finds this one-argument version,
// which hides the global one.
int UsageError(const std::string& message) { return ::UsageError("graph", message); }

struct Options {
  bool Tree = false;
  std::optional<std::string> From;
  std::string RankDir = "TB";
  std::string File;
};

// The options, or the exit code that ends the command before it begins.
std::variant<Options, int> ParseOptions(int argc, char** argv) {
  // Help gives 0 and a faulty command line gives UsageError's code; both come back as the int
  // alternative, so the caller need not tell them apart.
  Options options;
  std::vector<std::string> files;
  Arguments args(argc, argv);
  while (!args.Done() && args.Error.empty()) {
    if (args.Help()) {
      ShowHelp(Help);
      return 0;
    } else if (std::optional<std::string> format = args.Option("--format")) {
      if (*format != "dot" && *format != "text") return UsageError("--format is dot or text, not '" + *format + "'");
      options.Tree = *format == "text";
    } else if (std::optional<std::string> from = args.Option("--from")) {
      options.From = from;
    } else if (std::optional<std::string> rankdir = args.Option("--rankdir")) {
      // Checked here, so what is stored and later handed to WriteDot is one of these four words.
      if (*rankdir != "TB" && *rankdir != "LR" && *rankdir != "BT" && *rankdir != "RL")
        return UsageError("--rankdir is TB, LR, BT or RL, not '" + *rankdir + "'");
      options.RankDir = *rankdir;
    } else if (args.IsOption()) {
      // Must follow the known options, since it refuses whatever still looks like one; what is
      // left is taken as a file name.
      return UsageError("unknown option " + args.Take());
    } else {
      files.push_back(args.Take());
    }
  }
  // The loop also stops on an error in the arguments, so this comes before the files are judged:
  // the list may be unfinished.
  if (!args.Error.empty()) return UsageError(args.Error);
  // The front() below relies on this check to have refused an empty list.
  if (const std::string problem = OneRuleFileProblem(files); !problem.empty()) return UsageError(problem);
  options.File = files.front();
  return options;
}

}  // namespace

int GraphCommand(int argc, char** argv) {
  const std::variant<Options, int> parsed = ParseOptions(argc, argv);
  // get_if gives null when parsing produced Options, and the command goes on.
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const Options& options = std::get<Options>(parsed);
  // Tried before loading to keep the exit codes apart: a file that cannot be used at all ends with
  // the usage code, one that loads with errors ends with 1.
  if (const std::string reason = UnusableRuleFileReason(options.File); !reason.empty()) {
    std::fprintf(stderr, "quimbrel-kb graph: %s: %s\n", options.File.c_str(), reason.c_str());
    return UsageExitCode;
  }
  const TracedLoad load(options.File);
  if (load.Outcome.ExitCode != 0) {
    PrintRuleFileErrors(options.File, stderr);
    return 1;
  }
  // -1 asks for the drawing from the goal. A name that is not found also gives a negative index,
  // so it has to be refused inside the branch; otherwise a mistyped name would draw the whole
  // knowledge base.
  int from = -1;
  if (options.From) {
    // The name comes in the host's encoding and is looked up in code page 437; the error message
    // shows it as it was typed.
    from = load.Kb.IndexOf(HostToCp437(*options.From));
    if (from < 0) return UsageError("--from: " + options.File + " has no attribute '" + *options.From + "'");
  }
  // The text tree takes no direction, so --rankdir is accepted with it and has no effect.
  if (options.Tree) {
    WriteTree(load.Kb, from, stdout);
  } else {
    // The title is the file name without its folders: rules/car.kb is titled car.kb.
    WriteDot(load.Kb, std::filesystem::path(options.File).filename().string(),
             {.From = from, .RankDir = options.RankDir}, stdout);
  }
  return 0;
}
