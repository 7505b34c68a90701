// quimbrel-kb graph: a knowledge base drawn from its goal down.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "kbtool/commands.h"
#include "kbtool/drawings.h"
#include "kbtool/kb_copy.h"
#include "kbtool/rule_file_errors.h"

namespace {

constexpr const char* Help =
    "usage: quimbrel-kb graph [--format=dot|text] FILE\n"
    "\n"
    "Draws the knowledge base from its goal down: a Graphviz graph (dot) of the goal,\n"
    "the attributes and the rules, or an indented tree (text). To see it as a picture:\n"
    "  quimbrel-kb graph FILE | dot -Tsvg > FILE.svg\n"
    "\n"
    "options:\n"
    "  --format=dot     a Graphviz DOT graph (the default)\n"
    "  --format=text    an indented tree from the goal\n"
    "\n"
    "exit codes:\n"
    "  0  drawn\n"
    "  1  the rule file cannot be used: its errors go to standard error\n"
    "  2  usage, or a file that cannot be read\n";

}  // namespace

int GraphCommand(int argc, char** argv) {
  bool tree = false;
  std::string file;
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(Help, stdout);
      return 0;
    }
    if (arg == "--format=dot" || arg == "--format=text") {
      tree = arg == "--format=text";
    } else if ((arg.empty() || arg[0] != '-') && file.empty()) {
      file = arg;
    } else {
      std::fprintf(stderr, "quimbrel-kb graph: unexpected argument '%s'\n%s", arg.c_str(), Help);
      return UsageExitCode;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "quimbrel-kb graph: no rule file named\n%s", Help);
    return UsageExitCode;
  }
  if (const std::string reason = UnusableRuleFileReason(file); !reason.empty()) {
    std::fprintf(stderr, "quimbrel-kb graph: %s: %s\n", file.c_str(), reason.c_str());
    return UsageExitCode;
  }
  const TracedLoad load(file);
  if (load.Outcome.ExitCode != 0) {
    PrintRuleFileErrors(file, stderr);
    return 1;
  }
  if (tree) {
    WriteTree(load.Kb, stdout);
  } else {
    WriteDot(load.Kb, std::filesystem::path(file).filename().string(), stdout);
  }
  return 0;
}
