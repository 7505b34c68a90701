// quimbrel-kb: the knowledge engineer's tool. Names the subcommand and hands over to it.
#include <cstdio>
#include <cstring>

#include "kbtool/commands.h"
#include "version.h"

namespace {

struct Subcommand {
  const char* Name;
  int (*Run)(int argc, char** argv);
  const char* Summary;
};

constexpr Subcommand Subcommands[] = {
    {"check", CheckCommand, "report what the program will make of rule files"},
    {"graph", GraphCommand, "draw a knowledge base as a Graphviz graph or a tree"},
    {"run", RunCommand, "hold a consultation with answers given by value"},
    {"test", TestCommand, "run the cases of case files against a knowledge base"},
    {"publish", PublishCommand, "write a web page that holds a knowledge base and consults it"},
};

void Usage(std::FILE* to) {
  std::fputs("usage: quimbrel-kb COMMAND [ARGUMENTS]\n\ncommands:\n", to);
  for (const Subcommand& s : Subcommands) std::fprintf(to, "  %-7s %s\n", s.Name, s.Summary);
  std::fputs("\n'quimbrel-kb COMMAND --help' describes each; 'man quimbrel-kb' all of them.\n", to);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    Usage(stderr);
    return UsageExitCode;
  }
  const char* name = argv[1];
  if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0) {
    Usage(stdout);
    return 0;
  }
  if (std::strcmp(name, "--version") == 0) {
    std::puts("quimbrel-kb " QUIMBREL_VERSION);
    return 0;
  }
  for (const Subcommand& s : Subcommands)
    if (std::strcmp(name, s.Name) == 0) return s.Run(argc - 2, argv + 2);
  std::fprintf(stderr, "quimbrel-kb: '%s' is not a command\n", name);
  Usage(stderr);
  return UsageExitCode;
}
